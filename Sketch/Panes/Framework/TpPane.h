#pragma once
// A docked pane: the base of the tool, layer, brush and notification panes. It adds to a panel
// window what every pane shares: corners of radius 10 that turn square on the side where the
// pane is docked, a background that turns grey while docked, a close button (placed by the
// concrete pane), a move grip to drag the pane by, hover and press tracking of its items, and
// the drawing of its items into one pane image at the window's scale. Concrete panes fill in
// the hooks (background, move grip, mouse handling, default place). A pane is kept by
// TpPaneMgr and driven by its TpPaneController (not owned). Main thread only.

#include "TpPaneImage.h"
#include "awLinearVector.h"
#include "awReference.h"
#include "awUIColor.h"
#include "awUIWindow.h"
#include "awVector.h"

class TpPaneController;

namespace awUI {
class Cursor;
class DockAttribute;
class MouseEvent;
class WheelEvent;
class WindowLayoutItem;
class WindowLayoutItemRep;
} // namespace awUI

// The docked pane interface: on unless QVX_HIDE_PANE_UI is set (to anything, also empty).
bool usePaneUI();
// The floating tool palette: on when QVX_SHOW_PALETTE_UI is set.
bool usePaletteUI();

class TpPane : public awUI::PanelWindow {
public:
    TpPane();
    ~TpPane() override;

