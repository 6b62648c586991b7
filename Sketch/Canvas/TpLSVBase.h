#pragma once
// The viewer of one layer stack, as the engine reaches it through its host table (slots 14 to 26)
// and the canvas view asks it to paint. This base keeps what every viewer keeps (the stack's
// handle, the ViewerParms with the canvas-sized frame buffer and the screen image, the view
// transform of the last paint, the overlay, puck and pad images, the timed-update timer, the
// redraw block and the parked frame buffer) and asks its view to display regions; subclasses
// paint. Reference-counted: made with none (the engine takes its own right away), freed by the
// last unref.
// Viewers are made by the installed factory (sInstallFactory); the default makes the in-memory
// viewer. Main thread only.

#include "LayerStackTransform.h"
#include "ViewerParms.h"

#include "awReference.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

#include <cstdint>

class ilSmartImage;
class TpCanvasViewBase;

class TpLSVBase {
public:
    using Factory = TpLSVBase* (*)(int layerStackHandle, const ViewerParms& parms);

    // A viewer without a viewer image gets a zero-filled one of the size the engine assumes for
    // none (2048 by 2048), so that the frame buffer it wraps has memory behind it.
    TpLSVBase(int layerStackHandle, const ViewerParms& parms);
    virtual ~TpLSVBase();
    TpLSVBase(const TpLSVBase&) = delete;
    TpLSVBase& operator=(const TpLSVBase&) = delete;

    void ref() { ++m_refCount; }
    // The last reference deletes the viewer.
    void unref();
    int refCount() const { return m_refCount; }

    // Asks the view to display the token tile (100, 100, 1 x 1): the paint covers whatever the
    // engine marked. At once unless redraw is blocked.
    virtual void ForceUpdate();
    virtual void PaintHandler(ilTile& area, bool drawUpdateImageOnly, bool) = 0;
    virtual void ForceSelMaskUpdate(bool) {}
    // A repeating timer that forces updates during a stroke; a second begin ends the first.
    virtual void BeginTimerBasedUpdate(int milliseconds);
    virtual void EndTimerBasedUpdate();
    // Ticks the engine timers at the current time; true.
    virtual bool TimeToUpdate();

    // The user-interface overlay, drawn over the canvas at position (screen pixels). The old and
    // new areas are asked to repaint (not at once) when the new image is not null.
    void setUIOverlay(ilSPMemoryImg* image, int x, int y);
    ilTile uiOverlayBounds() const;
    int uiOverlayImgWidth() const;
    int uiOverlayImgHeight() const;
    ilSPMemoryImg* uiOverlayImage() const { return m_uiOverlay.get(); }
    void SetPuckImg(ilSPMemoryImg* image) { m_puck = image; }
    void SetPuckOutlineImg(ilSPMemoryImg* image) { m_puckOutline = image; }
    void SetBrushResizePadImage(ilSPMemoryImg* image) { m_brushResizePad = image; }
    void SetColorPadImage(ilSPMemoryImg* image) { m_colorPad = image; }
    void SetPuckPosition(int x, int y) { m_puckX = x, m_puckY = y; }
    void GetPuckPosition(int& x, int& y) const { x = m_puckX, y = m_puckY; }

    // While blocked, paints keep the canvas copy and the view transform of the last paint.
    void BlockRedraw(bool block) { m_redrawBlocked = block; }
    bool IsRedrawBlocked() const { return m_redrawBlocked; }
    int GetLayerStackHandle() const { return m_handle; }
    ilSPMemoryImg* GetCanvasImage() const { return m_parms.viewerImage.get(); }
    ilTile viewerScreenBounds() const;
    ilTile GetVFBBounds() const { return viewerScreenBounds(); }
    // The tile where it meets the overlay, else the token tile (0, 0, 1 x 1).
    void ForceRedrawSelection(const ilTile& tile);
    // redraw false: nothing.
    void invalidateTile(const ilTile& tile, bool redraw);

    // The marching ants crawl: both stipple patterns (shared by all viewers, 0xF0F0 and 0x0F0F at
    // start) turn left by one bit.
    void marchAntsTrigger();
    static std::uint16_t sAntsPattern(int which) { return sm_antsPatterns[which & 1]; }
    // The view's resize corner: on a change, its square (the scroller width less one, one pixel
    // above the bottom right corner) is asked to repaint, not at once.
    void setResizeIndicatorVisible(bool visible);
    bool isResizeIndicatorVisible() const { return m_resizeIndicator; }
    // The scroller width the corner is measured with (15 until the platform says otherwise).
    static void sSetScrollerWidth(int width) { sm_scrollerWidth = width; }

    // Parks the frame buffer in a paged copy and leaves a 1 x 1 one in its place; Restore brings
    // the copy back; Shrink leaves the 1 x 1 one without keeping a copy. Each tells the engine.
    void CacheCanvasImage();
    void RestoreCanvasImage();
    void ShrinkCanvasImage();
    bool hasParkedImage() const { return m_parked.get() != nullptr; }

    ViewerParms& parms() { return m_parms; }
    // Takes both flags, both images and the view (a missing viewer image as at construction).
    void setParms(const ViewerParms& parms);
    const LayerStackTransform& viewTransform() const { return m_viewTransform; }
    int updateTimerId() const { return m_updateTimer; }

    static void sInstallFactory(Factory factory);
    // A new viewer (no reference yet) of the installed kind.
    static TpLSVBase* sCreate(int layerStackHandle, const ViewerParms& parms);
    // Slot 20's timer callback.
    static void LSVTimerTriggerFunc(void* viewer);

protected:
    // The view's damage operation; nothing without a view.
    void damage(const ilTile& tile, bool displayNow);
    TpCanvasViewBase* view() const;
    // Hands the parameters to the engine after the frame buffer changed.
    void notifyEngineOfViewerImage();

    int m_handle;
    ViewerParms m_parms;
    LayerStackTransform m_viewTransform;

private:
    int m_refCount = 0;
    aw::Reference<ilSPMemoryImg> m_uiOverlay, m_puck, m_puckOutline, m_brushResizePad, m_colorPad;
    int m_puckX = 0, m_puckY = 0;
    int m_overlayX = 0, m_overlayY = 0;
    int m_updateTimer = 0;
    bool m_redrawBlocked = false;
    bool m_resizeIndicator = false;
    aw::Reference<ilSmartImage> m_parked;
    static std::uint16_t sm_antsPatterns[2];
    static int sm_scrollerWidth;
};
