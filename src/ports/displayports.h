#pragma once
// What the display panel and the picture fetch need from the rest of the program.
// The player window implements FaceSurface; playback control answers PanelSource.

#include "state/playerstate.h"

#include <QImage>
#include <QRect>
#include <optional>
#include <string>

namespace velkari {

// The face as the panel draws on it. Rectangles are in face pixels (which are also
// skin pixels): a (left, top, right, bottom) rectangle with exclusive right and
// bottom is QRect(left, top, right - left, bottom - top).
// Called on the user-interface thread only. The surface outlives the panel.
class FaceSurface
{
public:
    virtual ~FaceSurface() = default;
    // The back buffer: face width x 116, Format_RGB32. The panel paints into it with
    // QPainter and then calls FlushRect for what it changed.
    virtual QImage& backBuffer() = 0;
    // The whole skin bitmap (432 x 436, rows 0-115 the clean face, sprites below).
    virtual const QImage& skinImage() const = 0;
    // Copy r of the skin into the back buffer at the same place.
    virtual void RestoreFromSkin(const QRect& r) = 0;
    // Show r of the back buffer on screen; without force, a rectangle that meets an
    // overlay (liner pane, lid) is skipped as a whole.
    virtual void FlushRect(const QRect& r, bool force) = 0;
};

// The values behind the readouts. Read on the user-interface thread whenever the
// panel redraws; the panel keeps no copy.
class PanelSource
{
public:
    virtual ~PanelSource() = default;
    virtual PlayerMode playerMode() const = 0;
    // Nothing while listening to the service or while no duration is known.
    virtual std::optional<TimeReadout> timeReadout() const = 0;
    // kbit/s of the current stream; 0 = none reported.
    virtual int bitRate() const = 0;
    virtual bool stereo() const = 0;
    // The current station's name (while a typed stream plays, the name the stream
    // gives itself); empty when there is none.
    virtual std::string currentStationName() const = 0;
};

} // namespace velkari
