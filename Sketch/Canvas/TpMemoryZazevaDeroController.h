#pragma once
// The canvas controller without a window: its window-system operations go to a memory canvas view
// (TpMemoryCanvasView). The cursor, tool tip and scroll bars are kept but shown nowhere; the
// cursor location is the position of the last pen sample. The tool manager's simulated pen
// samples come in through the fake-pen signals as the platform's do.

#include "TpZazevaDeroController.h"

#include "awRTBSignalClient.h"
#include "awStringIString.h"

class TpMemoryCanvasView;

class TpMemoryZazevaDeroController : public TpZazevaDeroController {
public:
    TpMemoryZazevaDeroController();
    ~TpMemoryZazevaDeroController() override;

    // Binds the view (not owned) and tells it this controller; false for null.
    bool init(TpMemoryCanvasView* view);
    TpMemoryCanvasView* canvasView() const { return m_view; }

    bool blockRedraw(bool block) override;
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
    void convertViewportToScreenCoord(float& x, float& y) override;
    void getCursorLocation(float& x, float& y) override { x = m_cursorX, y = m_cursorY; }
    // The window is imaginary: its rectangle and visibility are kept, the screen is the view.
    void updateWindow() override {}
    void topLeftCornerScreenCoords(float& x, float& y) override;
    bool isScreenCoordYAxisFlipped() override { return false; }
    void setWindowRectangle(int x, int y, int width, int height) override;
    void getWindowRectangle(int& x, int& y, int& width, int& height) override;
    void setWindowVisibility(float alpha) override { m_windowAlpha = alpha; }
    float getWindowVisibility() override { return m_view ? m_windowAlpha : 0.0f; }
    // Screen pixels, y up, to view pixels counted down from the top edge.
    void convertScreenCoordToViewport(float& x, float& y) override;
    unsigned getTexName() override { return 0; }
    int getTexWidth() override { return 0; }
    int getTexHeight() override { return 0; }
    void setLayerStackHandle(int) override {}
    int MakeNewLayerStack(int, int) override { return 0; }
    void setCullingEnabled(bool on) override { m_culling = on; }
    bool isCullingEnabled() override { return m_culling; }
    int layerStackHandle() override;
    void setScrollBars(float hPos, float hProp, float vPos, float vProp) override;
    void getScrollBarPositions(float& h, float& v) override { h = m_scroll[0], v = m_scroll[2]; }
    const float* scrollBars() const { return m_scroll; }
    void getScrollBarSizes(int& width, int& height) override { width = height = 15; }
    bool isScrollBarVisible() override { return true; }
    void setDocumentIsDirty(bool dirty) override { m_dirtyMark = dirty; }
    bool documentIsDirtyMark() const { return m_dirtyMark; }
    void showToolTip(const awString::IString& text) override { m_toolTip = text, m_toolTipShown = true; }
    void hideToolTip(bool) override { m_toolTipShown = false; }
    bool toolTipShown() const override { return m_toolTipShown; }
    const awString::IString& toolTip() const { return m_toolTip; }
    int setCursorCount() const { return m_setCursors; }
    void setCursor() override { ++m_setCursors; }

    // The simulated pen: ignored while the real pen is down (and the down while a marking menu
    // waits for the next pen-down).
    void onFakePenDown(const TpPenEvent& event);
    void onFakePenUp(const TpPenEvent& event);
    // The real pen as the view passes it (the cursor follows the last sample).
    void penDownInView(const TpPenEvent& event);
    void penDragInView(const TpPenEvent& event);
    void penUpInView(const TpPenEvent& event);
    void penMoveInView(const TpPenEvent& event);

private:
    void track(const TpPenEvent& event) { m_cursorX = event.x, m_cursorY = event.y; }

    awRTB::SignalClient m_signalClient;
    TpMemoryCanvasView* m_view = nullptr;
    float m_scroll[4] = {};
    float m_cursorX = 0.0f, m_cursorY = 0.0f;
    int m_window[4] = {};
    float m_windowAlpha = 1.0f;
    bool m_culling = true;
    bool m_mouseDown = false;
    bool m_dirtyMark = false;
    bool m_toolTipShown = false;
    awString::IString m_toolTip;
    int m_setCursors = 0;
};
