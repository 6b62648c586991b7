/*
 * Fills a menu item once, at construction, from its command, label and image names; the three
 * unnamed arguments are ignored.
 */
#include "awMMIconItem.h"

awMMIconItem::awMMIconItem(const awString::IString& text, std::uint32_t commandId, const awString::IString& icon,
                           const awString::IString& iconOver, const awString::IString& iconDisabled, bool, int, int)
    : m_commandId(commandId), m_text(text), m_icon(icon), m_iconOver(iconOver), m_iconDisabled(iconDisabled)
{
}

awMMIconItem::~awMMIconItem() = default;
