// ICY reply heads and metadata blocks taken out of a stream's bytes.

#include "playback/icystream.h"
#include "playback/networkinput.h"
#include "streamserver.h"

#include <gtest/gtest.h>

namespace velkari {
namespace {

// Checks how an ICY stream is taken apart: its reply head, the header lines for name and metadata
// interval, and the metadata blocks that sit between runs of audio. The tests build streams from
// known audio and titles, then compare what comes out with what went in. The stripper and the head
// parser keep their place between calls, so they are also fed in small pieces. The last test takes
// the whole path, from a test server through NetworkInput, and checks when each title takes
// effect.
std::string audioBytes(size_t n)
{
    std::string s(n, '\0');
    // The factor 7 runs through all 256 byte values and i / 251 shifts the pattern as it goes, so
    // bytes 256 apart still differ and a lost or misplaced stretch shows up.
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
}

TEST(IcyMetadataStripper, LeavesExactlyTheAudioHoweverTheChunksFall)
{
    const std::string audio = audioBytes(30000);
    const std::string wire =
        test::StreamServer::interleave(audio, 8000, "StreamTitle='Artist - Song';");
    // The title text is 28 bytes, padded to 32, plus a length byte: 33 a block. Blocks after 8000,
    // 16000 and 24000 bytes add 99, so more than 96 means that all three carry their text.
    ASSERT_GT(wire.size(), audio.size() + 3 * 32);
    // A chunk of 8000 ends just before the first length byte and 8001 just after it; single bytes
    // split every block at every place.
    for (size_t chunk :
         {size_t(1), size_t(7), size_t(8000), size_t(8001), size_t(16017), wire.size()}) {
        SCOPED_TRACE(chunk);
        IcyMetadataStripper s(8000);
        std::string out;
        // The stripper appends to out, so the pieces join up over the calls; substr shortens the
        // last chunk to what is left.
        for (size_t at = 0; at < wire.size(); at += chunk)
            s.feed(std::string_view(wire).substr(at, chunk), out);
        EXPECT_EQ(out, audio);
        EXPECT_EQ(s.blocks(), 3u);
        EXPECT_EQ(s.streamTitle(), "Artist - Song");
    }
}

TEST(IcyMetadataStripper, HandlesEmptyBlocksAndNoMetaint)
{
    const std::string audio = audioBytes(100);
    IcyMetadataStripper s(10);
    std::string out;
    s.feed(test::StreamServer::interleave(audio, 10, ""), out);
    EXPECT_EQ(out, audio);
    // Empty blocks count too: one follows each 10 bytes, including the last 10.
    EXPECT_EQ(s.blocks(), 10u);
    EXPECT_EQ(s.streamTitle(), "");

    // Without an interval there are no blocks to look for, and every byte is audio.
    IcyMetadataStripper plain;
    out.clear();
    plain.feed(audio, out);
    EXPECT_EQ(out, audio);
}

// One metadata block as a server sends it: length byte, text, zero padding.
std::string metaBlock(const std::string& text)
{
    // The length byte counts units of 16, rounded up: 28 bytes of text give 2 units, and empty
    // text gives 0, a block of one zero byte. Text over 4080 bytes would not fit the count.
    const size_t units = (text.size() + 15) / 16;
    std::string block(1, char(units));
    block += text;
    block.resize(1 + units * 16, '\0');
    return block;
}

TEST(IcyMetadataStripper, ReportsEachNewTitleWhereItsAudioBegins)
{
    // Blocks after every 10 audio bytes: a title, the same again (servers that send
    // every block in full), an empty block, a new title, a block without a title.
    const std::string wire = "aaaaaaaaaa" + metaBlock("StreamTitle='One';StreamUrl='';") +
                             "bbbbbbbbbb" + metaBlock("StreamTitle='One';") + "cccccccccc" +
                             metaBlock("") + "dddddddddd" + metaBlock("StreamTitle='Two';") +
                             "eeeeeeeeee" + metaBlock("StreamUrl='x';") + "ff";
    for (size_t chunk : {size_t(1), size_t(3), size_t(11), wire.size()}) {
        SCOPED_TRACE(chunk);
        IcyMetadataStripper s(10);
        std::string out;
        std::vector<std::pair<size_t, std::string>> marks;
        for (size_t at = 0; at < wire.size(); at += chunk) {
            // A mark's offset counts from the audio added by its own call, so the size of out
            // before the call is needed to turn it into a position in the whole stream.
            const size_t before = out.size();
            for (const IcyTitleMark& m : s.feed(std::string_view(wire).substr(at, chunk), out))
                marks.emplace_back(before + m.offset, m.title);
        }
        EXPECT_EQ(out, "aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeeeff");
        // The repeated title at 20, the empty block at 30 and the block with only a URL at 50
        // leave the title alone and make no mark.
        EXPECT_EQ(marks, (std::vector<std::pair<size_t, std::string>>{{10, "One"}, {40, "Two"}}));
        EXPECT_EQ(s.streamTitle(), "Two");
    }
    // A title that is emptied is a change too.
    IcyMetadataStripper s(2);
    std::string out;
    EXPECT_EQ(
        s.feed("xx" + metaBlock("StreamTitle='A';") + "yy" + metaBlock("StreamTitle='';"), out)
            .size(),
        2u);
    EXPECT_EQ(s.streamTitle(), "");
}

// Bytes that are not valid UTF-8 are read as Latin-1, each high byte becoming two: a lone C3 turns
// into C3 83. Carriage return and line feed each become a space, and the ends are trimmed, hence
// the two spaces in "One  Two".
TEST(IcyText, UnicodeStaysLatin1IsConvertedAndLinesStayWhole)
{
    struct Case
    {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "Artist - Song", "Artist - Song"},
        {"UTF-8", "Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga", "Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga"},
        {"Latin-1", "B\xEAta \xE9t\xE9", "B\xC3\xAAta \xC3\xA9t\xC3\xA9"},
        {"a cut-off sequence is Latin-1", "Caf\xC3", "Caf\xC3\x83"},
        {"an overlong form is Latin-1", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"a surrogate is Latin-1", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"control characters and ends", "  One\r\nTwo\t ", "One  Two"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IcyTextToUtf8(c.in), c.out) << c.what;
}

TEST(IcyNameHeader, NamesTheStream)
{
    EXPECT_EQ(ParseNameHeader("icy-name:Night Radio"), "Night Radio");
    EXPECT_EQ(ParseNameHeader("ICY-Name:  Radio \xC9t\xE9 \r"), "Radio \xC3\x89t\xC3\xA9");
    // A header with no value gives an empty name, while a different header gives nullopt; callers
    // can tell the two apart.
    EXPECT_EQ(ParseNameHeader("icy-name:"), "");
    EXPECT_EQ(ParseNameHeader("icy-genre: Jazz"), std::nullopt);
    EXPECT_EQ(ParseNameHeader("x-icy-name: Jazz"), std::nullopt);
}

TEST(IcyReplyHead, ReadsTheHeadAndKeepsWhatFollows)
{
    const std::string reply = "ICY 200 OK\r\nicy-name: Test\r\nicy-metaint: 8000\r\ncontent-type: "
                              "audio/mpeg\r\n\r\nAUDIO";
    IcyReplyHead head;
    IcyReplyHead::State st = IcyReplyHead::State::NeedMore;
    // Fed byte by byte, the head is complete before "AUDIO" arrives, so later bytes must still be
    // collected in rest() without changing the state.
    for (char c : reply)
        st = head.feed(std::string_view(&c, 1));
    EXPECT_EQ(st, IcyReplyHead::State::Complete);
    EXPECT_EQ(head.status(), 200);
    EXPECT_EQ(head.metaint(), 8000u);
    EXPECT_EQ(head.name(), "Test");
    EXPECT_EQ(head.rest(), "AUDIO");
}

TEST(IcyReplyHead, RefusalsAndEndlessHeadsFail)
{
    // A refusal fails even with a complete head, bare line feeds end a head as well, and 17000
    // bytes without an end are given up instead of being buffered on.
    struct Case
    {
        std::string reply;
        IcyReplyHead::State state;
    } cases[] = {
        {"ICY 401 Service Unavailable\r\n\r\n", IcyReplyHead::State::Failed},
        {"ICY 200 OK\n\nrest", IcyReplyHead::State::Complete},
        {"ICY 200 OK\r\n" + std::string(17000, 'h'), IcyReplyHead::State::Failed},
        {"ICY 200 OK\r\nicy-br: 128\r\n", IcyReplyHead::State::NeedMore},
    };
    for (const Case& c : cases) {
        IcyReplyHead head;
        EXPECT_EQ(head.feed(c.reply), c.state) << c.reply.substr(0, 40);
    }
    // A first read may bring only part of "ICY", so a matching beginning is enough, but no bytes
    // at all are not.
    EXPECT_TRUE(IcyReplyHead::looksLikeHead("IC"));
    EXPECT_TRUE(IcyReplyHead::looksLikeHead("ICY 200"));
    EXPECT_FALSE(IcyReplyHead::looksLikeHead("\xFF\xFB\x90"));
    EXPECT_FALSE(IcyReplyHead::looksLikeHead(""));
}

TEST(IcyMetaintHeader, AcceptsOnlyAPositiveNumber)
{
    // The whole value must be a number: "80x0" is not taken as 80. The eleven-digit value would
    // fit a 64-bit size_t, so it is refused for its size, not for overflow there.
    struct Case
    {
        const char* line;
        std::optional<size_t> value;
    } cases[] = {
        {"icy-metaint: 8000", 8000},
        {"ICY-MetaInt:16000\r", 16000},
        {"icy-metaint: 0", std::nullopt},
        {"icy-metaint: 80x0", std::nullopt},
        {"icy-metaint:", std::nullopt},
        {"content-length: 8000", std::nullopt},
        {"icy-metaint: 99999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseMetaintHeader(c.line), c.value) << c.line;
}

// A title the server sent ahead is only in force once the audio it belongs to has
// been read: the network buffer holds seconds of sound the listener has not heard.
TEST(NetworkInputTitles, WaitForTheirAudio)
{
    const std::string audio = audioBytes(400);
    std::string wire;
    const char* titles[] = {"One", "One", "One", "Two"};
    for (int i = 0; i < 4; ++i)
        wire += audio.substr(size_t(i) * 100, 100) +
                metaBlock(std::string("StreamTitle='") + titles[i] + "';");
    test::StreamServer server(
        {"HTTP/1.0 200 OK\r\nicy-metaint: 100\r\nicy-name: Loop FM\r\n\r\n", wire});
    NetworkInput input(server.url(), NetworkInput::Kind::Http, 5000, 5000);

    // Read in 50-byte steps, noting the title after each.
    std::vector<std::string> seen;
    std::string heard;
    while (heard.size() < audio.size()) {
        uint8_t buffer[50];
        size_t have = 0;
        // A read may return less than asked for. Filling all 50 bytes keeps the noted positions
        // the same however the network splits the data.
        while (have < sizeof buffer) {
            size_t got = 0;
            ASSERT_EQ(input.read(buffer + have, sizeof buffer - have, got, 5000),
                      NetworkInput::Status::Data);
            have += got;
        }
        heard.append(reinterpret_cast<char*>(buffer), have);
        seen.push_back(std::to_string(heard.size()) + " " + input.streamTitle());
    }
    EXPECT_EQ(heard, audio);
    // "One" begins after the first 100 bytes, "Two" after 400.
    EXPECT_EQ(seen, (std::vector<std::string>{"50 ", "100 One", "150 One", "200 One", "250 One",
                                              "300 One", "350 One", "400 Two"}));
    EXPECT_EQ(input.streamName(), "Loop FM");
}

} // namespace
} // namespace velkari
