/*
 * Turns a compact text form into bytes, and bytes back into hex text. The parser walks the string
 * with one index: the character there picks the rule, and each branch moves the index past what it
 * used. Output of toHex() can go back through hex(), which skips the spaces.
 */
#pragma once
// Byte arrays written as text in tests: hex pairs with optional spaces, and
// 'quoted' runs of ASCII and {n} for n zero bytes, so "03 01000000 'abc' {2}" is
// 03 01 00 00 00 61 62 63 00 00.

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velkari::test {

inline std::vector<uint8_t> hex(std::string_view s)
{
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i < s.size();) {
        char c = s[i];
        if (c == ' ' || c == '\n') {
            ++i;
        } else if (c == '\'') {
            // There is no escape, so a quote character itself has to be written as hex 27.
            std::size_t end = s.find('\'', i + 1);
            if (end == std::string_view::npos)
                throw std::invalid_argument("unterminated quote");
            out.insert(out.end(), s.begin() + i + 1, s.begin() + end);
            i = end + 1;
        } else if (c == '{') {
            std::size_t end = s.find('}', i + 1);
            if (end == std::string_view::npos)
                throw std::invalid_argument("unterminated count");
            // {3} appends three zero bytes; {} throws, as std::stoul finds no number.
            out.insert(out.end(), std::stoul(std::string(s.substr(i + 1, end - i - 1))), 0);
            i = end + 1;
        } else {
            if (i + 1 >= s.size())
                throw std::invalid_argument("odd hex digit");
            out.push_back(
                static_cast<uint8_t>(std::stoi(std::string(s.substr(i, 2)), nullptr, 16)));
            i += 2;
        }
    }
    return out;
}

inline std::string toHex(const std::vector<uint8_t>& bytes)
{
    std::string out;
    char buf[4];
    for (uint8_t b : bytes) {
        // Two digits, a space and the terminator fill buf exactly.
        std::snprintf(buf, sizeof buf, "%02x ", b);
        out += buf;
    }
    return out;
}

} // namespace velkari::test
