#pragma once
// Little-endian byte codecs shared by the wire protocol and the stored files.
// ByteReader never reads past its buffer: a short read sets failed() and yields
// zeros or an empty text, so a parser checks failed() once at the end.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkari {

class ByteWriter
{
public:
    void u8(uint8_t v) { m_bytes.push_back(v); }
    void i16(int16_t v) { put(static_cast<uint16_t>(v), 2); }
    void u16(uint16_t v) { put(v, 2); }
    void i32(int32_t v) { put(static_cast<uint32_t>(v), 4); }
    void u32(uint32_t v) { put(v, 4); }
    // Zero-terminated text.
    void text(std::string_view s)
    {
        bytes(s);
        u8(0);
    }
    // Exactly width bytes: the text cut to width - 1 characters, then zero padding.
    void fixedText(std::string_view s, std::size_t width)
    {
        if (width == 0)
            return;
        std::size_t n = s.size() < width - 1 ? s.size() : width - 1;
        bytes(s.substr(0, n));
        m_bytes.insert(m_bytes.end(), width - n, 0);
    }
    void bytes(std::string_view s) { m_bytes.insert(m_bytes.end(), s.begin(), s.end()); }
    void bytes(std::span<const uint8_t> s) { m_bytes.insert(m_bytes.end(), s.begin(), s.end()); }
    void zeros(std::size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }

    void reserve(std::size_t n) { m_bytes.reserve(n); }
    const std::vector<uint8_t>& data() const { return m_bytes; }
    std::vector<uint8_t> take() { return std::move(m_bytes); }
    std::size_t size() const { return m_bytes.size(); }

private:
    void put(uint32_t v, int width)
    {
        for (int i = 0; i < width; ++i)
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }

    std::vector<uint8_t> m_bytes;
};

class ByteReader
{
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    ByteReader(const void* data, std::size_t size)
        : m_bytes(static_cast<const uint8_t*>(data), size)
    {
    }

    uint8_t u8() { return static_cast<uint8_t>(get(1)); }
    int16_t i16() { return static_cast<int16_t>(get(2)); }
    uint16_t u16() { return static_cast<uint16_t>(get(2)); }
    int32_t i32() { return static_cast<int32_t>(get(4)); }
    uint32_t u32() { return get(4); }

    // A zero-terminated text. A missing terminator fails the read; the text up to
    // the end of the buffer is returned so a caller may still show it.
    std::string text()
    {
        if (remaining() == 0) {
            m_failed = true;
            return {};
        }
        const uint8_t* begin = m_bytes.data() + m_pos;
        const void* nul = std::memchr(begin, 0, remaining());
        if (!nul) {
            std::string s(reinterpret_cast<const char*>(begin), remaining());
            m_pos = m_bytes.size();
            m_failed = true;
            return s;
        }
        std::size_t n = static_cast<const uint8_t*>(nul) - begin;
        std::string s(reinterpret_cast<const char*>(begin), n);
        m_pos += n + 1;
        return s;
    }
    // A zero-terminated text of at most maxChars characters; a longer one is cut.
    std::string text(std::size_t maxChars)
    {
        std::string s = text();
        if (s.size() > maxChars)
            s.resize(maxChars);
        return s;
    }
    // A field of exactly width bytes holding a text up to its first zero byte.
    std::string fixedText(std::size_t width)
    {
        if (!need(width))
            return {};
        const char* begin = reinterpret_cast<const char*>(m_bytes.data() + m_pos);
        std::size_t n = 0;
        while (n < width && begin[n] != 0)
            ++n;
        m_pos += width;
        return std::string(begin, n);
    }
    std::span<const uint8_t> bytes(std::size_t n)
    {
        if (!need(n))
            return {};
        auto s = m_bytes.subspan(m_pos, n);
        m_pos += n;
        return s;
    }
    // The bytes not read yet, without consuming them.
    std::span<const uint8_t> rest() const { return m_bytes.subspan(m_pos); }
    void skip(std::size_t n)
    {
        if (need(n))
            m_pos += n;
    }

    std::size_t remaining() const { return m_bytes.size() - m_pos; }
    std::size_t position() const { return m_pos; }
    bool atEnd() const { return m_pos == m_bytes.size(); }
    bool failed() const { return m_failed; }

private:
    bool need(std::size_t n)
    {
        if (m_failed || n > remaining()) {
            m_failed = true;
            m_pos = m_bytes.size();
            return false;
        }
        return true;
    }
    uint32_t get(int width)
    {
        if (!need(static_cast<std::size_t>(width)))
            return 0;
        uint32_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= static_cast<uint32_t>(m_bytes[m_pos + i]) << (8 * i);
        m_pos += width;
        return v;
    }

    std::span<const uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

} // namespace velkari
