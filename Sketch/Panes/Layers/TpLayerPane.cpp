/*
 * Builds the layer pane and turns pointer, scroll and resize events into changes of its list or
 * requests to the layer controller. The items are made once, on the first init; after that
 * updateAllLayout picks the part of the list to show, binds its rows, lays the pane out and fits
 * the window to it with the top edge held. A press on the opacity slider or the move handle sets a
 * drag flag that the move and release handlers read, and a drop is carried out afterwards by a
 * timer. Coordinates grow upwards, and rows of a scrolled list are drawn clipped to its visible
 * part.
 */
#include "TpLayerPane.h"

#include "PCoreMemMgr.h"
#include "TpLayerLayout.h"
#include "TpLayerPaneController.h"
#include "TpLayerPaneFooter.h"
#include "TpLayersLayout.h"
#include "TpModelessDialogManager.h"
#include "TpPanItems.h"
#include "TpPaneGenericItemRep.h"
#include "TpPaneMgr.h"
#include "TpPaneScrollBar.h"
#include "TpPaneUtil.h"
#include "TpZazevaDeroController.h"
#include "awBusyCursor.h"
#include "awUICursor.h"
#include "awUIEvent.h"
#include "awUIFactory.h"
#include "awUIResizeBar.h"
#include "awUITimer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// The row image size, asked of the controller once per process.
int s_rowWidth = 0;
int s_rowHeight = 0;

void ensureRowImageSize()
{
    // The width doubles as the mark that the size is known: if the controller answers 0, it is
    // asked again on the next call.
    if (s_rowWidth > 0)
        return;
    TpLayerPaneController* controller = TpLayerPaneController::instance();
    s_rowWidth = controller->layerImageWidth();
    s_rowHeight = controller->layerImageHeight();
}

bool layerStackBusy()
{
    // Without a canvas there is no stack to wait for, so the answer is false and updates go ahead.
    TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
    return canvas != nullptr && canvas->isLayerStackBusy();
}

// A null item counts as 0, which lets the height be summed before the items are built. The
// fallback replaces a size that was never set, and the margins are added in both cases.
int itemHeightWithMargins(awUI::WindowLayoutItem const* item, int fallback)
{
    if (item == nullptr)
        return 0;
    int w = 0, h = 0;
    if (!item->getSize(w, h))
        h = fallback;
    int left = 0, top = 0, right = 0, bottom = 0;
    item->getMargin(left, top, right, bottom);
    return h + top + bottom;
}

} // namespace

// The pane manager's accessor of the layer pane lives with the pane.
TpLayerPane* TpPaneMgr::layerPane() { return paneInSlot<TpLayerPane>(TpLayerPane::kSlot); }

TpLayerPane::TpLayerPane()
    : m_scrollTimer(new awUI::Timer(0.1)), m_reorderTimer(new awUI::Timer(0))
{
    rootLayout()->setPlacementKind(awUI::WindowLayout::eVertical);
    // Both timers fire once per start. onScroll starts its own next tick, so automatic scrolling
    // ends simply by not starting the timer again.
    m_scrollTimer->setRepeating(false);
    m_reorderTimer->setRepeating(false);
    m_scrollTimer->tickSignal.connect(this, &TpLayerPane::onScroll);
    m_reorderTimer->tickSignal.connect(this, &TpLayerPane::onReorderLayer);
    TpLayerPaneController* controller = TpLayerPaneController::instance();
    setController(controller);
    controller->setView(this);
}

TpLayerPane::~TpLayerPane()
{
    // The timers are stopped before anything else goes, so that no tick calls into a pane being
    // destroyed.
    m_scrollTimer->stop();
    m_reorderTimer->stop();
    // At shutdown the controller may be gone already.
    TpLayerPaneController* controller = TpLayerPaneController::sInstanceIfAny();
    // The controller is released only if it still points here; a newer pane that has taken over as
    // its view must keep it.
    if (controller != nullptr && controller->view() == this)
        controller->setView(nullptr);
}

TpLayerPaneController* TpLayerPane::layerController() const { return TpLayerPaneController::instance(); }

int TpLayerPane::layerImageWidth() const
{
    ensureRowImageSize();
    return s_rowWidth;
}

int TpLayerPane::layerImageHeight() const
{
    ensureRowImageSize();
    return s_rowHeight;
}

// --- building

void TpLayerPane::onInit()
{
    // updateAllLayout does nothing until this is set.
    m_initialised = true;
    setBackgroundColor(aw::Reference<awUI::Color>());
    TpPane::onInit();
    // A pane realized again after a close keeps its items.
    if (m_list == nullptr)
        initItems();
    rootLayout()->calcAndUpdateLayoutRect();
    for (int& radius : wndStyle()->cornerRadius)
        radius = 5;
    // The pane opens tall enough for its rows up to the auto-grow count; a longer list starts out
    // scrolled. Without rows the height is that of the fixed parts alone.
    const int rows = std::min(m_list->numShownRows(), TpLayersLayout::kAutoGrowCount);
    const double height = calculateNoScrollHeight() + (rows > 0 ? m_list->getFullHeight(rows) : 0);
    // The size has to be set before getDefaultPosition, which reads the root's width and height to
    // place it.
    rootLayout()->setSize(static_cast<double>(layerImageWidth() + 19), height);
    awLinear::Point2 origin;
    getDefaultPosition(origin);
    rootLayout()->setPos(origin.x, origin.y);
}

