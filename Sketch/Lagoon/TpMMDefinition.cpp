/*
 * Fills and compares the stored form of one lagoon menu. A new definition has placeholder texts
 * and empty lists, and each list setter clears before it fills, so the lists hold either nothing
 * or four pictures and eight ids.
 */
#include "TpMMDefinition.h"

const wchar_t* const TpMMDefinition::kNoName = L"MM: no name";
const wchar_t* const TpMMDefinition::kNoTooltip = L"MM: no tooltip";

TpMMDefinition::TpMMDefinition() : m_name(kNoName), m_tooltip(kNoTooltip) {}

TpMMDefinition::~TpMMDefinition() = default;

void TpMMDefinition::setOverlays(const awString::IString& normal, const awString::IString& disabled,
                                 const awString::IString& rolledOver, const awString::IString& pressed)
{
    m_overlays.clear();
    m_overlays.push_back(normal);
    m_overlays.push_back(disabled);
    m_overlays.push_back(rolledOver);
    m_overlays.push_back(pressed);
}

void TpMMDefinition::setCmds(const std::uint32_t ids[8])
{
    m_cmds.clear();
    for (int i = 0; i < 8; ++i)
        m_cmds.push_back(ids[i]);
}

bool TpMMDefinition::operator==(const TpMMDefinition& other) const
{
    // The sizes are compared first because the loops below index both lists by this object's
    // length; an unfilled list differs from a filled one here.
    if (!(m_name == other.m_name) || !(m_tooltip == other.m_tooltip) || m_overlays.size() != other.m_overlays.size() ||
        m_cmds.size() != other.m_cmds.size())
        return false;
    for (int i = 0; i < m_overlays.size(); ++i)
        if (!(m_overlays[i] == other.m_overlays[i]))
            return false;
    for (int i = 0; i < m_cmds.size(); ++i)
        if (m_cmds[i] != other.m_cmds[i])
            return false;
    return true;
}
