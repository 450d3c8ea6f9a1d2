#pragma once
// A message of the wire is a struct with its type and one description of its fields
// in wire order:
//
//     struct Welcome {
//         static constexpr ServerType kType = ServerType::Welcome;
//         int32_t userId = 0;
//         template <typename M, typename V> static void fields(M& m, V& v) { v.i32(m.userId); }
//     };
//
// Encoder and Decoder are the two visitors of that description, so a layout is
// written once and both directions follow it. Decoding never reads outside the
// payload: a missing number reads as zero and a missing text as empty, and the
// result says whether every field was there and whether bytes were left over.

#include "wire/bytes.h"
#include "wire/messagetypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkari::wire {

// The datagram: a type byte, a 32-bit little-endian sequence number, the payload.
inline constexpr std::size_t kHeaderSize = 5;
inline constexpr std::size_t kMaxPayload = 8192;
inline constexpr std::size_t kCodeBytes = 4;
inline constexpr std::size_t kMaxStationName = 32;
// The player reads at most this much of a datagram, header included; anything
// longer is dropped unread.
inline constexpr std::size_t kPlayerDatagram = 8192;
// A numbered message is sent at most this many times; then its sender decides
// whether the peer is gone.
inline constexpr int kMaxTransmissions = 5;

// Where reading goes on after a station name longer than its limit.
enum class AfterLongName
{
    InsideIt, // maxChars + 1 bytes after its start, as the station list's layout has it
    AfterIt,  // after its terminator, where the fields that follow it are
};

// Writes the fields; one that would take the payload past its limit is left out
// whole, so the payload stays a prefix of well-formed fields. Texts are written as
// given: one with a zero byte of its own ends early on the other side.
class Encoder
{
public:
    explicit Encoder(std::size_t limit = kMaxPayload) : m_limit(limit) {}

    void u8(uint8_t v)
    {
        if (fits(1))
            m_out.u8(v);
    }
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
    // Zero-terminated.
    void text(std::string_view s)
    {
        if (fits(s.size() + 1))
            m_out.text(s);
    }
    // Exactly width bytes: at most width - 1 characters, then zeros.
    void fixedText(std::string_view s, std::size_t width)
    {
        if (fits(width))
            m_out.fixedText(s, width);
    }
    // A station code: four bytes, no terminator, padded with zeros.
    void code(std::string_view s)
    {
        if (!fits(kCodeBytes))
            return;
        s = s.substr(0, kCodeBytes);
        m_out.bytes(s);
        m_out.zeros(kCodeBytes - s.size());
    }
    // A station name: a text of at most kMaxStationName characters.
    void stationName(std::string_view s, bool, AfterLongName)
    {
        text(s.substr(0, std::min(s.size(), kMaxStationName)));
    }
    // The last field, a text without terminator: the reader's buffer ends it. It is
    // cut to the room left.
    void tail(std::string_view s) { m_out.bytes(s.substr(0, std::min(s.size(), room()))); }
    // A 16-bit count of the records that follow: as many as there are, at most max,
    // and no more than fit when the records have a fixed size.
    template <typename R> void count(int16_t, const std::vector<R>& records, std::size_t max)
    {
        std::size_t n = std::min({records.size(), max, std::size_t{INT16_MAX}});
        if constexpr (R::kBytes > 0)
            n = std::min(n, room() >= 2 ? (room() - 2) / R::kBytes : 0);
        m_pendingCount = n;
        i16(static_cast<int16_t>(n));
    }
    // The records the last count announced.
    template <typename R> void records(const std::vector<R>& records, std::size_t)
    {
        for (std::size_t i = 0; i < m_pendingCount && i < records.size(); ++i)
            R::fields(records[i], *this);
    }
    // Records filling the rest of the payload, no count before them.
    template <typename R> void remainingRecords(const std::vector<R>& records, std::size_t max)
    {
        const std::size_t n = std::min(records.size(), max);
        for (std::size_t i = 0; i < n && fits(R::kBytes); ++i)
            R::fields(records[i], *this);
    }

    // Bytes laid out elsewhere, such as a payload after its header.
    void raw(std::span<const uint8_t> bytes)
    {
        if (fits(bytes.size()))
            m_out.bytes(bytes);
    }

    void reserve(std::size_t n) { m_out.reserve(n); }
    std::size_t size() const { return m_out.size(); }
    std::size_t room() const { return m_limit - m_out.size(); }
    bool fits(std::size_t n) const { return n <= room(); }
    std::vector<uint8_t> take() { return m_out.take(); }

private:
    ByteWriter m_out;
    std::size_t m_limit;
    std::size_t m_pendingCount = 0;
};

class Decoder
{
public:
    explicit Decoder(std::span<const uint8_t> payload) : m_in(payload) {}

