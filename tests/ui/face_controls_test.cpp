// The face's controls made on a plain widget: each where the template puts it,
// named, in the keyboard's tour from the menu button to the banner.

#include "state/skinlayout.h"
#include "support/fakeclock.h"
#include "support/recordingwindowports.h"
#include "ui/display_readout.h"
#include "ui/face_controls.h"
#include "ui/face_scale.h"
#include "ui/hot_control.h"
#include "ui/lid_control.h"
#include "ui/liner_pane.h"
#include "ui/skin_button.h"
#include "ui/skin_face.h"
#include "ui/skin_link.h"
#include "ui/skin_menu_button.h"
#include "ui/skin_slider.h"
#include "window_fixture.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <set>

namespace velkari::test {
namespace {

using namespace skin;

struct ControlsWorld
{
    QWidget window;
    SkinFace face{SyntheticSkin()};
    FaceCursors cursors;
    FakeClock clock;
    RecordingPorts browser;
    // Must stay the last member: members are built in the order of declaration, and this
    // initializer hands over the five above it.
    FaceControls made =
        CreateFaceControls(window, face, cursors, clock, browser, [] { return false; });
};

TEST(FaceControls, EveryControlIsMadeWhereTheTemplatePutsItAndNamed)
{
    ControlsWorld w;
    std::set<int> seen;
    for (const FaceControl& c : kFaceControls) {
        // The sliders and the liner have fields of their own and are not looked up in the map. An
        // id found nowhere gives null, so the checks below can name the control instead of at()
        // throwing.
        QWidget* made = c.id == VolumeSlider             ? static_cast<QWidget*>(w.made.volume)
                        : c.id == BalanceSlider          ? static_cast<QWidget*>(w.made.balance)
                        : c.id == skin::LinerPane        ? static_cast<QWidget*>(w.made.liner)
                        : w.made.controls.contains(c.id) ? w.made.controls.at(c.id)
                                                         : nullptr;
        if (c.id == SkinPicture || c.id == LevelMeter) {
            EXPECT_EQ(made, nullptr) << c.name << " is drawn, not a control";
            continue;
        }
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_EQ(made->parentWidget(), &w.window) << c.name;
        EXPECT_EQ(PlacedFaceRect(*made), c.rect().toQRect()) << c.name;
        EXPECT_FALSE(made->accessibleName().isEmpty()) << c.name;
        seen.insert(c.id);
    }
    // The loop finds template entries without a control; this finds the reverse. The 3 stands for
    // volume, balance and liner, which are outside the map, so one surplus map entry makes the
    // left side larger by one.
    EXPECT_EQ(w.made.controls.size() + 3, seen.size()) << "a control outside the template";
    // The presets and the lid are second ways to reach controls in the map, and must point to the
    // very same objects.
    for (std::size_t i = 0; i < w.made.presets.size(); ++i)
        EXPECT_EQ(w.made.presets[i], w.made.controls.at(kPresetButtonIds[i]));
    EXPECT_EQ(w.made.lid, w.made.controls.at(Lid));
}

TEST(FaceControls, TheKeyboardsTourGoesFromTheMenuToTheBannerOnce)
{
    ControlsWorld w;
    QWidget* at = w.made.controls.at(MenuButton);
    std::set<QWidget*> visited;
    int steps = 0;
    // Qt's focus chain is a ring, so without the limit of 100 steps a chain that misses the banner
    // would loop forever.
    while (at != w.made.controls.at(BannerLink) && steps < 100) {
        EXPECT_TRUE(visited.insert(at).second) << "visited twice";
        at = at->nextInFocusChain();
        ++steps;
    }
    // Tells reaching the banner from merely running out of steps.
    EXPECT_EQ(at, w.made.controls.at(BannerLink));
    // These would otherwise be missed silently, since a tour that skips them still reaches the
    // banner.
    EXPECT_TRUE(visited.contains(w.made.readout));
    EXPECT_TRUE(visited.contains(w.made.volume));
    EXPECT_TRUE(visited.contains(w.made.controls.at(Lid)));
}

TEST(FaceControls, TheStayOnTopButtonLatchesAsTheSettingSays)
{
    for (bool onTop : {false, true}) {
        ControlsWorld w;
        GiveSprites(w.made.controls, onTop);
        auto* b = qobject_cast<CSkinButton*>(w.made.controls.at(StayOnTopButton));
        EXPECT_EQ(b->isLatched(), onTop);
        // Play is checked in both rounds to show that the setting latches its own button and does
        // not spill over to another.
        EXPECT_FALSE(qobject_cast<CSkinButton*>(w.made.controls.at(PlayButton))->isLatched());
    }
}

} // namespace
} // namespace velkari::test