void TpLayerPane::initItems()
{
    const int w = layerImageWidth();
    awUI::WindowLayout* root = rootLayout();

    // The order of the addItem calls is the stacking order of the vertical root: resize bar,
    // container, title. The container stacks the list's row and the footer in the same way.
    m_resizeBar = new awUI::ResizeBar(this, root, awUI::ResizeBar::eBottom, kResizeBarThickness);
    root->addItem(m_resizeBar);
    auto* barRep = new TpPaneGenericItemRep("BottomResizeBarRep");
    barRep->setImages(awString::IString(L"layer_bottom_resize_bar.png"), awString::IString(L"layer_bottom_resize_bar_over.png"),
                      awString::IString(L"layer_bottom_resize_bar_over.png"), awString::IString(L"layer_bottom_resize_bar.png"));
    m_resizeBar->setItemRep(barRep);

    auto* container = new awUI::WindowLayout("container", awUI::WindowLayout::eVertical);
    root->addItem(container);
    auto* containerRep = new awUI::GenericLayoutItemRep("ContainerRep");
    containerRep->setColors(awUI::Color::fromRGBA(214, 213, 213, 255).get(), nullptr, nullptr, nullptr);
    container->setItemRep(containerRep);

    m_title = new TpLayerPaneTitleLayout("LayerPane.Title", w + 19, kTitleHeight);
    m_title->setTip(TpPaneUtil::resources().localizedString(L"Layers: drag to move"));
    root->addItem(m_title);
    if (awUI::WindowLayoutItem* close = closeButton())
        m_title->addItem(close)->setPos(7, 2);

    m_listContainer = new awUI::WindowLayout("LayerPane.LayersLayourContainer", awUI::WindowLayout::eHorizontal);
    container->addItem(m_listContainer);
    // The footer's width of w + 17 and its margins of 1 on the left and right make up the w + 19
    // of the title and of the pane.
    m_footer = new TpLayerPaneFooterLayout("LayerPane.Footer", w + 17, kFooterHeight, awUI::WindowLayout::eVertical);
    container->addItem(m_footer);
    m_footer->setMargin(1, 0, 1, 0);

    m_list = new TpLayersLayout("LayerPane.LayersLayour", this);
    m_listContainer->addItem(m_list);
    m_scrollBar = new TpPaneScrollBar(this, "LayerPane.ScrollBar", awUI::WindowLayout::eVertical);
    m_listContainer->addItem(m_scrollBar);
    m_scrollBar->setMargin(1, 0, 1, 0);
    m_scrollBar->setLineStep(layerImageHeight());
    m_scrollBar->setTip(TpPaneUtil::resources().localizedString(L"Scroll the layers"));
    m_resizeBar->setTip(TpPaneUtil::resources().localizedString(L"Drag to resize the pane"));

    // The two step signals move the list by its own row step and ignore the bar's value. The page,
    // wheel and slider signals bring a value on the scale of scrollValue, which scrollListTo turns
    // into a position.
    m_scrollBar->scrollDownSignal.connect(this, &TpLayerPane::onScrollDown);
    m_scrollBar->scrollUpSignal.connect(this, &TpLayerPane::onScrollUp);
    m_scrollBar->scrollPageDownSignal.connect(this, &TpLayerPane::onScrollPageDown);
    m_scrollBar->scrollPageUpSignal.connect(this, &TpLayerPane::onScrollPageUp);
    m_scrollBar->wheelScrollSignal.connect(this, &TpLayerPane::onSliderScroll);
    m_scrollBar->sliderScrollSignal.connect(this, &TpLayerPane::onSliderScroll);
    m_resizeBar->startResizeSignal.connect(this, &TpLayerPane::onStartResize);
    m_resizeBar->resizeSignal.connect(this, &TpLayerPane::onResize);
    m_resizeBar->stopResizeSignal.connect(this, &TpLayerPane::onStopResize);
}

int TpLayerPane::calculateNoScrollHeight() const
{
    // Sums the height of everything but the rows: title, resize bar, footer and the margins around
    // the list. onResize subtracts it from the pane's height to get the list's, and
    // updateAllLayout adds it to the rows to get the limits of resizing.
    int chrome = itemHeightWithMargins(m_title, kTitleHeight) + itemHeightWithMargins(m_resizeBar, kResizeBarThickness) +
                 itemHeightWithMargins(m_footer, kFooterHeight);
    if (m_listContainer != nullptr) {
        int left = 0, top = 0, right = 0, bottom = 0;
        m_listContainer->getMargin(left, top, right, bottom);
        chrome += top + bottom;
    }
    return chrome;
}

