#include "TpPreviewPointEvent.h"

#include "TpPreviewDeltaEvent.h"

void TpPreviewPointEvent::incrementPreview(const TpPreviewDeltaEvent* delta)
{
    m_x = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_x) + static_cast<std::uint32_t>(std::int32_t{delta->dx}));
    m_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_y) + static_cast<std::uint32_t>(std::int32_t{delta->dy}));
    m_time += delta->dt;
}

void TpPreviewPointEvent::describe(awDebugTools::awDebugOutput& out) { describeAs(out, "TpPreviewPointEvent", false); }
