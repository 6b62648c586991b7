/*
 * Implements the common behaviour of a pane window: placing and docking it against the main
 * window, drawing its layout, and handling the pointer. Drawing starts at the root layout, which
 * prepares m_paneImage and the background, and goes on to the items, clipped to the dirty
 * rectangles. Mouse events first settle m_hovered through handleHit, and the drag and close button
 * code then act on that item. The docked state decides corners, background colour and whether the
 * close button shows, so the docking and hover handlers must agree on it.
 */
#include "TpPane.h"

#include "TpModelessDialogManager.h"
#include "TpPaneController.h"
#include "TpPaneItemImageRep.h"
#include "TpPaneUtil.h"
#include "awLinearTolerance.h"
#include "awUICursor.h"
#include "awUIDockAttribute.h"
#include "awUIEvent.h"
#include "awUIFactory.h"
#include "awUIWindowDockTargets.h"
#include "awUIWindowLayout.h"
#include "awUIWindowPosAlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A frame further than this (points) from where the pointer holds it is moved there at once.
constexpr double kDriftLimit = 0.1;

awUI::Window* mainWindow()
{
    awUI::Factory* factory = awUI::Factory::getInstance();
    return factory ? factory->fakeMainWindow() : nullptr;
}

awUI::Cursor* standardCursor(awUI::Cursor::ECursorKind kind)
{
    awUI::Factory* factory = awUI::Factory::getInstance();
    return factory ? factory->createCursor(kind) : nullptr;
}

} // namespace

bool usePaneUI()
{
    // The variable's presence decides, not its value: even "0" hides the panes.
    return std::getenv("QVX_HIDE_PANE_UI") == nullptr;
}

bool usePaletteUI()
{
    // The opposite default of usePaneUI: off unless the variable exists, whatever its value.
    return std::getenv("QVX_SHOW_PALETTE_UI") != nullptr;
}

TpPane::TpPane() : m_bkColor(awUI::Color::fromRGBA(0, 0, 0, 255)), m_dockedColor(TpPaneUtil::bkDockedColor()) {}

TpPane::~TpPane() = default;

awUI::WindowLayoutItemRep* TpPane::rootRep() const
{
    return rootLayout()->itemRep();
}

bool TpPane::isDocked() const
{
    return dockToTargets() && dockToTargets()->numTargets() > 0;
}

bool TpPane::resHDMode() const
{
    return TpPaneUtil::isHDScale(scaleFactor());
}

int TpPane::getDockPos(awUI::Window* target) const
{
    awUI::DockAttribute* attribute = dockToTargets() ? dockToTargets()->findDockAttribute(target) : nullptr;
    // Zero means that the pane is not docked to this window; callers rely on it as "no position".
    return attribute ? attribute->pos() : 0;
}

bool TpPane::getDockOffset(awLinear::Point2& offset) const
{
    awUI::Window* main = mainWindow();
    const int pos = getDockPos(main);
    // The offset is left untouched when there is no docking to the main window.
    if (pos == 0)
        return false;
    // From the frames as they are now, by the rule that carries the pane along.
    awUI::DockAttribute place(main, awUI::DockAttribute::eInside, pos);
    place.updateSpace(getFrame(), main->getFrame());
    offset = awLinear::Point2(place.xOffset(), place.yOffset());
    return true;
}

bool TpPane::keptDockOffset(int x, int y, awLinear::Point2& offset)
{
    // Both coordinates must hold the marker. If just one equals it, the pair is still taken as a
    // real offset.
    if (x == TpModelessDialogManager::kNeverPlaced && y == TpModelessDialogManager::kNeverPlaced)
        return false;
    offset = awLinear::Point2(x, y);
    return true;
}