bool TpLayerPane::getDefaultPosition(awLinear::Point2& position) const
{
    const double h = rootLayout()->getFrame().height();
    int x = 0, y = 0;
    TpModelessDialogManager::theOne().getLayersEditorPosition(x, y);
    // One coordinate that differs from the never-placed mark is enough for the stored position to
    // count.
    if (x != TpModelessDialogManager::kNeverPlaced || y != TpModelessDialogManager::kNeverPlaced) {
        // The stored point is the upper left corner, while a frame starts at its lower edge: a
        // stored y of 900 and a height of 400 give 500.
        position = awLinear::Point2(x, y - h);
        return true;
    }
    awUI::Rectangle main;
    awUI::Window* window = nullptr;
    if (awUI::Factory* factory = awUI::Factory::getInstance())
        window = factory->fakeMainWindow();
    if (window != nullptr)
        main = window->getFrame();
    const double w = rootLayout()->getFrame().width();
    double left = main.x() + main.width() - w;
    awUI::Rectangle work;
    // A main window that reaches past the right end of the work area would push the pane off it,
    // so the work area's edge is used instead. With a main window ending at 2000, a work area
    // ending at 1920 and a pane 200 wide, left is 1720, and 1710 after the gap of 10.
    if (window != nullptr && window->getWorkScreenFrame(work) && main.x() + main.width() > work.x() + work.width())
        left = work.x() + work.width() - w;
    position = awLinear::Point2(left - 10, main.y() + main.height() * 0.5 - h * 0.5);
    return true;
}

// --- the controller's updates

void TpLayerPane::updateAllLayout(bool force, bool allowGrow)
{
    if (!m_initialised || m_list == nullptr || layerStackBusy())
        return;
    TpLayerPaneController* controller = layerController();
    // A list that asks for a full refresh gets one even while the controller has updates ignored.
    const bool full = force || m_list->needForceRefresh();
    if (!full && controller->ignoreUpdate())
        return;

    const int chrome = calculateNoScrollHeight();
    // The bar can shrink the pane to the height of one row picture and stretch it until the whole
    // list shows.
    m_resizeBar->setLimitation(chrome + layerImageHeight(), chrome + m_list->getFullHeight());

    const awUI::Rectangle before = getFrame();
    // While keep holds, refresh gets an empty rectangle; otherwise it gets a window rebuilt from
    // saved and topSpan. topSpan is the distance from the top of the content to the top of the
    // visible part.
    bool keep = true;
    int topSpan = 0;
    awUI::Rectangle saved;
    const double listHeight = m_list->getFrame().height();
    // A height of 0 means the list has not been laid out yet, and a height equal to the full one
    // means nothing is scrolled; neither has a position to save.
    if (listHeight != 0 && listHeight != m_list->getFullHeight()) {
        saved = m_list->getVisibleRect();
        if (!m_list->canAutoGrow()) {
            topSpan = m_list->getVisibleRectTopSpan();
            keep = false;
        }
    }
    // A forced update that may grow gives up the old position: a list too long to grow shows its
    // topmost rows, as many as the auto-grow count.
    if (full && allowGrow) {
        keep = m_list->canAutoGrow();
        topSpan = 0;
        if (!keep) {
            const int fullHeight = m_list->getFullHeight();
            const int six = m_list->getFullHeight(TpLayersLayout::kAutoGrowCount);
            saved = awUI::Rectangle(0, fullHeight - six, m_list->getFullWidth(), six);
        }
    }

    // The window the list shows, found before the rows are bound so that only its rows are.
    awUI::Rectangle window;
    if (!keep) {
        const double fullHeight = m_list->getFullHeight();
        const double height = std::min(static_cast<double>(static_cast<int>(saved.height())), fullHeight);
        // Measuring from the top keeps the same rows in view when the content grows: with a height
        // of 396 and a span of 66, y is 198 for a full height of 660 and 264 for 726. After many
        // rows have gone the result can fall below 0, so it is then held at 0.
        double y = static_cast<int>(fullHeight - topSpan - saved.height());
        if (y < 0)
            y = 0;
        window = awUI::Rectangle(saved.x(), y, saved.width(), height);
    }

    {
        // The optional keeps the busy cursor alive for this block alone, and just when the
        // controller wants one.
        std::optional<awBusyCursor> busy;
        if (controller->showBusyCursor())
            busy.emplace();
        // The lock and the unlock enclose the refresh, so no return may be put between them.
        PCoreMemMgr::lockFixedAllocators();
        m_list->refresh(window);
        PCoreMemMgr::unlockFixedAllocators();
    }

    recalculateLayout();
    const awUI::Rectangle root = rootLayout()->getFrame();
    // The window grows and shrinks at its lower edge. A pane at y 500 and 400 high that becomes
    // 466 high moves to y 434, and its top stays at 900.
    if (isRealized())
        setFrame(awUI::Rectangle(root.x(), before.y() - (root.height() - before.height()), root.width(), root.height()));
    refresh();
}

void TpLayerPane::recalculateLayout()
{
    // The spared items keep the sizes and positions they were given; the rest of the tree is reset
    // and worked out again from its contents.
    aw::vector<awUI::WindowLayout*> spared{m_list, m_scrollBar, m_title, m_footer};
    TpPaneUtil::uninitPosAndSize(*rootLayout(), spared);
    rootLayout()->calcAndUpdateLayoutRect();
}

void TpLayerPane::updateActiveLayer(int layer)
{
    if (m_list != nullptr)
        m_list->updateActiveLayer(layer);
}

void TpLayerPane::updateBlendModelControl()
{
    if (m_footer != nullptr)
        updateItem(m_footer, false, false);
}

