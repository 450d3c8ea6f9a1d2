/*
 * Runs a PanelMessageQueue through simulated time and checks its states, its paging and the pixels
 * it draws. The fixture attaches the queue to a fake face, and tests then add or withdraw messages
 * and move on in ticks, each of which advances the fake clock and steps the queue once. No real
 * time passes, so a hold of many seconds costs nothing. Line breaking has a parameterised suite of
 * its own, which looks at the queued lines without stepping. The last tests cover script
 * detection, the height of Japanese text and a change of ink.
 */
#include "display/displaypanel.h"
#include "display/panelmessages.h"
#include "support/fakeclock.h"
#include "support/fakeface.h"
#include "support/guiapp.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace velkari {
namespace {

using State = PanelMessage::State;
// The message area on the panel. A page holds three lines, so each has 36 / 3 = 12 pixels: rows 0
// to 11, 12 to 23 and 24 to 35 of a copy of this area.
const QRect kArea(74, 41, 200, 36);

class MessageTest : public ::testing::Test
{
protected:
    // The background colour is planted in the skin before attach reads it back, so the pixel tests
    // can compare with kBackground exactly.
    void SetUp() override
    {
        test::ensureGuiApplication();
        face.setSkinPixel(50, 50, kBackground);
        messages.attach(face, face.skinImage().pixel(50, 50));
    }