void TpPane::keepOnScreen(awUI::Rectangle& frame) const
{
    awUI::Rectangle screen;
    if (!getWorkScreenFrame(screen) || screen.width() <= 0 || screen.height() <= 0)
        return;
    // Left edge and top edge (y upwards) first, so that a pane larger than the screen shows its
    // top left, where its grip and close button are.
    const double right = screen.x() + screen.width(), top = screen.y() + screen.height();
    // On a screen of 1000 by 800 at the origin, a pane of 300 by 200 at (900, -50) moves to (700,
    // 0). A pane 900 high gets y = 800 - 900 = -100, which puts its top edge at the top of the
    // screen.
    const double x = std::max(screen.x(), std::min(frame.x(), right - frame.width()));
    const double y = std::min(top - frame.height(), std::max(frame.y(), screen.y()));
    frame.set(x, y, frame.width(), frame.height());
}

// --- initialisation and looks

void TpPane::onInit()
{
    // The radii and the colour are set anew at each call, ahead of the check below, so a pane that
    // was closed while docked starts again with its undocked looks.
    const int r = TpPaneUtil::roundRadius();
    for (int& radius : wndStyle()->cornerRadius)
        radius = r;
    rootRep()->setColor(m_bkColor.get());
    // A pane realized again after a close keeps its button, algorithm and connections.
    if (m_closeButton)
        return;
    m_closeButton = aw::Reference<awUI::WindowLayoutItem>(new awUI::WindowLayoutItem("Pane.closeButton"));
    m_closeButton->setSize(13, 13);
    m_closeButton->setTip(TpPaneUtil::resources().localizedString(L"Close"));
    m_closeButton->setItemRep(new TpPaneItemImageRep(static_cast<unsigned int>(-1), L"pane_close.png",
                                                     L"pane_close_over.png", L"pane_close_over.png", L"pane_close.png"));
    posAlgs().add(new awUI::WindowPosDockAlg);
    if (awUI::Factory* factory = awUI::Factory::getInstance())
        setParent(factory->fakeMainWindow());
    dockToTargets()->dockSignal.connect(this, &TpPane::onHandleDocked, client());
    scaleFactorSignal.connect(this, &TpPane::onWindowScaleFactorChanged, client());
}

void TpPane::onHandleDocked(awUI::DockAttribute* attribute, bool docked)
{
    // A true result means the change has been dealt with completely, and the standard looks are
    // skipped.
    if (handleDocked(attribute, docked))
        return;
    const int r = TpPaneUtil::roundRadius();
    int* radii = wndStyle()->cornerRadius; // left-top, left-bottom, right-top, right-bottom
    if (docked) {
        // A zero squares the corner that lies against the main window's edge. Row 2, for position
        // 4, squares both left corners: a radius of 6 gives 0, 0, 6, 6.
        static const int kSquared[4][4] = {{0, 1, 0, 1}, {1, 0, 1, 0}, {0, 0, 1, 1}, {1, 1, 0, 0}};
        const int pos = attribute ? attribute->pos() : 0;
        // Only the four single positions have a row. Any other value leaves the radii as they are,
        // though colour and button still change.
        const int row = pos == 1 ? 0 : pos == 2 ? 1
                                   : pos == 4   ? 2
                                   : pos == 8   ? 3
                                                : -1;
        if (row >= 0)
            for (int i = 0; i < 4; ++i)
                radii[i] = kSquared[row][i] * r;
        rootRep()->setColor(m_dockedColor.get());
    } else {
        for (int i = 0; i < 4; ++i)
            radii[i] = r;
        rootRep()->setColor(m_bkColor.get());
    }
    // While docked the button stays hidden until the pointer reaches the grip; see
    // handleHitMoveGrip.
    if (m_closeButton)
        m_closeButton->setVisible(!docked);
    setUpdateNeed(true, awUI::Rectangle());
}

void TpPane::onWindowScaleFactorChanged(awUI::Window* window, float scale)
{
    handleWindowScaleFactorChanged(window, scale);
}

bool TpPane::handleWindowScaleFactorChanged(awUI::Window* window, float)
{
    // Pictures made for the old scale are dropped here and made again at the next drawing.
    if (window)
        TpPaneUtil::resetLayoutRep(*window->rootLayout());
    return true;
}