bool TpLayerPane::findLayerPosition(int layer, int& x, int& y)
{
    // A layer may have no row at the moment, or one that is scrolled away or hidden. The result is
    // then false and x and y stay as they were.
    TpLayerLayout* row = m_list != nullptr ? m_list->getLayer(layer) : nullptr;
    awUI::Rectangle region;
    if (row == nullptr || !row->isVisible() || !TpPaneUtil::itemRegion(this, row, region))
        return false;
    const awUI::Rectangle frame = getFrame();
    // The region is relative to the pane, so the pane's own origin is added.
    x = awUI::round(region.x() + frame.x());
    y = awUI::round(region.y() + frame.y());
    return true;
}

void TpLayerPane::getLayerPosition(int layer, int& x, int& y)
{
    // A failed search gives 0, 0; a caller that has to tell this from a real position should use
    // findLayerPosition.
    if (!findLayerPosition(layer, x, y))
        x = y = 0;
}

// --- drawing

bool TpLayerPane::isInScrolledList(awUI::WindowLayoutItem const* item) const
{
    // False for the rows too while the whole list fits, so they then take the ordinary drawing
    // path of TpPane.
    return item != nullptr && m_list != nullptr && m_list->isScrolled() && m_list->contains(item);
}

bool TpLayerPane::onUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* item)
{
    // Returning true ends the update without drawing, so the rows do not read layers while the
    // stack is busy.
    if (layerStackBusy())
        return true;
    TpPaneHDModeScope hd(scaleFactor());
    if (!m_firstUpdateDone) {
        // The flag is set before the call, because updateAllLayout asks for a refresh itself and
        // must not start this step a second time.
        m_firstUpdateDone = true;
        updateAllLayout(true, true);
    }
    if (m_title != nullptr && !m_title->initialized())
        m_title->initialize();
    // The layout is synchronised at the root, before its rows are drawn. The hovered item is
    // dropped since its row may now stand for another layer.
    if (item == rootLayout() && m_list != nullptr && m_list->needSyncLayout()) {
        updateAllLayout(true, false);
        setHoveredItem(nullptr);
    }
    // The first row to be drawn, whichever it is, triggers one forced update of the current
    // layer's row, picture included.
    if (!m_firstRowUpdateDone && dynamic_cast<TpLayerLayout const*>(item) != nullptr) {
        m_firstRowUpdateDone = true;
        if (TpLayerLayout* current = m_list->getActiveLayer())
            current->update(true);
    }
    if (isInScrolledList(item)) {
        auto* it = const_cast<awUI::WindowLayoutItem*>(item);
        awUI::Rectangle region, visible;
        // An item wholly outside the visible part is reported as done and not drawn.
        if (!TpPaneUtil::itemVisibleRegion(this, m_list, it, region, visible))
            return true;
        // This goes straight to the base window and passes over TpPane's update, because the
        // clipped drawing is done here.
        awUI::Window::onUpdate(ctx, item);
        if (item->isLayout()) {
            auto const* layout = static_cast<awUI::WindowLayout const*>(item);
            if (layout->isRoot())
                onInitialUpdate(ctx, item);
            handleLayoutUpdate(ctx, layout);
        } else if (TpPaneImage* image = paneImage()) {
            image->drawItem(item, awUI::round(region.x()), awUI::round(region.y()), visible);
        }
        return true;
    }
    return TpPane::onUpdate(ctx, item);
}

bool TpLayerPane::handleLayoutUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayout const* layout)
{
    if (isInScrolledList(layout)) {
        awUI::Rectangle region, visible;
        if (TpPaneUtil::itemVisibleRegion(this, m_list, const_cast<awUI::WindowLayout*>(layout), region, visible))
            if (TpPaneImage* image = paneImage())
                image->drawItem(layout, awUI::round(region.x()), awUI::round(region.y()),
                                awUI::Rectangle(awUI::round(visible.x()), awUI::round(visible.y()),
                                                awUI::round(visible.width()), awUI::round(visible.height())));
        return true;
    }
    doItemUpdate(ctx, layout);
    return true;
}

bool TpLayerPane::updateItem(awUI::WindowLayoutItem* item, bool display, bool wholePane)
{
    if (!isInScrolledList(item))
        return TpPane::updateItem(item, display, wholePane);
    awUI::Rectangle rect;
    if (!wholePane) {
        awUI::Rectangle region, visible;
        // Nothing to repaint is still a success: a row scrolled out of view leaves the pane
        // untouched.
        if (!TpPaneUtil::itemVisibleRegion(this, m_list, item, region, visible) || visible.width() <= 0 ||
            visible.height() <= 0)
            return true;
        // The visible part is relative to the item, so the item's origin is added: a region at y
        // 100 with a visible part from 20, 46 high, repaints 120 to 166.
        rect = awUI::Rectangle(region.x() + visible.x(), region.y() + visible.y(), visible.width(), visible.height());
    }
    setUpdateNeed(false, rect);
    // The parameter hides the method of the same name, hence the explicit this.
    if (display)
        this->display();
    return true;
}

// --- pointer

bool TpLayerPane::isMoveGrip(awUI::WindowLayoutItem* item)
{
    // The grip is known by its name, which has to stay the one initItems gives the title.
    return item != nullptr && item->name() == awString::CString("LayerPane.Title");
}

void TpLayerPane::handleMoveDone(awUI::Window* moved)
{
    TpPane::handleMoveDone(moved);
    if (TpPaneController* c = controller())
        c->storeFrameInfo();
}

