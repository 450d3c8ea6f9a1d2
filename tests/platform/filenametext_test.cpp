/*
 * Checks how a file name's bytes become displayable UTF-8: a valid name stays as it is, and
 * otherwise the bytes are read as Latin-1.
 */
#include "platform/filenametext.h"

#include <clocale>
#include <gtest/gtest.h>

namespace velkari {
namespace {

TEST(FileNameText, NamesThatAreNotUtf8AreShownDecoded)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    struct
    {
        const char* name;
        std::string bytes;
        // Each byte above 0x7F in an invalid name turns into two: 0xE9 becomes C3 A9, and the
        // surrogate's three bytes come out as six.
        std::string shown;
    } const cases[] = {
        {"ascii", "song.mp3", "song.mp3"},
        {"utf-8 stays", "caf\xc3\xa9.mp3", "caf\xc3\xa9.mp3"},
        {"four-byte utf-8 stays", "\xf0\x9f\x8e\xb5.mp3", "\xf0\x9f\x8e\xb5.mp3"},
        {"latin-1", "caf\xe9.mp3", "caf\xc3\xa9.mp3"},
        {"latin-1 at the end", "na\xefve", "na\xc3\xafve"},
        {"a lead byte cut short", "ab\xc3", "ab\xc3\x83"},
        {"overlong form", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
        {"surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNameText(c.bytes), c.shown) << c.name;
}

} // namespace
} // namespace velkari