// --- placing

void TpPane::onWindowCreated(awUI::Window*)
{
    positionPane();
}

bool TpPane::getDefaultPosition(awLinear::Point2& position) const
{
    position = awLinear::Point2(0, 0);
    return true;
}

bool TpPane::positionPane()
{
    // Without a realized window there is nothing to place; onWindowCreated calls again once there
    // is one.
    if (!isRealized())
        return false;
    const int dockPos = getDefaultDockPos();
    awUI::Rectangle frame;
    // A default frame brings its own size, whereas a default position is combined with the pane's
    // present size.
    if (!getDefaultFrame(frame)) {
        awLinear::Point2 origin;
        getDefaultPosition(origin);
        frame = awUI::Rectangle(origin, getFrame().getSize());
    }
    awUI::Window* main = mainWindow();
    const bool docks = main && dockPos > 0 && dockPos < 256;
    awLinear::Point2 offset;
    // A kept offset overrides the origin chosen above: the frame is worked out again from where
    // the main window is now, so the pane follows a main window that has moved since.
    if (docks && getDefaultDockOffset(offset)) {
        awUI::DockAttribute kept(main, awUI::DockAttribute::eInside, dockPos);
        kept.setOffsets(offset.x, offset.y);
        kept.updateRegion(main->getFrame(), frame);
    }
    // Comes after the offset has been applied, because the offset may lead off the screen, and
    // before docking, so that the pane is docked from a visible place.
    keepOnScreen(frame);
    setFrame(frame);
    if (docks) {
        aw::Reference<awUI::WindowPosDockAlg> dock(new awUI::WindowPosDockAlg);
        dock->forceDockTo(this, main, awUI::DockAttribute::eInside, static_cast<awUI::DockAttribute::EDockPos>(dockPos));
    }
    return true;
}

// --- drawing

bool TpPane::onUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* item)
{
    // The scope object lives until the method returns, so the background, the layouts and the
    // items are all drawn within it. It must stay ahead of the other calls.
    TpPaneHDModeScope hd(scaleFactor());
    awUI::Window::onUpdate(ctx, item);
    if (item->isLayout()) {
        auto const* layout = static_cast<awUI::WindowLayout const*>(item);
        // The root must be updated before its items: it creates the pane image, without which
        // doItemUpdate draws nothing.
        if (layout->isRoot())
            onInitialUpdate(ctx, item);
        handleLayoutUpdate(ctx, layout);
    } else {
        doItemUpdate(ctx, item);
    }
    return true;
}

bool TpPane::onInitialUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* item)
{
    if (!m_paneImage)
        m_paneImage = aw::Reference<TpPaneImage>(new TpPaneImage(this, nullptr));
    // The pane image is reused between updates and is pointed at the new target when the context
    // brings a different one.
    if (!m_paneImage->sameTargetImage(ctx->image()))
        m_paneImage->setTargetImage(ctx->image());
    onFillBk(ctx, item, m_paneImage.get());
    return true;
}

bool TpPane::onCalcItemPosition(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const*, awLinear::Point2& position)
{
    return ctx->stack().getCurrentItemPositionOnRoot(position);
}

bool TpPane::onCalcItemDrawRects(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* item,
                                 aw::vector<awUI::Rectangle>& out)
{
    out.clear();
    awLinear::Point2 p;
    if (!onCalcItemPosition(ctx, item, p))
        return false;
    const awLinear::Tuple2 size = item->getFrame().getSize();
    // An item that ends before the root's origin on either axis cannot be seen and is skipped.
    if (p.x + size.x < 0 || p.y + size.y < 0)
        return false;
    return calcItemDrawRects(ctx, awUI::Rectangle(p.x, p.y, size.x, size.y), out);
}

