#pragma once
// The canvas controller of the drawing window: binds the portable controller to the Qt canvas
// view (TpQtZazevaDero) and to the window's scroll bars (TpQtScrollerHost), forwards the
// window-system operations to them, converts between view, backing-pixel and screen
// coordinates, shows the 16 canvas cursors, turns keys into hotkeys (TpHotkeyKeyMap), simulates
// pen input for the tool manager's fake pen, and takes file drops for the window controller
// (TpCanvasWindow). Made by TpZazevaDeroController::create() once sInstall() ran; the window
// owns it. Main thread only.

#include "TpHotkeyKeyMap.h"
#include "TpZazevaDeroController.h"

#include "awRTBSignalClient.h"
#include "awStringIString.h"

#include <QCursor>
#include <QString>

#include <list>
#include <map>

class TpQtZazevaDero;

// The window's two scroll bars, as the canvas controller sets and reads them.
class TpQtScrollerHost {
public:
    virtual ~TpQtScrollerHost();
    // A bar is shown when its proportion lies strictly between 0 and 1; positions 0 to 1.
    virtual void setScrollers(float hPos, float hProp, float vPos, float vProp) = 0;
    // Each shown bar's position, -1 for a hidden one.
    virtual void getScrollers(float& h, float& v) = 0;
    // The width of a scroll bar in view units.
    virtual int scrollerWidth() = 0;
};

class TpQtZazevaDeroController : public TpZazevaDeroController {
public:
    TpQtZazevaDeroController();
    ~TpQtZazevaDeroController() override;

    // TpZazevaDeroController::create() makes this kind from now on.
    static void sInstall();

    // Binds the view (not owned) and, when given, the scroll bars; tells the view, takes its
    // size, records the start-up brush and lagoon state and shows the cursor. False without a
    // view.
    bool init(TpQtZazevaDero* view, TpQtScrollerHost* scrollers = nullptr);
    TpQtZazevaDero* canvasView() const { return m_view; }
    // The view is going away: the operations answer as without one.
    void detachView() { m_view = nullptr; }

    bool blockRedraw(bool block) override;
    void pumpMessages() override;
    bool isRedrawBlocked() override;
    void redrawAll() override;
    void redrawAllNoDamage() override;
    void redrawTile(ilTile* tile) override;
    int width() override;
    int height() override;
    int widthInPixel() override;
    int heightInPixel() override;
    float viewScale() override;
    void getViewSizeNoScrollBars(int& width, int& height) override;
    // View units (y up) to screen coordinates (Qt's, y down).
    void convertViewportToScreenCoord(float& x, float& y) override;
    // Qt's global point turned over on the primary screen, as the marking menu takes it.
    void convertViewportToMenuPoint(float& x, float& y) override;
    // Screen coordinates to backing pixels counted down from the view's top edge.
    void convertScreenCoordToViewport(float& x, float& y) override;
    // The last pen sample's position: Wayland tells no global pointer position.
    void getCursorLocation(float& x, float& y) override { x = m_cursorX, y = m_cursorY; }
    void updateWindow() override {}
    void topLeftCornerScreenCoords(float& x, float& y) override;
    bool isScreenCoordYAxisFlipped() override { return true; }
    void setWindowRectangle(int x, int y, int width, int height) override;
    void getWindowRectangle(int& x, int& y, int& width, int& height) override;
    void setWindowVisibility(float alpha) override;
    float getWindowVisibility() override;
    unsigned getTexName() override { return 0; }
    int getTexWidth() override { return 0; }
    int getTexHeight() override { return 0; }
    void setLayerStackHandle(int) override {}
    int MakeNewLayerStack(int, int) override { return 0; }
    // Off during a stroke: Qt hands on every mouse and tablet sample instead of merging them.
    void setCullingEnabled(bool on) override;
    bool isCullingEnabled() override;
    void resetPressureRange() override;
    int layerStackHandle() override;
    void setScrollBars(float hPos, float hProp, float vPos, float vProp) override;
    void getScrollBarPositions(float& h, float& v) override;
    void getScrollBarSizes(int& width, int& height) override;
    bool isScrollBarVisible() override { return true; }
    void setDocumentIsDirty(bool dirty) override;
    void glMakeCurrent() override;

    // --- Keys: the hotkey key map's handling (true when the canvas used the key).
    bool handleKeyEvent(const TpKeyEvent& key) override;
    bool wantsKey(const TpKeyEvent& key) override;
    TpHotkeyKeyMap& keyMap() { return m_keyMap; }

    // --- Cursors: the picture of each cursor id ("brushCursor.png" for 0 when "Show Brush
    // Cursor" is on, "emptyCursor.png" when off; empty for 9, the arrow) and its hot spot.
    static QString cursorImageName(int id, bool showBrushCursor, int& hotX, int& hotY);
    // Shows the cursor of the current cursor id over the view; any other id keeps the cursor.
    void setCursor() override;
    const QCursor& currentQCursor() const { return m_cursor; }
    void showToolTip(const awString::IString& text) override;
    void hideToolTip(bool animate) override;
    bool toolTipShown() const override;

    // --- Files dropped on the view: all readable image files (and no modal window up), handed
    // to the window controller in order.
    bool canDropFilenames(const std::list<awString::IString>& files);
    bool onDropFilenames(const std::list<awString::IString>& files);

    // --- The view's pen samples (the cursor follows them) and the simulated pen, ignored while
    // the real pen is down (and the down while a marking menu waits for the next pen-down).
    void track(const TpPenEvent& event) { m_cursorX = event.x, m_cursorY = event.y; }
    void onFakePenDown(const TpPenEvent& event);
    void onFakePenUp(const TpPenEvent& event);
    bool isFakeMouseDown();

private:
    awRTB::SignalClient m_signalClient;
    TpQtZazevaDero* m_view = nullptr;
    TpQtScrollerHost* m_scrollers = nullptr;
    TpHotkeyKeyMap m_keyMap;
    std::map<QString, QCursor> m_loadedCursors;
    QCursor m_cursor;
    float m_cursorX = 0.0f, m_cursorY = 0.0f;
};
