// The face's states in and out of the service, on a handful of controls and the
// two connect items, without a window.

#include "state/skinlayout.h"
#include "ui/hot_control.h"
#include "ui/player_menus.h"
#include "ui/skin_face.h"
#include "ui/window_states.h"
#include "window_fixture.h"

#include <QAction>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace velkari::test {
namespace {

using namespace skin;

// These switch together: expectLook holds all six to the one transport flag of a Look. The time
// readout belongs here because it also takes clicks only in the local state.
constexpr int kTransport[] = {PreviousButton, StopButton, PlayButton,
                              PauseButton,    NextButton, skin::TimeReadout};

struct StatesWorld
{
    SkinFace face{SyntheticSkin()};
    FaceCursors cursors;
    QWidget parent;
    // Declared after face, cursors and parent, so it is destroyed before them. Each control is
    // also a child of parent; were parent to go first, it would delete the controls and the
    // unique_ptrs would delete them again.
    std::map<int, std::unique_ptr<CHotControl>> controls;
    QAction connect;
    QAction disconnect;
    // The map is still empty when this member is built, so the lookups may run only after the
    // constructor body has filled it. An id that was not put in makes at() throw, and any command
    // other than CmdConnect gets the disconnect item.
    WindowStates states{[this](int id) { return controls.at(id).get(); },
                        [this](int id) { return id == CmdConnect ? &connect : &disconnect; }};

    StatesWorld()
    {
        for (int id : kTransport)
            controls[id] = std::make_unique<CHotControl>(id, face, cursors, &parent);
        for (int id : {RateButton, CoverArea})
            controls[id] = std::make_unique<CHotControl>(id, face, cursors, &parent);
    }
    bool active(int id) const { return controls.at(id)->active(); }
    QString tip(int id) const { return controls.at(id)->toolTip(); }
};

struct Look
{
    bool transport;
    bool rate;
    bool connect;
    bool disconnect;
    const char* coverTip;
    const char* timeTip;
};

void expectLook(const StatesWorld& w, const Look& look, const char* where)
{
    // The id goes into the message because one step name covers six controls here.
    for (int id : kTransport)
        EXPECT_EQ(w.active(id), look.transport) << where << " " << id;
    EXPECT_EQ(w.active(RateButton), look.rate) << where;
    EXPECT_EQ(w.connect.isEnabled(), look.connect) << where;
    EXPECT_EQ(w.disconnect.isEnabled(), look.disconnect) << where;
    EXPECT_EQ(w.tip(CoverArea), QString::fromUtf8(look.coverTip)) << where;
    EXPECT_EQ(w.tip(skin::TimeReadout), QString::fromUtf8(look.timeTip)) << where;
}

constexpr Look kLocal{true, false, true, false, "Connect to Velkari", "Count Up/Down"};
constexpr Look kConnected{false, true, false, true, "Buy CD", ""};
// Between attempts the face stays as connected, and Connect is offered too.
constexpr Look kRetryWait{false, true, true, true, "Buy CD", ""};

TEST(WindowStates, EachStateGivesTheFaceItsLookWhateverCameBefore)
{
    struct Step
    {
        WindowState state;
        Look look;
        const char* name;
    };
    // Connected and Local are each entered from more than one state, and Local also from itself,
    // so a look that merely adds to the one before would fail.
    const Step path[] = {
        {WindowState::Connected, kConnected, "connected"},
        {WindowState::RetryWait, kRetryWait, "waiting to retry"},
        {WindowState::Connected, kConnected, "connected again"},
        {WindowState::Local, kLocal, "local"},
        {WindowState::Local, kLocal, "local twice"},
        {WindowState::Connected, kConnected, "connected from local"},
        {WindowState::RetryWait, kRetryWait, "waiting again"},
        {WindowState::Local, kLocal, "local from waiting"},
    };
    // One world serves the whole path; a fresh one for each step would hide what the earlier state
    // left behind.
    StatesWorld w;
    // Before the first enter, state() tests false.
    EXPECT_FALSE(w.states.state());
    for (const Step& s : path) {
        w.states.enter(s.state);
        EXPECT_EQ(w.states.state(), s.state) << s.name;
        expectLook(w, s.look, s.name);
    }
}

} // namespace
} // namespace velkari::test
