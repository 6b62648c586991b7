/*
 * Keeps a docked window in place relative to its target by remembering distances between matching
 * edges. The position selects one horizontal and one vertical edge; updateSpace stores the docked
 * edge minus the target edge, and updateRegion later solves the same equation for the docked
 * origin. Both must therefore use the same edge choice, which xEdge and yEdge supply. Separate
 * helpers match kinds and positions against what is allowed and classify a window through the
 * factory.
 */
#include "awUIDockAttribute.h"

#include "awUIFactory.h"
#include "awUIRectangle.h"

namespace awUI {

namespace {

// eLeftOrBottom is the edge at the origin, eRightOrTop the one at origin plus size. eNone marks a
// value that is not exactly one position, such as 5 (top plus left).
enum class DockEdge { eNone,
                      eLeftOrBottom,
                      eRightOrTop };

// Which edge the docked window's x follows.
DockEdge xEdge(int pos)
{
    switch (pos) {
    case DockAttribute::eTop:
    case DockAttribute::eBottom:
    case DockAttribute::eLeft:
    case DockAttribute::eTopLeft:
    case DockAttribute::eBottomLeft:
        return DockEdge::eLeftOrBottom;
    case DockAttribute::eRight:
    case DockAttribute::eTopRight:
    case DockAttribute::eBottomRight:
        return DockEdge::eRightOrTop;
    default:
        return DockEdge::eNone;
    }
}

// Which edge the docked window's y follows.
DockEdge yEdge(int pos)
{
    switch (pos) {
    case DockAttribute::eTop:
    case DockAttribute::eLeft:
    case DockAttribute::eRight:
    case DockAttribute::eTopLeft:
    case DockAttribute::eTopRight:
        return DockEdge::eRightOrTop;
    case DockAttribute::eBottom:
    case DockAttribute::eBottomLeft:
    case DockAttribute::eBottomRight:
        return DockEdge::eLeftOrBottom;
    default:
        return DockEdge::eNone;
    }
}

} // namespace

DockAttribute::DockAttribute(Window* window, EDockKind kind, int pos) : m_window(window), m_kind(kind), m_pos(pos) {}

void DockAttribute::set(Window* window, EDockKind kind, int pos)
{
    m_window = window;
    m_kind = kind;
    m_pos = pos;
}

// Sets only the class and leaves m_window alone. The null checks keep a null window from matching
// a factory that returns null for its target or screen.
void DockAttribute::setWindowClassFrom(Window* window)
{
    Factory* factory = Factory::getInstance();
    if (factory && window && window == factory->fakeMainWindowTarget())
        m_windowClass = eFakeMainWindow;
    else if (factory && window && window == factory->fakeScreen())
        m_windowClass = eFakeScreenWindow;
    else
        m_windowClass = eOtherWindow;
}

bool DockAttribute::evalPos(int allowed, EDockPos pos)
{
    // With allowed 5 (top and left), eLeft (4) matches but eTopLeft (16) does not, since corners
    // have their own bits.
    return (allowed & pos) != 0 || allowed == pos;
}

bool DockAttribute::evalKind(EDockKind allowed, EDockKind kind)
{
    return allowed == eEither || allowed == kind;
}

FakeMainWindow* DockAttribute::fakeMainWindow()
{
    Factory* factory = Factory::getInstance();
    return factory ? factory->fakeMainWindow() : nullptr;
}

Window* DockAttribute::fakeScreenWindow()
{
    Factory* factory = Factory::getInstance();
    return factory ? factory->fakeScreen() : nullptr;
}

void DockAttribute::updateSpace(Rectangle const& d, Rectangle const& t)
{
    const DockEdge xe = xEdge(m_pos), ye = yEdge(m_pos);
    if (xe == DockEdge::eNone || ye == DockEdge::eNone)
        return;
    // For eRight, a docked window at x 100, width 20, against a target at x 0, width 100, gives
    // 120 - 100 = 20.
    m_xOffset = xe == DockEdge::eLeftOrBottom ? d.x() - t.x() : (d.x() + d.width()) - (t.x() + t.width());
    m_yOffset = ye == DockEdge::eRightOrTop ? (d.y() + d.height()) - (t.y() + t.height()) : d.y() - t.y();
}

void DockAttribute::updateRegion(Rectangle const& t, Rectangle& d) const
{
    const DockEdge xe = xEdge(m_pos), ye = yEdge(m_pos);
    if (xe == DockEdge::eNone || ye == DockEdge::eNone)
        return;
    // Continuing that example, a target widened to 150 gives 0 + 150 + 20 - 20 = 150, so the
    // docked window follows the right edge. Subtracting the docked width turns its right edge back
    // into an origin.
    const double x = xe == DockEdge::eLeftOrBottom ? t.x() + m_xOffset : t.x() + t.width() + m_xOffset - d.width();
    const double y = ye == DockEdge::eRightOrTop ? t.y() + t.height() + m_yOffset - d.height() : t.y() + m_yOffset;
    d.set(x, y, d.width(), d.height());
}

} // namespace awUI