namespace {

awUI::Cursor* layerPaneCursor(awUI::Cursor::ECursorKind kind)
{
    awUI::Factory* factory = awUI::Factory::getInstance();
    return factory != nullptr ? factory->createCursor(kind) : nullptr;
}

// The kinds of item that light up under the pointer.
bool isHoverKind(awUI::WindowLayoutItem const* item)
{
    // The slider is a plain layout with no class of its own, so it is told by name. That test
    // reads the item, so callers must rule out null first.
    return dynamic_cast<TpLayerLayout const*>(item) != nullptr || dynamic_cast<TpLayerLayoutItem const*>(item) != nullptr ||
           dynamic_cast<awUI::ResizeBar const*>(item) != nullptr || dynamic_cast<TpPanImageItem const*>(item) != nullptr ||
           item->name() == awString::CString(TpLayerLayout::opacitySliderName());
}

} // namespace

bool TpLayerPane::onMouseEvent(awUI::MouseEvent& event)
{
    // A drag of the resize bar goes on wherever the pointer is; a pointer that moves off the
    // bar without a button leaves it (and its up-down cursor) behind.
    const bool dragsBar = m_resizeBar != nullptr && hoveredItem() == m_resizeBar && m_resizeBar->dragging();
    // dragsBar is worked out before this call, because the base handler may change the hovered
    // item.
    const bool handled = TpPane::onMouseEvent(event);
    if (m_resizeBar != nullptr && (dragsBar || hoveredItem() == m_resizeBar)) {
        setCursor(layerPaneCursor(awUI::Cursor::eUpDownResize));
        m_resizeBar->forwardEvent(event);
        return true;
    }
    if (handled)
        return true;
    // The scroll bar sees just the events that the pane's handlers declined, so a drag they do not
    // know must come back from them as false.
    if (m_scrollBar != nullptr && m_scrollBar->forwardEvent(event)) {
        setCursor(layerPaneCursor(awUI::Cursor::eArrow));
        return true;
    }
    return false;
}

bool TpLayerPane::handleHitOverOnItem(awUI::MouseEvent& event, awUI::WindowLayoutItem* item)
{
    if (TpPane::handleHitOverOnItem(event, item))
        return true;
    // A row as a whole does not light up, only the items on it do, and a press is left to
    // handleMousePress.
    if (item == nullptr || event.isInitialPress() || !item->isHitable() || dynamic_cast<TpLayerLayout*>(item) != nullptr)
        return true;
    if (item == hoveredItem() || !isHoverKind(item))
        return true;
    // A disabled item keeps its disabled picture under the pointer.
    if (awUI::WindowLayoutItemRep* rep = item->itemRep())
        if (rep->state() != awUI::WindowLayoutItemRep::eOver && rep->state() != awUI::WindowLayoutItemRep::eDisabled)
            rep->setState(awUI::WindowLayoutItemRep::eOver);
    item->forwardEvent(event);
    updateItem(item, true, false);
    return true;
}

bool TpLayerPane::handleHitLeaveItem(awUI::MouseEvent* event, awUI::WindowLayoutItem* item)
{
    if (item == nullptr || event == nullptr)
        return true;
    // Moving onto something inside a layout, such as from the slider to its fill, is no leave as
    // long as the pointer stays within the layout's area.
    if (item->isLayout()) {
        awUI::Rectangle r;
        if (TpPaneUtil::itemRegion(this, item, r) && r.contains(event->getLocalXY()))
            return true;
    }
    if (TpPane::handleHitLeaveItem(event, item))
        return true;
    if (awUI::WindowLayoutItemRep* rep = item->itemRep())
        if (rep->state() != awUI::WindowLayoutItemRep::eNormal && rep->state() != awUI::WindowLayoutItemRep::eDisabled) {
            rep->setState(awUI::WindowLayoutItemRep::eNormal);
            updateItem(item, true, false);
        }
    if (isHoverKind(item)) {
        item->forwardLeave();
        updateItem(item, true, false);
        setHoveredItem(nullptr);
    }
    return false;
}

bool TpLayerPane::handleHitMoveGrip(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over)
{
    if (!TpPane::handleHitMoveGrip(event, item, over))
        return false;
    if (m_title != nullptr)
        if (awUI::WindowLayoutItemRep* rep = m_title->itemRep()) {
            rep->setState(over ? awUI::WindowLayoutItemRep::eOver : awUI::WindowLayoutItemRep::eNormal);
            updateItem(m_title, true, false);
        }
    return true;
}

bool TpLayerPane::handleHitCloseButton(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over)
{
    if (!TpPane::handleHitCloseButton(event, item, over))
        return false;
    // The close button sits on the title, so the title lights up and goes dark along with it.
    if (m_title != nullptr)
        handleHitMoveGrip(event, m_title, over);
    return true;
}

bool TpLayerPane::onLeave()
{
    awUI::WindowLayoutItem* hovered = hoveredItem();
    bool left = false;
    if (hovered != nullptr) {
        if (awUI::WindowLayoutItemRep* rep = hovered->itemRep())
            if (rep->state() != awUI::WindowLayoutItemRep::eNormal && rep->state() != awUI::WindowLayoutItemRep::eDisabled) {
                rep->setState(awUI::WindowLayoutItemRep::eNormal);
                updateItem(hovered, true, false);
            }
        // The leave is not passed on to a row itself, just to the items on it and to the pane's
        // other items.
        if (dynamic_cast<TpLayerLayout*>(hovered) == nullptr && hovered->forwardLeave()) {
            updateItem(hovered, true, false);
            setHoveredItem(nullptr);
            left = true;
        }
    }
    if (m_scrollBar != nullptr && m_scrollBar->forwardLeave()) {
        updateItem(m_scrollBar, true, false);
        return true;
    }
    // The base class gets the leave when neither the hovered item nor the scroll bar has taken it.
    return left ? true : TpPane::onLeave();
}

