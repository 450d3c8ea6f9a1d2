#pragma once
// The base of every protocol message in either direction, the payload writer
// and the wire framing: type byte, 32-bit little-endian sequence number, payload.
// A server message parses its payload in its constructor and acts in Handle; a
// client request takes its values in its constructor and writes them in
// WritePayload. Parsing never reads outside the payload: missing fixed fields
// read as zero and missing texts as empty.

#include "wire/bytes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkari {

class CServerSocket;

inline constexpr std::size_t kHeaderSize = 5;
inline constexpr std::size_t kMaxPayload = 8192;
inline constexpr int kAckType = 0;

// Appends payload fields; a field that would take the payload past kMaxPayload
// bytes is skipped whole, so the message stays a prefix of well-formed fields.
class PayloadWriter
{
public:
    void i16(int16_t v)
    {
        if (fits(2))
            m_out.i16(v);
    }
    void i32(int32_t v)
    {
        if (fits(4))
            m_out.i32(v);
    }
    void u32(uint32_t v)
    {
        if (fits(4))
            m_out.u32(v);
    }
    void u8(uint8_t v)
    {
        if (fits(1))
            m_out.u8(v);
    }
    void text(std::string_view s)
    {
        if (fits(s.size() + 1))
            m_out.text(s);
    }
    // A fixed field of width bytes: the text, a zero and zero padding.
    void fixedText(std::string_view s, std::size_t width)
    {
        if (fits(width))
            m_out.fixedText(s, width);
    }
    // A station code: exactly four bytes, no terminator, padded with zeros.
    void stationCode(std::string_view code)
    {
        if (!fits(4))
            return;
        std::string_view c = code.substr(0, code.size() < 4 ? code.size() : 4);
        m_out.bytes(c);
        m_out.zeros(4 - c.size());
    }
    bool fits(std::size_t n) const { return n <= kMaxPayload - m_out.size(); }
    std::size_t size() const { return m_out.size(); }
    std::vector<uint8_t> take() { return m_out.take(); }

private:
    ByteWriter m_out;
};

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
    virtual std::string WindowText() const { return {}; }

    // One-time panel notices raised while parsing ("Error in station: ...");
    // the dispatcher shows them before Handle.
    const std::vector<std::string>& parseNotices() const { return m_parseNotices; }

protected:
    void addParseNotice(std::string text) { m_parseNotices.push_back(std::move(text)); }

private:
    std::vector<std::string> m_parseNotices;
};

// The 5-byte acknowledgement of seq.
std::vector<uint8_t> FrameAck(int32_t seq);

} // namespace velkari
