/*
 * Snaps a moving window to the edges and corners of its dock targets, and shifts the children of a
 * layout when it is resized or scrolled. For docking, the targets of a window's style become bands
 * around edges and corners, and a move that brings the window into a band has its offset
 * corrected. While a drag runs, allowMove changes the offsets; once it ends, handleMoveDone
 * records the docking on both windows and carries along those docked to the moved one. The layout
 * half turns a change of rectangle into an offset and applies it to the direct children through a
 * custom walk.
 */
#include "awUIWindowPosAlg.h"

#include "awLinearTolerance.h"
#include "awUIFactory.h"
#include "awUIWindowDockStyle.h"
#include "awUIWindowDockTargets.h"

#include <cmath>

namespace awUI {

namespace {

bool same(double a, double b)
{
    // Edges are sums of doubles, so they are compared within a tolerance, limit included, and not
    // with ==.
    return std::fabs(a - b) <= awLinear::epsilonTol;
}

// Where an edge or corner of the moving window must come to snap.
struct DockBand {
    Rectangle band;
    DockAttribute::EDockPos pos;
    DockAttribute::EDockKind kind;
    Window* target;
};

// The order sets precedence: for one target the edges are tried before the corners, and allowMove
// stops at the first band that fits.
constexpr DockAttribute::EDockPos kPositions[] = {
    DockAttribute::eTop,
    DockAttribute::eBottom,
    DockAttribute::eLeft,
    DockAttribute::eRight,
    DockAttribute::eTopLeft,
    DockAttribute::eBottomLeft,
    DockAttribute::eTopRight,
    DockAttribute::eBottomRight,
};

// Builds the bands for the inside region of each target, reaching distance to either side of the
// edge or corner. A target without an inside kind, or for which getWindowRegion gives no region,
// adds none.
aw::vector<DockBand> dockBands(WindowPosDockAlg& alg, WindowDockStyle& style, int distance)
{
    aw::vector<DockBand> bands;
    const double d = distance;
    for (auto const& entry : style.allDockTargets()) {
        DockAttribute const& attr = *entry.second;
        if (!DockAttribute::evalKind(attr.kind(), DockAttribute::eInside))
            continue;
        for (DockAttribute::EDockPos p : kPositions) {
            if (!DockAttribute::evalPos(attr.pos(), p))
                continue;
            Rectangle r;
            if (!alg.getWindowRegion(entry.first, attr.kind(), p, r))
                continue;
            const double top = r.y() + r.height(), right = r.x() + r.width();
            Rectangle band;
            // The true edge or corner must stay the exact centre of its band, because snapping
            // aims at the centre. With a region at (4, 4) sized 792 by 577 and d = 10, the top is
            // 581: eTop covers y 571 to 591 over the full width, and eTopLeft is a 20 by 20 square
            // starting at (-6, 571).
            switch (p) {
            case DockAttribute::eTop: band.set(r.x(), top - d, r.width(), 2 * d); break;
            case DockAttribute::eBottom: band.set(r.x(), r.y() - d, r.width(), 2 * d); break;
            case DockAttribute::eLeft: band.set(r.x() - d, r.y(), 2 * d, r.height()); break;
            case DockAttribute::eRight: band.set(right - d, r.y(), 2 * d, r.height()); break;
            case DockAttribute::eTopLeft: band.set(r.x() - d, top - d, 2 * d, 2 * d); break;
            case DockAttribute::eBottomLeft: band.set(r.x() - d, r.y() - d, 2 * d, 2 * d); break;
            case DockAttribute::eTopRight: band.set(right - d, top - d, 2 * d, 2 * d); break;
            case DockAttribute::eBottomRight: band.set(right - d, r.y() - d, 2 * d, 2 * d); break;
            }
            // The kind stored is eInside even if the attribute allows more, since the band was
            // built from the inside region.
            bands.push_back(DockBand{band, p, DockAttribute::eInside, entry.first});
        }
    }
    return bands;
}

// One coordinate of an edge onto the band's centre line: the offset that puts it there, 0
// when it lies there already; false when the moved edge is outside the band (unless forced).
bool snapAxis(double edge, double& delta, double bandStart, double bandLength, bool force)
{
    // delta comes in as the proposed move and is left untouched on failure. For a band from 90 to
    // 110, an edge at 80 with delta 14 lands on 94, inside, so delta becomes 20 and the edge
    // reaches 100. An edge already at 100 gets 0 and stays put until a single move takes it past
    // the band.
    const double moved = edge + delta;
    if (!force && (moved < bandStart || moved > bandStart + bandLength))
        return false;
    const double centre = bandStart + bandLength / 2;
    delta = same(edge, centre) ? 0.0 : centre - edge;
    return true;
}

// Corrects dx and dy so that the window's frame f meets band b. An edge band tests and changes one
// axis and leaves the other offset alone, so the window can still slide along the edge; a corner
// needs both coordinates inside and sets both offsets. When it returns false neither offset has
// changed.
bool snap(DockBand const& b, Rectangle const& f, double& dx, double& dy, bool force)
{
    const double right = f.x() + f.width(), top = f.y() + f.height();
    auto corner = [&](double cx, double cy) {
        if (!force && !b.band.contains(awLinear::Point2(cx + dx, cy + dy)))
            return false;
        const double mx = b.band.x() + b.band.width() / 2, my = b.band.y() + b.band.height() / 2;
        if (same(cx, mx) && same(cy, my)) {
            dx = dy = 0.0;
        } else {
            dx = mx - cx;
            dy = my - cy;
        }
        return true;
    };
    switch (b.pos) {
    case DockAttribute::eTop: return snapAxis(top, dy, b.band.y(), b.band.height(), force);
    case DockAttribute::eBottom: return snapAxis(f.y(), dy, b.band.y(), b.band.height(), force);
    case DockAttribute::eLeft: return snapAxis(f.x(), dx, b.band.x(), b.band.width(), force);
    case DockAttribute::eRight: return snapAxis(right, dx, b.band.x(), b.band.width(), force);
    case DockAttribute::eTopLeft: return corner(f.x(), top);
    case DockAttribute::eBottomLeft: return corner(f.x(), f.y());
    case DockAttribute::eTopRight: return corner(right, top);
    case DockAttribute::eBottomRight: return corner(right, f.y());
    }
    return false;
}

// The condition for dragging and for finishing a move; forceDockTo has its own, which admits
// hidden windows.
bool movable(Window* window)
{
    return window && !window->isWindowMinimized() && window->isVisible();
}

} // namespace

// The area inside the main window's frame that windows dock to. Returns false, with rect
// untouched, when there is no main window or its frame is lower than 51.
bool WindowPosLimitedAlg::mainWndInsideDockRegion(Rectangle& rect)
{
    Factory* factory = Factory::getInstance();
    FakeMainWindow* main = factory ? factory->fakeMainWindow() : nullptr;
    if (!main)
        return false;
    const Rectangle f = main->getFrame();
    if (f.height() < 51)
        return false;
    const int ex = main->edgeXSize(), ey = main->edgeYSize(), bar = main->barHeight();
    // The side and bottom edges are cut off, and the bar at the top. For a frame at (0, 0) of 800
    // by 600 with edges of 4 and a bar of 20 this gives (4, 4, 792, 577); the top is then 581, one
    // point into the bar, whatever the edge size.
    rect.set(f.x() + ex, f.y() + ey, f.width() - 2 * ex, f.height() - bar - ey + 1);
    return true;
}

bool WindowPosDockAlg::getWindowRegion(Window* target, DockAttribute::EDockKind kind, DockAttribute::EDockPos,
                                       Rectangle& rect)
{
    Factory* factory = Factory::getInstance();
    if (!target || !factory || target != factory->fakeMainWindowTarget())
        return false;
    // "Either" includes the inside region.
    if (!DockAttribute::evalKind(kind, DockAttribute::eInside))
        return false;
    return WindowPosLimitedAlg::mainWndInsideDockRegion(rect);
}

// dx and dy are the proposed move on entry and the move to carry out on return. False means the
// window may not move; true says nothing about whether it snapped.
bool WindowPosDockAlg::allowMove(Window* window, double& dx, double& dy)
{
    if (!movable(window))
        return false;
    WindowDockStyle* style = window->dockStyle();
    if (style && style->dockable()) {
        const Rectangle frame = window->getFrame();
        for (DockBand const& b : dockBands(*this, *style, style->sensitveDistance()))
            if (snap(b, frame, dx, dy, false))
                break;
    }
    return true;
}

bool WindowPosDockAlg::handleMoveDone(Window* window)
{
    // m_busy turns away calls that arrive while one is running, for instance through the setFrame
    // calls below. It is cleared just before the final return, so an early return added in between
    // would block all later calls.
    if (!movable(window) || m_busy)
        return false;
    m_busy = true;
    Window* mover = window->posAlgs().mover();
    WindowDockStyle* style = window->dockStyle();
    // A window being carried by another has that other as mover. It keeps its docking records as
    // they are, but still goes on to carry the windows docked to itself.
    if ((!mover || mover == window) && style && style->dockable()) {
        aw::vector<Window*> targets;
        aw::vector<DockAttribute*> records;
        // Docking is recorded twice: in the target's dockedTargets and in this window's
        // dockToTargets. The old entries are taken off the targets first, so that a window dragged
        // away is no longer carried by them.
        window->dockToTargets()->targets(targets, records);
        for (Window* target : targets)
            target->dockedTargets()->removeDockTarget(window);

        // Only a window lying on an edge or corner docks.
        const aw::vector<DockBand> bands = dockBands(*this, *style, 1);
        const Rectangle frame = window->getFrame();
        // The offsets serve the test and are not applied to the window here. With a distance of 1,
        // an edge up to one point off the target's edge still counts as docked.
        double dx = 0.0, dy = 0.0;
        aw::vector<Window*> windows;
        aw::vector<DockAttribute::EDockKind> kinds;
        aw::vector<int> positions;
        for (DockBand const& b : bands) {
            if (!snap(b, frame, dx, dy, false))
                continue;
            DockAttribute* attr = b.target->dockedTargets()->addDockTarget(window, b.kind, b.pos);
            attr->updateSpace(frame, b.target->getFrame());
            windows.push_back(b.target);
            kinds.push_back(b.kind);
            positions.push_back(b.pos);
        }
        // Also runs with empty lists when no band fits, so this side is updated together with the
        // targets' side.
        window->dockToTargets()->setTargets(windows, kinds, positions);
    }

    aw::vector<Window*> docked;
    aw::vector<DockAttribute*> records;
    window->dockedTargets()->targets(docked, records);
    const Rectangle frame = window->getFrame();
    // docked and records run in parallel: records[i] works out from this window's frame where
    // docked[i] belongs. Windows already in place are skipped, which spares a needless setFrame.
    for (int i = 0; i < docked.size(); ++i) {
        Window* other = docked[i];
        const Rectangle current = other->getFrame();
        Rectangle moved = current;
        records[i]->updateRegion(frame, moved);
        if (moved == current)
            continue;
        Window* previous = other->posAlgs().mover();
        // The mover must be set before setFrame, so that a move-done call for the other window
        // sees it is being carried and leaves its docking records alone. The earlier mover is put
        // back afterwards.
        other->posAlgs().setMover(window);
        other->setFrame(moved);
        other->posAlgs().setMover(previous);
    }
    m_busy = false;
    return true;
}

// Moves the window onto the first matching band however far away it is. The docking records are
// not written here. A window without a dockable style is left where it is and still gets true;
// false means no band matched or the window is null or minimized.
bool WindowPosDockAlg::forceDockTo(Window* window, Window* target, DockAttribute::EDockKind kind,
                                   DockAttribute::EDockPos pos)
{
    if (!window || window->isWindowMinimized())
        return false;
    WindowDockStyle* style = window->dockStyle();
    if (!style || !style->dockable())
        return true;
    for (DockBand const& b : dockBands(*this, *style, style->sensitveDistance())) {
        // pos is tested by shared bits, so it may name several positions and the first band in
        // kPositions order wins. The kind must be equal, and the bands carry eInside.
        if (b.target != target || (b.pos & pos) == 0 || b.kind != kind)
            continue;
        double dx = 0.0, dy = 0.0;
        if (!snap(b, window->getFrame(), dx, dy, true))
            return false;
        Rectangle f = window->getFrame();
        f.set(f.x() + dx, f.y() + dy, f.width(), f.height());
        window->setFrame(f);
        return true;
    }
    return false;
}

// --- layout contents ---

void LayoutChildrenVisitContext::visit(WindowLayoutItem const* item)
{
    // A path of two items, starting at m_layout, means a direct child. Deeper items are left alone
    // because their positions are relative to their own parent and follow it. Custom walks also
    // reach hidden items, which keep their positions here.
    WindowLayoutItemStack& path = stack();
    if (path.size() != 2 || path.at(0) != m_layout || !item->isVisible())
        return;
    auto* child = const_cast<WindowLayoutItem*>(item);
    // getPos leaves x and y untouched for a child without a position, so such a child is shifted
    // from (0, 0) and counts as positioned from then on.
    double x = 0.0, y = 0.0;
    child->getPos(x, y);
    const awLinear::Point2 p = moveChild(awLinear::Point2(x, y));
    child->setPos(p.x, p.y);
}

ResizeVisitContext::ResizeVisitContext(WindowLayout* layout, int orientation, double dw, double dh)
    : LayoutChildrenVisitContext("com.vrnh.qvx.layout.resizeVisitContext", layout), m_orientation(orientation),
      m_dw(dw), m_dh(dh)
{
}

// Positions count from the layout's bottom left corner. When the top or right edge is the one that
// stays, children shift by the growth to keep their distance from it: if the height grows from 100
// to 140 with the top fixed, a child at y 30 goes to 70 and is still 70 below the top. Other cases
// need no shift on that axis.
awLinear::Point2 ResizeVisitContext::moveChild(awLinear::Point2 const& pos)
{
    using R = WindowLayoutResizeAlg;
    double sx = 0.0, sy = 0.0;
    switch (m_orientation) {
    case R::eCentreXTop: sy = m_dh; break;
    case R::eCentreYRight: sx = m_dw; break;
    case R::eRightTop:
        sx = m_dw;
        sy = m_dh;
        break;
    case R::eLeftTop: sy = m_dh; break;
    case R::eRightBottom: sx = m_dw; break;
    default: break;
    }
    return awLinear::Point2(pos.x + sx, pos.y + sy);
}

ScrollVisitContext::ScrollVisitContext(WindowLayout* layout, double dx, double dy)
    : LayoutChildrenVisitContext("com.vrnh.qvx.layout.scrollVisitContext", layout), m_dx(dx), m_dy(dy)
{
}

awLinear::Point2 ScrollVisitContext::moveChild(awLinear::Point2 const& pos)
{
    // The offset is that of the view, so the contents go the other way: moving the view up by 30
    // takes a child from y 50 to 20.
    return awLinear::Point2(pos.x - m_dx, pos.y - m_dy);
}

// Tells which part of the rectangle stayed in place. The centre tests come first, so a change of
// height alone is a centre X case: from (0, 0, 200, 100) to (0, -40, 200, 140) the centre stays at
// x 100 and the bottom moves, giving eCentreXTop. Equal rectangles give eCentreXBottom.
WindowLayoutResizeAlg::EOrientation WindowLayoutResizeAlg::orientation(Rectangle const& o, Rectangle const& n)
{
    const bool centreX = same(o.x() + o.width() / 2, n.x() + n.width() / 2);
    const bool centreY = same(o.y() + o.height() / 2, n.y() + n.height() / 2);
    const bool left = same(o.x(), n.x()), bottom = same(o.y(), n.y());
    const bool right = same(o.x() + o.width(), n.x() + n.width()), top = same(o.y() + o.height(), n.y() + n.height());
    if (centreX)
        return bottom ? eCentreXBottom : eCentreXTop;
    if (centreY)
        return left ? eCentreYLeft : eCentreYRight;
    if (left && bottom)
        return eLeftBottom;
    if (right && top)
        return eRightTop;
    if (left && top)
        return eLeftTop;
    if (right && bottom)
        return eRightBottom;
    return eNone;
}

bool WindowLayoutResizeAlg::resize(WindowLayout* layout, Rectangle const& oldRect, Rectangle const& newRect)
{
    // The growth is measured from the layout's stored size, not from oldRect, so the layout ends
    // at exactly newRect's size even if the two had drifted apart. A layout without a size counts
    // as 0 by 0.
    double w = 0.0, h = 0.0;
    layout->getSize(w, h);
    return resizeWithOffset(layout, orientation(oldRect, newRect), newRect.width() - w, newRect.height() - h);
}

bool WindowLayoutResizeAlg::resizeWithOffset(WindowLayout* layout, int orientation, double dw, double dh)
{
    aw::Reference<ResizeVisitContext> ctx(new ResizeVisitContext(layout, orientation, dw, dh));
    // The walk has to start at the layout itself, since the context compares the first item of the
    // path with it.
    layout->visit(ctx.get());
    double w = 0.0, h = 0.0;
    layout->getSize(w, h);
    layout->setSize(w + dw, h + dh);
    return true;
}

bool WindowLayoutScrollAlg::scroll(WindowLayout* layout, Rectangle const& oldRect, Rectangle const& newRect)
{
    return scrollWithOffset(layout, newRect.x() - oldRect.x(), newRect.y() - oldRect.y());
}

// Writes the new positions into the visible children, so successive calls add up; the layout's own
// size and position stay as they are.
bool WindowLayoutScrollAlg::scrollWithOffset(WindowLayout* layout, double dx, double dy)
{
    aw::Reference<ScrollVisitContext> ctx(new ScrollVisitContext(layout, dx, dy));
    layout->visit(ctx.get());
    return true;
}

} // namespace awUI