bool TpLayerPane::handleMousePress(awUI::MouseEvent& event)
{
    if (TpPane::handleMousePress(event))
        return true;
    awUI::WindowLayoutItem* item = hit(event.getLocalXY());
    if (item == nullptr || m_list == nullptr)
        return false;
    // The footer's buttons and arrows act on the press.
    if (dynamic_cast<TpPanLayoutItem*>(item) != nullptr) {
        const bool consumed = item->forwardEvent(event);
        updateItem(item, true, false);
        return consumed;
    }
    if (!m_list->contains(item))
        return false;
    TpLayerPaneController* controller = layerController();
    TpLayerLayout* current = m_list->getActiveLayer();
    // The slider's fill and marker lie inside it: a press on them is a press on the slider.
    const bool onSlider = current != nullptr && current->opacitySlider()->isHitable() &&
                          (item == current->opacitySlider() ||
                           awUI::WindowLayoutItemFinder().find(current->opacitySlider(), item));
    if (onSlider) {
        controller->beforeCommand();
        // Set whatever the controller answers next: moves and the release of a refused drag still
        // come here, find m_opacityAccepted false and change nothing.
        m_changingOpacity = true;
        m_opacityAccepted = controller->startChangeTransparency();
        if (!m_opacityAccepted)
            return false;
        current->startChangeTransparency();
        // The press itself already sets the opacity at its point; no move is needed.
        applyOpacity(event);
        controller->afterCommand(current->getLayerIndex(), true);
        return true;
    }
    if (current != nullptr && item == current->moveHandle()) {
        controller->beforeCommand();
        m_movingLayer = true;
        current->startMoveLayer();
        awUI::Rectangle r;
        // The row's centre at the press is the zero point from which trackDropTarget counts rows.
        m_dragStartCentre = TpPaneUtil::itemRegion(this, current, r) ? static_cast<int>(r.y() + r.height() * 0.5) : -1;
        // -1 stands for no target yet, so a press let go without a move reorders nothing.
        m_dropTarget = -1;
        m_scrollOffset = 0;
        // onScroll compares the list's position with this one to learn how far it has scrolled
        // during the drag.
        m_visibleAtPress = m_list->getVisibleRect();
        // The row's picture follows the pointer, held where it was pressed.
        if (!m_dragCursor) {
            aw::Reference<awUI::Image> preview = current->getPreviewImage();
            if (preview && r.width() > 0) {
                preview->setScaleFactor(scaleFactor());
                const awLinear::Point2 press = event.getLocalXY();
                // The hotspot is counted from the picture's upper left corner, so y is turned
                // over: for a row from y 200 to 264, a press at 250 gives 14.
                const awLinear::Point2 hotspot(press.x - r.x(), r.y() + r.height() - press.y);
                m_dragCursor = aw::Reference<awUI::Cursor>(
                    new awUI::Cursor(awString::IString(L"LayerPane.Preview"), preview.get(), hotspot));
                setCursor(m_dragCursor.get());
            }
        }
        controller->afterCommand(current->getLayerIndex(), true);
        return true;
    }
    // The rows and their toggles and buttons take their own presses.
    return item->forwardEvent(event);
}

float TpLayerPane::opacityAt(awUI::MouseEvent const& event)
{
    TpLayerLayout* current = m_list != nullptr ? m_list->getActiveLayer() : nullptr;
    awUI::Rectangle r;
    if (current == nullptr || !TpPaneUtil::itemRegion(this, current->opacitySlider(), r) || r.height() <= 0)
        return -1.0f;
    // The height of the pointer within the slider is the opacity: at y 132 on a slider from 100 to
    // 164 it is 0.5. Points beyond the ends are held at 0 and 1, which leaves -1 free to mean that
    // there is no slider.
    const float v = static_cast<float>((event.getLocalXY().y - r.y()) / r.height());
    return std::clamp(v, 0.0f, 1.0f);
}

void TpLayerPane::applyOpacity(awUI::MouseEvent const& event)
{
    const float v = opacityAt(event);
    TpLayerLayout* current = m_list->getActiveLayer();
    if (v == -1.0f || current == nullptr)
        return;
    current->doChangeTransparency(v, true);
    // The false marks a step of a drag still going on; the release sends the last value again with
    // true.
    layerController()->doChangeTransparency(v, false);
}

int TpLayerPane::clampToRows(int target) const
{
    // The upper limit is applied first, so the lower one wins if they ever cross. With rows 3 to 8
    // in view, 10 becomes 8 and 1 becomes 3.
    target = std::min(target, m_list->getEndViewIndex());
    return std::max(target, m_list->getStartViewIndex());
}

