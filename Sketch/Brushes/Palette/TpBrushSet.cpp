/*
 * Keeps each button in a vector for drawing order and in a map for lookup by id, with both
 * pointing at the same object.
 */
#include "TpBrushSet.h"

#include "TpBrushIconOverlay.h"

TpBrushSet::TpBrushSet(int capacity) : m_capacity(capacity) {}

TpBrushSet::~TpBrushSet() { cleanUp(); }

bool TpBrushSet::addBrush(TpBrushIconOverlay* overlay)
{
    if (overlay == nullptr || total() >= m_capacity)
        return false;
    m_order.push_back(overlay);
    m_byId[static_cast<std::int32_t>(overlay->GetId())] = overlay;
    ++m_current;
    return true;
}

TpBrushIconOverlay* TpBrushSet::getBrush(int id) const
{
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second;
}

TpBrushIconOverlay* TpBrushSet::getBrushByIndex(int index) const
{
    return index < 0 || index >= total() ? nullptr : m_order[static_cast<std::size_t>(index)];
}

bool TpBrushSet::cleanUp()
{
    // Deletes through the vector because it holds each added button, while the map keeps just the
    // later of two with the same id.
    for (TpBrushIconOverlay* overlay : m_order)
        delete overlay;
    m_order.clear();
    m_byId.clear();
    m_current = -1;
    return true;
}
