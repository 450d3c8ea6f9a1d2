#pragma once
// The player's tick in the order its parts run: the display, the liner's fetched
// picture, the running schedule event, the connection, the drawer, the level
// meter, the lid, the desktop's media controls and the idle check. The window's
// own parts come from the window; the others are handed in.

#include "app/tick_scheduler.h"

#include <vector>

namespace velkari {

class playerdialog;

struct PlayerTickSteps
{
    TickStep display;
    // The running schedule event, when there is one.
    TickStep schedule;
    TickStep connection;
    TickStep drawer;
    TickStep levelMeter;
    // Tells the desktop's media controls what changed.
    TickStep media;
};

std::vector<TickStep> PlayerTickOrder(playerdialog& window, PlayerTickSteps steps);

// The window paints what each tick drew at the tick's end.
void PaintEachTickAtItsEnd(TickScheduler& ticks, playerdialog& window);

} // namespace velkari