    // --- awUI::Window
    // One item of an update pass, under the high-resolution mode of the pane's scale.
    bool onUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* item) override;
    void onWindowCreated(awUI::Window* window) override;
    // Corners, background, close button, the docking algorithm, the fake main window as parent,
    // and the docking and scale signals.
    void onInit() override;

    // --- input
    bool onMouseEvent(awUI::MouseEvent& event) override;
    bool onWheelEvent(awUI::WheelEvent& event) override;
    bool onEnter() override;
    bool onLeave() override;
    bool onCursorUpdate() override;

    // --- hooks (a true result of a handler consumes the event)
    // A redraw of the item's region (the whole pane with wholePane), at once with display.
    virtual bool updateItem(awUI::WindowLayoutItem* item, bool display, bool wholePane);
    virtual bool updateRect(awUI::Rectangle& rect, bool display);
    // Places the realized pane at its default frame or position and docks it at its default
    // dock position (1 to 255); false when the pane is not realized.
    virtual bool positionPane();
    virtual void onFillBk(awUI::WindowUpdateContext*, awUI::WindowLayoutItem const*, TpPaneImage*) {}
    // The root layout's turn: makes or retargets the pane image, then the background.
    virtual bool onInitialUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* item);
    // The visited item's position on the root layout.
    virtual bool onCalcItemPosition(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* item,
                                    awLinear::Point2& position);
    // The parts of the item to draw in this pass, in item coordinates.
    virtual bool onCalcItemDrawRects(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* item,
                                     aw::vector<awUI::Rectangle>& out);
    // The hover pass: the item under the pointer, when no button is held.
    virtual bool handleHit(awUI::MouseEvent& event);
    virtual bool handleHit(awUI::MouseEvent& event, awUI::WindowLayoutItem* item);
    // Dragging the pane by its move grip.
    virtual bool handleMove(awUI::MouseEvent& event);
    virtual bool handlePressCloseButton(awUI::MouseEvent& event);
    virtual bool handleHitOverOnItem(awUI::MouseEvent& event, awUI::WindowLayoutItem* item);
    virtual bool handleHitLeaveItem(awUI::MouseEvent* event, awUI::WindowLayoutItem* item);
    // The item's representation goes over or pressed (over) or back to normal (leave).
    virtual bool defaultHitProc(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over);
    virtual bool handleHitCloseButton(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over);
    // Pointing at the grip (or the close button) of a docked pane shows the undocked look.
    virtual bool handleHitMoveGrip(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over);
    virtual bool isMoveGrip(awUI::WindowLayoutItem*) { return false; }
    virtual bool handleLayoutUpdate(awUI::WindowUpdateContext*, awUI::WindowLayout const*) { return false; }
    // True when the concrete pane gives itself its docking look.
    virtual bool handleDocked(awUI::DockAttribute*, bool) { return false; }
    virtual bool handleWindowScaleFactorChanged(awUI::Window* window, float scale);
    virtual bool handleMouseEvent(awUI::MouseEvent&) { return false; }
    virtual bool handleMousePress(awUI::MouseEvent& event) { return handlePressCloseButton(event); }
    virtual bool handleDoubleClick(awUI::MouseEvent& event) { return handleMousePress(event); }
    virtual bool handleMouseRelease(awUI::MouseEvent&) { return false; }
    virtual bool handleMouseMove(awUI::MouseEvent&, bool /*dragging*/) { return false; }
    virtual bool handleMouseWheel(awUI::WheelEvent&) { return false; }
    // Screen points of the pane's origin: (0, 0).
    virtual bool getDefaultPosition(awLinear::Point2& position) const;
    virtual bool getDefaultFrame(awUI::Rectangle&) const { return false; }
    // 0: no default docking.
    virtual int getDefaultDockPos() const { return 0; }
    // The offset kept for the default dock position (what getDockOffset gave at the last store),
    // which places the pane on the main window over the default frame; false: none kept.
    virtual bool getDefaultDockOffset(awLinear::Point2&) const { return false; }
    // A kept offset as getDefaultDockOffset answers it: false when never placed.
    static bool keptDockOffset(int x, int y, awLinear::Point2& offset);

    // --- the rest
    void setController(TpPaneController* controller) { m_controller = controller; }
    TpPaneController* controller() const { return m_controller; }
    void setCursor(awUI::Cursor* cursor) { m_cursor = cursor; }
    awUI::Cursor* cursor() const { return m_cursor; }
    // The undocked background; concrete panes set it before onInit runs.
    void setBackgroundColor(aw::Reference<awUI::Color> color) { m_bkColor = color; }
    awUI::Color* backgroundColor() const { return m_bkColor.get(); }
    // The window's scale is 2 (within 0.001).
    bool resHDMode() const;
    // The parts of area (pane points) inside the pass's dirty rectangles, in area coordinates.
    bool calcItemDrawRects(awUI::WindowUpdateContext* ctx, awUI::Rectangle const& area, aw::vector<awUI::Rectangle>& out);
    bool doItemUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* item);
    // Controllers store no frame while the pane is being placed.
    void beginPositioning() { m_positioning = true; }
    void endPositioning() { m_positioning = false; }
    bool isPositioningPane() const { return m_positioning; }
    // The dock position towards target; 0 when not docked to it.
    int getDockPos(awUI::Window* target) const;
    // Where a pane docked on the main window is kept from one run to the next: its offset from
    // the edges of the window it follows (those of its dock position). The window manager may
    // still move the window's inside (its title bar) after the panes were placed, carrying the
    // docked ones along: kept as a place on the screen, a docked pane would come back that much
    // further at every start. positionPane reads it back through the same dock position rules.
    // False when the pane is not docked on the main window.
    bool getDockOffset(awLinear::Point2& offset) const;
    void onHandleDocked(awUI::DockAttribute* attribute, bool docked);
    void onWindowScaleFactorChanged(awUI::Window* window, float scale);

    awUI::WindowLayoutItem* closeButton() const { return m_closeButton.get(); }
    awUI::WindowLayoutItem* hoveredItem() const { return m_hovered; }
    TpPaneImage* paneImage() const { return m_paneImage.get(); }
    // Screen point of the last drag step applied.
    awLinear::Point2 const& lastPointerPosition() const { return m_lastPointer; }

protected:
    // A concrete pane that tracks the hover of its own items (not only grips and the close
    // button) keeps it here, so that leaving the pane and the press handling see it.
    void setHoveredItem(awUI::WindowLayoutItem* item) { m_hovered = item; }

    // Set by a concrete pane's own onInit; its full update does nothing before.
    bool m_initialised = false;

private:
    bool isDocked() const;
    // A frame lying off the pane's screen (a screen gone, a smaller one) moved onto it, whole
    // where it fits.
    void keepOnScreen(awUI::Rectangle& frame) const;
    awUI::WindowLayoutItemRep* rootRep() const;

    aw::Reference<TpPaneImage> m_paneImage;
    TpPaneController* m_controller = nullptr;
    awUI::WindowLayoutItem* m_hovered = nullptr;
    aw::Reference<awUI::WindowLayoutItem> m_closeButton;
    awLinear::Point2 m_lastPointer;
    awLinear::Point2 m_pressOffset;
    aw::Reference<awUI::Color> m_bkColor;
    aw::Reference<awUI::Color> m_dockedColor;
    awUI::Cursor* m_cursor = nullptr;
    bool m_positioning = false;
    bool m_savedDefer = true;
};
