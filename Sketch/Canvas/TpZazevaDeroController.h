#pragma once
// The one controller of the canvas. Every pen sample over the canvas reaches it as a TpPenEvent;
// it offers the sample in a fixed order to what may claim it (the lagoon, the executing
// eyedropper, an armed marking menu, the active guide, the symmetry tool, the pads, the shape
// tools) and otherwise emits it on the tools' pen signals. It owns the view transform operations
// (zoom, pan, rotate, fit, actual size, scroll bars), the canvas preferences, the document
// binding and the layer-stack busy flag, during which all pen input and view changes from the
// pen are dropped. It is the canvas link of the lower libraries (TpCanvasLink).
//
// Abstract: the window-system operations come from a subclass (the view controller of a window,
// or TpMemoryZazevaDeroController without one). create() makes the kind installed; the newest
// controller is the current one until it is destroyed. Main thread only.

#include "TpCanvasLink.h"
#include "TpKeyEvent.h"
#include "TpPenEvent.h"
#include "TpScrollBarMessage.h"

#include "LayerStackTransform.h"
#include "PaintColor.h"
#include "awPreferenceResetEventHandler.h"
#include "awRTBSignal.h"
#include "awReference.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

#include <cstdint>
#include <memory>

class TpLSVBase;
class TpSketchDocument;

class TpZazevaDeroController : public awPreferenceResetEventHandler, public TpCanvasLink {
public:
    using Factory = TpZazevaDeroController* (*)();

    // The lagoon panel as the controller owns it. Its library (above this one) installs the maker
    // at start-up; without one createLagoon makes no lagoon.
    class OwnedLagoon {
    public:
        virtual ~OwnedLagoon();
    };
    using LagoonMaker = OwnedLagoon* (*)(TpZazevaDeroController* controller);
    static void sInstallLagoonMaker(LagoonMaker maker);

    ~TpZazevaDeroController() override;

    // A controller of the installed kind (null without a factory).
    static TpZazevaDeroController* create();
    static void sInstallFactory(Factory factory);
    static TpZazevaDeroController* currentZazevaDeroController();

    // --- Preferences
    void OnToResetData(awPersistentData::PrefResetType kinds) override;
    void OnToUpdateUI(awPersistentData::PrefResetType) override {}
    // The stored colour, repaired in place: alpha 1, channels within 0.0001 of 0 or 1 snapped;
    // opaque white becomes opaque black.
    PaintColor initialColor();
    void setInitialColor(const PaintColor& colour);
    int initialFerloId() const { return *m_initialFerloId; }
    int initialFerloGroupId() const { return *m_initialFerloGroupId; }
    void setInitialFerloId(int groupId, int ferloId);
    void setInitialBrushId(unsigned id);
    int initialBrushId() const { return *m_initialBrushId; }
    bool useScrollBar() const { return *m_useScrollBar; }
    void setUseScrollBar(bool on) { *m_useScrollBar = on; }
    // The 20 x 20 checker image of four 10 x 10 cells (light grey at (0, 0) and (10, 10)).
    static aw::Reference<ilSPMemoryImg> CreateCheckerImage();

    // --- Pen routing
    void onPenDown(const TpPenEvent& event);
    void onPenDrag(const TpPenEvent& event);
    void onPenMoveInAir(const TpPenEvent& event);
    void onPenUp(const TpPenEvent& event);
    virtual void onRightMouseDown(const TpPenEvent& event);
    bool shouldHandleRightMouseDown();
    // --- The press held on the canvas (the pen or button down, or a held key's simulated one).
    // A command that comes while a press is under way ends it first, exactly as if it were let go
    // at its last sample: the press's change is then a step of its own before the command runs
    // (an undo never reaches past it, Quit and New see the drawing edited), and the rest of that
    // press, its moves and its release, does nothing; a hotkey held over it (v) ends as a fresh
    // key would end it. Nothing happens while no press is held, or
    // from inside the press's own handlers (a dialog its press opened). True when one was ended.
    bool endHeldPress();
    // The same for the current controller, if any.
    static bool sEndHeldPress();
    // A press was ended by a command and its release has not come yet.
    bool isHeldPressEnded() const { return m_pressEnded; }
    // The current controller has a press under way, or ended and not yet let go.
    static bool sPressUnderWay();
    void onPenFlip();
    void onPenUnflip();
    void onScrollBar(const TpScrollBarMessage& message);
    bool shapeToolHandlePenDown(const TpPenEvent& event);
    bool shapeToolHandlePenDrag(const TpPenEvent& event);
    void setCurrentCursor(int id);
    int currentCursor() const { return m_currentCursor; }
    // 0 to 6; other values are ignored.
    void setMMIndex(int index);
    int mmIndex() const { return m_mmIndex; }
    void setShowMMOnDown(bool show) { m_showMMOnDown = show; }
    bool getShowMMOnDown() const { return m_showMMOnDown; }
    bool isPenDown() const { return m_penIsDown; }
    bool isPenFlipped() const { return m_penFlipped; }

