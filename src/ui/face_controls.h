#pragma once
// The face's controls: made as children of the window in the template's order
// (later ones lie above earlier ones), placed on the face, named for assistive
// technology and put in the keyboard's tour; later given their sprites and
// tooltips. The window connects what they send.

#include "ports/stationsports.h"

#include <array>
#include <functional>
#include <map>

class QWidget;

namespace velkari {

class Browser;
class CHotControl;
class CLidControl;
class CLinerPane;
class CSkinButton;
class CSkinSlider;
class Clock;
class DisplayReadout;
class SkinFace;
struct FaceCursors;

// Controls by face id: every one that sends a command.
using FaceControlMap = std::map<int, CHotControl*>;

struct FaceControls
{
    FaceControlMap controls;
    std::array<CSkinButton*, kPresetCount> presets{};
    CLidControl* lid = nullptr;
    CLinerPane* liner = nullptr;
    CSkinSlider* volume = nullptr;
    CSkinSlider* balance = nullptr;
    DisplayReadout* readout = nullptr;
};

// `listening` tells the lid whether the service plays (it closes by itself then).
FaceControls CreateFaceControls(QWidget& window, SkinFace& face, const FaceCursors& cursors,
                                const Clock& clock, Browser& browser,
                                std::function<bool()> listening);

// The buttons' sprites, the latching of the presets and of the stay-on-top
// button (latched when `onTop`), then each button drawn once: the LCD labels
// have no look on the face without it.
void GiveSprites(const FaceControlMap& controls, bool onTop);
// The tooltips of the controls that keep one text.
void AddTooltips(const FaceControlMap& controls);

} // namespace velkari
