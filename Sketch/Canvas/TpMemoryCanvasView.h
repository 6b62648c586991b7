#pragma once
// The canvas view without a window: a view of a given size in points and pixels per point. It
// makes the window's layer stack (createCanvas), collects the regions to display, paints them
// through the stack's viewer and "flushes" at most once per tick of its 1/30 s timer: paints
// between two ticks are united into the pending region, which the next tick displays again.
// tick() is the timer's work and may be called directly (tests drive it on a manual clock).

#include "TpCanvasFlushRule.h"
#include "TpCanvasViewBase.h"

#include "awReference.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

#include <memory>

class TpMemoryLayerStackView;
class TpZazevaDeroController;
class awTimer;

class TpMemoryCanvasView : public TpCanvasViewBase {
public:
    static constexpr unsigned kTickMilliseconds = 33; // 1/30 s

    TpMemoryCanvasView(int width, int height, float viewScale = 1.0f);
    ~TpMemoryCanvasView() override;

    void setController(TpZazevaDeroController* controller) { m_controller = controller; }
    // The stack with one cleared layer, white canvas and frame buffer of the view's pixel size,
    // the opening brush, and the first paint flushing at once. False when no stack slot is free.
    bool createCanvas();
    // Runs tick() from an awTimer on the run loop.
    void startTimer();

    // The timer's work: nothing while busy; the engine timers at get_time(); the pending
    // region displayed again.
    void tick();

    // The view takes a new size (points): the frame buffer is made again at the next paint, whose
    // flush waits for the next tick, and the controller is told (as a window's reshape does).
    void setSize(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int widthInPixel() const;
    int heightInPixel() const;
    float viewScale() const { return m_viewScale; }
    int layerStackHandle() const { return m_handle; }
    bool isCurrentLayerStack() const;
    TpMemoryLayerStackView* viewer() const;

    void damageRegion(const ilTile& pixels, bool displayNow) override;
    void redrawTile(const ilTile& pixels) { damageRegion(pixels, false); }
    void redrawAll();
    void redrawAllNoDamage();
    bool blockRedraw(bool block);
    bool isRedrawBlocked() const;
    // Paints every region marked as needing display (the run loop's display pass).
    void display();
    void OurDrawPixels(const ilTile& pixels);

    int flushCount() const { return m_flush.flushCount(); }
    const ilTile& pendingRect() const { return m_flush.pending(); }
    int timerUpdateCount() const { return m_flush.ticksSinceFlush(); }

private:
    int m_width, m_height;
    float m_viewScale;
    int m_handle = -1;
    TpZazevaDeroController* m_controller = nullptr;
    aw::Reference<ilSPMemoryImg> m_frameBuffer;
    int m_frameWidth = 0, m_frameHeight = 0; // the pixel size the frame buffer was made for
    TpCanvasFlushRule m_flush;
    ilTile m_needsDisplay{0, 0, 0, 0, 0, 1};
    std::unique_ptr<awTimer> m_timer;
};
