#pragma once
// What every canvas view does the same way, with or without a window: it makes the window's
// layer stack with its frame buffer, collects the regions to display, paints them through the
// stack's viewer (making the frame buffer again after a resize), and shows them at most once per
// tick of its 1/30 s timer (TpCanvasFlushRule): paints between two ticks are united into the
// pending region, which the next tick displays again. tick() is the timer's work and may be
// called directly (tests drive it on a manual clock). Subclasses give the size in pixels, the
// controller, and what showing means (nothing in memory, a frame on the screen). Main thread only.

#include "TpCanvasFlushRule.h"
#include "TpCanvasViewBase.h"

#include "awReference.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

class TpLSVBase;
class TpZazevaDeroController;

class TpCanvasViewCore : public TpCanvasViewBase {
public:
    int layerStackHandle() const { return m_handle; }
    // The engine's current stack is this view's.
    bool isCurrentLayerStack() const;
    TpLSVBase* stackViewer() const;

    // Marks pixels as needing display; at once when asked, else at the next display pass.
    void damageRegion(const ilTile& pixels, bool displayNow) override;
    void redrawTile(const ilTile& pixels) { damageRegion(pixels, false); }
    // Unless redraw is blocked: the whole canvas damaged in the engine, then redrawAllNoDamage.
    void redrawAll();
    // The whole view displayed now.
    void redrawAllNoDamage();
    // The viewer's redraw block; the previous setting (false without a viewer).
    bool blockRedraw(bool block);
    bool isRedrawBlocked() const;
    // Paints every region marked as needing display.
    void display();
    // The viewer paints the pixels into the frame buffer; the flush rule says whether they are
    // shown now or wait for the next tick. Nothing while busy or while another stack is current.
    void OurDrawPixels(const ilTile& pixels);
    // The timer's work: nothing while busy; the engine timers at get_time(); the engine's
    // thumbnail watch (PaintManager::WatchThumbnails); the pending region displayed again.
    void tick();
    // After a pen sample was handled: what it painted is shown now rather than at the next tick.
    // A stroke's timed screen update is due at once, the regions waiting for display are painted,
    // and the flush rule lets the frame through. Nothing while busy, blocked or not current.
    void showPenSample();

    const TpCanvasFlushRule& flushRule() const { return m_flush; }
    int flushCount() const { return m_flush.flushCount(); }
    const ilTile& pendingRect() const { return m_flush.pending(); }
    int timerUpdateCount() const { return m_flush.ticksSinceFlush(); }
    // The engine's frame buffer: the view's pixels, row 0 at the bottom.
    ilSPMemoryImg* frameBuffer() const { return m_frameBuffer.get(); }

protected:
    // The stack with one cleared layer, white canvas and frame buffer of the view's pixel size,
    // opaque white background, the opening brush, and the first paint showing at once. False
    // when no stack slot is free.
    bool createLayerStack();
    // A reshape: the next paint may show.
    void noteReshape() { m_flush.tick(); }
    // Within showPenSample: a frame flushed now shows a pen sample's ink.
    bool showingPenSample() const { return m_showingPenSample; }

    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    // The bound controller, or null.
    virtual TpZazevaDeroController* viewController() const = 0;
    // A damage that did not ask to be shown at once: a window arranges a display pass soon; in
    // memory the next tick (or an explicit display()) does it.
    virtual void displayLater() {}
    // The flush rule let a paint show.
    virtual void flushed() {}
    // The viewer paints in the window's frames (an OpenGL viewer, in its context) rather than
    // when the view displays: a display pass then only decides, by the flush rule, whether a
    // frame is asked for.
    virtual bool viewerPaintsInFrames() const { return false; }

private:
    bool layerStackBusy() const;

    int m_handle = -1;
    aw::Reference<ilSPMemoryImg> m_frameBuffer;
    int m_frameWidth = 0, m_frameHeight = 0; // the pixel size the frame buffer was made for
    TpCanvasFlushRule m_flush;
    ilTile m_needsDisplay{0, 0, 0, 0, 0, 1};
    bool m_showingPenSample = false;
};
