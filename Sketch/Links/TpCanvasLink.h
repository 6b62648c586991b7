#pragma once
// What the documents need of the canvas view: whether a canvas controller exists, handing it a
// document, its busy flag, the window's edited mark and the layer-stack viewer's cached canvas
// image. The canvas controller installs its link when it is made; without one there is no
// controller: nothing is marked, nothing is busy, and the documents work on the paint engine's
// current stack. Main thread only.

#include "awReference.h"
#include "ilTile.h"

class TpSketchDocument;
class ilSPMemoryImg;

class TpCanvasLink {
public:
    virtual ~TpCanvasLink();

    // Detaches the shown document (document null) or attaches document, which then fills its
    // layer stack. False when the canvas could not be made.
    virtual bool setDocument(TpSketchDocument* document, bool, bool) = 0;
    // Sets the controller's layer-stack busy flag and answers the previous value. Clearing it
    // refreshes the undo and redo buttons.
    virtual bool setLayerStackBusy(bool busy) = 0;
    virtual bool isLayerStackBusy() const = 0;
    // Marks the window as edited or not.
    virtual void setDocumentIsDirty(bool dirty) = 0;

    // The viewer's engine stack slot.
    virtual int GetLayerStackHandle() = 0;
    // The current composite of the whole canvas (8 bits, 4 channels); none when it cannot be made.
    virtual aw::Reference<ilSPMemoryImg> CacheCanvasImage() = 0;
    // The viewer usable again after CacheCanvasImage.
    virtual void RestoreCanvasImage() = 0;
    // Lets the viewer drop its cached image before a file is read.
    virtual void ShrinkCanvasImage() = 0;

    // --- What the canvas commands need of the view.
    // Sets whether the view redraws; answers the previous setting.
    virtual bool blockRedraw(bool block) = 0;
    virtual bool isRedrawBlocked() = 0;
    virtual void redrawAll() = 0;
    // The canvas image changed size: the view makes its textures again before the next draw.
    virtual void requestRenewCanvasTextures() = 0;
    // Shows the canvas at 100 %.
    virtual void onActualSize(bool animate) = 0;
    // The viewer's frame buffer, in screen pixels.
    virtual ilTile GetVFBBounds() = 0;
    // Renders the text of the text layer with that handle into its pixels; false when it cannot.
    virtual bool RenderText(void* layerHandle) = 0;

    // --- What the window's file commands need of the view. A link without a view turns and
    // fits nothing and reports an empty canvas and view.
    virtual void onResetCanvasRotation() {}
    // Scales the canvas to show it whole.
    virtual void onFitToView() {}
    // The canvas in pixels.
    virtual void getCanvasSize(int& width, int& height) { width = height = 0; }
    // The view without its scroll bars, in pixels.
    virtual void getViewSizeNoScrollBars(int& width, int& height) { width = height = 0; }
    // The view's height in view units (points); 0 without a view. The canvas controller's own.
    virtual int height() { return 0; }
    // --- What the view actions need of it.
    // Shows the lagoon as its nub or whole, over the full screen or the window, on the left-hand
    // or right-hand side.
    virtual void setLagoonState(bool, bool, bool) {}
    // Draws the whole view again without marking the canvas as changed.
    virtual void redrawAllNoDamage() = 0;
    // (A controller without a lagoon or a drag queue leaves both as they are.)
    // Drops the pen drags still queued for the view (after a brush resize ends); a view that
    // queues none has nothing to drop.
    virtual void cullDragMessages() {}

    // Not owned; null removes the link.
    static void sInstall(TpCanvasLink* link);
    static TpCanvasLink* sInstalled();
    // The installed link's busy flag; false without one.
    static bool sLayerStackBusy();
};

// Keeps the canvas controller's layer stack marked busy for its life (or until stop()), then
// puts the flag back as it found it. Without a controller it does nothing.
class TpLayerStackBusy {
public:
    TpLayerStackBusy();
    ~TpLayerStackBusy();
    TpLayerStackBusy(const TpLayerStackBusy&) = delete;
    TpLayerStackBusy& operator=(const TpLayerStackBusy&) = delete;

    // Restores the previous flag now; later calls and the destructor do nothing.
    void stop();
    // The flag as it was when the guard began.
    bool wasBusy() const { return m_previous; }

private:
    TpCanvasLink* m_link;
    bool m_previous = false;
    bool m_active = false;
};
