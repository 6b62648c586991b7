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
//
// The base also keeps the tools' overlay images (drawn over the canvas in screen pixels, in z
// order), the frame-rate overlay and the coordinates-overlay switch, and paints: one paint is
// written here against a small drawing interface (clear, upload, transform, canvas tiles, pixels,
// ants, crop mask) that each back end implements, so the memory viewer and the OpenGL viewer
// draw the same scene.

#include "LayerStackTransform.h"
#include "TpDrawImage.h"
#include "ViewerParms.h"

#include "awReference.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

#include <cstdint>
#include <memory>
#include <vector>

class ilSmartImage;
class TpCanvasViewBase;

// A 2-D affine map, x' = a x + c y + tx, y' = b x + d y + ty: the model-view of a paint step.
struct TpViewAffine {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;
    // The view transform: a canvas point p lands at the rotation of (scale p - offset) about
    // the rotation centre.
    static TpViewAffine sFromTransform(const LayerStackTransform& t);
    // This map after a translation by (x, y) (applied to points first).
    TpViewAffine translated(double x, double y) const;
    void apply(double& x, double& y) const;
    // The inverse; false when the map is singular.
    bool inverse(TpViewAffine& out) const;
};

// Opacity made part of an overlay image: above 0.996 the image itself, below 0.13333334 null
// (not drawn), else a copy with every channel scaled by ((int)(opacity * 225 + 30) & 255) / 255.
aw::Reference<ilSPMemoryImg> preprocessOpacity(ilSPMemoryImg* image, float opacity);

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
    // One paint through the back end's drawing. drawUpdateImageOnly draws the engine's update
    // image instead of the canvas textures. The area and the last flag are not used. While
    // partial paints are allowed, a paint whose view, size and checks are the last paint's, with
    // no preview, ants or crop mask, draws only the uploaded canvas where the view shows it and
    // every overlay that changed since the last paint (picture, pixels, place, bounds, opacity,
    // z, shown or not) where it stands and stood (a few parts, under half the view), clipped to
    // each: on a back end that keeps its frame between paints that is what a whole paint draws.
    void PaintHandler(ilTile& area, bool drawUpdateImageOnly, bool);
    // For the frames of pen samples on a view whose frame is kept between paints.
    void allowPartialPaint(bool allow) { m_partialPaintAllowed = allow; }
    // The frame was lost or its canvas textures cleared: the next paint draws everything.
    void forgetLastPaint() { m_lastLook.valid = false; }
    // Paints drawn in parts so far.
    int partialPaintCount() const { return m_partialPaints; }
    virtual void ForceSelMaskUpdate(bool) {}
    // Whether a paint now would show canvas pixels the last paint did not: the engine's update
    // region or the composites made outside a paint (unshownRegion) are not empty.
    bool hasCanvasChangesToShow() const;
    // A repeating timer that forces updates during a stroke; a second begin ends the first. Each
    // firing asks for a paint only when the canvas has changes to show.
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
    ilSPMemoryImg* colorPadImage() const { return m_colorPad.get(); }
    void SetPuckPosition(int x, int y) { m_puckX = x, m_puckY = y; }
    void GetPuckPosition(int& x, int& y) const { x = m_puckX, y = m_puckY; }

    // While blocked, paints keep the canvas copy and the view transform of the last paint. What
    // the engine damaged or composited meanwhile (the steps of a change half done) is composited
    // again from the drawing at the first paint after the block (heldDamage).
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

    // The canvas textures made again, cleared, at the viewer image's size; what was shown has to
    // be uploaded again.
    virtual void renewCanvasTextures() = 0;

    // --- Overlays: images drawn over the canvas at screen positions, in ascending z order.
    // redrawNow goes to invalidateTile as its redraw flag (false invalidates nothing).
    // The new overlay's id (never 0, never reused), or 0 for a null image. Its z is one above the
    // highest (the smallest int for the first); opacity applies at paint time until set.
    unsigned addManipOverlay(ilSPMemoryImg* image, int x, int y, bool redrawNow, float opacity, bool invalidate);
    // The id form zeroes the caller's id. False when nothing matches.
    bool removeManipOverlay(unsigned& id, bool redrawNow, bool invalidate);
    bool removeManipOverlay(ilSPMemoryImg* image, bool redrawNow, bool invalidate);
    void removeAllManipOverlays();
    // Moves an overlay: without force, one already there does not match. Invalidates the union
    // of the bounds before and after, grown by 2, with force as redrawNow; the id form takes its
    // enclosing tile under the view's rotation.
    bool setManipOverlayOffset(unsigned id, int x, int y, bool force);
    bool setManipOverlayOffset(ilSPMemoryImg* image, int x, int y, bool force);
    // Prepares the image for the opacity (preprocessOpacity); an unchanged opacity does not match
    // unless force.
    bool setManipOverlayOpacity(unsigned id, float opacity, bool force);
    bool setManipOverlayOpacity(ilSPMemoryImg* image, float opacity, bool force);
    bool setManipOverlayZPosition(unsigned id, int z, bool redrawNow);
    // Bounds with a width and height above 0 replace the image's.
    bool setManipOverlayOverrideBounds(unsigned id, const ilTile& bounds, bool redrawNow);
    // The new image replaces the old; the prepared opacity image is dropped.
    bool swapManipOverlayImages(unsigned id, ilSPMemoryImg* newImage, bool redrawNow);
    bool swapManipOverlayImages(ilSPMemoryImg* oldImage, ilSPMemoryImg* newImage, bool redrawNow);
    // By z order: the prepared image with opacity 1 when there is one, else the image with its
    // stored opacity. False past the end. No reference for the caller.
    bool getManipOverlay(int index, ilSPMemoryImg*& image, int& x, int& y, ilTile& bounds, float& opacity,
                         int& z) const;
    // The overlay's own image, position, bounds, stored opacity and z.
    bool getManipOverlayInformation(unsigned id, ilSPMemoryImg** image, int& x, int& y, ilTile& bounds,
                                    float& opacity, int& z) const;
    bool getManipOverlayInformation(ilSPMemoryImg* image, int& x, int& y, ilTile& bounds, float& opacity,
                                    int& z) const;
    bool isAManipOverlay(ilSPMemoryImg* image) const;
    int manipOverlayCount() const { return static_cast<int>(m_overlays.size()); }
    // The tile enclosing tile turned about the transform's centre (by minus its angle, or by the
    // angle when inverse).
    static void getEnclosingTile(ilTile& tile, const LayerStackTransform& transform, bool inverse);
    // The menu's coordinates switch: a change redraws the whole screen at once.
    void showCoordsOverlay(bool show);
    bool isCoordsOverlayShown() const { return m_showCoords; }
    // The frame-rate text at the screen's top right (no invalidation); show false removes it.
    void updateFPSImg(bool show, unsigned framesPerSecond, const ilTile& screen);
    ilSPMemoryImg* fpsImage() const { return m_fpsImage.get(); }
    // The count the frame-rate overlay shows.
    unsigned lastFramesPerSecond() const { return m_lastFps; }

    // The engine composited the image plane image outside a paint (a forced update, which forgets
    // its update region right after): each viewer showing image keeps that region, uploads it at
    // its next paint and asks its view for one (not at once). Host slot 38.
    static void sImagePlaneChanged(void* image);
    // The image-plane region composited since the last upload that no paint has uploaded yet.
    const ilTile& unshownRegion() const { return m_unshown; }
    // The canvas region (layer-stack pixels) damaged or composited while the redraw was blocked.
    const ilTile& heldDamage() const { return m_heldDamage; }

    // Canvas rectangles uploaded by paints so far.
    int uploadCount() const { return m_uploads; }
    int paintCount() const { return m_paints; }

    static void sInstallFactory(Factory factory);
    static Factory sInstalledFactory();
    // The in-memory viewer's maker (the default factory).
    static TpLSVBase* sMakeMemoryViewer(int layerStackHandle, const ViewerParms& parms);
    // A new viewer (no reference yet) of the installed kind.
    static TpLSVBase* sCreate(int layerStackHandle, const ViewerParms& parms);
    // Slot 20's timer callback.
    static void LSVTimerTriggerFunc(void* viewer);

