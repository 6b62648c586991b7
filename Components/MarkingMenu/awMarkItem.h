#pragma once
// One entry of a marking menu: where it stands, what it shows and the command id it yields. The
// menu owns its items; the user data belongs to the caller. Main thread only.

#include "awMarkPosition.h"
#include "awStringIString.h"

class awMarkRender;

class awMarkItem {
public:
    enum SelectionState { eNormal = 0, eDisabled = 1, eSelected = 2 };

    awMarkItem(const awString::IString& name, const awString::IString& tooltip, int command,
               const awMarkPosition& position, void* userData);
    virtual ~awMarkItem() = default;
    awMarkItem(const awMarkItem&) = delete;
    awMarkItem& operator=(const awMarkItem&) = delete;

    const awString::IString& name() const { return m_name; }
    const awString::IString& tooltip() const { return m_tooltip; }
    int command() const { return m_command; }
    const awMarkPosition& position() const { return m_position; }
    int selectionState() const { return m_selectionState; }
    bool isVisible() const { return m_visible; }
    bool isInTightPosition() const { return m_tight; }
    void* userData() const { return m_userData; }

    awMarkItem* setName(const awString::IString& name);
    awMarkItem* setCommand(int command);
    virtual awMarkItem* setTooltip(const awString::IString& tooltip);
    awMarkItem* setUserData(void* userData);
    awMarkItem* setPosition(float x, float y);   // cartesian, keeps the compass
    awMarkItem* setInTightPosition(bool tight);
    awMarkItem* setVisible(bool visible);
    awMarkItem* setWidth(float width);           // used by items that have no size of their own
    // Ignored unless 0, 1 or 2 and different from the current state.
    void setSelectionState(int state);

    // Free position of the item's centre: its position pushed out by 0.2 of its width when the
    // menu is tight, else 0.5 (the width also for north and south).
    virtual awMarkPosition getCenter() const;
    virtual float width() const = 0;             // points
    virtual float height() const = 0;
    void getBounds(float& top, float& left, float& bottom, float& right) const;
    float left() const;
    float bottom() const;
    bool contains(float x, float y) const;       // bounds included

    virtual void draw(awMarkRender& render, bool withTooltip);
    virtual void drawShadow(awMarkRender& render);
    virtual void drawGestureSelection(float x, float y, awMarkRender& render);
    virtual void drawSelf(awMarkRender& render, bool withTooltip) = 0;
    virtual void drawShadowSelf(awMarkRender& render);

protected:
    float m_width = 32.0f;

private:
    awString::IString m_name;
    awString::IString m_tooltip;
    awMarkPosition m_position;
    bool m_tight = false;
    void* m_userData = nullptr;
    int m_command = 0;
    int m_selectionState = eNormal;
    bool m_visible = true;
};
