// The banner drawer: its stages over a fake clock, the window region and size it
// asks for, the banner bookkeeping, and the drawer on the real player window.

#include "ui/banner_drawer.h"
#include "window_fixture.h"

#include <QTest>
#include <gtest/gtest.h>

namespace velkari::test {
namespace {

using namespace velkari::skin;
using Stage = CBannerDrawer::Stage;

// Stands in for the window under the drawer. It notes what is asked for and can be told to refuse;
// only a region that was accepted is stored, so region shows what the window would really have.
struct FakeDrawerWindow final : DrawerWindow
{
    QImage skin = SyntheticSkin();
    std::vector<int> heights;
    QRegion region;
    bool resizeWorks = true, regionWorks = true;
    std::vector<QRect> drawn; // window rectangles drawn
    std::vector<std::string> links;

    bool ResizeWindow(int h) override
    {
        heights.push_back(h);
        return resizeWorks;
    }
    bool SetWindowRegion(const QRegion& r) override
    {
        if (regionWorks)
            region = r;
        return regionWorks;
    }
    void DrawOnWindow(const QPoint& to, const QImage&, const QRect& source) override
    {
        // Keeps where the piece lands, at the size of its source, and not which part of the image
        // it came from.
        drawn.push_back(QRect(to, source.size()));
    }
    const QImage& skinImage() const override { return skin; }
    void ShowBannerLink(const std::string& address) override { links.push_back(address); }
};

struct RecordingService final : BannerService
{
    std::vector<std::string> sent;
    void RequestBanner() override { sent.push_back("request"); }
    void ReportBannerClicked(int id) override { sent.push_back("clicked " + std::to_string(id)); }
};

// Puts a drawer together with the fakes it is built from. The drawer is declared last because
// members are initialised in the order of declaration and it takes references to those above it.
struct Drawer
{
    FakeClock clock;
    RecordingPrompts prompts;
    FakeDrawerWindow window;
    RecordingService service;
    std::vector<ImageFetchRequest> fetches;
    CBannerDrawer drawer{window, service,
                         [this](ImageFetchRequest r) { fetches.push_back(std::move(r)); }, clock,
                         prompts};

