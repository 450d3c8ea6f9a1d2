#pragma once
// The base of every protocol message in either direction, the payload writer
// and the wire framing: type byte, 32-bit little-endian sequence number, payload.
// A server message parses its payload in its constructor and acts in Handle; a
// client request takes its values in its constructor and writes them in
// WritePayload. Parsing never reads outside the payload: missing fixed fields
// read as zero and missing texts as empty.

#include "wire/codec.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velkari {

class CServerSocket;

using wire::kHeaderSize;
using wire::kMaxPayload;
inline constexpr int kAckType = wire::kAckType;

// Appends payload fields; a field that would take the payload past kMaxPayload
// bytes is skipped whole, so the message stays a prefix of well-formed fields.
using PayloadWriter = wire::Encoder;

// Where a request goes: the connection numbers it, keeps a copy until it is
// acknowledged and sends it.
class MessageSender
{
public:
    virtual ~MessageSender() = default;
    // message is the whole datagram, header included; bytes 1 to 4 are filled in.
    virtual void SendReliable(std::span<const uint8_t> message) = 0;
};

class CServerMessage
{
public:
    virtual ~CServerMessage() = default;

    // 255 is never sent.
    virtual int TypeCode() const { return 255; }
    virtual void WritePayload(PayloadWriter&) const {}
    virtual void Handle(CServerSocket&) {}

    // Frames the message and hands it to SendReliable.
    void Send(MessageSender& sender) const;
    // The whole datagram with the given sequence number.
    std::vector<uint8_t> Frame(int32_t seq = 0) const;

    // The text of the window Handle opens of its own accord (a notice, a dialog),
    // empty when it opens none. A message whose window text is already up or
    // already waiting is dropped, so a repeating peer cannot stack windows.
    virtual std::string windowText() const { return {}; }

    // One-time panel notices raised while parsing ("Error in station: ...");
    // the dispatcher shows them before Handle.
    const std::vector<std::string>& parseNotices() const { return m_parseNotices; }

protected:
    void addParseNotice(std::string text) { m_parseNotices.push_back(std::move(text)); }

private:
    std::vector<std::string> m_parseNotices;
};

// A request whose payload is the wire message W: its type and layout are W's.
template <typename W> class CRequestMsg : public CServerMessage
{
public:
    int TypeCode() const override { return typeCode(W::kType); }
    void WritePayload(PayloadWriter& out) const override { wire::encode(m_message, out); }

protected:
    explicit CRequestMsg(W message) : m_message(std::move(message)) {}
    // The message's fields in wire order, moved in place.
    template <typename... Fields>
    explicit CRequestMsg(std::in_place_t, Fields&&... fields)
        : m_message{std::forward<Fields>(fields)...}
    {
    }

    W m_message;
};

// The 5-byte acknowledgement of seq.
std::vector<uint8_t> FrameAck(int32_t seq);

} // namespace velkari
