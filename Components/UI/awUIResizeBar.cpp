/*
 * Turns a drag on a thin bar into requested lengths for the layout beside it. A press records the
 * pointer, the layout's current length and the limits as offsets from that length; later moves are
 * measured from that press and go out on the resize signal until release. The drag record is
 * shared by all bars, while m_dragging tells whether this one owns it.
 */
#include "awUIResizeBar.h"

#include "awUIEvent.h"
#include "awUIWindow.h"

#include <algorithm>

namespace awUI {

namespace {

// One bar is dragged at a time.
struct ResizeDrag {
    awLinear::Point2 press;
    int base = 0;
    int leastOffset = 0;
    int greatestOffset = 0;
    int lastOffset = 0;
};
ResizeDrag sResizeDrag;

} // namespace

ResizeBar::ResizeBar(Window* window, WindowLayout* layout, EType type, int thickness)
    : WindowLayoutItem("resizeBar"), m_window(window), m_type(type), m_layout(layout), m_thickness(thickness)
{
    setSize(thickness, thickness);
    if (layout)
        m_layoutConnection = layout->messageSignal.connect(this, &ResizeBar::onContainerModified, client());
}

ResizeBar::~ResizeBar() = default;

void ResizeBar::onContainerModified(Message&)
{
    double lw = 0, lh = 0;
    if (!m_layout || !m_layout->getSize(lw, lh))
        return;
    double w = 0, h = 0;
    getSize(w, h);
    if (m_type == eLeft || m_type == eRight) {
        if (h != lh)
            setSize(static_cast<double>(m_thickness), lh);
    } else if (w != lw) {
        setSize(lw, static_cast<double>(m_thickness));
    }
    // One size is enough, so the bar stops listening; the early return above keeps the connection
    // until a size is known.
    m_layout->messageSignal.disconnect(m_layoutConnection);
    m_layoutConnection = nullptr;
}

awLinear::Point2 ResizeBar::topLeftScreenPoint(MouseEvent const& e) const
{
    awLinear::Point2 p = e.getScreenXY();
    if (m_window)
        m_window->toScreenAtLeftUpper(p);
    return p;
}

bool ResizeBar::onMouseEvent(MouseEvent& e)
{
    if (itemRep())
        itemRep()->setState(WindowLayoutItemRep::eOver);
    ResizeDrag& drag = sResizeDrag;
    if (e.isInitialPress()) {
        m_dragging = true;
        // Screen coordinates, because the bar itself may move as its layout is resized.
        drag.press = topLeftScreenPoint(e);
        double w = 0, h = 0;
        if (m_layout)
            m_layout->getSize(w, h);
        drag.base = static_cast<int>(m_type == eTop || m_type == eBottom ? h : w);
        // Limits are read at the press, so a change during a drag counts from the next one. Length
        // 200 with limits 100 and 300 gives offsets -100 to 100.
        drag.leastOffset = m_least - drag.base;
        drag.greatestOffset = m_greatest - drag.base;
        drag.lastOffset = 0;
        startResizeSignal();
        return true;
    }
    if (e.isFinalRelease()) {
        m_dragging = false;
        drag.lastOffset = 0;
        stopResizeSignal();
        return true;
    }
    if (!e.isButtonDown())
        return true;
    if (!m_dragging)
        return false;
    const awLinear::Point2 q = topLeftScreenPoint(e);
    int offset = 0;
    switch (m_type) {
    case eTop: offset = -static_cast<int>(q.y - drag.press.y); break;
    case eBottom: offset = static_cast<int>(q.y - drag.press.y); break;
    case eLeft: offset = -static_cast<int>(q.x - drag.press.x); break;
    case eRight: offset = static_cast<int>(q.x - drag.press.x); break;
    }
    // The inner max keeps the range valid for std::clamp when the greatest limit is below the
    // least.
    offset = std::clamp(offset, drag.leastOffset, std::max(drag.leastOffset, drag.greatestOffset));
    if (offset == drag.lastOffset)
        return true;
    drag.lastOffset = offset;
    resizeSignal(drag.base + offset);
    return true;
}

bool ResizeBar::onLeave()
{
    m_dragging = false;
    if (itemRep())
        itemRep()->setState(WindowLayoutItemRep::eNormal);
    return true;
}

} // namespace awUI