    Drawer() { drawer.Prepare(); }
    // Moves the clock before the drawer looks at it; tick(0) lets it act with no time passed.
    void tick(int ms = 50)
    {
        clock.advanceMs(ms);
        drawer.DrawerTick();
    }
    void openFully()
    {
        drawer.OpenDrawer();
        // Forty ticks are 2000 ms, about twice what opening needs; the limit turns a stuck drawer
        // into a failure and not an endless loop.
        for (int i = 0; i < 40 && drawer.stage() != Stage::Open; ++i)
            tick();
        // A failed ASSERT in a helper returns from the helper only; the test itself goes on.
        ASSERT_EQ(drawer.stage(), Stage::Open);
    }
    void closeFully()
    {
        drawer.CloseDrawer();
        for (int i = 0; i < 60 && drawer.stage() != Stage::Closed; ++i)
            tick();
        ASSERT_EQ(drawer.stage(), Stage::Closed);
    }
};

const QRect kFace(0, 0, kSkinWidth, kFaceHeight);

// The face plus the three drawer parts, pushed up by what is still missing to fully out. With a
// travel of 82, offset 8 shifts them by -74 and offset 82 leaves them in place.
QRegion drawerRegion(int offset)
{
    QRegion r(kFace);
    for (const SkinRect& p : {kDrawerLeftHinge, kDrawerRightHinge, kDrawerPlate})
        r += p.toQRect().translated(0, offset - kDrawerTravel);
    return r;
}

TEST(BannerDrawer, OpensOverAboutSevenEighthsOfASecondShowingMoreOfItselfEachTick)
{
    Drawer d;
    EXPECT_EQ(d.window.region, QRegion(kFace)) << "prepared: the face alone";
    d.drawer.OpenDrawer();
    EXPECT_EQ(d.window.heights, (std::vector<int>{kFaceHeight + kDrawerTravel}));
    EXPECT_EQ(d.drawer.stage(), Stage::Opening);
    d.tick(0);
    EXPECT_EQ(d.drawer.offset(), 8) << "the first tick already shows 8 pixels";
    EXPECT_EQ(d.window.region, drawerRegion(8));
    // Only the plate's bottom rows are below the face yet; the hinges are not.
    ASSERT_FALSE(d.window.drawn.empty());
    EXPECT_EQ(d.window.drawn.back(), QRect(5, 116, kDrawerPlate.width(), 8));

    int last = 8;
    int elapsed = 0;
    while (d.drawer.stage() == Stage::Opening) {
        d.tick();
        elapsed += 50;
        // The offset may stand still between two ticks but must not go back.
        EXPECT_GE(d.drawer.offset(), last);
        last = d.drawer.offset();
        ASSERT_LT(elapsed, 2000);
    }
    // Ticks come every 50 ms: 850 is still short of 875, so 900 is the first tick that sees the
    // opening finished.
    EXPECT_EQ(elapsed, 900) << "a^4 <= 0.1 after about 875 ms, seen on the next tick";
    EXPECT_EQ(d.drawer.offset(), kDrawerTravel);
    EXPECT_EQ(d.window.region, drawerRegion(kDrawerTravel));
    EXPECT_TRUE(d.prompts.messageBoxes.empty());
}

TEST(BannerDrawer, ClosesOverTwoSecondsThenShrinksTheWindowToTheFace)
{
    Drawer d;
    d.openFully();
    // Drops the height asked for by opening, so the list checked below holds only what closing
    // asks for.
    d.window.heights.clear();
    d.drawer.CloseDrawer();
    int elapsed = 0;
    int last = kDrawerTravel;
    while (d.drawer.stage() == Stage::Closing) {
        d.tick();
        elapsed += 50;
        EXPECT_LE(d.drawer.offset(), last);
        last = d.drawer.offset();
        ASSERT_LE(elapsed, 2100);
    }
    EXPECT_EQ(elapsed, 2000);
    EXPECT_EQ(d.drawer.offset(), 0);
    EXPECT_EQ(d.window.region, QRegion(kFace));
    EXPECT_EQ(d.window.heights, (std::vector<int>{kFaceHeight}));
    // Closed: ticks and draws do nothing.
    const size_t draws = d.window.drawn.size();
    d.tick();
    d.drawer.Draw();
    EXPECT_EQ(d.window.drawn.size(), draws);
}

TEST(BannerDrawer, ConnectingWhileClosingFinishesTheCloseAndOpensAgainAtOnce)
{
    Drawer d;
    d.openFully();
    d.drawer.CloseDrawer();
    d.tick(500);
    d.drawer.OpenDrawer();
    // The call made in mid-close is only remembered; the slide carries on.
    EXPECT_EQ(d.drawer.stage(), Stage::Closing);
    d.window.heights.clear();
    // 500 + 1600 = 2100 ms, past the 2000 ms a close takes, so this one tick both ends the close
    // and starts the opening.
    d.tick(1600);
    EXPECT_EQ(d.drawer.stage(), Stage::Opening);
    EXPECT_EQ(d.window.heights, (std::vector<int>{kFaceHeight + kDrawerTravel}))
        << "no shrink to the face in between";
    // The new opening has its own timing: its first tick shows 8 pixels, just as it does from
    // closed.
    d.tick(0);
    EXPECT_EQ(d.drawer.offset(), 8);
}

TEST(BannerDrawer, DisconnectingAgainWhileClosingWithdrawsTheReopen)
{
    Drawer d;
    d.openFully();
    d.drawer.CloseDrawer();
    d.tick(500);
    d.drawer.OpenDrawer();
    d.tick(500);
    d.drawer.CloseDrawer();
    d.window.heights.clear();
    // 2100 ms would be enough even for a close that the second CloseDrawer() had started afresh.
    d.tick(2100);
    // One more second would have carried a reopen that was still pending all the way to Open.
    d.tick(1000);
    EXPECT_EQ(d.drawer.stage(), Stage::Closed);
    EXPECT_EQ(d.window.heights, (std::vector<int>{kFaceHeight}));
    EXPECT_EQ(d.window.region, QRegion(kFace));
}

TEST(BannerDrawer, DisconnectingWhileOpeningClosesFromFullyOut)
{
    Drawer d;
    d.drawer.OpenDrawer();
    d.tick(0);
    d.tick(200);
    ASSERT_LT(d.drawer.offset(), kDrawerTravel);
    d.drawer.CloseDrawer();
    // Closing starts from fully out, wherever the opening had got to. 50 of 2000 ms is 0.025; its
    // fourth power times 82 is about 0.00003, cut to 0, so the offset is 82.
    d.tick(50);
    EXPECT_EQ(d.drawer.offset(), kDrawerTravel) << "82 - trunc((0.025)^4 * 82)";
    EXPECT_EQ(d.window.region, drawerRegion(kDrawerTravel));
}

TEST(BannerDrawer, ALateTickWhileOpeningOpensItFully)
{
    Drawer d;
    d.drawer.OpenDrawer();
    d.tick(5000); // the timer was held up for seconds
    EXPECT_EQ(d.drawer.stage(), Stage::Open);
    EXPECT_EQ(d.drawer.offset(), kDrawerTravel);
}

TEST(BannerDrawer, ABannerIsShownForItsDurationThenOneRequestAsksForTheNext)
{
    Drawer d;
    d.openFully();
    const std::time_t start = d.clock.seconds();
    d.drawer.ShowBanner(30, "http://ads.test/b.jpg", "http://ads.test/go", 77);
    ASSERT_EQ(d.fetches.size(), 1u);
    EXPECT_EQ(d.fetches[0].url, "http://ads.test/b.jpg");
    EXPECT_EQ(d.fetches[0].target, &d.drawer.picture());
    EXPECT_EQ(d.fetches[0].doneFlag, &d.drawer.imageReady());
    EXPECT_EQ(d.fetches[0].failedFlag, nullptr);
    EXPECT_TRUE(d.fetches[0].lowPriority);

    // The test plays the fetch thread here: setting this flag is what lets the next tick show the
    // banner.
    d.drawer.imageReady() = 1; // the fetch thread decoded the picture
    d.tick();
    EXPECT_TRUE(d.drawer.showingBanner());
    EXPECT_EQ(d.window.links, (std::vector<std::string>{"http://ads.test/go"}));
    EXPECT_EQ(d.window.drawn.back(), QRect(12, 131, kBannerWidth, kBannerHeight));

    // The condition is tested before each tick, so the tick that reaches start + 30 is the last
    // one in the loop and the one that has to send the request; before it nothing may be sent.
    while (d.clock.seconds() < start + 30) {
        EXPECT_TRUE(d.service.sent.empty());
        d.tick();
    }
    EXPECT_EQ(d.service.sent, (std::vector<std::string>{"request"}));
    for (int i = 0; i < 100; ++i)
        d.tick();
    EXPECT_EQ(d.service.sent.size(), 1u) << "one request per banner";
    EXPECT_TRUE(d.drawer.showingBanner()) << "the banner stays until the next replaces it";
}

TEST(BannerDrawer, AHeldBannerIgnoresNewOnesUntilReleased)
{
    Drawer d;
    d.openFully();
    d.drawer.HoldBanner(5, "http://ads.test/held.jpg", "http://ads.test/held");
    EXPECT_TRUE(d.drawer.held());
    EXPECT_FALSE(d.drawer.showingBanner());
    ASSERT_EQ(d.fetches.size(), 1u);
    d.drawer.ShowBanner(1, "http://ads.test/other.jpg", "http://ads.test/other", 6);
    EXPECT_EQ(d.fetches.size(), 1u);
    EXPECT_EQ(d.drawer.bannerId(), 5);
    // 200 ticks are 10 seconds, ten times the duration of the banner that was turned away, so a
    // timer started for it would show.
    for (int i = 0; i < 200; ++i)
        d.tick();
    EXPECT_TRUE(d.service.sent.empty()) << "no timing while held";
    d.drawer.ReleaseBanner();
    EXPECT_EQ(d.service.sent, (std::vector<std::string>{"request"}));
    d.drawer.ReleaseBanner(); // nothing held any more
    EXPECT_EQ(d.service.sent.size(), 1u);
    // Unlike a second release, finishing asks for the next banner even though none is held.
    d.drawer.FinishBanner();
    EXPECT_EQ(d.service.sent.size(), 2u);
}

TEST(BannerDrawer, ABannerGivenWhileClosedShowsOnTheFirstOpenTick)
{
    Drawer d;
    d.drawer.ShowBanner(30, "http://ads.test/b.jpg", "http://ads.test/go", 9);
    d.drawer.imageReady() = 1;
    d.tick();
    EXPECT_FALSE(d.drawer.showingBanner());
    d.openFully();
    // The ticks that slide the drawer out do not show the banner, though its picture is ready; the
    // next tick, with the drawer already open, does.
    EXPECT_EQ(d.window.links, std::vector<std::string>{});
    d.tick();
    EXPECT_TRUE(d.drawer.showingBanner());
    // Opening cleared the timing: no request for this banner.
    for (int i = 0; i < 1000; ++i)
        d.tick();
    // 1000 ticks are 50 seconds, well over the banner's 30.
    EXPECT_TRUE(d.service.sent.empty());
}

TEST(BannerDrawer, AClickIsReportedOnlyForAKnownBanner)
{
    Drawer d;
    d.drawer.BannerClicked();
    EXPECT_TRUE(d.service.sent.empty());
    d.drawer.ShowBanner(30, "http://ads.test/b.jpg", "http://ads.test/go", 1234);
    d.drawer.BannerClicked();
    EXPECT_EQ(d.service.sent, (std::vector<std::string>{"clicked 1234"}));
}

TEST(BannerDrawer, AWindowThatRefusesItsRegionOrSizeIsReportedAndTheSlideGoesOn)
{
    Drawer d;
    // Refusal is switched on after the fixture's constructor has run Prepare(), so the face region
    // set there is the one that must survive.
    d.window.regionWorks = false;
    d.window.resizeWorks = false;
    d.drawer.OpenDrawer();
    d.tick(0);
    EXPECT_EQ(d.prompts.messageBoxes,
              (std::vector<std::string>{"setwnpos failed", "setwnrgn failed"}));
    EXPECT_EQ(d.window.region, QRegion(kFace)) << "the old region stays";
    // 1000 ms is more than the 900 an opening takes, so the slide must be over despite both
    // refusals.
    d.tick(1000);
    EXPECT_EQ(d.drawer.stage(), Stage::Open);
}

// --- on the real window

TEST(BannerDrawerWindow, TheWindowGrowsShowsThePlateAndTheBannerAndTheLinkLeadsOn)
{
    WindowWorld w;
    RecordingService service;
    PlayerDrawerWindow surface(*w.window);
    std::vector<ImageFetchRequest> fetches;
    CBannerDrawer drawer(
        surface, service, [&](ImageFetchRequest r) { fetches.push_back(std::move(r)); }, w.clock,
        w.prompts);
    drawer.Prepare();
    EXPECT_EQ(w.window->mask(), QRegion(kFace));

    drawer.OpenDrawer();
    EXPECT_EQ(w.window->height(), kFaceHeight + kDrawerTravel);
    for (int i = 0; i < 30 && drawer.stage() != Stage::Open; ++i) {
        w.clock.advanceMs(50);
        drawer.DrawerTick();
    }
    ASSERT_EQ(drawer.stage(), Stage::Open);
    EXPECT_EQ(w.window->mask(), drawerRegion(kDrawerTravel));
    EXPECT_TRUE(
        shows(w.screen(), QPoint(kDrawerPlate.left, kDrawerPlate.top), kPlateSprite.toQRect()));
    EXPECT_TRUE(shows(w.screen(), QPoint(kDrawerLeftHinge.left, kDrawerLeftHinge.top),
                      kHingeSprite.toQRect()));

    drawer.ShowBanner(30, "http://ads.test/b.jpg", "http://ads.test/go", 42);
    ASSERT_EQ(fetches.size(), 1u);
    QImage picture(kBannerWidth, kBannerHeight, QImage::Format_RGB32);
    picture.fill(qRgb(250, 10, 20));
    // Picture first, flag second: the flag tells the drawer that the picture is complete.
    fetches[0].target->drawPicture(picture);
    fetches[0].doneFlag->store(1);
    w.clock.advanceMs(50);
    drawer.DrawerTick();
    // Two opposite corners show that the picture arrived at its full size with its top left at
    // (12, 131).
    EXPECT_EQ(w.screen().pixel(12, 131), qRgb(250, 10, 20));
    EXPECT_EQ(w.screen().pixel(12 + kBannerWidth - 1, 131 + kBannerHeight - 1), qRgb(250, 10, 20));

    auto* link = qobject_cast<CSkinLink*>(w.window->control(BannerLink));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->active());
    EXPECT_EQ(link->address(), "http://ads.test/go");
    QObject::connect(link, &CSkinLink::clickReported, [&] { drawer.BannerClicked(); });
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(service.sent, (std::vector<std::string>{"clicked 42"}));
    // The log may hold other calls of the window too, so the line is searched for and not compared
    // with the whole list.
    EXPECT_NE(
        std::find(w.ports.calls.begin(), w.ports.calls.end(), "OpenInBrowser http://ads.test/go"),
        w.ports.calls.end());