    // --- Navigation (view pixels)
    virtual void onResized(int width, int height);
    virtual void zoomByFactor(float factor, int x, int y);
    // The view's scale set to scale (the scale rule applied) about the view pixel (x, y).
    void zoomToScale(float scale, int x, int y);
    virtual void zoomByMouseWheel(int x, int y, int steps);
    void doZoom(float steps, int x, int y);
    void doPan(float dx, float dy);
    void moveCanvas(float dx, float dy);
    void canvasRotate(bool clockwise, float degrees);
    void onResetCanvasRotation();
    void onFitToView();
    void onActualSize(bool alignTop) override;
    void doScrollBar(const TpScrollBarMessage& message);
    void updateScrollBars();
    void showScrollBars(bool show);
    void showScrollBarsIfOn();
    void sendViewChanged() { viewChangedSignal.send(); }
    // Flip the engine's horizontal or vertical symmetry switch.
    void toggleXSymmetry();
    void toggleYSymmetry();
    // A wheel step at the view pixel (x, y): nothing during a brush stroke or while the brush
    // resize tool is current; otherwise a zoom when asked.
    virtual void onMouseWheel(int x, int y, int delta, bool zoom);
    // Whole notches of a wheel mouse at the view pixel (x, y): the zoom moves that many of the
    // zoom steps (TpPanZoomScale::steppedScale), under the same conditions as onMouseWheel.
    void onWheelNotches(int x, int y, int notches);
    // A key the application offers the canvas before anything else takes it; true when the canvas
    // used it (a hotkey). The canvas window's controller answers; without one no key is used.
    virtual bool handleKeyEvent(const TpKeyEvent&) { return false; }
    // Whether a key going down would be a hotkey of the canvas (asked before menu shortcuts, so
    // that Command-Z reaches handleKeyEvent); nothing changes.
    virtual bool wantsKey(const TpKeyEvent&) { return false; }
    virtual void getXFormState(float& scale, float& rotation, float& pivotX, float& pivotY, float& offsetX,
                               float& offsetY);
    virtual void InvXformCoords(float& x, float& y);
    // A two-finger transform of the view: the guides' heads-up displays hidden, the engine's
    // display filter overridden for speed, then absolute transforms, then the end.
    virtual void onFreeTransformStart();
    virtual void onFreeTransform(float scale, float offsetX, float offsetY, float rotation, float pivotX, float pivotY);
    virtual void onFreeTransformEnd(bool redraw);
    bool isFreeTransformActive() const { return m_freeTransformActive; }
    // Shows "Zoom: N%  Angle: N°" in the heads-up display; a negative scale or angle shows the
    // current transform's.
    void showZoomAngleHUD(float scale, float angle);

    // --- Document binding and busy state
    bool setDocument(TpSketchDocument* document, bool deferRedraw, bool populate) override;
    TpSketchDocument* document() const { return m_document; }
    bool setLayerStackBusy(bool busy) override;
    bool isLayerStackBusy() const override { return m_layerStackBusy; }
    void setDocumentIsDirty(bool) override {}
    void requestRenewCanvasTextures() override { m_renewCanvasTextures = true; }
    // Renews the textures (the viewer's canvas copy) when asked for; clears the request.
    void validateCanvasTextures();
    bool renewCanvasTexturesPending() const { return m_renewCanvasTextures; }
    void setLagoonState(bool nub, bool fullScreen, bool leftHanded);
    // Once, when the window's controller binds its view: the lagoon is made (by the installed
    // maker, once per controller), then the start-up brush ("InitialBrushID", brush 0 in place of
    // an eraser or a smear brush) and the lagoon's nub, full-screen and hand state are recorded as
    // "ChangeBrush" and "Nub" actions, so the previous run's state comes back through the
    // ordinary recordable path.
    void createLagoon();
    // Null before createLagoon or without a maker.
    OwnedLagoon* lagoon() const { return m_lagoon.get(); }
    // A tooltip with the text near the pointer, and hiding it (animate: let it fade); the
    // window's controller shows it, a controller without a window keeps it.
    virtual void showToolTip(const awString::IString&) {}
    virtual void hideToolTip(bool /*animate*/) {}
    // Whether a tooltip shows now: the window system also hides one by itself (the pointer left
    // for another window, a press, a key).
    virtual bool toolTipShown() const { return false; }

    // --- The canvas link's viewer calls
    int GetLayerStackHandle() override { return layerStackHandle(); }
    aw::Reference<ilSPMemoryImg> CacheCanvasImage() override;
    void RestoreCanvasImage() override;
    void ShrinkCanvasImage() override;
    ilTile GetVFBBounds() override;
    // Renders the text layer's runs into its image (TpDrawImage::RenderText).
    bool RenderText(void* layerHandle) override;

