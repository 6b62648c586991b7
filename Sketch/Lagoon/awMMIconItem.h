#pragma once
// One marking-menu item as the command table describes it: the command that choosing it runs,
// its label (shown as the tooltip) and the names of its normal, roll-over and disabled images.
// The item keeps its own copies of the strings, so a command-table row that is replaced or
// erased never leaves an item pointing into it. Items are shared and counted (aw::Reference):
// the row that made it and each menu position showing it hold one, and the last holder frees it.
// Main thread only.

#include "awReferenceCount.h"
#include "awStringIString.h"

#include <cstdint>

class awMMIconItem : public aw::ReferenceCount {
public:
    // The three trailing arguments carry nothing; callers pass false, 0 and 0.
    awMMIconItem(const awString::IString& text, std::uint32_t commandId, const awString::IString& icon,
                 const awString::IString& iconOver, const awString::IString& iconDisabled, bool = false, int = 0,
                 int = 0);
    ~awMMIconItem() override;

    std::uint32_t commandId() const { return m_commandId; }
    const awString::IString& textId() const { return m_text; }
    const awString::IString& iconId() const { return m_icon; }
    const awString::IString& iconOverId() const { return m_iconOver; }
    const awString::IString& iconDisabledId() const { return m_iconDisabled; }

private:
    std::uint32_t m_commandId;
    awString::IString m_text;
    awString::IString m_icon;
    awString::IString m_iconOver;
    awString::IString m_iconDisabled;
};