void TpLayerPane::trackDropTarget(double y)
{
    // The distance covers the pointer's way since the press plus what the list scrolled under it;
    // upwards is positive and leads to higher layer indices.
    const double c = y - m_dragStartCentre + m_scrollOffset;
    const int step = layerImageHeight() + 2;
    const int d = std::abs(static_cast<int>(c));
    int target = m_list->getActiveLayerIndex() + static_cast<int>(c / step);
    // The nearest neighbour is reached after more than half a step, rows further off after whole
    // steps. With a picture height of 64 a step is 66: a distance of 40 gives one row, 110 still
    // one and 140 two.
    if (step / 2 < d && d < step)
        target += c > 0 ? 1 : -1;
    m_dropTarget = clampToRows(target);
    m_list->moveLayerTo(m_dropTarget);
}

bool TpLayerPane::handleMouseMove(awUI::MouseEvent& event, bool dragging)
{
    if (TpPane::handleMouseMove(event, dragging))
        return true;
    if (!dragging) {
        // Over a row's move handle the pointer shows a hand.
        awUI::WindowLayoutItem* item = hit(event.getLocalXY());
        if (item != nullptr && item->name() == awString::CString(TpLayerLayout::moveLayerName()))
            setCursor(layerPaneCursor(awUI::Cursor::ePointingHand));
        return false;
    }
    if (m_changingOpacity) {
        if (!m_opacityAccepted)
            return false;
        // Ended meanwhile (a save, an undo, another step): the drag is over until the release.
        if (layerController()->isChangingTransparency())
            applyOpacity(event);
        return true;
    }
    if (m_movingLayer) {
        const double y = event.getLocalXY().y;
        const double height = getFrame().height();
        // Beyond the upper or lower edge the timer takes over from the pointer. It is started on
        // crossing the edge and not on every move, since steady movement would otherwise keep
        // putting off the next tick.
        if (y > height) {
            if (!m_autoScrollUp) {
                m_autoScrollUp = true;
                m_autoScrollDown = false;
                m_scrollTimer->stop();
                m_scrollTimer->start();
            }
        } else if (y < 0) {
            if (!m_autoScrollDown) {
                m_autoScrollDown = true;
                m_autoScrollUp = false;
                m_scrollTimer->stop();
                m_scrollTimer->start();
            }
        } else {
            if (m_autoScrollUp || m_autoScrollDown) {
                m_autoScrollUp = m_autoScrollDown = false;
                m_scrollTimer->stop();
            }
            // The target follows the pointer just while it is inside; outside, onScroll moves it.
            trackDropTarget(y);
        }
        return true;
    }
    // Any other drag may be the scroll bar's: its thumb or a press held in its track.
    return false;
}

bool TpLayerPane::handleMouseRelease(awUI::MouseEvent& event)
{
    if (TpPane::handleMouseRelease(event))
        return true;
    TpLayerPaneController* controller = layerController();
    if (m_changingOpacity) {
        m_changingOpacity = false;
        if (!m_opacityAccepted)
            return false;
        if (!controller->isChangingTransparency())
            return true; // already ended, as if let go then
        // The final value is the one the controller holds, not the point of the release, and a
        // negative one is not sent.
        const float t = controller->getCurrentLayerTransparency();
        if (t >= 0)
            controller->doChangeTransparency(t, true);
        controller->stopChangeTransparency();
        if (TpLayerLayout* current = m_list->getActiveLayer())
            current->stopChangeTransparency();
        return true;
    }
    if (m_movingLayer) {
        m_movingLayer = false;
        // The dragged layer's row may have scrolled off the screen: the drop stands without it.
        if (TpLayerLayout* current = m_list->getActiveLayer())
            current->stopMoveLayer();
        m_dragStartCentre = -1;
        m_autoScrollUp = m_autoScrollDown = false;
        m_scrollTimer->stop();
        // The reordering waits for the timer, so it rebinds the rows after this handler has
        // returned. m_dropTarget must keep its value until then.
        if (m_dropTarget > 0 && m_dropTarget != m_list->getActiveLayerIndex())
            m_reorderTimer->start();
        // The arrow replaces the drag picture if that is still showing, and the reference is
        // dropped after the pane has stopped using the cursor.
        if (m_dragCursor && cursor() == m_dragCursor.get())
            setCursor(layerPaneCursor(awUI::Cursor::eArrow));
        m_dragCursor = nullptr;
        return true;
    }
    return false;
}

void TpLayerPane::onScroll(awUI::Timer*)
{
    m_scrollTimer->stop();
    recalculateLayout();
    refresh();
    // A tick before any move inside the pane starts from the dragged layer's own place.
    if (m_dropTarget < 0)
        m_dropTarget = m_list->getActiveLayerIndex();
    bool scrolled = false;
    if (m_autoScrollUp) {
        if (m_list->scrollUp()) {
            scrolled = true;
            // The target moves a row along with the list, so a drop made outside the pane lands
            // where the scrolling has got to.
            m_dropTarget = clampToRows(m_dropTarget + 1);
        } else {
            // The list is at its end; clearing the flag lets a later move outside the pane start
            // the timer anew.
            m_autoScrollUp = false;
        }
    } else if (m_autoScrollDown) {
        if (m_list->scrollDown()) {
            scrolled = true;
            m_dropTarget = clampToRows(m_dropTarget - 1);
        } else {
            m_autoScrollDown = false;
        }
    }
    if (!scrolled) {
        m_autoScrollUp = m_autoScrollDown = false;
        return;
    }
    // The next tick is ordered just while the layer is still held; a drag that ended before this
    // tick stops here.
    if (m_movingLayer)
        m_scrollTimer->start();
    else
        m_autoScrollUp = m_autoScrollDown = false;
    // Scrolling from y 198 at the press to 264 gives 66, which trackDropTarget adds to the
    // pointer's way when the pointer comes back inside.
    if (!m_visibleAtPress.isEmpty())
        m_scrollOffset = static_cast<int>(m_list->getVisibleRect().y() - m_visibleAtPress.y());
    refresh();
}

