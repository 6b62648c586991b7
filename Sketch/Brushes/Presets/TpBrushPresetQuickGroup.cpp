/*
 * Searches, swaps and serializes the ordered id list of the quick brushes; both lookups scan from
 * the front, so the first match counts when an id is repeated.
 */
#include "TpBrushPresetQuickGroup.h"

#include "awXMLConvert.h"
#include "awXMLXMLFileWriter.h"

#include <algorithm>

bool TpBrushPresetQuickGroup::hasBrush(std::uint32_t id) const
{
    return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
}

bool TpBrushPresetQuickGroup::replaceBrush(std::uint32_t newId, std::uint32_t oldId)
{
    const auto oldSlot = std::find(m_ids.begin(), m_ids.end(), oldId);
    if (oldSlot == m_ids.end())
        return false;
    // Looked up before the overwrite, or the search could find the slot just written; replacing 5
    // by 9 in 5, 7, 9 gives 9, 7, 5.
    const auto newSlot = std::find(m_ids.begin(), m_ids.end(), newId);
    *oldSlot = newId;
    if (newSlot != m_ids.end() && newSlot != oldSlot)
        *newSlot = oldId;
    return true;
}

void TpBrushPresetQuickGroup::write(awXML::XMLFileWriter* writer) const
{
    writer->beginElement(awString::IString(L"quickGroup"));
    for (std::uint32_t id : m_ids) {
        writer->beginElement(awString::IString(L"cmdId"));
        writer->addAttribute(awString::IString(L"value"), awXML::UnsignedIntegerToString(id));
        writer->endElement();
    }
    writer->endElement();
}
