#pragma once
// When a canvas view shows what it painted: at most once per tick of its 1/30 s timer. A paint
// that comes before the next tick, while redraw is blocked or right after a resize is held as
// pending; every tick asks for the pending region again. What a pen sample painted is not held:
// it shows at once. The memory view and the window's GL view share this rule, so the engine sees
// the same flushes with or without a window.
// Main thread only.

#include "ilTile.h"

class TpCanvasFlushRule {
public:
    // After the canvas is made: the first paint shows at once.
    void armFirstPaint() { m_ticksSinceFlush = 1000; }
    // A timer tick (or a reshape, which lets the next paint show). A view skips its whole tick
    // while the layer stack is busy, engine timers included, and counts it after the engine
    // timers ran, so a paint they cause waits for the tick's own redraw of what is pending.
    void tick() { ++m_ticksSinceFlush; }
    // After the viewer painted pixels: true when the view is to show them now (and the rule
    // starts counting afresh); false when they are held (united into the pending region). A
    // paint a pen sample asked for (penSample) is not held for the tick: the ink follows the pen.
    bool afterPaint(const ilTile& pixels, bool redrawBlocked, bool resized, bool penSample = false);

    bool hasPending() const { return !m_pending.empty(); }
    const ilTile& pending() const { return m_pending; }
    int ticksSinceFlush() const { return m_ticksSinceFlush; }
    int flushCount() const { return m_flushes; }

private:
    int m_ticksSinceFlush = 0;
    int m_flushes = 0;
    ilTile m_pending{0, 0, 0, 0, 0, 1};
};
