#pragma once
// The layer pane: the docked panel listing the layers of the current drawing, topmost at the
// top. From the top down: the title (also the move grip, holding the close button), the footer,
// the list of layer rows beside its scroll bar, and the resize bar along the bottom edge. It
// keeps the list, the scroll bar and its own height in step with the layer stack (the top edge
// stays put), draws only the visible part of a scrolled list, and hands presses on rows to them.
// Every change to the drawing goes through the layer pane controller, which calls the pane's
// update operations after each layer change (TpLayerPaneView). Kept by TpPaneMgr (slot 3); main
// thread only.

#include "TpLayerPaneView.h"
#include "TpPane.h"
#include "awRTBSignal.h"
#include "awReference.h"

class TpLayerPaneController;
class TpLayerPaneFooterLayout;
class TpLayerPaneTitleLayout;
class TpLayersLayout;
class TpPaneScrollBar;
namespace awUI {
class Cursor;
class ResizeBar;
class ScrollBar;
class Timer;
class WindowLayout;
} // namespace awUI

class TpLayerPane : public TpPane, public TpLayerPaneView, public awRTB::SignalClient {
public:
    static constexpr int kSlot = 3;
    static constexpr int kTitleHeight = 18;
    static constexpr int kFooterHeight = 68;
    static constexpr int kResizeBarThickness = 13;

    TpLayerPane();
    ~TpLayerPane() override;

    // --- TpLayerPaneView
    TpPane* pane() override { return this; }
    bool isVisible() override { return awUI::Window::isVisible(); }
    // Rebuilds the rows and refits list, scroll bar and pane height (allowGrow: a list that may
    // grow shows its top rows).
    void updateAllLayout(bool force, bool allowGrow) override;
    void updateActiveLayer(int layer) override;
    // The lower-left corner of the layer's row in screen points; (0, 0) without a row.
    void getLayerPosition(int layer, int& x, int& y) override;
    bool findLayerPosition(int layer, int& x, int& y);

    // The footer redraws (the blend strip follows the current layer).
    void updateBlendModelControl();
    // The row image size W and H, asked of the controller once.
    int layerImageWidth() const;
    int layerImageHeight() const;
    void recalculateLayout();
    // Everything but the list: title, footer, resize bar and their margins.
    int calculateNoScrollHeight() const;

    // --- awUI::Window and TpPane
    bool onUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* item) override;
    void handleMoveDone(awUI::Window* moved) override;
    void onInit() override;
    bool updateItem(awUI::WindowLayoutItem* item, bool display, bool wholePane) override;
    bool isMoveGrip(awUI::WindowLayoutItem* item) override;
    // Hover: rows' items, resize bar, footer buttons and the slider light up and get the event;
    // leaving a row for one of its items does not leave the row.
    bool handleHitOverOnItem(awUI::MouseEvent& event, awUI::WindowLayoutItem* item) override;
    bool handleHitLeaveItem(awUI::MouseEvent* event, awUI::WindowLayoutItem* item) override;
    bool handleHitMoveGrip(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over) override;
    bool handleHitCloseButton(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over) override;
    bool onLeave() override;
    bool handleLayoutUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayout const* layout) override;
    // The drags of the current row: its opacity slider and its move handle.
    bool handleMousePress(awUI::MouseEvent& event) override;
    bool handleMouseMove(awUI::MouseEvent& event, bool dragging) override;
    bool handleMouseRelease(awUI::MouseEvent& event) override;
    // The auto-scroll of a move drag held above or below the pane, one row a tick.
    void onScroll(awUI::Timer* timer);
    // The move of the dragged layer, after the release has been handled.
    void onReorderLayer(awUI::Timer* timer);
    bool handleMouseWheel(awUI::WheelEvent& event) override;
    bool onMouseEvent(awUI::MouseEvent& event) override;
    bool getDefaultPosition(awLinear::Point2& position) const override;

    // --- scrolling and resizing
    void onScrollDown(awUI::ScrollBar* bar, double value);
    void onScrollUp(awUI::ScrollBar* bar, double value);
    void onScrollPageDown(awUI::ScrollBar* bar, double value);
    void onScrollPageUp(awUI::ScrollBar* bar, double value);
    void onSliderScroll(awUI::ScrollBar* bar, double value);
    void onStartResize() {}
    void onResize(int height);
    void onStopResize();
    // The list's scroll value: 0 its top shown, 1 its bottom.
    double scrollValue() const;
    // The scroll bar set from the list's own window, full height and visible height; the list
    // calls it whenever its window changes, whatever moved it.
    void syncScrollBar();

    // --- parts (public for the controller and the tests)
    void initItems();
    TpLayerPaneTitleLayout* title() const { return m_title; }
    TpLayerPaneFooterLayout* footer() const { return m_footer; }
    awUI::WindowLayout* listContainer() const { return m_listContainer; }
    TpLayersLayout* list() const { return m_list; }
    TpPaneScrollBar* scrollBar() const { return m_scrollBar; }
    awUI::ResizeBar* resizeBar() const { return m_resizeBar; }
    // Whether item lies inside one of the list's rows while the list is scrolled (the list
    // itself not); a set lookup, not a walk of the layout.
    bool isInScrolledList(awUI::WindowLayoutItem const* item) const;
    awUI::Timer* scrollTimer() const { return m_scrollTimer.get(); }
    awUI::Timer* reorderTimer() const { return m_reorderTimer.get(); }
    bool isChangingOpacity() const { return m_changingOpacity; }
    bool isMovingLayer() const { return m_movingLayer; }
    awUI::Cursor* dragCursor() const { return m_dragCursor.get(); }
    // The layer a move drag would drop on; -1 none.
    int dropTarget() const { return m_dropTarget; }

private:
    TpLayerPaneController* layerController() const;
    void scrollListTo(double value);
    // The opacity of a pointer height over the current row's slider, 0 to 1; -1 without one.
    float opacityAt(awUI::MouseEvent const& event);
    void applyOpacity(awUI::MouseEvent const& event);
    // The drop target for a pointer height inside the pane.
    void trackDropTarget(double y);
    int clampToRows(int target) const;

    TpLayerPaneTitleLayout* m_title = nullptr;
    TpLayerPaneFooterLayout* m_footer = nullptr;
    awUI::WindowLayout* m_listContainer = nullptr;
    TpLayersLayout* m_list = nullptr;
    TpPaneScrollBar* m_scrollBar = nullptr;
    awUI::ResizeBar* m_resizeBar = nullptr;
    aw::Reference<awUI::Timer> m_scrollTimer;
    aw::Reference<awUI::Timer> m_reorderTimer;
    // The dragged row's picture as the pointer; null outside a move drag.
    aw::Reference<awUI::Cursor> m_dragCursor;
    bool m_changingOpacity = false;
    bool m_movingLayer = false;
    bool m_firstUpdateDone = false;
    bool m_firstRowUpdateDone = false;
    // The gesture under way.
    bool m_opacityAccepted = true;
    int m_dragStartCentre = -1;
    int m_dropTarget = -1;
    // Wheel notches turned toward one end and not yet a whole row (positive: toward the top).
    double m_wheelRows = 0;
    int m_scrollOffset = 0;
    bool m_autoScrollUp = false;
    bool m_autoScrollDown = false;
    awUI::Rectangle m_visibleAtPress;
};
