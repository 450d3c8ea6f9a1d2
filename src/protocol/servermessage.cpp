/*
 * Builds whole datagrams: Frame lets the derived class fill the payload, then puts the header in
 * front, and Send passes the result on.
 */
#include "protocol/servermessage.h"

namespace velkari {

std::vector<uint8_t> CServerMessage::Frame(int32_t seq) const
{
    PayloadWriter payload;
    WritePayload(payload);
    ByteWriter out;
    out.u8(static_cast<uint8_t>(TypeCode()));
    out.i32(seq);
    out.bytes(std::span<const uint8_t>(payload.take()));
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
    ByteWriter out;
    out.u8(kAckType);
    out.i32(seq);
    return out.take();
}

} // namespace velkari
