/*
 * Lays out, draws and handles input for a bar whose state is one value, from which the thumb's
 * whole-point position is derived. Setters only mark the layout dirty; update() builds the parts
 * once and recomputes them before drawing or a repeated page. Mouse events are resolved to a part
 * by a hit test on the whole window, then become a press, a drag or a hover on the tracked part.
 * Gestures that scroll set the value first and then emit their signal, so a listener reads the new
 * state.
 */
#include "awUIScrollBar.h"

#include "awUIEvent.h"
#include "awUIImageUtil.h"
#include "awUITimer.h"
#include "awUIWindow.h"

#include <algorithm>
#include <cmath>

namespace awUI {

namespace {

// A press held in the track pages again after a pause, then at a steady beat, as the
// desktop's bars do.
constexpr double kRepeatDelay = 0.3;
constexpr double kRepeatInterval = 0.05;

} // namespace

ScrollBar::ScrollBar(Window* window, awString::CString const& name, EPlacementKind kind)
    : WindowLayout(name, kind), m_window(window), m_repeatDelay(new Timer(kRepeatDelay)),
      m_repeat(new Timer(kRepeatInterval))
{
    m_hitable = true;
    m_repeatDelay->setRepeating(false);
    m_repeat->setRepeating(true);
    // Both timers tick into the same handler, which tells them apart by the pointer it receives.
    m_repeatDelay->tickSignal.connect(this, &ScrollBar::onRepeat, m_timerClient);
    m_repeat->tickSignal.connect(this, &ScrollBar::onRepeat, m_timerClient);
}

ScrollBar::~ScrollBar() = default;

WindowLayoutItem* ScrollBar::addPart(WindowLayout* parent, WindowLayoutItem* item)
{
    // Both directions list their parts from the start (left or top) to the end.
    return parent->placementKind() == eVertical ? parent->insertItemFront(item) : parent->addItem(item);
}

void ScrollBar::initLayout()
{
    const EPlacementKind kind = placementKind();
    m_home = addPart(this, new WindowLayoutItem("ScrollBar.home"));
    m_container = static_cast<WindowLayout*>(addPart(this, new WindowLayout("ScrollBar.SliderContainer", kind)));
    m_container->setHitable(true);
    m_end = addPart(this, new WindowLayoutItem("ScrollBar.end"));
    if (m_arrows) {
        m_home->setSize(m_itemThickness, m_itemThickness);
        m_end->setSize(m_itemThickness, m_itemThickness);
    } else {
        // Without arrows the two items still exist, so later code can use them without null
        // checks.
        m_home->setSize(0, 0)->setVisible(false);
        m_end->setSize(0, 0)->setVisible(false);
    }
    m_prevPage = addPart(m_container, new WindowLayoutItem("ScrollBar.PrePage"));
    m_slider = static_cast<WindowLayout*>(addPart(m_container, new WindowLayout("ScrollBar.Slider", kind)));
    m_slider->setHitable(true);
    m_nextPage = addPart(m_container, new WindowLayoutItem("ScrollBar.NextPage"));
    // The three pieces are not hitable, so that a hit on the thumb yields m_slider, the item that
    // press, drag and release compare with.
    m_sliderBegin = addPart(m_slider, new WindowLayoutItem("ScrollBar.SliderBegin"))->setHitable(false);
    m_sliderMiddle = addPart(m_slider, new WindowLayoutItem("ScrollBar.SliderMiddle"))->setHitable(false);
    m_sliderEnd = addPart(m_slider, new WindowLayoutItem("ScrollBar.SliderEnd"))->setHitable(false);
}

void ScrollBar::init()
{
    initLayout();
    initReps();
}

void ScrollBar::update()
{
    if (!m_initialised) {
        init();
        m_initialised = true;
        m_sizesChanged = true;
        m_dirty = true;
    }
    if (!m_dirty)
        return;
    recalculateItemsPos(!m_sizesChanged);
    // Cleared after the layout, not before: a full recalculation sets m_dirty itself and would
    // leave the bar dirty.
    m_sizesChanged = false;
    m_dirty = false;
}

void ScrollBar::setValue(double v)
{
    m_value = std::clamp(v, 0.0, 1.0);
    // The position is rounded but the value keeps its fraction: with a travel of 160, 0.253 gives
    // 40.48 and so position 40, while offset() still uses 0.253.
    m_position = static_cast<int>(std::lround((m_greatest - m_least) * m_value));
    m_dirty = true;
}

void ScrollBar::setSize(int n)
{
    m_size = n;
    if (isVertical())
        WindowLayoutItem::setSize(m_thickness, n);
    else
        WindowLayoutItem::setSize(n, m_thickness);
    m_sizesChanged = true;
    m_dirty = true;
}

void ScrollBar::setContentSize(int n)
{
    m_contentSize = n;
    m_sizesChanged = true;
    m_dirty = true;
}

bool ScrollBar::isActive() const
{
    return m_contentSize > 0 && m_contentSize > m_size;
}

// Content 1000 in a visible size of 200 gives 800, so a value of 0.25 stands at offset 200.
int ScrollBar::scrollRange() const
{
    return isActive() ? m_contentSize - m_size : 0;
}

int ScrollBar::pageStep() const
{
    // A window no taller than two lines still moves by a line, or by itself when shorter.
    const int line = std::max(1, m_lineStep);
    // With a line of 20, a size of 200 pages by 180, a size of 30 by 20 and a size of 10 by 10.
    // The final 1 keeps a page from being zero or negative.
    return std::max({m_size - line, std::min(line, m_size), 1});
}

int ScrollBar::thumbLength() const
{
    double w = 0, h = 0;
    if (!m_slider || !m_slider->getSize(w, h))
        return 0;
    return static_cast<int>(isVertical() ? h : w);
}

int ScrollBar::containerLength() const
{
    double w = 0, h = 0;
    if (!m_container || !m_container->getSize(w, h))
        return 0;
    return static_cast<int>(isVertical() ? h : w);
}

// Returns to normal only what was disabled, so laying out an active bar again does not wipe a
// pressed or hover look. An inactive bar hides its thumb but keeps its track.
void ScrollBar::setActive(bool active)
{
    auto setDisabled = [](WindowLayoutItem* item, bool disabled) {
        WindowLayoutItemRep* rep = item ? item->itemRep() : nullptr;
        if (!rep)
            return;
        if (disabled)
            rep->setState(WindowLayoutItemRep::eDisabled);
        else if (rep->disabled())
            rep->setState(WindowLayoutItemRep::eNormal);
    };
    setDisabled(m_container, !active);
    if (m_arrows) {
        setDisabled(m_home, !active);
        setDisabled(m_end, !active);
    }
    for (WindowLayoutItem* part : {static_cast<WindowLayoutItem*>(m_slider), m_sliderBegin, m_sliderMiddle, m_sliderEnd})
        if (part)
            part->setVisible(active);
}

// A full pass computes lengths, travel and position from the sizes, then falls through to the
// placement that a positions-only pass does alone. The value survives a size change; the position
// is derived from it again.
void ScrollBar::recalculateItemsPos(bool positionsOnly)
{
    if (!hasSize() || !m_container)
        return;
    // Content of 0 or less would divide by zero below: such a bar has nothing to scroll.
    const bool active = isActive();
    setActive(active);
    const int t = m_itemThickness, T = m_thickness, c = (T - t) / 2, cap = m_capLength;
    if (!positionsOnly) {
        // Both arrows stand together after the track: at the right of a horizontal bar, at the
        // bottom of a vertical one. Size 200 and thickness 16 leave a track of 168.
        const int track = m_arrows ? m_size - 2 * T : m_size;
        const int span = m_arrows ? m_size - 2 * T + c : m_size;
        // Without arrows, size 200 and content 1000 give a thumb of 40 and a travel of 160. The
        // thumb is never shorter than m_itemThickness, so short thumbs still can be grabbed.
        int thumb = m_contentSize > 0 ? span * m_size / m_contentSize : track;
        thumb = std::max(thumb, t);
        if (!isVertical()) {
            m_container->setSize(track, T);
            m_container->setPos(0, 0);
            if (m_arrows) {
                m_home->setPos(c + track, c);
                m_end->setPos(c + track + T, c);
            }
            m_slider->setSize(thumb, T);
        } else {
            m_container->setSize(T, track);
            m_container->setPos(0, m_size - track);
            if (m_arrows) {
                m_home->setPos(c, c + T);
                m_end->setPos(c, c);
            }
            m_slider->setSize(T, thumb);
        }
        m_least = 0;
        // Content smaller than the bar makes the thumb longer than the track; the travel then
        // stays 0 instead of going negative.
        m_greatest = std::max(0, track - thumb);
        m_value = std::clamp(m_value, 0.0, 1.0);
        m_position = static_cast<int>(std::lround(m_greatest * m_value));
        m_dirty = true;
    }

    double W = 0, H = 0, w = 0, h = 0;
    m_container->getSize(W, H);
    m_slider->getSize(w, h);
    const double p = m_position;
    if (!isVertical()) {
        // The two page areas fill what the thumb leaves free: in a track of 200, a thumb of 40 at
        // position 40 leaves 40 before it and 120 after it, starting at 80.
        m_prevPage->setPos(0, c)->setSize(p, static_cast<double>(t));
        m_nextPage->setPos(w + p, static_cast<double>(c))->setSize(W - w - p, static_cast<double>(t));
        m_slider->setPos(p, static_cast<double>(c));
        m_sliderBegin->setPos(0, 0)->setSize(cap, t);
        m_sliderEnd->setPos(w - cap, 0.0)->setSize(cap, t);
        m_sliderMiddle->setPos(cap, 0)->setSize(w - 2 * cap, static_cast<double>(t));
    } else {
        // Position counts from the top while y grows upward, hence the subtractions: in a track of
        // 200, a thumb of 40 at position 40 has its lower edge at y 120 and the previous-page area
        // starts at 160.
        m_prevPage->setPos(static_cast<double>(c), H - p)->setSize(static_cast<double>(t), p);
        m_nextPage->setPos(c, 0)->setSize(static_cast<double>(t), H - h - p);
        m_slider->setPos(static_cast<double>(c), H - h - p);
        m_sliderBegin->setPos(0.0, h - cap)->setSize(t, cap);
        m_sliderEnd->setPos(0, 0)->setSize(t, cap);
        m_sliderMiddle->setPos(0, cap)->setSize(static_cast<double>(t), h - 2 * cap);
    }
}

void ScrollBar::moveTo(int position)
{
    m_position = std::clamp(position, m_least, std::max(m_least, m_greatest));
    const int travel = m_greatest - m_least;
    // Here the value follows the whole position, the reverse of setValue(): position 40 of 160
    // gives 0.25. A travel of 0 would divide by zero, so it gives 0.
    m_value = m_position == 0 || travel <= 0 ? 0.0 : static_cast<double>(m_position) / travel;
    m_dirty = true;
}

bool ScrollBar::scrollBy(double delta, awRTB::Signal2Args<ScrollBar*, double>& signal)
{
    const int range = scrollRange();
    if (range <= 0)
        return false;
    // From the whole unit the window stands at: steps never leave a fraction of a line behind.
    const double from = std::round(offset());
    // With a range of 800 and an offset of 200.4, a step of 20 goes from 200 to 220, a value of
    // 0.275. At either end the clamp gives back the current offset and nothing is reported.
    const double to = std::clamp(from + delta, 0.0, static_cast<double>(range));
    if (to == offset())
        return false;
    setValue(to / range);
    signal(this, m_value);
    return true;
}

bool ScrollBar::pageToward(WindowLayoutItem* area)
{
    if (area == m_prevPage)
        return scrollBy(-pageStep(), scrollPageUpSignal);
    if (area == m_nextPage)
        return scrollBy(pageStep(), scrollPageDownSignal);
    return false;
}

// The press has already moved one page; the one-shot delay brings the next after 0.3 s and starts
// the steady timer, which adds one each 0.05 s.
void ScrollBar::onRepeat(Timer* timer)
{
    // The owner has scrolled and set the value meanwhile: the parts are laid out for it first,
    // and the paging stops once the thumb has come under the pointer.
    update();
    WindowLayoutItem* area = m_repeatArea;
    // The order matters: pageToward() scrolls, so it runs last, after the hit test has confirmed
    // that the pointer is still on the same page area.
    if (area == nullptr || hitAt(m_repeatPointer) != area || !pageToward(area)) {
        stopRepeat();
        return;
    }
    if (timer == m_repeatDelay.get())
        m_repeat->start();
}

void ScrollBar::stopRepeat()
{
    m_repeatArea = nullptr;
    m_repeatDelay->stop();
    m_repeat->stop();
}

void ScrollBar::showState(WindowLayoutItem* item, WindowLayoutItemRep::EState state)
{
    if (item == m_slider) {
        setCapsState(state);
        return;
    }
    WindowLayoutItemRep* rep = item->itemRep();
    // A disabled arrow keeps its disabled look under the pointer; page areas take the state
    // regardless.
    if (rep && (isPageArea(item) || !rep->disabled()))
        rep->setState(state);
}

void ScrollBar::setCapsState(WindowLayoutItemRep::EState state)
{
    for (WindowLayoutItem* cap : {m_sliderBegin, m_sliderMiddle, m_sliderEnd})
        if (cap && cap->itemRep())
            cap->itemRep()->setState(state);
}

WindowLayoutItem* ScrollBar::hitMe(MouseEvent& e)
{
    const bool dragging = e.isButtonDown() && !e.isInitialPress() && !e.isFinalRelease();
    // During a drag the part stays the one tracked, so the thumb keeps following a pointer that
    // has slipped off it.
    if (dragging)
        return m_tracked;
    return hitAt(e.getLocalXY());
}

// The visit starts at the window's root, so the point is in root coordinates and the item found
// may lie outside this bar; the finder rejects such an item.
WindowLayoutItem* ScrollBar::hitAt(awLinear::Point2 const& local)
{
    if (!m_window)
        return nullptr;
    aw::Reference<WindowHitContext> ctx(
        new WindowHitContext(nullptr, static_cast<int>(local.x + 0.5), static_cast<int>(local.y + 0.5)));
    m_window->rootLayout()->visit(ctx.get());
    WindowLayoutItem* item = ctx->hitItem();
    WindowLayoutItemFinder finder;
    return item && finder.find(this, item) ? item : nullptr;
}

bool ScrollBar::onMouseEvent(MouseEvent& e)
{
    if (e.isFinalRelease())
        stopRepeat();
    WindowLayoutItem* item = hitMe(e);
    const bool pressed = e.isButtonDown();
    const bool dragging = pressed && !e.isInitialPress() && !e.isFinalRelease();
    return handleHit(e, item, pressed, dragging);
}

// Keeps m_tracked as the one part showing a hover or pressed look: the old part goes back to
// normal before a new one takes over. Moving off the parts is consumed once, to clear that look;
// after that, with nothing tracked, the event is declined.
bool ScrollBar::handleHit(MouseEvent& e, WindowLayoutItem* item, bool pressed, bool dragging)
{
    if (item) {
        WindowLayoutItemFinder finder;
        if (!finder.find(this, item))
            return false;
    }
    if (!item && !m_tracked)
        return false;
    if (m_tracked && item != m_tracked) {
        showState(m_tracked, WindowLayoutItemRep::eNormal);
        m_tracked = nullptr;
    }
    if (!item)
        return true;
    m_tracked = item;
    if (dragging)
        dragItem(e, item);
    else if (pressed)
        pressItem(e, item);
    else if (e.isFinalRelease() && item == m_slider)
        sliderReleaseSignal(this);
    else
        showState(item, WindowLayoutItemRep::eOver);
    return true;
}

bool ScrollBar::onLeave()
{
    // Paging ends when the pointer leaves, even with the button still held.
    stopRepeat();
    if (!m_tracked)
        return false;
    showState(m_tracked, WindowLayoutItemRep::eNormal);
    m_tracked = nullptr;
    return true;
}

void ScrollBar::pressItem(MouseEvent& e, WindowLayoutItem* item)
{
    if (item == m_slider) {
        setCapsState(WindowLayoutItemRep::ePressed);
        m_dragPointer = isVertical() ? e.getLocalXY().y : e.getLocalXY().x;
        // Drags are measured from this pair, not from the previous move, so rounding does not add
        // up.
        m_dragPosition = m_position;
        sliderPressSignal(this);
        return;
    }
    WindowLayoutItemRep* rep = item->itemRep();
    // An arrow needs an enabled representation to react, while a page area works without one.
    if (!isPageArea(item) && (!rep || rep->disabled()))
        return;
    if (rep)
        rep->setState(WindowLayoutItemRep::ePressed);
    if (item == m_home) {
        scrollBy(-m_lineStep, scrollUpSignal);
    } else if (item == m_end) {
        // The repeat is armed only if the first page moved; at the end of the content there is
        // nothing to repeat.
        scrollBy(m_lineStep, scrollDownSignal);
    } else if (isPageArea(item) && pageToward(item)) {
        m_repeatArea = item;
        m_repeatPointer = e.getLocalXY();
        m_repeat->stop();
        m_repeatDelay->start();
    }
}

void ScrollBar::dragItem(MouseEvent& e, WindowLayoutItem* item)
{
    if (item == m_repeatArea) {
        // Moving with the track pressed does not scroll; it updates the point that the next tick
        // tests.
        m_repeatPointer = e.getLocalXY();
        return;
    }
    const int travel = m_greatest - m_least;
    if (item != m_slider || travel <= 0)
        return;
    // The thumb keeps the point pressed under the pointer (y grows upward, the travel down),
    // to a fraction of a point: a long list follows every move.
    const double delta = isVertical() ? m_dragPointer - e.getLocalXY().y : e.getLocalXY().x - m_dragPointer;
    // With a travel of 160, a press at position 40 and a move of 20.5 give 60.5 / 160, about
    // 0.378. setValue() clamps moves past either end.
    setValue((m_dragPosition + delta) / travel);
    sliderScrollSignal(this, m_value);
}

bool ScrollBar::onWheelEvent(WheelEvent& e)
{
    if (m_contentSize <= 0)
        return false;
    // Scales the wheel to thumb travel: a delta of 5 on a track of 200 with content 1000 is 4
    // points, taking position 40 to 36. A positive delta moves toward the start.
    const double step = e.getDelta() * 4.0 * containerLength() / m_contentSize;
    moveTo(static_cast<int>(m_position - step));
    wheelScrollSignal(this, m_value);
    return true;
}

bool ScrollBar::onUpdate(WindowUpdateContext* ctx)
{
    update();
    WindowLayoutItemStack& stack = ctx->stack();
    // Pushes follow the nesting of bar, track and thumb, because a part's place on the root is
    // read from the stack; the three pops at the end must match. The page areas are not drawn.
    stack.push(this);
    drawPart(ctx, this);
    if (m_arrows) {
        drawPart(ctx, m_home);
        drawPart(ctx, m_end);
    }
    stack.push(m_container);
    handleUpdateItem(ctx, m_container);
    stack.push(m_slider);
    handleUpdateItem(ctx, m_slider);
    drawPart(ctx, m_sliderBegin);
    drawPart(ctx, m_sliderMiddle);
    drawPart(ctx, m_sliderEnd);
    stack.pop();
    stack.pop();
    stack.pop();
    return true;
}

void ScrollBar::drawPart(WindowUpdateContext* ctx, WindowLayoutItem* item)
{
    WindowLayoutItemStack& stack = ctx->stack();
    // onUpdate() has already pushed the bar itself; a second push would put it on the stack twice.
    const bool pushed = item != this;
    if (pushed)
        stack.push(item);
    handleUpdateItem(ctx, item);
    if (pushed)
        stack.pop();
}

void ScrollBar::handleUpdateItem(WindowUpdateContext* ctx, WindowLayoutItem* item)
{
    if (!item || !item->defaultVisit(ctx))
        return;
    WindowLayoutItemRep* rep = item->itemRep();
    double w = 0, h = 0;
    awLinear::Point2 p;
    if (!ctx->image() || !rep || !item->getSize(w, h) || !ctx->stack().getCurrentItemPositionOnRoot(p))
        return;
    // Layout points become image pixels here: a part at (10, 20) with a scale of 2 is filled from
    // (20, 40).
    const double f = m_window ? m_window->scaleFactor() : 1.0;
    const Rectangle area(p.x * f, p.y * f, w * f, h * f);
    if (rep->color())
        awUIImageUtil::fillColor(ctx->image(), rep->color(), area, false);
    // Drawn after the colour, so it lies on top. A tiled image fills the area; another is given
    // only its corner, rounded to a whole point before scaling.
    if (Image* image = rep->image()) {
        GenericLayoutItemRep* generic = GenericLayoutItemRep::asGenericLayoutItemRep(rep);
        if (generic && generic->isTiledImage())
            awUIImageUtil::fillImage(ctx->image(), image, area);
        else
            awUIImageUtil::drawImage(ctx->image(), image, static_cast<int>(static_cast<int>(p.x + 0.5) * f),
                                     static_cast<int>(static_cast<int>(p.y + 0.5) * f));
    }
}

} // namespace awUI
