/*
 * Keeps one group's brushes in order and finds them by id with a linear search.
 */
#include "TpBrushPresetGroup.h"

int TpBrushPresetGroup::findBrush(std::uint32_t id) const
{
    for (std::size_t i = 0; i < m_brushes.size(); ++i)
        if (m_brushes[i]->getId() == id)
            return static_cast<int>(i);
    return -1;
}

void TpBrushPresetGroup::addBrush(TpBrushPreset* brush)
{
    if (brush == nullptr)
        return;
    // The defaults take the current id too, so both sets of settings name the same command.
    brush->getPresetDefault().cmdId = brush->getId();
    m_brushes.emplace_back(brush);
}

bool TpBrushPresetGroup::removeBrush(std::uint32_t id)
{
    const int index = findBrush(id);
    if (index < 0)
        return false;
    m_brushes.erase(m_brushes.begin() + index);
    return true;
}
