// ICY reply heads and metadata blocks taken out of a stream's bytes.

#include "playback/icystream.h"
#include "streamserver.h"

#include <gtest/gtest.h>

namespace velkari {
namespace {

std::string audioBytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
}

TEST(IcyMetadataStripper, LeavesExactlyTheAudioHoweverTheChunksFall)
{
    const std::string audio = audioBytes(30000);
    const std::string wire =
        test::StreamServer::interleave(audio, 8000, "StreamTitle='Artist - Song';");
    ASSERT_GT(wire.size(), audio.size() + 3 * 32);
    for (size_t chunk :
         {size_t(1), size_t(7), size_t(8000), size_t(8001), size_t(16017), wire.size()}) {
        SCOPED_TRACE(chunk);
        IcyMetadataStripper s(8000);
        std::string out;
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
    EXPECT_EQ(s.blocks(), 10u);
    EXPECT_EQ(s.streamTitle(), "");

    IcyMetadataStripper plain;
    out.clear();
    plain.feed(audio, out);
    EXPECT_EQ(out, audio);
}

TEST(IcyReplyHead, ReadsTheHeadAndKeepsWhatFollows)
{
    const std::string reply = "ICY 200 OK\r\nicy-name: Test\r\nicy-metaint: 8000\r\ncontent-type: "
                              "audio/mpeg\r\n\r\nAUDIO";
    IcyReplyHead head;
    IcyReplyHead::State st = IcyReplyHead::State::NeedMore;
    for (char c : reply)
        st = head.feed(std::string_view(&c, 1));
    EXPECT_EQ(st, IcyReplyHead::State::Complete);
    EXPECT_EQ(head.status(), 200);
    EXPECT_EQ(head.metaint(), 8000u);
    EXPECT_EQ(head.rest(), "AUDIO");
}

TEST(IcyReplyHead, RefusalsAndEndlessHeadsFail)
{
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
    EXPECT_TRUE(IcyReplyHead::looksLikeHead("IC"));
    EXPECT_TRUE(IcyReplyHead::looksLikeHead("ICY 200"));
    EXPECT_FALSE(IcyReplyHead::looksLikeHead("\xFF\xFB\x90"));
    EXPECT_FALSE(IcyReplyHead::looksLikeHead(""));
}

TEST(IcyMetaintHeader, AcceptsOnlyAPositiveNumber)
{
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

} // namespace
} // namespace velkari