void TpLayerPane::onReorderLayer(awUI::Timer*)
{
    m_reorderTimer->stop();
    const int target = m_dropTarget;
    // The target is used up before the reordering starts, so nothing called from there finds it
    // set.
    m_dropTarget = -1;
    // Checked again, because the active layer may have changed between the release and this tick.
    if (m_list == nullptr || target <= 0 || target == m_list->getActiveLayerIndex())
        return;
    layerController()->reorderLayers(m_list->getActiveLayerIndex(), target);
    updateAllLayout(false, true);
}

bool TpLayerPane::handleMouseWheel(awUI::WheelEvent& event)
{
    // A notch scrolls the list by a row, however long it is: the scroll bar's own wheel step is a
    // few points of the thumb's track, which a list of thousands of rows rounds to nothing. Parts
    // of a notch (a touchpad) add up until they make a row.
    if (m_list == nullptr || !event.isVertical() || !m_list->isScrolled())
        return m_list != nullptr;
    // A change of direction drops the part of a row gathered the other way, so the list answers at
    // once.
    if ((m_wheelRows > 0) != (event.getDelta() > 0))
        m_wheelRows = 0;
    m_wheelRows += event.getDelta();
    bool moved = false;
    // Three parts of 0.4 make 1.2: one row is scrolled and 0.2 is kept. The scroll call stands
    // before the or, so it runs on every pass even after moved is true.
    for (; m_wheelRows >= 1; m_wheelRows -= 1)
        moved = m_list->scrollUp() || moved;
    for (; m_wheelRows <= -1; m_wheelRows += 1)
        moved = m_list->scrollDown() || moved;
    if (moved)
        refresh();
    return true;
}

// --- scrolling

double TpLayerPane::scrollValue() const
{
    if (m_list == nullptr)
        return 0;
    const awUI::Rectangle v = m_list->getVisibleRect();
    const double full = m_list->getShownFullHeight();
    // A list that fits has the value 0, and the division below is kept from a zero divisor.
    if (full <= v.height())
        return 0;
    // The value runs from 0 at the top to 1 at the bottom. For a full height of 660 with 396
    // visible from y 198, it is 66 / 264 = 0.25.
    return (full - v.y() - v.height()) / (full - v.height());
}

void TpLayerPane::syncScrollBar()
{
    if (m_scrollBar == nullptr || m_list == nullptr)
        return;
    // The visible and full heights go in first, since the value is a fraction of the difference
    // between them.
    m_scrollBar->setSize(static_cast<int>(m_list->getVisibleRect().height()));
    m_scrollBar->setContentSize(m_list->getShownFullHeight());
    m_scrollBar->setValue(scrollValue());
}

void TpLayerPane::onScrollDown(awUI::ScrollBar*, double)
{
    m_list->scrollDown();
    refresh();
}

void TpLayerPane::onScrollUp(awUI::ScrollBar*, double)
{
    m_list->scrollUp();
    refresh();
}

void TpLayerPane::scrollListTo(double value)
{
    const awUI::Rectangle v = m_list->getVisibleRect();
    const double full = m_list->getShownFullHeight();
    // Whole points: a page or a drag to the end lands on the row edges the steps keep.
    const double y = std::round(full - ((full - v.height()) * value + v.height()));
    const awUI::Rectangle target(0, y, v.width(), v.height());
    m_list->setVisibleRect(target);
    updateItem(m_listContainer, true, false);
}

void TpLayerPane::onScrollPageDown(awUI::ScrollBar*, double value) { scrollListTo(value); }
void TpLayerPane::onScrollPageUp(awUI::ScrollBar*, double value) { scrollListTo(value); }
void TpLayerPane::onSliderScroll(awUI::ScrollBar*, double value) { scrollListTo(value); }

// --- resizing

void TpLayerPane::onResize(int newHeight)
{
    const awUI::Rectangle v = m_list->getVisibleRect();
    const double l = newHeight - calculateNoScrollHeight();
    const double full = m_list->getFullHeight();
    // The top row in view stays put while the lower edge is dragged: a full height of 660, a list
    // height of 330 and a span of 66 give y 264. At a list height of 627 y would be negative; it
    // is held at 0, and rows above come into view.
    const double y = static_cast<int>(full - l - m_list->getVisibleRectTopSpan() + 0.5);
    const awUI::Rectangle r(0, std::max(0.0, y), v.width(), l);
    if (r == v)
        return;
    m_list->setVisibleRect(r);
    // Taken before the layout is worked out again, because the new frame is derived from the old
    // one so that the top edge does not move.
    const awUI::Rectangle g = rootLayout()->getFrame();
    recalculateLayout();
    if (isRealized())
        setFrame(awUI::Rectangle(g.x(), g.y() - (newHeight - g.height()), g.width(), newHeight));
    refresh();
}

void TpLayerPane::onStopResize() { refresh(); }
