// The panel on the window's own face surface: what it draws reaches the window.
#include "display/displaypanel.h"
#include "display/picturefetch.h"
#include "support/fakeclock.h"
#include "support/fakeface.h"
#include "support/guiapp.h"
#include "support/recordingprompts.h"
#include "ui/skin_face.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velkari {
namespace {

TEST(PanelOnSkinFace, EveryRegionItDrawsReachesTheWindow)
{
    test::ensureGuiApplication();
    QTemporaryDir dir;
    test::RecordingPrompts prompts;
    test::FakeClock clock;
    test::FakePanelSource source;
    source.mode = PlayerMode::ServiceListening;
    source.station = "Night Jazz";
    source.rate = 128;
    source.isStereo = true;
    test::FakeFace pattern; // only for its coordinate-coded skin
    SkinFace face(pattern.skinImage());
    std::vector<QRect> updates;
    face.setUpdateSink([&](const QRect& r) { updates.push_back(r); });
    PictureFetcher fetcher(prompts, dir.path().toStdString());
    DisplayPanel panel(clock, source, fetcher);
    panel.InitDisplayPanel(face);

    panel.SetArtist("Anna");
    panel.SetSong("Rain");
    panel.AddPanelMessage("Tonight on the jazz station", 0, 16);
    panel.RefreshDisplayPanel();
    // Forty ticks of 50 ms make two seconds, which gives the ticker time to slide in and the
    // message time to appear before the regions are compared.
    for (int i = 0; i < 40; ++i) {
        clock.advanceMs(50);
        panel.DisplayTick();
    }

    // One rectangle for each thing set above, plus the cover, which the panel draws without being
    // told a picture.
    const QRect regions[] = {
        {78, 25, 256, 14}, // ticker
        {74, 41, 200, 36}, // messages
        {15, 77, 123, 7},  // station name
        {367, 36, 49, 12}, // bit rate
        {353, 37, 10, 11}, // stereo lamp
        {18, 29, 47, 47},  // cover
    };
    for (const QRect& r : regions) {
        // Two checks are needed. A back buffer that differs from the skin proves that something
        // was drawn here, and a window image equal to the back buffer proves that the drawing was
        // also flushed. Without the first, a region that nobody touched would pass the second.
        EXPECT_NE(face.backBuffer().copy(r), pattern.skinImage().copy(r)) << r.x() << "," << r.y();
        EXPECT_EQ(face.windowImage().copy(r), face.backBuffer().copy(r)) << r.x() << "," << r.y();
    }
    EXPECT_FALSE(updates.empty());
}

} // namespace
} // namespace velkari
