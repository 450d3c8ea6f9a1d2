/*
 * Pins down the bytes that ByteWriter produces and how ByteReader takes them apart again. The data
 * carries no tags, so a reader has to make the same calls in the same order as the writer did.
 * Input that ends too early and texts over the limit are covered too.
 */
#include "wire/bytes.h"

#include <gtest/gtest.h>

namespace velkari {
namespace {

TEST(ByteWriter, WritesLittleEndianAndTexts)
{
    ByteWriter w;
    w.i16(-2);
    w.i32(0x01020304);
    w.text("ab");
    w.fixedText("abcdef", 4);
    w.fixedText("x", 3);
    // -2 is 0xFFFE, low byte first. text() ends with a zero, and fixedText() counts the zero in
    // its width: four bytes hold three letters.
    const std::vector<uint8_t> expected = {0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 'a', 'b',
                                           0,    'a',  'b',  'c',  0,    'x',  0,   0};
    EXPECT_EQ(w.data(), expected);
}

TEST(ByteReader, ReadsBackWhatWasWritten)
{
    ByteWriter w;
    w.u8(200);
    w.i16(-300);
    w.i32(-70000);
    w.text("hello");
    w.fixedText("name", 8);
    ByteReader r(w.data());
    EXPECT_EQ(r.u8(), 200);
    EXPECT_EQ(r.i16(), -300);
    EXPECT_EQ(r.i32(), -70000);
    EXPECT_EQ(r.text(), "hello");
    EXPECT_EQ(r.fixedText(8), "name");
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(r.failed());
}

struct ShortRead
{
    const char* name;
    std::vector<uint8_t> bytes;
    int (*read)(ByteReader&);
};

TEST(ByteReader, ShortReadsFailWithoutReadingPastTheEnd)
{
    const ShortRead cases[] = {
        {"int32 from three bytes", {1, 2, 3}, [](ByteReader& r) { return int(r.i32()); }},
        {"int16 from one byte", {1}, [](ByteReader& r) { return int(r.i16()); }},
        {"text without terminator", {'a', 'b'}, [](ByteReader& r) { return int(r.text().size()); }},
        {"fixed field longer than the rest",
         {'a', 0},
         [](ByteReader& r) { return int(r.fixedText(5).size()); }},
        {"bytes past the end", {1, 2}, [](ByteReader& r) { return int(r.bytes(3).size()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteReader r(c.bytes);
        c.read(r);
        EXPECT_TRUE(r.failed());
        // The failed read uses up whatever was left, even bytes it could not return.
        EXPECT_EQ(r.remaining(), 0u);
        EXPECT_EQ(r.i32(), 0) << "reads after a failure yield zero";
    }
}

TEST(ByteReader, CutsLongTextsToTheGivenLimit)
{
    ByteWriter w;
    w.text(std::string(40, 'n'));
    w.u8(7);
    ByteReader r(w.data());
    EXPECT_EQ(r.text(32), std::string(32, 'n'));
    // The 7 is reached only if text(32) also passes over the eight cut letters and the terminator.
    EXPECT_EQ(r.u8(), 7);
}

} // namespace
} // namespace velkari
