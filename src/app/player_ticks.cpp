/*
 * Lines up the parts of the player's tick and brackets each tick with the window's drawing calls.
 */
#include "app/player_ticks.h"

#include "ui/player_window.h"

namespace velkari {

std::vector<TickStep> PlayerTickOrder(playerdialog& window, PlayerTickSteps steps)
{
    // The steps keep references into the window, so they may run only while it exists.
    CLinerPane& liner = window.linerPane();
    CLidControl& lid = window.lid();
    IdleWatch& idle = window.idleWatch();
    return {
        std::move(steps.display),
        {[&liner] { liner.TakeFetchedPicture(); },
         [&liner] { return busyUnless(!liner.pictureWaiting()); }},
        std::move(steps.schedule),
        std::move(steps.connection),
        std::move(steps.drawer),
        std::move(steps.levelMeter),
        {[&lid] { lid.Tick(); }, [&lid] { return busyUnless(lid.atRest()); }},
        std::move(steps.media),
        {[&idle] { idle.IdleCheck(); }, [&idle] { return idle.nextDue(); }},
    };
}

void PaintEachTickAtItsEnd(TickScheduler& ticks, playerdialog& window)
{
    // The scheduler makes the closing call even when a step stops the ticks midway, so a begun
    // drawing is still ended.
    ticks.setAround([&window] { window.beginTickDrawing(); },
                    [&window] { window.endTickDrawing(); });
}

} // namespace velkari