protected:
    // The view's damage operation; nothing without a view.
    void damage(const ilTile& tile, bool displayNow);
    TpCanvasViewBase* view() const;
    // Hands the parameters to the engine after the frame buffer changed; remakeComposites as
    // PaintManager::NotifyImagePlaneResize takes it.
    void notifyEngineOfViewerImage(bool remakeComposites = true);

    // --- The drawing a paint is made of; screen pixels have their origin at the lower left.
    // Starts a frame of the screen's size (the drawing state is the back end's own).
    virtual void beginFrame(const ilTile& screen) = 0;
    virtual void endFrame() {}
    // Grey (0.5, 0.5, 0.5, 1) over the whole screen.
    virtual void clearView() = 0;
    // The canvas rectangle of image (at the same position in it) into the canvas textures.
    virtual void uploadCanvas(const ilTile& rect, ilSPMemoryImg* image) = 0;
    // The model-view of the following steps.
    virtual void loadTransform(const TpViewAffine& transform) = 0;
    // The canvas textures over the canvas rectangle, replacing what is below, or composed over
    // 8 x 8 checks (white at the lower left, 75 % grey) when checks.
    virtual void drawCanvasTiles(const ilTile& rect, bool checks) = 0;
    // Pixels of image from (sourceX, sourceY), width by height, at the raster position (x, y)
    // under the model-view (a negative x or y moves from (0, 0) in screen pixels), one pixel per
    // screen pixel; blend: premultiplied over, else copied.
    virtual void drawPixels(int x, int y, int width, int height, ilSPMemoryImg* image, int sourceX, int sourceY,
                            bool blend) = 0;
    // A marching-ants line through points (x, y pairs) under the model-view: black with the
    // first stipple pattern, then white with the second, one pixel wide.
    virtual void drawAnts(const float* points, int count, bool closed) = 0;
    // The drawn area outside the crop region veiled with (0.25, 0.25, 0.25, 0.5), blended over.
    virtual void drawCropMask(const ilTile& crop, const ilTile& drawn) = 0;
    // The following steps change only the screen pixels in rect (null: all of them). Only
    // partial paints clip, and only back ends that keep their frame allow them.
    virtual void clipTo(const ilTile* rect) { (void)rect; }
    // The canvas rectangle the textures cover (origin 0).
    virtual ilTile canvasTextureBounds() const = 0;

    // Draws the overlays with a negative z (above false) or the others, clipped to screen.
    void paintManipOverlays(const ilTile& screen, bool above);

    int m_handle;
    ViewerParms m_parms;
    LayerStackTransform m_viewTransform;

