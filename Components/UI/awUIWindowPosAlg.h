#pragma once
// Placement: panels snap to and dock at the edges and corners of the document window's dock
// region while dragged, record their docking when a move ends, and are carried along when the
// window they are docked to moves (WindowPosDockAlg, with the region from
// WindowPosLimitedAlg). Layout contents follow a change of their visible rectangle: a resize
// keeps the children anchored to the edges that stayed (WindowLayoutResizeAlg), a scroll
// shifts them (WindowLayoutScrollAlg). Screen and layout rectangles have y upwards. Main
// thread only.

#include "awStringCString.h"
#include "awUIDockAttribute.h"
#include "awUIWindow.h"
#include "awUIWindowLayout.h"

namespace awUI {

class WindowPosLimitedAlg {
public:
    // The fake main window's area below its title bar and inside its edges; false when there
    // is no fake main window or it is lower than 51 points.
    static bool mainWndInsideDockRegion(Rectangle& rect);
};

class WindowPosDockAlg : public IWindowPosAlg {
public:
    // Refuses moves of minimised or hidden windows; snaps the offset to the first dock band
    // the moved window reaches.
    bool allowMove(Window* window, double& dx, double& dy) override;
    // Records the docking of a window whose move ended on an edge or corner (within 1 point),
    // then carries the windows docked onto it along. False for minimised or hidden windows
    // and for the moves it causes itself.
    bool handleMoveDone(Window* window) override;
    // Moves window onto target's band of kind and one of the positions pos. True when moved,
    // and when the window is not dockable at all.
    virtual bool forceDockTo(Window* window, Window* target, DockAttribute::EDockKind kind, DockAttribute::EDockPos pos);
    // The dock region of target for the kind and position; only the fake main window has one,
    // for the inside kind.
    virtual bool getWindowRegion(Window* target, DockAttribute::EDockKind kind, DockAttribute::EDockPos pos,
                                 Rectangle& rect);

private:
    bool m_busy = false;
};

// A custom walk over a layout's subtree that acts on the layout's visible direct children.
class LayoutChildrenVisitContext : public IWindowCustomVisitContext {
public:
    LayoutChildrenVisitContext(awString::CString const& name, WindowLayout* layout)
        : IWindowCustomVisitContext(name), m_layout(layout)
    {
    }
    void visit(WindowLayoutItem const* item) override;
    WindowLayout* layout() const { return m_layout; }

protected:
    // Called with each visible direct child's position (0, 0 when unset); the new position.
    virtual awLinear::Point2 moveChild(awLinear::Point2 const& pos) = 0;

private:
    WindowLayout* m_layout;
};

class ResizeVisitContext : public LayoutChildrenVisitContext {
public:
    ResizeVisitContext(WindowLayout* layout, int orientation, double dw, double dh);

protected:
    awLinear::Point2 moveChild(awLinear::Point2 const& pos) override;

private:
    int m_orientation;
    double m_dw;
    double m_dh;
};

class ScrollVisitContext : public LayoutChildrenVisitContext {
public:
    ScrollVisitContext(WindowLayout* layout, double dx, double dy);

protected:
    awLinear::Point2 moveChild(awLinear::Point2 const& pos) override;

private:
    double m_dx;
    double m_dy;
};

class WindowLayoutResizeAlg {
public:
    // Which edges stayed between old and new (nothing equal: 0).
    enum EOrientation : int {
        eNone = 0,
        eCentreXBottom = 1,
        eCentreXTop = 2,
        eCentreYRight = 3,
        eCentreYLeft = 4,
        eRightBottom = 5,
        eRightTop = 6,
        eLeftBottom = 7,
        eLeftTop = 8,
    };
    static EOrientation orientation(Rectangle const& oldRect, Rectangle const& newRect);
    // Shifts the children for the edges that stayed and grows the layout to the new size.
    bool resize(WindowLayout* layout, Rectangle const& oldRect, Rectangle const& newRect);
    bool resizeWithOffset(WindowLayout* layout, int orientation, double dw, double dh);
};

class WindowLayoutScrollAlg {
public:
    bool scroll(WindowLayout* layout, Rectangle const& oldRect, Rectangle const& newRect);
    // Visible direct children move by (-dx, -dy).
    bool scrollWithOffset(WindowLayout* layout, double dx, double dy);
};

} // namespace awUI