    // The clock moves before the step, so the queue sees the new time. A large ms is still a
    // single step, not several of 50.
    void tick(int64_t ms = 50)
    {
        clock.advanceMs(ms);
        messages.step();
    }
    // Rounds up to whole ticks: 250 gives five steps, 260 would give six, and zero or less gives
    // none.
    void tickFor(int64_t ms)
    {
        for (int64_t t = 0; t < ms; t += 50)
            tick();
    }
    // Tests the condition before each tick, so one that already holds passes without time moving
    // on. The limit is simulated time and is itself included: 60'000 allows 1201 checks.
    bool tickUntil(const std::function<bool()>& done, int64_t limitMs = 60'000)
    {
        for (int64_t t = 0; t <= limitMs; t += 50) {
            if (done())
                return true;
            tick();
        }
        return false;
    }
    // Needs a current message, as the pointer is not checked. Tests in which the queue may run
    // empty look at currentMessage() first.
    const PanelMessage& current() { return *messages.currentMessage(); }

    // words(3) gives "word0 word1 word2", so each word differs and the length grows with count.
    static std::string words(int count)
    {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += (i ? " word" : "word") + std::to_string(i);
        return s;
    }

    static constexpr QRgb kBackground = 0xffa0c0b0;
    // Members are built in this order and destroyed in reverse: clock must exist before messages
    // is constructed from it, and messages goes before the face it is attached to.
    test::FakeClock clock;
    test::FakeFace face;
    PanelMessageQueue messages{clock, DisplayPanel::messageFont()};
};

TEST_F(MessageTest, OneTimeMessageEntersHoldsLeavesAndGoes)
{
    ASSERT_TRUE(messages.AddPanelMessage("Welcome back", 1, 0));
    // Times count from the moment the message was added. They are multiples of 50, so the
    // differences passed to tickFor are met exactly: from 200 to 450 is five ticks.
    struct
    {
        int64_t atMs;
        State state;
    } const table[] = {
        // The hold counts whole clock seconds from about 400 ms on.
        {200, State::Entering},   {450, State::Holding}, {11'500, State::Holding},
        {12'050, State::Leaving}, {12'550, State::Gap},
    };
    int64_t elapsed = 0;
    for (const auto& row : table) {
        tickFor(row.atMs - elapsed);
        elapsed = row.atMs;
        ASSERT_NE(messages.currentMessage(), nullptr) << row.atMs;
        EXPECT_EQ(current().state, row.state) << row.atMs;
    }
    tickFor(500);
    EXPECT_TRUE(messages.queue().empty());
    // The last pixel of the 200 by 36 area. After the message has gone it must be plain
    // background.
    EXPECT_EQ(face.backBuffer().copy(kArea).pixel(199, 35), kBackground);
}

TEST_F(MessageTest, PageSlidesUpIntoViewAndIsPresented)
{
    messages.AddPanelMessage("Hello", 1, 0);
    tick(200); // part way in: the text is below its resting place
    const QImage partway = face.backBuffer().copy(kArea);
    ASSERT_TRUE(tickUntil([&] { return current().state == State::Holding; }));
    const QImage rested = face.backBuffer().copy(kArea);
    EXPECT_NE(partway, rested);
    // An offset of zero is the resting place, and the last flush must have covered the whole area,
    // not just the text.
    EXPECT_EQ(current().lastOffset, 0);
    EXPECT_EQ(face.flushed.back(), kArea);
    // The resting text starts in the top line; the bottom line is background.
    bool topHasText = false;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 12; ++y)
            topHasText |= rested.pixel(x, y) != kBackground;
    EXPECT_TRUE(topHasText);
    // Row 30 lies in the third line, which a message of one line leaves empty.
    for (int x = 0; x < 200; ++x)
        ASSERT_EQ(rested.pixel(x, 30), kBackground) << x;
}

TEST_F(MessageTest, LongMessageShowsItsPagesInTurn)
{
    ASSERT_TRUE(messages.AddPanelMessage(words(40), 1, 0));
    const int lines = int(current().lines.size());
    ASSERT_GT(lines, 6);
    // Starts with the page shown first and adds an entry whenever firstLine changes. The wait ends
    // only when the message has left the queue, so the list covers its whole run.
    std::vector<int> pages{current().firstLine};
    ASSERT_TRUE(tickUntil(
        [&] {
            if (!messages.currentMessage())
                return true;
            if (current().firstLine != pages.back())
                pages.push_back(current().firstLine);
            return false;
        },
        120'000));
    // With seven lines, for example, the pages start at 0, 3 and 6. More than six lines are
    // required above, so at least three pages are compared.
    std::vector<int> expected;
    for (int first = 0; first < lines; first += 3)
        expected.push_back(first);
    EXPECT_EQ(pages, expected);
}

TEST_F(MessageTest, LinesOfATextWithLineFeedsArePagedThreeAtATime)
{
    // A local file's tag page: artist and album too long for one row each.
    const std::string artist = "artist - " + words(8), album = "album - " + words(8);
    ASSERT_TRUE(messages.AddPanelMessage(artist + "\n" + album + "\ntitle - Song\n", 0, 16));
    const QStringList lines = current().lines;
    ASSERT_GT(lines.size(), 3);
    // The line feed that ends the text adds no empty row, so the title is the last line.
    EXPECT_EQ(lines.back(), "title - Song");
    ASSERT_TRUE(tickUntil([&] { return current().firstLine == 3; }, 30'000));
    // Alone and standing, it still pages on to the title's page.
    ASSERT_TRUE(tickUntil([&] { return current().state == State::Holding; }));
    const QImage page = face.backBuffer().copy(kArea);
    bool shown = false;
    for (int x = 0; x < 60 && !shown; ++x)
        for (int y = 0; y < 12 && !shown; ++y)
            shown = page.pixel(x, y) != kBackground;
    EXPECT_TRUE(shown);
}

TEST_F(MessageTest, MessagesTakeTurns)
{
    messages.AddPanelMessage("first one", 0, 16);
    messages.AddPanelMessage("second one", 1, 0);
    // The id is kept rather than a pointer, as the queue loses an entry during the test and the id
    // can still be compared afterwards.
    const int firstId = messages.currentMessageId();
    ASSERT_TRUE(tickUntil([&] { return messages.currentMessageId() != firstId; }));
    EXPECT_EQ(current().lines.front(), "second one");
    EXPECT_EQ(current().timesShown, 1);
    // The one-time message is removed after its turn; the standing one comes back.
    ASSERT_TRUE(tickUntil([&] { return messages.currentMessageId() == firstId; }));
    EXPECT_EQ(messages.queue().size(), 1u);
    EXPECT_EQ(current().timesShown, 2);
}

TEST_F(MessageTest, QueueHoldsAtMost129)
{
    // No tick is made, so no message can expire and free a place while the queue fills.
    for (int i = 0; i < 129; ++i)
        ASSERT_TRUE(messages.AddPanelMessage("message " + std::to_string(i), 1, 0)) << i;
    EXPECT_FALSE(messages.AddPanelMessage("one too many", 1, 0));
    EXPECT_EQ(messages.queue().size(), 129u);
}

TEST_F(MessageTest, StandingMessageAloneStaysUntilAnotherArrives)
{
    messages.AddPanelMessage("Station: Jazz all night", 0, 16);
    // A one-time message is leaving after about 12 seconds. Ninety seconds show that a standing
    // message does not, as long as nothing else waits.
    tickFor(90'000);
    EXPECT_EQ(current().state, State::Holding);

    messages.AddPanelMessage("Another", 1, 0);
    tick();
    EXPECT_EQ(current().state, State::Leaving);
}

TEST_F(MessageTest, WithdrawnMessageFinishesItsPageWithoutHolding)
{
    messages.AddPanelMessage(words(40), 0, 16);  // several pages, standing
    messages.AddPanelMessage("tag line", 0, 16); // waiting its turn
    messages.AddPanelMessage("notice", 1, 0);    // another category
    ASSERT_TRUE(tickUntil([&] { return current().state == State::Holding; }));
    const int withdrawnId = messages.currentMessageId();

    // Both messages added with 16 are withdrawn and the one added with 0 stays. The count falls
    // from three to two, not one, because the message on the glass remains queued until it has
    // slid out.
    messages.RemovePanelMessages(0x11);
    EXPECT_EQ(messages.queue().size(), 2u); // the waiting standing message went at once
    tick();
    EXPECT_EQ(current().state, State::Leaving);
    // Two seconds are far less than one hold, so the wait fails if any further page of the
    // withdrawn text is still held.
    ASSERT_TRUE(tickUntil([&] { return messages.currentMessageId() != withdrawnId; }, 2'000));
    EXPECT_EQ(messages.queue().size(), 1u);
    EXPECT_EQ(current().lines.front(), "notice");
}

TEST_F(MessageTest, WithdrawingTheOnlyMessageBetweenPagesEmptiesTheArea)
{
    messages.AddPanelMessage(words(40), 0, 16);
    // In the gap between two pages no text is on the glass, so the withdrawn message has nothing
    // to finish and is removed at once.
    ASSERT_TRUE(tickUntil([&] { return current().state == State::Gap; }));
    messages.RemovePanelMessages(16);
    EXPECT_TRUE(messages.queue().empty());
    tickFor(1000);
    EXPECT_EQ(messages.currentMessage(), nullptr);
    // A new message starts on the next step.
    messages.AddPanelMessage("fresh", 1, 0);
    tick();
    EXPECT_EQ(current().state, State::Entering);
}

struct BreakCase
{
    const char* name;
    std::string text;
    bool queued;
    int lines; // -1: several, checked by the invariants
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of dumping
// the object's bytes.
void PrintTo(const BreakCase& c, std::ostream* os)
{
    *os << c.name;
}

class LineBreakTest : public ::testing::TestWithParam<BreakCase>
{
};

TEST_P(LineBreakTest, BreaksIntoLinesAndEnds)
{
    test::ensureGuiApplication();
    test::FakeClock clock;
    test::FakeFace face;
    PanelMessageQueue messages(clock, DisplayPanel::messageFont());
    messages.attach(face, 0xffffffff);
    const BreakCase& c = GetParam();

    ASSERT_EQ(messages.AddPanelMessage(c.text, 1, 0), c.queued);
    // A refused text leaves the queue empty, so front() below must not be reached.
    if (!c.queued)
        return;
    const QStringList& lines = messages.queue().front().lines;
    if (c.lines >= 0) {
        EXPECT_EQ(lines.size(), c.lines);
    }
    const QFontMetrics metrics(DisplayPanel::messageFont());
    // Carriage returns are dropped before anything else is judged. That is why "\r\r\ra\r" is
    // refused like "a": one character is left.
    QString text = QString::fromStdString(c.text).remove('\r');
    for (const QString& line : lines) {
        EXPECT_FALSE(line.isEmpty());
        EXPECT_FALSE(line.contains('\n'));
        // A line must be narrower than the 200 pixel area. A single character is exempt, as it
        // cannot be broken further.
        EXPECT_TRUE(line.size() == 1 || metrics.horizontalAdvance(line) < 200)
            << line.toStdString();
    }
    // Nothing is lost but the spaces and line feeds lines were broken at.
    EXPECT_EQ(QString(lines.join("")).remove(' '), QString(text).remove(' ').remove('\n'));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LineBreakTest,
    ::testing::Values(BreakCase{"OneCharacter", "a", false, 0},
                      BreakCase{"CarriageReturnsOnly", "\r\r\ra\r", false, 0},
                      BreakCase{"Short", "Hi there", true, 1},
                      BreakCase{"LineFeedsEndLines", "first\nsecond\r\nthird\n", true, 3},
                      BreakCase{"EmptyLinesTakeNoRow", "\nfirst\n\n\nsecond", true, 2},
                      BreakCase{"OnlyLineFeeds", "\n\n\n\n", false, 0},
                      BreakCase{"LongLinesBetweenLineFeeds",
                                "artist - " + std::string(40, 'a') + " " + std::string(30, 'b') +
                                    "\nalbum - " + std::string(50, 'c') + "\ntitle - T\n",
                                true, -1},
                      BreakCase{"NarrowLettersAreNotDropped", std::string(60, 'i'), true, -1},
                      BreakCase{"NoSpaces", std::string(10'000, 'W'), true, -1},
                      BreakCase{"LongWords", std::string(300, 'x') + " " + std::string(300, 'y'),
                                true, -1},
                      BreakCase{"TenThousandCharacters",
                                [] {
                                    // The piece is 18 characters long, so 556 of them make 10'008
                                    // and the cut leaves exactly 10'000.
                                    std::string s;
                                    while (s.size() < 10'000)
                                        s += "lorem ipsum dolor ";
                                    return s.substr(0, 10'000);
                                }(),
                                true, -1},
                      BreakCase{"SpacesOnly", std::string(100, ' '), true, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// High contrast: a new ink redraws the page that holds on the glass at once.
TEST(PanelMessageScripts, JapaneseChineseAndKoreanAreTold)
{
    // The accented letters take several bytes in UTF-8 and still must not count, while kana and
    // Hangul count just as Han characters do.
    const struct
    {
        const char* text;
        bool ideographic;
    } cases[] = {
        {"title - Late Tram", false},
        {"title - Caf\xc3\xa9 \xc3\x85r", false},
        {"title - \xe6\x9d\xb1\xe4\xba\xac", true},                 // Han
        {"title - \xe3\x81\x95\xe3\x81\x8f\xe3\x82\x89", true},     // Hiragana
        {"\xe3\x82\xbf\xe3\x82\xa4\xe3\x83\x88\xe3\x83\xab", true}, // Katakana
        {"\xec\x84\x9c\xec\x9a\xb8", true},                         // Hangul
    };
    for (const auto& c : cases)
        EXPECT_EQ(PanelMessageQueue::hasIdeographs(QString::fromUtf8(c.text)), c.ideographic)
            << c.text;
}

// Ideographs at the area's 9 pixels are blots: a Japanese line is set at the size
// the fallback font draws them legibly, ten rows of ink.
TEST_F(MessageTest, AJapaneseLineIsSetTallEnoughToRead)
{
    messages.AddPanelMessage("\xe6\x9d\xb1\xe4\xba\xac\xe3\x81\xae\xe5\xa4\x9c", 0, 0);
    ASSERT_TRUE(tickUntil([&] { return current().state == State::Holding; }));
    const QImage area = face.backBuffer().copy(kArea);
    // Start values that any inked row replaces. If nothing is drawn the height comes to -1 - 36 +
    // 1 = -36, and the test fails. Each row's rightmost pixel serves as background, which the four
    // characters must not reach.
    int top = area.height(), bottom = -1;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            if (area.pixel(x, y) != area.pixel(area.width() - 1, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GE(bottom - top + 1, 10);
}

TEST_F(MessageTest, ANewInkRedrawsTheHoldingPage)
{
    // Counts only pixels that have exactly the ink's colour, so blended edges of letters are left
    // out.
    auto inked = [&](QRgb ink) {
        const QImage area = face.backBuffer().copy(kArea);
        int n = 0;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                n += area.pixel(x, y) == ink;
        return n;
    };
    messages.AddPanelMessage("Hello there", 0, 0);
    ASSERT_TRUE(tickUntil([&] { return current().state == State::Holding; }));
    const QRgb black = qRgb(0, 0, 0);
    EXPECT_EQ(inked(black), 0);
    // No tick follows, so the redraw has to happen inside setInk itself.
    messages.setInk(black);
    EXPECT_GT(inked(black), 0);
    messages.setInk(PanelMessageQueue::kInk);
    EXPECT_EQ(inked(black), 0);
}

} // namespace
} // namespace velkari