    // --- The window system's side
    virtual bool blockRedraw(bool block) override = 0;
    virtual bool isRedrawBlocked() override = 0;
    void redrawAll() override = 0;
    virtual void redrawAllNoDamage() = 0;
    virtual void redrawTile(ilTile* tile) = 0;
    virtual void invalidateTile(ilTile* tile) { redrawTile(tile); }
    virtual int width() = 0;
    virtual int height() = 0;
    virtual int widthInPixel() { return width(); }
    virtual int heightInPixel() { return height(); }
    virtual float viewScale();
    virtual void getViewSizeNoScrollBars(int& width, int& height) = 0;
    virtual void convertViewportToScreenCoord(float& x, float& y) = 0;
    // A view position as the point a marking menu opens at: screen pixels, y up from the bottom
    // of the primary screen (awMarkMenu::commandSelectedByUser). The screen point by default; a
    // controller whose screen y runs down turns it over.
    virtual void convertViewportToMenuPoint(float& x, float& y) { convertViewportToScreenCoord(x, y); }
    // The canvas image of the viewer's parameters (null and 0 by 0 without a viewer).
    virtual void getCanvasSize(int& width, int& height);
    virtual ilSPMemoryImg* getCanvasImage();
    // Replaces it (the viewer holds the new one), tells the engine, damages the whole image and
    // forces an engine update.
    virtual void setCanvasImage(ilSPMemoryImg* image);
    virtual int layerStackHandle() = 0;
    virtual TpLSVBase* getLayerStackViewer();
    virtual void setCursor() {}
    virtual void setCullingEnabled(bool) {}
    // Drops the window's pending input without handling it (between the events of a playback).
    virtual void pumpMessages() {}
    virtual bool isCullingEnabled() { return true; }
    virtual void cullDragMessages() {}
    virtual void resetPressureRange() {}
    virtual bool usingInk() { return false; }
    virtual void glMakeCurrent() {}
    virtual void updateWindow() = 0;
    virtual void topLeftCornerScreenCoords(float& x, float& y) = 0;
    virtual bool isScreenCoordYAxisFlipped() = 0;
    virtual void setWindowRectangle(int x, int y, int width, int height) = 0;
    virtual void getWindowRectangle(int& x, int& y, int& width, int& height) = 0;
    virtual void setWindowVisibility(float alpha) = 0;
    virtual float getWindowVisibility() = 0;
    virtual void convertScreenCoordToViewport(float& x, float& y) = 0;
    // View units, y up, like a pen sample.
    virtual void getCursorLocation(float& x, float& y) = 0;
    virtual unsigned getTexName() = 0;
    virtual int getTexWidth() = 0;
    virtual int getTexHeight() = 0;
    virtual void setLayerStackHandle(int) = 0;
    virtual int MakeNewLayerStack(int, int) = 0;
    virtual void getScrollBarPositions(float& h, float& v) = 0;
    virtual void setScrollBars(float hPos, float hProp, float vPos, float vProp) = 0;
    virtual void getScrollBarSizes(int& width, int& height) = 0;
    virtual bool isScrollBarVisible() = 0;

    awRTB::SignalVoid resolutionChangedSignal;
    awRTB::SignalVoid viewChangedSignal;

protected:
    TpZazevaDeroController();

    // The view transform of the current stack written back.
    static LayerStackTransform currentTransform();
    static void writeTransform(const LayerStackTransform& t);
    // After the lagoon: the executing eyedropper, (down only) an armed marking menu, the active
    // guide, else the symmetry tool, then the pads and shape tools; a shape tool over a text
    // layer drops the sample. True when the sample is not to be emitted.
    bool claimSample(const TpPenEvent& event, bool down);
    void scrollBarRefresh();
    void guideRefresh();
    void quietSignal();
    void emitViewChanged();

    std::int32_t* m_showBrushCursor;
    int m_currentCursor = 0;
    PaintColor* m_initialColor;
    std::int32_t* m_initialFerloId;
    std::int32_t* m_initialBrushId;
    std::int32_t* m_initialFerloGroupId;
    bool* m_displayLayerThumbnail;
    bool* m_displayLayerTextName;
    bool m_renewCanvasTextures = true;
    bool m_penIsDown = false;
    // The press was ended before its release (endHeldPress): its samples are dropped until then.
    bool m_pressEnded = false;
    // The press's last sample, where an ended press is let go.
    TpPenEvent m_pressSample;
    // How deep the pen handlers run: a command from inside them belongs to the press.
    int m_routingDepth = 0;
    bool m_penFlipped = false;
    bool m_updatingScrollBars = false;
    bool* m_useScrollBar;
    TpSketchDocument* m_document = nullptr;
    int m_lastWidth = 0, m_lastHeight = 0;
    int m_mmIndex = 0;
    bool m_showMMOnDown = false;
    bool* m_autoCollapse;
    std::int32_t* m_prefStartPage;
    bool* m_isFullScreen;
    bool* m_isNub;
    float m_lastViewScale = -1.0f;
    bool m_freeTransformActive = false;
    bool m_layerStackBusy = false;
    std::unique_ptr<OwnedLagoon> m_lagoon;
};