bool TpPane::calcItemDrawRects(awUI::WindowUpdateContext* ctx, awUI::Rectangle const& area, aw::vector<awUI::Rectangle>& out)
{
    // The results are relative to the item, not to the pane. For an item at (100, 50) sized 40 by
    // 20 and a dirty rectangle at (120, 40) sized 100 by 20, the overlap is (120, 50, 20, 10) and
    // the entry is (20, 0, 20, 10).
    out.clear();
    const awUI::Rectangle whole(0, 0, area.width(), area.height());
    auto const& dirty = ctx->dirtyRects();
    // No dirty rectangles means that everything is to be drawn, not that nothing is.
    if (dirty.empty()) {
        out.push_back(whole);
        return true;
    }
    for (awUI::Rectangle const& r : dirty) {
        awUI::Rectangle overlap;
        if (area.intersect(r, overlap)) {
            // A rectangle that only touches the item leaves nothing worth drawing.
            if (overlap.width() > 0.5 && overlap.height() > 0.5)
                out.push_back(awUI::Rectangle(overlap.x() - area.x(), overlap.y() - area.y(), overlap.width(), overlap.height()));
        } else if (r.contains(area)) {
            out.push_back(whole);
        } else if (area.contains(r)) {
            out.push_back(awUI::Rectangle(r.x() - area.x(), r.y() - area.y(), r.width(), r.height()));
        }
    }
    // Overlapping dirty rectangles are not merged, so a part of the item may be listed twice.
    return !out.empty();
}

bool TpPane::doItemUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* item)
{
    aw::vector<awUI::Rectangle> rects;
    if (!onCalcItemDrawRects(ctx, item, rects))
        return false;
    bool placed = false;
    for (awUI::Rectangle const& r : rects) {
        awLinear::Point2 p;
        if (!onCalcItemPosition(ctx, item, p))
            continue;
        // The result says that a position was found; it stays true when the rounded clip is empty
        // and nothing is drawn.
        placed = true;
        const awUI::Rectangle clip(awUI::round(r.x()), awUI::round(r.y()), awUI::round(r.width()), awUI::round(r.height()));
        if (clip.width() > 0 && clip.height() > 0 && m_paneImage)
            m_paneImage->drawItem(item, awUI::round(p.x), awUI::round(p.y), clip);
    }
    return placed;
}

bool TpPane::updateItem(awUI::WindowLayoutItem* item, bool display, bool wholePane)
{
    awUI::Rectangle region;
    // An empty region stands for the whole pane, so the item's own region is looked up only for a
    // partial update.
    if (!wholePane)
        TpPaneUtil::itemRegion(this, item, region);
    setUpdateNeed(false, region);
    if (display)
        this->display();
    return true;
}

bool TpPane::updateRect(awUI::Rectangle& rect, bool display)
{
    setUpdateNeed(false, rect);
    if (display)
        this->display();
    return true;
}

// --- input

bool TpPane::onMouseEvent(awUI::MouseEvent& event)
{
    const bool dragging = !event.isInitialPress() && !event.isFinalRelease() && event.isButtonDown();
    // A plain move starts from the arrow; handleMove replaces it with the hand when the pointer is
    // over a grip.
    if (!event.isInitialPress() && !event.isFinalRelease() && !dragging)
        m_cursor = standardCursor(awUI::Cursor::eArrow);
    // Must run before handleMove, which decides by m_hovered whether the event belongs to the
    // grip.
    handleHit(event);
    if (handleMove(event) || handleMouseEvent(event))
        return true;
    if (event.isInitialPress())
        return event.isDoubleClick() ? handleDoubleClick(event) : handleMousePress(event);
    if (event.isFinalRelease())
        return handleMouseRelease(event);
    return handleMouseMove(event, dragging);
}

bool TpPane::onWheelEvent(awUI::WheelEvent& event)
{
    return handleMouseWheel(event);
}

bool TpPane::onEnter()
{
    m_hovered = nullptr;
    return true;
}