    void u8(uint8_t& v) { v = m_in.u8(); }
    void i16(int16_t& v) { v = m_in.i16(); }
    void i32(int32_t& v) { v = m_in.i32(); }
    void u32(uint32_t& v) { v = m_in.u32(); }
    // A text without its terminator is what the payload holds, and incomplete.
    void text(std::string& s) { s = m_in.text(); }
    void fixedText(std::string& s, std::size_t width) { s = m_in.fixedText(width); }
    void code(std::string& s) { s = m_in.fixedText(kCodeBytes); }
    // A longer name is cut and reported; reading goes on where resume says. A name
    // without a terminator ends with the payload.
    void stationName(std::string& s, bool& tooLong, AfterLongName resume)
    {
        auto rest = m_in.rest();
        auto end = std::find(rest.begin(), rest.end(), uint8_t{0});
        const std::size_t len = static_cast<std::size_t>(end - rest.begin());
        tooLong = len > kMaxStationName;
        s.assign(rest.begin(),
                 rest.begin() + static_cast<std::ptrdiff_t>(std::min(len, kMaxStationName)));
        const std::size_t used =
            tooLong && resume == AfterLongName::InsideIt ? kMaxStationName : len;
        m_in.skip(std::min(rest.size(), used + 1));
    }
    // All bytes left, used up to the first zero byte.
    void tail(std::string& s)
    {
        auto rest = m_in.rest();
        auto end = std::find(rest.begin(), rest.end(), uint8_t{0});
        s.assign(rest.begin(), end);
        m_in.skip(rest.size());
    }
    // The count as sent; the records read are what the payload holds of it.
    template <typename R> void count(int16_t& declared, const std::vector<R>&, std::size_t)
    {
        declared = m_in.i16();
        m_pendingCount = m_in.failed() ? 0 : declared;
    }
    // Up to the announced count (at most max) of records, while whole ones remain:
    // a sender may claim more than it sent or cut its list to fit.
    template <typename R> void records(std::vector<R>& records, std::size_t max)
    {
        // No more than could be there, so a claimed count reserves no more than came.
        static_assert(R::kMinBytes > 0);
        const std::size_t n = std::min({static_cast<std::size_t>(std::max(m_pendingCount, 0)), max,
                                        m_in.remaining() / R::kMinBytes});
        records.clear();
        records.reserve(n);
        for (std::size_t i = 0; i < n && m_in.remaining() >= R::kMinBytes; ++i)
            R::fields(records.emplace_back(), *this);
    }
    // Records filling the rest: a whole number of them, at most max.
    template <typename R> void remainingRecords(std::vector<R>& records, std::size_t max)
    {
        static_assert(R::kBytes > 0);
        const std::size_t n = m_in.remaining() / R::kBytes;
        if (m_in.remaining() % R::kBytes != 0 || n > max) {
            m_in.skip(m_in.remaining() + 1); // fails the read
            return;
        }
        records.clear();
        records.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            R::fields(records.emplace_back(), *this);
    }

    bool failed() const { return m_in.failed(); }
    bool atEnd() const { return m_in.atEnd(); }

private:
    ByteReader m_in;
    int m_pendingCount = 0;
};

// What a decode found: every field there (complete) and nothing left over (exact).
struct Decoded
{
    bool complete = false;
    bool exact = false;
};

template <typename M> void encode(const M& message, Encoder& out)
{
    M::fields(message, out);
}

template <typename M> std::vector<uint8_t> encode(const M& message, std::size_t limit = kMaxPayload)
{
    Encoder out(limit);
    M::fields(message, out);
    return out.take();
}

template <typename M> Decoded decode(std::span<const uint8_t> payload, M& message)
{
    Decoder in(payload);
    M::fields(message, in);
    return {!in.failed(), !in.failed() && in.atEnd()};
}

// What every datagram begins with. Type 0 is the bare acknowledgement.
inline constexpr uint8_t kAckType = 0;
struct Header
{
    uint8_t type = 0;
    int32_t seq = 0;
    bool operator==(const Header&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.u8(m.type);
        v.i32(m.seq);
    }
};

// Null when the datagram is shorter than its header.
inline std::optional<Header> readHeader(std::span<const uint8_t> datagram)
{
    if (datagram.size() < kHeaderSize)
        return std::nullopt;
    std::optional<Header> h(std::in_place);
    decode(datagram.first(kHeaderSize), *h);
    return h;
}

inline std::vector<uint8_t> datagram(uint8_t type, int32_t seq, std::span<const uint8_t> payload)
{
    Encoder out(kHeaderSize + payload.size());
    out.reserve(kHeaderSize + payload.size());
    encode(Header{type, seq}, out);
    out.raw(payload);
    return out.take();
}

inline std::vector<uint8_t> ack(int32_t seq)
{
    return datagram(kAckType, seq, {});
}

// The whole datagram of a message with its sequence number.
template <typename M>
std::vector<uint8_t> frame(const M& message, int32_t seq, std::size_t limit = kMaxPayload)
{
    Encoder out(kHeaderSize + limit);
    encode(Header{static_cast<uint8_t>(M::kType), seq}, out);
    encode(message, out);
    return out.take();
}

// A message with nothing but its type.
template <auto Type> struct Bare
{
    static constexpr auto kType = Type;
    bool operator==(const Bare&) const = default;
    template <typename M, typename V> static void fields(M&, V&) {}
};

// The layout of the messages that carry one 16-bit number.
struct Number16
{
    int16_t value = 0;
    bool operator==(const Number16&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v) { v.i16(m.value); }
};

template <auto Type> struct OneNumber : Number16
{
    static constexpr auto kType = Type;
};

} // namespace velkari::wire
