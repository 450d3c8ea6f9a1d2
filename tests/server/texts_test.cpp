/*
 * Checks how text passes between the UTF-8 it is kept in and the Latin-1 the player reads. One
 * test runs a table of scripts through wireText; the other tries isUtf8, validUtf8, utf8Prefix and
 * escapeText on well-formed, Latin-1 and cut input. The checks share no state.
 */
#include "html.h"
#include "texts.h"

#include <gtest/gtest.h>

namespace velkari::server {
namespace {

// Tags and folder names are UTF-8; the player reads Latin-1.
TEST(WireText, EveryScriptGetsALatin1FormTheLatinOnesKeepTheirLetters)
{
    const struct
    {
        const char* name;
        // Both are raw bytes: the \xC3\xB6 in utf8 is one letter of two bytes, and wire has it as
        // the single byte \xF6.
        std::string utf8, wire;
    } cases[] = {
        {"ASCII", "Late Night Jazz", "Late Night Jazz"},
        {"Latin-1 letters", "Bj\xC3\xB6rk Gu\xC3\xB0mundsd\xC3\xB3ttir",
         "Bj\xF6rk Gu\xF0mundsd\xF3ttir"},
        {"Han", "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E", "shan ti\xE1n t\xE0i l\xE1ng"},
        {"kana", "\xE3\x82\x84\xE3\x81\xBE\xE3\x81\xA0", "yamada"},
        {"Greek", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",
         "Ellenik\xE1"},
        {"Cyrillic",
         "\xD0\xA7\xD0\xB0\xD0\xB9\xD0\xBA\xD0\xBE\xD0\xB2\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9",
         "Cajkovskij"},
        {"signs beyond Latin-1", "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x93 \xE2\x82\xAC",
         "\"quoted\" - ?"},
        {"no Latin form", "\xF0\x9F\x98\x80!", "?!"},
        {"already Latin-1 (not UTF-8)", "Caf\xE9", "Caf\xE9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wireText(c.utf8), c.wire) << c.name;
}

TEST(WireText, TextsAreKeptAsUtf8AndCutBetweenCharacters)
{
    EXPECT_TRUE(isUtf8("\xE5\xB1\xB1 ok"));
    EXPECT_FALSE(isUtf8("Caf\xE9"));
    EXPECT_FALSE(isUtf8("\xC0\xAF")); // an overlong slash
    EXPECT_EQ(validUtf8("Caf\xE9"), "Caf\xC3\xA9");
    EXPECT_EQ(validUtf8("\xE5\xB1\xB1"), "\xE5\xB1\xB1");
    // The second character takes three bytes, so a limit of 3 would split it and leaves only "a";
    // 4 holds both.
    EXPECT_EQ(utf8Prefix("a\xE5\xB1\xB1", 3), "a");
    EXPECT_EQ(utf8Prefix("a\xE5\xB1\xB1", 4), "a\xE5\xB1\xB1");
    // The pages' charset is UTF-8; an old store's Latin-1 is shown as what it was.
    EXPECT_EQ(escapeText("<\xE5\xB1\xB1>"), "&lt;\xE5\xB1\xB1&gt;");
    EXPECT_EQ(escapeText("Caf\xE9"), "Caf\xC3\xA9");
}

} // namespace
} // namespace velkari::server
