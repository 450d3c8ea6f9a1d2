#include "protocol/servermessage.h"

namespace velkari {

std::vector<uint8_t> CServerMessage::Frame(int32_t seq) const
{
    PayloadWriter payload;
    WritePayload(payload);
    return wire::datagram(static_cast<uint8_t>(TypeCode()), seq, payload.take());
}

void CServerMessage::Send(MessageSender& sender) const
{
    std::vector<uint8_t> bytes = Frame();
    sender.SendReliable(bytes);
}

std::vector<uint8_t> FrameAck(int32_t seq)
{
    return wire::ack(seq);
}

} // namespace velkari
