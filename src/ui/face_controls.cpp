/*
 * Makes the widgets of the player's face, puts them in place and gives them their words and looks.
 * CreateFaceControls() comes first: it builds the controls, enters the clickable ones in a map by
 * id, places them from the skin's layout, names them and chains the tab stops. GiveSprites() and
 * AddTooltips() then work on that map. The tables at the top drive these steps, so an id added to
 * one needs a control made for it. The widgets are children of the window, which deletes them; the
 * returned structure only points to them.
 */
#include "ui/face_controls.h"

#include "state/skinlayout.h"
#include "ui/display_readout.h"
#include "ui/face_accessibility.h"
#include "ui/face_scale.h"
#include "ui/face_text.h"
#include "ui/hot_control.h"
#include "ui/lid_control.h"
#include "ui/liner_pane.h"
#include "ui/skin_button.h"
#include "ui/skin_face.h"
#include "ui/skin_link.h"
#include "ui/skin_menu_button.h"
#include "ui/skin_slider.h"

#include <QCoreApplication>
#include <QWidget>

namespace velkari {

namespace {

using namespace skin;

// The tooltips added at initialisation, string tooltips first.
struct ToolTipEntry
{
    int id;
    const char* text;
};
// QT_TRANSLATE_NOOP only marks a text for translation, so the table can be a compile-time
// constant; the source text goes to faceText() when the tooltip is set. A control without a row
// gets no tooltip here.
constexpr ToolTipEntry kToolTips[] = {
    {FileButton, QT_TRANSLATE_NOOP("Face", "Open Mpeg3 file")},
    {PlayButton, QT_TRANSLATE_NOOP("Face", "Play")},
    {StopButton, QT_TRANSLATE_NOOP("Face", "Stop")},
    {NextButton, QT_TRANSLATE_NOOP("Face", "Next")},
    {PreviousButton, QT_TRANSLATE_NOOP("Face", "Previous")},
    {PauseButton, QT_TRANSLATE_NOOP("Face", "Pause")},
    {HelpButton, QT_TRANSLATE_NOOP("Face", "Help")},
    {LogoLink, QT_TRANSLATE_NOOP("Face", "Velkari Web Site")},
    {CoverArea, QT_TRANSLATE_NOOP("Face", "Connect to Velkari")},
    {skin::TimeReadout, QT_TRANSLATE_NOOP("Face", "Count Up/Down")},
    {EqualizerButton, QT_TRANSLATE_NOOP("Face", "Equalizer")},
    {MinimiseButton, QT_TRANSLATE_NOOP("Face", "Minimize")},
    {StayOnTopButton, QT_TRANSLATE_NOOP("Face", "Toggle Stay On Top")},
    {PlaylistButton, QT_TRANSLATE_NOOP("Face", "MP3 Playlist")},
    {StationsButton, QT_TRANSLATE_NOOP("Face", "Available Stations")},
    {Lid, QT_TRANSLATE_NOOP("Face", "Click to access MP3 file controls")},
    {BannerLink, QT_TRANSLATE_NOOP("Face", "Click to visit Velkari sponsor")},
};

// What assistive technology calls each control; the tooltips (or a preset's
// station) describe them.
struct ControlName
{
    int id;
    const char* name;
};
// The presets, sliders, display and liner picture have no row: nameControls() names them through
// their own members, and a preset's name carries its number.
constexpr ControlName kControlNames[] = {
    {MenuButton, QT_TRANSLATE_NOOP("Face", "Menu")},
    {LogoLink, QT_TRANSLATE_NOOP("Face", "Velkari Web Site")},
    {HelpButton, QT_TRANSLATE_NOOP("Face", "Help")},
    {StayOnTopButton, QT_TRANSLATE_NOOP("Face", "Stay on top")},
    {MinimiseButton, QT_TRANSLATE_NOOP("Face", "Minimize")},
    {CloseButton, QT_TRANSLATE_NOOP("Face", "Close")},
    {CoverArea, QT_TRANSLATE_NOOP("Face", "Cover")},
    {TrackLine, QT_TRANSLATE_NOOP("Face", "Track")},
    {HeadlineLink, QT_TRANSLATE_NOOP("Face", "Messages")},
    {skin::TimeReadout, QT_TRANSLATE_NOOP("Face", "Time")},
    {MyStationButton, QT_TRANSLATE_NOOP("Face", "MyStation")},
    {ArtistButton, QT_TRANSLATE_NOOP("Face", "Artist")},
    {RateButton, QT_TRANSLATE_NOOP("Face", "Rate")},
    {StationsButton, QT_TRANSLATE_NOOP("Face", "Stations")},
    {EqualizerButton, QT_TRANSLATE_NOOP("Face", "Equalizer")},
    {PlaylistButton, QT_TRANSLATE_NOOP("Face", "Playlist")},
    {Lid, QT_TRANSLATE_NOOP("Face", "MP3 file controls")},
    {FileButton, QT_TRANSLATE_NOOP("Face", "Open file")},
    {PreviousButton, QT_TRANSLATE_NOOP("Face", "Previous")},
    {StopButton, QT_TRANSLATE_NOOP("Face", "Stop")},
    {PlayButton, QT_TRANSLATE_NOOP("Face", "Play")},
    {PauseButton, QT_TRANSLATE_NOOP("Face", "Pause")},
    {NextButton, QT_TRANSLATE_NOOP("Face", "Next")},
    {BannerLink, QT_TRANSLATE_NOOP("Face", "Sponsor banner")},
};

// The keyboard's tour of the face: its rows from left to right, top to bottom,
// then the drawer. Controls that lead nowhere at the moment are passed over.
constexpr int kTabOrder[] = {
    MenuButton,
    LogoLink,
    StayOnTopButton,
    MinimiseButton,
    HelpButton,
    CloseButton,
    CoverArea,
    0, // the display
    skin::TimeReadout,
    MyStationButton,
    ArtistButton,
    RateButton,
    Preset1Button,
    Preset2Button,
    Preset3Button,
    Preset4Button,
    Preset5Button,
    VolumeSlider,
    BalanceSlider,
    StationsButton,
    EqualizerButton,
    PlaylistButton,
    Lid,
    FileButton,
    PreviousButton,
    StopButton,
    PlayButton,
    PauseButton,
    NextButton,
    BannerLink,
};

// The order the buttons get their sprites in.
constexpr int kSpriteOrder[] = {
    MenuButton,     MinimiseButton,  StayOnTopButton, HelpButton,     Preset1Button,
    Preset2Button,  Preset3Button,   Preset4Button,   Preset5Button,  PlayButton,
    FileButton,     StopButton,      NextButton,      PreviousButton, PauseButton,
    StationsButton, EqualizerButton, PlaylistButton,  CloseButton,    RateButton,
    ArtistButton,   MyStationButton,
};

// Null both for an id that is not in the map and for a control that is not a CSkinButton, such as
// the cover area.
CSkinButton* buttonOf(const FaceControlMap& controls, int id)
{
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : qobject_cast<CSkinButton*>(it->second);
}

void nameControls(const FaceControls& made)
{
    for (const ControlName& n : kControlNames)
        made.controls.at(n.id)->setAccessibleName(faceText(n.name));
    // The index counts from 0 and the spoken number from 1: presets[0] becomes "Preset 1".
    for (std::size_t i = 0; i < made.presets.size(); ++i) {
        made.presets[i]->setAccessibleName(
            faceText(QT_TRANSLATE_NOOP("Face", "Preset %1")).arg(static_cast<int>(i) + 1));
        SetAccessibleRole(*made.presets[i], QAccessible::RadioButton);
    }
    SetAccessibleRole(*made.controls.at(StayOnTopButton), QAccessible::CheckBox);
    made.volume->setAccessibleName(faceText(QT_TRANSLATE_NOOP("Face", "Volume")));
    made.balance->setAccessibleName(faceText(QT_TRANSLATE_NOOP("Face", "Balance")));
    made.readout->setAccessibleName(faceText(QT_TRANSLATE_NOOP("Face", "Display")));
    made.liner->setAccessibleName(faceText(QT_TRANSLATE_NOOP("Face", "Liner picture")));
}

void orderTabStops(const FaceControls& made)
{
    QWidget* previous = nullptr;
    for (int id : kTabOrder) {
        // The display, volume and balance are not in the id map, so they are picked from their own
        // members. In this tour 0 means the display, so no control listed there may have that id.
        QWidget* w = id == 0               ? static_cast<QWidget*>(made.readout)
                     : id == VolumeSlider  ? static_cast<QWidget*>(made.volume)
                     : id == BalanceSlider ? static_cast<QWidget*>(made.balance)
                                           : static_cast<QWidget*>(made.controls.at(id));
        // Qt links tab stops in pairs, so each widget is chained to the one before it; the first
        // has none.
        if (previous != nullptr)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

} // namespace

FaceControls CreateFaceControls(QWidget& window, SkinFace& face, const FaceCursors& cursors,
                                const Clock& clock, Browser& browser,
                                std::function<bool()> listening)
{
    FaceControls made;
    FaceControlMap& controls = made.controls;
    // These helpers create a control, enter it in the map under its id and return it. They hold
    // references to locals and parameters, so they must not be kept beyond this call.
    auto hot = [&](int id) {
        auto* c = new CHotControl(id, face, cursors, &window);
        controls[id] = c;
        return c;
    };
    auto button = [&](int id) {
        auto* b = new CSkinButton(id, face, cursors, &window);
        controls[id] = b;
        return b;
    };
    auto menuButton = [&](int id) {
        auto* b = new CSkinMenuButton(id, face, cursors, &window);
        controls[id] = b;
        return b;
    };
    auto link = [&](int id) {
        auto* l = new CSkinLink(id, face, cursors, browser, &window);
        controls[id] = l;
        return l;
    };
    auto place = [&face](QWidget* w, int id) {
        PlaceOnFace(*w, faceControlRect(id).toQRect(), face.scale());
    };

    // Siblings made later are stacked above earlier ones, so where controls overlap, the order
    // here decides which is on top. The tab order does not depend on it, since orderTabStops()
    // sets that.
    button(FileButton);
    menuButton(MenuButton);
    button(PlayButton);
    button(StopButton);
    for (std::size_t i = 0; i < kPresetButtonIds.size(); ++i)
        made.presets[i] = button(kPresetButtonIds[i]);
    button(PreviousButton);
    button(PauseButton);
    button(NextButton);
    button(CloseButton);
    hot(skin::TimeReadout);
    button(StationsButton);
    menuButton(RateButton);
    hot(CoverArea);
    button(ArtistButton);
    menuButton(MyStationButton);
    link(LogoLink);
    made.volume = new CSkinSlider(VolumeSlider, face, &window);
    made.balance = new CSkinSlider(BalanceSlider, face, &window);
    button(HelpButton);
    link(HeadlineLink);
    button(EqualizerButton);
    link(TrackLine);
    button(PlaylistButton);
    button(MinimiseButton);
    button(StayOnTopButton);
    made.liner = new CLinerPane(skin::LinerPane, face, &window);
    link(BannerLink);
    // The lid also needs the clock and the listening test, so it is made without a helper and
    // entered in the map by hand; the placing loop and the tables find it only through that entry.
    // The listening argument is moved away here and must not be used afterwards.
    made.lid = new CLidControl(Lid, face, cursors, clock, std::move(listening), &window);
    controls[Lid] = made.lid;
    made.lid->setBaseSprite(kLidBaseFrame.toQRect());

    for (auto& [id, c] : controls)
        place(c, id);
    place(made.volume, VolumeSlider);
    place(made.balance, BalanceSlider);
    place(made.liner, skin::LinerPane);
    // Over the track line and the message area, beneath every control.
    made.readout = new DisplayReadout(&window);
    PlaceOnFace(
        *made.readout,
        faceControlRect(TrackLine).toQRect().united(faceControlRect(HeadlineLink).toQRect()),
        face.scale());
    // Being the last widget made, it would otherwise lie on top of its siblings.
    made.readout->lower();
    // Naming and tab order look up the finished set, so they come after the last widget is made.
    nameControls(made);
    orderTabStops(made);
    return made;
}

void GiveSprites(const FaceControlMap& controls, bool onTop)
{
    for (int id : kSpriteOrder) {
        CSkinButton* b = buttonOf(controls, id);
        const ButtonSprites* s = findButtonSprites(id);
        // An id without sprites in the layout is passed over and keeps the looks it has.
        if (b == nullptr || s == nullptr)
            continue;
        b->SetSprites(s->normal.toQRect(), s->pressed.toQRect(), s->hover.toQRect());
        b->latchedSprite() = s->latched.toQRect();
    }
    CSkinButton* stayOnTop = buttonOf(controls, StayOnTopButton);
    // latching() and latched() hand out references, so these assignments set the button's own
    // state. It starts latched when the window is already on top.
    stayOnTop->latching() = true;
    stayOnTop->latched() = onTop;
    for (int id : kPresetButtonIds) {
        CSkinButton* p = buttonOf(controls, id);
        p->latching() = true;
        p->rightClickOpensStations() = true;
    }
    // Redrawn last, once sprites and latch states are set. Every id in kSpriteOrder has to name a
    // CSkinButton in the map by now.
    for (int id : kSpriteOrder)
        buttonOf(controls, id)->Redraw();
}

void AddTooltips(const FaceControlMap& controls)
{
    // An id missing from the map makes at() throw std::out_of_range, and the rows after it get no
    // tooltip.
    for (const ToolTipEntry& t : kToolTips)
        controls.at(t.id)->setToolTip(faceText(t.text));
}

} // namespace velkari
