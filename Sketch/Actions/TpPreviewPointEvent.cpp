/*
 * Advances a running point through a recorded run of stroke and hover events. follow picks the
 * update by the event's kind, and each delta builds on the position and time left by the event
 * before it, so events must be fed in recorded order.
 */
#include "TpPreviewPointEvent.h"

#include "TpPreviewDeltaEvent.h"
#include "TpStrokeDeltaEvent.h"
#include "TpStrokeDownEvent.h"
#include "TpStrokeUpEvent.h"

void TpPreviewPointEvent::incrementPreview(const TpPreviewDeltaEvent* delta)
{
    // The delta is sign-extended before the unsigned addition, which wraps where signed overflow
    // would be undefined. With m_x 1024 and dx -256 the sum wraps to 768, one pixel to the left.
    m_x = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_x) + static_cast<std::uint32_t>(std::int32_t{delta->dx}));
    m_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_y) + static_cast<std::uint32_t>(std::int32_t{delta->dy}));
    m_time += delta->dt;
}

void TpPreviewPointEvent::describe(awDebugTools::awDebugOutput& out) { describeAs(out, "TpPreviewPointEvent", false); }

bool TpPreviewPointEvent::follow(awActionEvent* event)
{
    if (auto* down = dynamic_cast<TpStrokeDownEvent*>(event)) {
        init(down->x(), down->y(), 0.0f, down->timeStamp());
    } else if (auto* up = dynamic_cast<TpStrokeUpEvent*>(event)) {
        init(up->x(), up->y(), 0.0f, up->timeStamp());
    } else if (auto* point = dynamic_cast<TpStrokePointEvent*>(event)) {
        // Stroke and hover points alike. The fixed values are taken as they are: converting to
        // pixels and back would lose bits beyond single precision.
        m_x = point->x();
        m_y = point->y();
        m_pressure = point->pressure();
        m_time = point->time();
    } else if (auto* delta = dynamic_cast<TpStrokeDeltaEvent*>(event)) {
        increment(delta);
    } else if (auto* hover = dynamic_cast<TpPreviewDeltaEvent*>(event)) {
        incrementPreview(hover);
    } else {
        return false;
    }
    return true;
}
