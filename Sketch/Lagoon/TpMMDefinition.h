#pragma once
// The stored form of one lagoon menu: its name ("MM0" to "MM6"), the tooltip of its lagoon spot,
// the four overlay images of that spot (normal, disabled, rolled over, pressed) and eight command
// ids, entry i for the position 6, 4, 2, 8, 0, 10, 12, 14 (i = 0 to 7), 0 for an empty position.

#include "awStringIString.h"
#include "awVector.h"

#include <cstdint>

class TpMMDefinition {
public:
    static const wchar_t* const kNoName;     // "MM: no name"
    static const wchar_t* const kNoTooltip;  // "MM: no tooltip"

    TpMMDefinition();
    virtual ~TpMMDefinition();
    TpMMDefinition(const TpMMDefinition&) = default;
    TpMMDefinition& operator=(const TpMMDefinition&) = default;

    const awString::IString& name() const { return m_name; }
    const awString::IString& tooltip() const { return m_tooltip; }
    const aw::vector<awString::IString>& overlays() const { return m_overlays; }
    const aw::vector<std::uint32_t>& cmds() const { return m_cmds; }

    void setName(const awString::IString& name) { m_name = name; }
    void setTooltip(const awString::IString& tooltip) { m_tooltip = tooltip; }
    void setOverlays(const awString::IString& normal, const awString::IString& disabled,
                     const awString::IString& rolledOver, const awString::IString& pressed);
    void setCmds(const std::uint32_t ids[8]);

    bool operator==(const TpMMDefinition& other) const;

private:
    awString::IString m_name;
    awString::IString m_tooltip;
    aw::vector<awString::IString> m_overlays;
    aw::vector<std::uint32_t> m_cmds;
};
