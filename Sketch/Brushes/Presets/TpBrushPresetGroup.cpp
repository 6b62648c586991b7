/*
 * Keeps the brushes of one library section in an ordered vector and gives the section its display
 * name and its XML form. Brushes are found by id through a linear search and edited by position,
 * so an index goes stale as soon as a brush is added, removed or moved. The vector holds counted
 * references: dropping an entry releases the group's hold on the brush.
 */
#include "TpBrushPresetGroup.h"

#include "TpBrushText.h"
#include "awXMLConvert.h"
#include "awXMLXMLFileWriter.h"

#include <cwchar>

awString::IString TpBrushPresetGroup::getDisplayName() const
{
    if (m_displayName.length() != 0)
        return m_displayName;
    const awString::IString marker(L"Preset ");
    // For "Preset 12" the marker is found at 0, the text from position 7 is "12", and the
    // localized format receives 12. When no digits follow the marker, or formatting fails, control
    // falls through to localizing the internal name.
    const std::uint32_t at = m_name.find(marker);
    if (at != awString::IString::npos && m_name.length() > marker.length()) {
        const awString::IString digits = m_name.substr(at + marker.length());
        wchar_t* end = nullptr;
        const long number = std::wcstol(digits.asWChar(), &end, 10);
        // wcstol leaves end at the start when it converted nothing, which tells a missing number
        // from a real 0.
        if (end != digits.asWChar()) {
            const awString::IString format = TpBrushText::localized(L"Preset %d");
            awString::IString text;
            if (text.format(&format, static_cast<int>(number)) >= 0)
                return text;
        }
    }
    return TpBrushText::localized(m_name);
}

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

void TpBrushPresetGroup::insertBrush(int index, TpBrushPreset* brush)
{
    if (brush != nullptr)
        m_brushes.emplace(m_brushes.begin() + index, brush);
}

bool TpBrushPresetGroup::removeBrushAt(int index)
{
    if (index < 0 || index >= getBrushCount())
        return false;
    m_brushes.erase(m_brushes.begin() + index);
    return true;
}

void TpBrushPresetGroup::moveBrush(int from, int to)
{
    const int count = getBrushCount();
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return;
    // This reference keeps the brush alive while the vector does not hold it.
    aw::Reference<TpBrushPreset> moved = m_brushes[static_cast<std::size_t>(from)];
    m_brushes.erase(m_brushes.begin() + from);
    // Position to counts in the finished list. Moving 1 to 3 in A B C D gives A C D after the
    // erase, then A C D B; to may then equal the shortened size, which is a valid insert position.
    m_brushes.insert(m_brushes.begin() + to, moved);
}

void TpBrushPresetGroup::write(awXML::XMLFileWriter* writer) const
{
    writer->beginElement(awString::IString(L"group"));
    writer->addAttribute(awString::IString(L"name"), m_name);
    writer->addAttribute(awString::IString(L"displayName"), m_displayName);
    writer->addAttribute(awString::IString(L"collapsed"), awXML::BooleanToString(m_collapsed));
    writer->addAttribute(awString::IString(L"maxCount"), awXML::IntegerToString(m_maxCount));
    for (const auto& brush : m_brushes)
        brush->write(writer);
    writer->endElement();
}