bool TpPane::onLeave()
{
    // There is no event here, so no button counts as held: the default handling resets an item in
    // the over state and leaves a pressed one alone.
    if (!handleHitLeaveItem(nullptr, m_hovered))
        defaultHitProc(nullptr, m_hovered, false);
    m_hovered = nullptr;
    return true;
}

bool TpPane::onCursorUpdate()
{
    if (!m_cursor)
        return false;
    m_cursor->set();
    return true;
}

bool TpPane::handleHit(awUI::MouseEvent& event)
{
    // While a button is held the item under the pointer does not change: a drag that began on
    // the grip stays a drag of the grip.
    if (event.isFinalRelease() || (event.isButtonDown() && !event.isInitialPress()))
        return true;
    return handleHit(event, hit(event.getLocalXY()));
}

bool TpPane::handleHit(awUI::MouseEvent& event, awUI::WindowLayoutItem* item)
{
    // The same item with a representation goes on, because its state may still have to change, for
    // example from over to pressed.
    if (item == m_hovered && (!item || !item->itemRep()))
        return true;
    bool result = true;
    if (m_hovered && m_hovered != item) {
        if (handleHitLeaveItem(&event, m_hovered))
            m_hovered = nullptr;
        else
            result = false;
    }
    // When nobody takes the new item, m_hovered is not set to it. In this class just grips and the
    // close button are taken, so other items do not become the hovered one.
    if (!handleHitOverOnItem(event, item))
        return false;
    m_hovered = item;
    return result;
}

bool TpPane::handleHitOverOnItem(awUI::MouseEvent& event, awUI::WindowLayoutItem* item)
{
    if (!item)
        return false;
    // The order matters: for the close button the grip handler adjusts the background and returns
    // false, which lets the button's own handler run next.
    return handleHitMoveGrip(&event, item, true) || handleHitCloseButton(&event, item, true);
}

bool TpPane::handleHitLeaveItem(awUI::MouseEvent* event, awUI::WindowLayoutItem* item)
{
    if (!item)
        return true;
    return handleHitMoveGrip(event, item, false) || handleHitCloseButton(event, item, false);
}

bool TpPane::defaultHitProc(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over)
{
    using State = awUI::WindowLayoutItemRep::EState;
    awUI::WindowLayoutItemRep* rep = item ? item->itemRep() : nullptr;
    if (!rep)
        return true;
    const bool held = event && event->isButtonDown();
    State target;
    if (over) {
        // Pressed and disabled outrank hovering.
        if (rep->state() == State::ePressed || rep->state() == State::eDisabled)
            return true;
        target = held ? State::ePressed : State::eOver;
    } else {
        // Without a held button, leaving undoes just the over state; with one held, a pressed item
        // returns to normal as well.
        if (!held && rep->state() != State::eOver)
            return true;
        target = State::eNormal;
    }
    // An unchanged state needs no redraw, which matters because this runs on each move over the
    // item.
    if (rep->state() == target)
        return true;
    rep->setState(target);
    updateItem(item, true, false);
    return true;
}

bool TpPane::handleHitMoveGrip(awUI::MouseEvent*, awUI::WindowLayoutItem* item, bool over)
{
    const bool grip = isMoveGrip(item);
    if (!grip && (!item || item != m_closeButton.get()))
        return false;
    const bool docked = isDocked();
    // An undocked pane always wants the normal background. A docked one has it while the pointer
    // is on the grip or the close button and otherwise takes the docked colour.
    awUI::Color* wanted = !m_bkColor ? nullptr : (!docked || over) ? m_bkColor.get()
                                                                   : m_dockedColor.get();
    awUI::Color* current = rootRep()->color();
    bool changed = false;
    if (wanted ? !wanted->same(current) : current != nullptr) {
        rootRep()->setColor(wanted);
        changed = true;
    }
    if (grip && m_closeButton) {
        // Going over the grip of a docked pane brings the close button out; leaving hides it
        // again.
        const bool visible = over || !docked;
        if (m_closeButton->isVisible() != visible) {
            m_closeButton->setVisible(visible);
            changed = true;
        }
    }
    if (changed)
        updateItem(item, true, false);
    // True for a grip alone, so that the close button is passed on to its own handler.
    return grip;
}

