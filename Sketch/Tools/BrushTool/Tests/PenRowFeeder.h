#pragma once
// Feeds pen samples to a memory canvas controller as strokes: each row is a view position, a
// pressure and the milliseconds since the previous row, by which the caller's clocks advance
// before the row is given (advance(seconds)). The first row of a stroke is the pen-down, the others
// drags; the pen goes up at the last row. For tests and generated recordings.

#include "TpMemoryZazevaDeroController.h"
#include "TpPenEvent.h"

#include <vector>

namespace brushtest {

struct PenRow {
    float x, y, pressure;
    int ms;
};

template <class Advance>
void feedStroke(TpMemoryZazevaDeroController& controller, const std::vector<PenRow>& rows, Advance&& advance)
{
    if (rows.empty())
        return;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PenRow& r = rows[i];
        advance(r.ms * 0.001);
        const TpPenEvent pen(r.x, r.y, r.pressure, 0, TpPenEvent::eDeviceTablet, 1.0f);
        if (i == 0)
            controller.penDownInView(pen);
        else
            controller.penDragInView(pen);
    }
    const PenRow& last = rows.back();
    controller.penUpInView(TpPenEvent(last.x, last.y, last.pressure, 0, TpPenEvent::eDeviceTablet, 1.0f));
}

} // namespace brushtest
