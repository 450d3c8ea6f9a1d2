#include "protocol/servermessage.h"

namespace velkari {

std::vector<uint8_t> CServerMessage::Frame(int32_t seq) const
{
    // Header and payload in one buffer; the payload's limit is what follows the header.
    PayloadWriter out(kHeaderSize + kMaxPayload);
    wire::encode(wire::Header{static_cast<uint8_t>(TypeCode()), seq}, out);
    WritePayload(out);
    return out.take();
}

void CServerMessage::Send(MessageSender& sender) const
{
    // Sequence 0 only holds the place.
    std::vector<uint8_t> bytes = Frame();
    sender.SendReliable(bytes);
}

std::vector<uint8_t> FrameAck(int32_t seq)
{
    return wire::ack(seq);
}

} // namespace velkari