bool TpPane::handleHitCloseButton(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over)
{
    if (!item || item != m_closeButton.get())
        return false;
    const bool visible = over || !isDocked();
    if (m_closeButton->isVisible() != visible)
        m_closeButton->setVisible(visible);
    // Visibility is settled first, so a redraw caused by the change of state already shows the
    // button as it should be.
    defaultHitProc(event, item, over);
    return true;
}

bool TpPane::handlePressCloseButton(awUI::MouseEvent&)
{
    if (!m_closeButton || m_hovered != m_closeButton.get())
        return false;
    // The press is used up even without a controller, so it does not go on to other handling.
    if (!m_controller)
        return true;
    // The button's look and m_hovered are put back before closing, so that a pane realized again
    // later does not open with the button lit. onClose comes last, and no member is touched after
    // it.
    if (awUI::WindowLayoutItemRep* rep = m_closeButton->itemRep())
        rep->setState(awUI::WindowLayoutItemRep::eNormal);
    m_closeButton->setVisible(!isDocked());
    m_hovered = nullptr;
    m_controller->onClose();
    return true;
}

bool TpPane::handleMove(awUI::MouseEvent& event)
{
    if (!m_controller || !m_hovered || !isMoveGrip(m_hovered))
        return false;
    m_cursor = standardCursor(awUI::Cursor::ePointingHand);
    const awLinear::Point2 s = event.getScreenXY();
    if (event.isInitialPress()) {
        // Every drag step must arrive at once, not coalesced.
        m_savedDefer = deferEnabled();
        enableDefer(false);
        m_lastPointer = s;
        // The spot on the pane that the pointer holds; during the drag it gives the place where
        // the frame ought to be.
        m_pressOffset = event.getLocalXY();
        return true;
    }
    if (event.isFinalRelease()) {
        enableDefer(m_savedDefer);
        return true;
    }
    // Only the left button by itself drags. With another button, or none, the event is still used
    // up but the pane stays.
    if (!event.isButtonDown() || event.getButtons() != awUI::MouseEvent::eLeft)
        return true;
    const double eps = awLinear::epsilonTol;
    double dx = s.x - m_lastPointer.x, dy = s.y - m_lastPointer.y;
    // d as it was before the last allowMove: an axis the algorithms altered (a snap) keeps its
    // old pointer position, so the next step is measured from there.
    double askedX = dx, askedY = dy;
    // allowMove may refuse the step or alter dx and dy. A refusal leaves m_lastPointer alone, so
    // the refused distance counts again in the next step.
    if (!allowMove(dx, dy))
        return true;
    if (std::fabs(dx) < eps && std::fabs(dy) < eps)
        return true;
    const awUI::Rectangle frame = getFrame();
    // ex and ey are where the frame's origin belongs for the pointer to keep its hold. Held at
    // offset 10 with the pointer at 115, the frame belongs at 105; a frame at 97 with dx = 5 would
    // reach 102, so dx becomes 105 - 97 = 8.
    const double ex = s.x - m_pressOffset.x, ey = s.y - m_pressOffset.y;
    if (!(std::fabs(ex - (frame.x() + dx)) < kDriftLimit && std::fabs(ey - (frame.y() + dy)) < kDriftLimit)) {
        dx = askedX = ex - frame.x();
        dy = askedY = ey - frame.y();
        // The corrected step is a new request, so it has to be allowed again before the pane
        // moves.
        if (!allowMove(dx, dy))
            return true;
        if (std::fabs(dx) < eps && std::fabs(dy) < eps)
            return true;
    }
    m_controller->movePane(dx, dy);
    if (std::fabs(dx - askedX) < eps)
        m_lastPointer.x = s.x;
    if (std::fabs(dy - askedY) < eps)
        m_lastPointer.y = s.y;
    return true;
}
