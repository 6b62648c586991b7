/*
 * Holds the state of one menu entry and works out the box it covers. The geometry starts at
 * getCenter(): getBounds() builds the box around that point, and left(), bottom() and contains()
 * read the box, so an override of getCenter(), width() or height() moves them all together.
 * Nothing is cached, so a new position, width or tight flag counts from the next call.
 */
#include "awMarkItem.h"

#include "awMarkRender.h"

awMarkItem::awMarkItem(const awString::IString& name, const awString::IString& tooltip, int command,
                       const awMarkPosition& position, void* userData)
    : m_name(name), m_tooltip(tooltip), m_position(position), m_userData(userData), m_command(command)
{
}

awMarkItem* awMarkItem::setName(const awString::IString& name) { m_name = name; return this; }
awMarkItem* awMarkItem::setCommand(int command) { m_command = command; return this; }
awMarkItem* awMarkItem::setTooltip(const awString::IString& tooltip) { m_tooltip = tooltip; return this; }
awMarkItem* awMarkItem::setUserData(void* userData) { m_userData = userData; return this; }
awMarkItem* awMarkItem::setPosition(float x, float y) { m_position.setPosition(x, y); return this; }
awMarkItem* awMarkItem::setInTightPosition(bool tight) { m_tight = tight; return this; }
awMarkItem* awMarkItem::setVisible(bool visible) { m_visible = visible; return this; }
awMarkItem* awMarkItem::setWidth(float width) { m_width = width; return this; }

void awMarkItem::setSelectionState(int state)
{
    if (state < eNormal || state > eSelected || state == m_selectionState)
        return;
    m_selectionState = state;
}

awMarkPosition awMarkItem::getCenter() const
{
    awMarkPosition center;
    // With the menu's default hole radius of 36 and a width of 32, the centre lies at 36 + 0.5 *
    // 32 = 52, so an east item's box starts right at the hole's edge. Tight gives 36 + 0.2 * 32 =
    // 42.4 and a box from 26.4 to 58.4.
    center.setRadial(m_position.angle(), m_position.distance() + (m_tight ? 0.2f : 0.5f) * width());
    return center;
}

void awMarkItem::getBounds(float& top, float& left, float& bottom, float& right) const
{
    float x = 0.0f, y = 0.0f;
    getCenter().getPosition(x, y);
    const float halfWidth = width() / 2.0f;
    const float halfHeight = height() / 2.0f;
    // y runs up, so top is the larger value; contains() relies on bottom <= top.
    top = y + halfHeight;
    left = x - halfWidth;
    bottom = y - halfHeight;
    right = x + halfWidth;
}

float awMarkItem::left() const
{
    float top, left, bottom, right;
    getBounds(top, left, bottom, right);
    return left;
}

float awMarkItem::bottom() const
{
    float top, left, bottom, right;
    getBounds(top, left, bottom, right);
    return bottom;
}

bool awMarkItem::contains(float x, float y) const
{
    float top, left, bottom, right;
    getBounds(top, left, bottom, right);
    return x >= left && x <= right && y >= bottom && y <= top;
}

void awMarkItem::draw(awMarkRender& render, bool withTooltip) { drawSelf(render, withTooltip); }
void awMarkItem::drawShadow(awMarkRender& render) { drawShadowSelf(render); }
void awMarkItem::drawGestureSelection(float, float, awMarkRender&) {}
void awMarkItem::drawShadowSelf(awMarkRender&) {}