    drawer.CloseDrawer();
    w.clock.advanceMs(2000);
    drawer.DrawerTick();
    EXPECT_EQ(w.window->height(), kFaceHeight);
    EXPECT_EQ(w.window->mask(), QRegion(kFace));
}

// The window's timer rests while the drawer says it is at rest: a tick then must
// change nothing. It is at rest closed, and open once its banner has had its time.
TEST(BannerDrawer, RestsOnlyWhenATickWouldChangeNothing)
{
    Drawer d;
    std::vector<std::string> restedIn;
    const auto run = [&](const char* phase, int ticks) {
        bool rested = false;
        for (int i = 0; i < ticks; ++i) {
            // Asked before the tick: this is the promise that the tick is then checked against.
            rested = d.drawer.atRest();
            const auto drawn = d.window.drawn.size();
            const auto heights = d.window.heights.size();
            const QRegion region = d.window.region;
            const auto sent = d.service.sent.size();
            const Stage stage = d.drawer.stage();
            d.tick();
            // A drawer that is not at rest may change anything on a tick, so nothing is compared.
            if (!rested)
                continue;
            ASSERT_EQ(d.window.drawn.size(), drawn) << phase << " " << i;
            ASSERT_EQ(d.window.heights.size(), heights) << phase << " " << i;
            ASSERT_EQ(d.window.region, region) << phase << " " << i;
            ASSERT_EQ(d.service.sent.size(), sent) << phase << " " << i;
            ASSERT_EQ(d.drawer.stage(), stage) << phase << " " << i;
            ASSERT_TRUE(d.drawer.atRest()) << phase << " " << i;
        }
        // rested holds the answer from before the phase's last tick, so a phase is listed only
        // when it ended at rest. A failed ASSERT above leaves just the lambda, and the phase is
        // then missing from the list.
        if (rested)
            restedIn.push_back(phase);
    };
    run("closed", 20);
    d.drawer.OpenDrawer();
    // 500 ms, short of the 900 that opening takes, so this phase ends while the drawer is still
    // moving.
    run("opening", 10);
    // 2000 ms: the opening ends within it, and the open drawer, with no banner, comes to rest.
    run("open", 40);
    d.drawer.ShowBanner(5, "http://ads.test/b.jpg", "http://ads.test/go", 7);
    // A banner on its way keeps the drawer from resting, since a tick has to notice when the
    // picture is ready.
    run("fetching the banner", 10);
    d.drawer.imageReady() = 1;
    // 20 ticks make a second, so this is 7 seconds against the banner's 5: the request goes out
    // and then the drawer rests.
    run("showing the banner", 20 * 7);
    d.drawer.CloseDrawer();
    run("closing", 10);
    // The phase before used 500 of the 2000 ms; 60 ticks add 3000, so the close ends in this one.
    run("closed again", 60);
    EXPECT_EQ(restedIn,
              (std::vector<std::string>{"closed", "open", "showing the banner", "closed again"}));
}

} // namespace
} // namespace velkari::test