private:
    struct OverlayInfo {
        aw::Reference<ilSPMemoryImg> image;
        aw::Reference<ilSPMemoryImg> opacityImage;
        int x = 0, y = 0;
        float opacity = 1.0f;
        int z = 0;
        ilTile overrideBounds;
        unsigned id = 0;
        ilTile bounds() const;
    };
    OverlayInfo* findOverlay(unsigned id) const;
    OverlayInfo* findOverlay(ilSPMemoryImg* image) const;
    void sortOverlays();
    bool moveOverlay(OverlayInfo* overlay, int x, int y, bool force, bool enclose);
    bool setOverlayOpacity(OverlayInfo* overlay, float opacity, bool force);
    bool swapOverlayImage(OverlayInfo* overlay, ilSPMemoryImg* newImage, bool redrawNow);
    bool removeOverlay(OverlayInfo* overlay, bool redrawNow, bool invalidate);
    // One screen image drawn blended where it meets the screen.
    void drawScreenImage(ilSPMemoryImg* image, int x, int y, const ilTile& screen);
    // The select tools' ants into m_outlinePoints and the shape tool's into m_shapePoints (y up);
    // false when there are none.
    bool collectSelectionOutline();
    bool collectShapeOutline(bool& closed);

    // What one paint draws besides the canvas textures.
    struct SceneParts {
        ilTile screen;
        ilSPMemoryImg* preview = nullptr;
        bool blocked = false, updateImageOnly = false, checks = false;
        bool cropped = false, selectionAnts = false, shapeAnts = false, shapeClosed = false;
        ilTile crop;
    };
    // The whole scene, its overlays clipped to clip (the screen, or one part of a partial paint).
    void drawScene(const ilTile& clip, const TpViewAffine& view, const SceneParts& scene);
    // One overlay, puck or user-interface overlay as a paint drew it: what it was drawn from and
    // where. Its pixels are kept (up to kMostKeptOverlayPixels) because tools redraw an overlay's
    // picture in place without telling the viewer.
    struct DrawnOverlay {
        int kind = 0;
        unsigned id = 0;
        const ilSPMemoryImg* image = nullptr;
        int x = 0, y = 0, width = 0, height = 0, z = 0;
        float opacity = 1.0f;
        ilTile bounds;
        std::vector<ilTile> areas;
        std::vector<std::uint8_t> pixels;
        bool kept = false;
    };
    static constexpr long kMostKeptOverlayPixels = 512L * 512L;
    // The overlays as this paint draws them, where they stand on the screen.
    std::vector<DrawnOverlay> drawnOverlays(const ilTile& screen) const;
    // The areas of the overlays that differ from the last paint's, where they stand and stood.
    // The kept pixels of unchanged ones move to now.
    std::vector<ilTile> changedOverlayAreas(std::vector<DrawnOverlay>& now);
    // The parts a partial paint draws; false when one whole paint is the better one.
    bool partialAreas(const ilTile& screen, const TpViewAffine& view, const ilTile& uploaded,
                      const std::vector<ilTile>& overlays, std::vector<ilTile>& parts) const;
    static constexpr std::size_t kMostPaintParts = 8;

    // What a paint drew everything under: a partial paint needs the last paint's.
    struct FrameLook {
        bool valid = false;
        ilTile screen;
        TpViewAffine view;
        bool checks = false;
        bool sameAs(const FrameLook& o) const
        {
            return valid && o.valid && screen.x == o.screen.x && screen.y == o.screen.y && screen.nx == o.screen.nx &&
                   screen.ny == o.screen.ny && view.a == o.view.a && view.b == o.view.b && view.c == o.view.c &&
                   view.d == o.view.d && view.tx == o.view.tx && view.ty == o.view.ty && checks == o.checks;
        }
    };

    std::vector<std::unique_ptr<OverlayInfo>> m_overlays;
    unsigned m_nextOverlayId = 1;
    bool m_showCoords = false;
    aw::Reference<TpDrawImage> m_fpsImage;
    unsigned m_lastFps = 0;
    int m_uploads = 0;
    int m_paints = 0;
    std::vector<float> m_outlinePoints, m_shapePoints;
    ilTile m_unshown;
    ilTile m_heldDamage;
    bool m_partialPaintAllowed = false;
    int m_partialPaints = 0;
    FrameLook m_lastLook;
    std::vector<DrawnOverlay> m_lastOverlays;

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
