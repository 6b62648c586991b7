#pragma once
// The facade of the paint engine: the one PaintManager, the global PaintCore, through which the
// rest of the system reaches the engine. It keeps up to 512 canvases (LayerStack) in numbered
// slots, one of them current; the state of the brush (the brush record, the stroke record, the
// one Stamp); the paint-undo switches; the canvas size limits; and flags that the stacks, the
// brush tool and the view tools read and set directly, which is why the fields are public.
//
// Addressing, shared by every operation: a stack slot is 0 to 511, -2 the current slot; any
// other value, or a slot without a stack, names nothing and the operation does nothing and
// answers its empty value (false, 0, null, -1 or an all-zero tile). A layer handle is a layer id
// as void* (-1 none, -2 the current layer of the current stack); operations that take a handle
// without a slot try the slots from 0 up and take the first stack that knows the handle. A layer
// index is 1-based from the bottom; the count + 1 names the stack's selection mask layer.
//
// Not copyable. Main thread only (or the background worker while the main thread waits); host
// calls and timers run there too. Nothing is locked.
//
// PaintManager.cpp: the object, start-up, stack slots, limits, the undo gate.
// PaintManagerStrokes.cpp: brush and stroke settings, strokes, the brush preview, the blur and
// sharpen brushes, point smoothing, symmetry, pen-path replay.
// PaintManagerDisplay.cpp: the screen-update bracket, damage, composites, thumbnails.

#include "BrushParameters.h"
#include "PaintColor.h"
#include "StrokeParameters.h"
#include "awRTBSignal.h"
#include "awReference.h"
#include "awVector.h"
#include "ilTile.h"

#include <cstdint>

class GenericFunction;
class Interpolate2D;
class Layer;
class LayerStack;
class PntUndoLayerStack;
class PntUndoStroke;
class Smooth2D;
class Stamp;
class StrokeImpl;
class Stroke;
class ilSPMemoryImg;
struct ViewerParms;

// One point of a recorded pen path, as the pen-sketch importer hands it over.
struct StrokePointData {
    std::int32_t unused = 0;
    float x = 0.0f, y = 0.0f;
    float pressure = 0.0f;
};

class PaintManager {
public:
    static constexpr int kStackSlots = 512;
    static constexpr int kCurrentSlot = -2;
    // The thumbnail timer fires this long after the last edit (ms); a brush preview restarts a
    // running one with the shorter interval.
    static constexpr int kThumbnailDelay = 2030;
    static constexpr int kPreviewThumbnailDelay = 1030;
    // The canvas limits the application sets.
    static constexpr int kDefaultLargestSide = 30000;
    static constexpr int kDefaultLargestArea = 40960000;

    // 0 paints into the current layer's colour image; 3 and 4 into its stencil.
    using ApplicationMethod = std::int32_t;
    static bool sPaintsStencil(ApplicationMethod m) { return m == 3 || m == 4; }

    PaintManager();
    // Frees the point smoother; the stamp and the stacks stay (the process is ending).
    ~PaintManager();
    PaintManager(const PaintManager&) = delete;
    PaintManager& operator=(const PaintManager&) = delete;

    // --- Start-up (PaintManager.cpp)
    // Once, after the host filled the callback table: a warm-up stroke through the whole stroke
    // machinery, the display filters, and the engine's draw context and background colour
    // installed for the brush engine and image storage. Later calls do nothing.
    void InitPaintManager();
    bool IsInitialised() const { return m_initialised; }
    // Stored without checks.
    void SetCanvasLimits(int side, int area);
    // w and h positive, each within the largest side, and w * h within the largest area.
    bool isValidSize(int w, int h) const;
    // Whether the current canvas, grown to take in (x, y), stays within the limits.
    bool isValidPoint(float x, float y);

    // --- Stacks (PaintManager.cpp)
    // A new empty stack in the first free slot, made current; -1 when all 512 are taken.
    int AddLayerStack(const ViewerParms& parms);
    // The current slot (-2 or its number): recorded for undo, notified, released, no current
    // stack after. Any other slot: released without record or notification.
    void DeleteLayerStack(int slot);
    // stack (one count taken) takes the slot's place, inheriting the viewer parameters and view
    // transform of the stack it replaces.
    void ReplaceLayerStack(LayerStack* stack, int slot);
    // -2 is not accepted.
    void SetCurrentLayerStack(int slot);
    int GetCurrentLayerStack() const { return m_currentSlot; }
    LayerStack* GetLayerStack(int slot) const;
    LayerStack* GetCurrentLayerStackPtr_Private_() const { return m_currentStack; }
    // Resolves -2, writing the current slot back into slot.
    LayerStack* LayerStackFromHandle(int& slot) const;
    // layerIndex -1 when none; slot ends on the stack found (or on 511 after a failed search).
    void GetLayerFromHandle(void* handle, int& layerIndex, int& slot);
    void* GetLayerHandle(int layerIndex, int slot);
    int GetCurrentLayer(int slot) const;
    int GetLayerCount(int slot) const;
    void GetCanvasBounds(int& x, int& y, int& w, int& h, int slot);
    void* GetViewer(int slot) const;
    // 0 to 511 only.
    ViewerParms* GetViewerParms(int slot);
    void SetViewerParms(const ViewerParms& parms, int slot);
    int GetStackCount() const { return m_stackCount; }

    // --- Operations and the application method
    void BeginOperation() { m_inOperation = true; }
    void EndOperation(bool) { m_inOperation = false; }
    bool InOperation() const { return m_inOperation; }
    void SetPaintApplication(ApplicationMethod m) { m_applicationMethod = m; }
    ApplicationMethod GetPaintApplication() const { return m_applicationMethod; }
    // 0 shows the selection as a coloured overlay, 1 as marching ants (which nothing selects).
    int GetSelectionMaskDrawStyle() const { return m_selectionDrawStyle; }

    // --- Paint undo (PaintManager.cpp)
    // The undo gate: no when SID_UNDO_DISABLE was exactly "1" the first time it was asked (read
    // once per process), else whether undo is not suspended.
    bool IsUndoAllowed();
    // Sets the suspension; returns the previous value.
    bool SuspendUndo(bool suspend);
    // Drops every paint undo record, then empties the dab cache.
    void FlushUndoQueue();
    // A layer-stack record of the slot's stack (which the copy replaces in the slot), added to
    // the paint undo list when add is set and the gate allows. Null for an empty slot.
    aw::Reference<PntUndoLayerStack> AddUndoLayerStack(int slot, bool add);

    // --- Common brackets of the operations that change what strokes paint on
    // Switches the blur and sharpen brushes off (their processed image released) and answers
    // both flags packed: blur in the low byte, sharpen in the high byte.
    std::uint16_t SuspendProcessedImageBrushes();
    // Switches them back on as packed (sharpen first, then blur), rebuilding for the current layer.
    void RestoreProcessedImageBrushes(std::uint16_t packed);
    static std::uint16_t sPackBrushFlags(bool blur, bool sharpen)
    {
        return static_cast<std::uint16_t>((blur ? 1u : 0u) | (sharpen ? 0x100u : 0u));
    }
    // Ends a proxy running on the current stack (the brush preview's among them).
    void EndCurrentProxy();

    // --- Brush and stroke settings (PaintManagerStrokes.cpp). Ignored during a brush stroke.
    void SetBrushParameters(const BrushParameters& b, bool force);
    const BrushParameters* GetBrushParameters() const { return &m_brush; }
    void SetStrokeParameters(const StrokeParameters& s);
    const StrokeParameters* GetStrokeParameters() const { return &m_strokeParameters; }
    void SetColor(PaintColor c, bool force);
    // Recomputes the low-order-bits mode from the brush and stroke records and hands it to the
    // stamp.
    void UpdateLowOrderBitsMode();

    // --- Brush strokes (PaintManagerStrokes.cpp). Callers test InBrushStroke() after
    // BeginBrushStroke; points and the end outside a stroke are ignored.
    void BeginBrushStroke();
    // One pen sample in screen coordinates; the two bools are not used.
    void AddStrokePoint(float x, float y, float radius, float opacity, float squish, float angle, bool, bool);
    // count (x, y) pairs with common values, redrawn at once.
    void AddStrokePoints(const float* xy, int count, float radius, float opacity, float squish, float angle, bool,
                         bool);
    void EndBrushStroke();
    // True from a successful BeginBrushStroke to EndBrushStroke: stacks then build no
    // composites and keep their painter chain as it is.
    bool InBrushStroke() const { return m_inBrushStroke; }
    // The redraw interval of a stroke with the stroke record's largest radius and scale (ms).
    int StrokeRedrawInterval() const;
    // The update-region side beyond which a stroke point redraws at once.
    int StrokeRedrawThreshold(float radius) const;

    // --- Brush preview
    // One dab of the current brush under the hovering pen, in a proxy of the current layer that
    // the next EndScreenUpdate ends.
    void BrushPreviewPoint(float x, float y, float radius, float opacity, float squish, float angle);
    void ClearBrushPreview();

    // --- The blur and sharpen brushes, which paint from a processed copy of the current layer.
    void SetBlurBrush(bool on, bool apply);
    void SetSharpenBrush(bool on, bool apply);
    void SetBlurEnabled(int slot, bool on);
    void SetSharpenEnabled(int slot, bool on);
    void SetBlurRadius(float r);
    void SetSharpenRadius(float r);
    void SetSharpness(float s);
    // Builds the current stack's processed image (when a brush applies and the stack allows it).
    void CreateProcessedLayerImage();

    // --- Dab source and caches
    void SetStampSourceImage(aw::Reference<ilSPMemoryImg> image, int slot);
    aw::Reference<ilSPMemoryImg> GetStampSourceImage(int slot);
    void CleanStampSourceImage(int slot);
    void ResetStampCache();

    // --- Lasso point smoothing and symmetry
    void ResetPointSmoother();
    // Feeds p to the point smoother; the positions it yields (at most 16, in an engine-owned
    // table the next call overwrites) and their count. Null with count 0 without a smoother.
    const ilXYobj<ilXYstruct<float>, float>* SmoothPoints(const ilXYobj<ilXYstruct<float>, float>& p, int& count);
    // For a dab position in current-layer coordinates: false outside the half of the canvas a
    // symmetric stroke that stops at the centre is limited to.
    bool isValidPointForXSymmetry(float x, float y);
    bool isValidPointForYSymmetry(float x, float y);
    // Replays a recorded pen path as one brush stroke, radius and opacity from the pressure.
    void drawPaintCorePath(const aw::vector<StrokePointData>& points, float squish, float angle);

    // --- Screen update (PaintManagerDisplay.cpp), in this order per redraw.
    void BeginScreenUpdate(int slot);
    // All zero for an empty slot.
    ilTile GetUpdateRegion(int slot);
    // The composited pixels for the screen (no count for the caller), or null.
    ilSPMemoryImg* GetUpdateImage(int slot, bool render);
    // Also ends a pending brush preview proxy.
    void EndScreenUpdate(int slot);

    // --- Damage, composites and frame buffer
    void DamageRegion(const ilTile& tile, int slot);
    // A screen tile turned into canvas coordinates and damaged (canvas) or only the frame
    // buffer's region damaged.
    void DamageScreenRegion(const ilTile& tile, bool canvas, int slot);
    void SuspendLayerStackComposites(int slot);
    void ResumeLayerStackComposites(int slot);
    void ForceUpdate();
    void UpdateImagePlaneBits(bool below, bool above);
    aw::Reference<ilSPMemoryImg> GetCompositeImage(int slot);
    void NotifyImagePlaneResize(int slot);
    void SetVirtualFrameBuffer(unsigned* pixels, int width, int height, int slot);
    void SetDisplayUpdate(int slot, bool displayUpdate, bool resetDamagedTile);
    bool GetDisplayUpdate(int slot);
    bool GetResetDamagedTile(int slot);
    ilTile GetCanvasScrnBounds(int slot);
    void OverrideDisplayFilter(bool on) { m_displayFilterOverride = on; }

    // --- Thumbnails
    // Marks the current layer's thumbnail dirty and (re)arms the thumbnail timer, unless a
    // stroke or a proxy is running (their end arms it).
    void StartThumbnailUpdateTimer();
    // Stops the thumbnail timer for good.
    void StopTimers();
    static int sThumbnailTimer() { return sm_thumbnailTimer; }
    // The layer's thumbnail (the caller owns it), the brush preview cleared first when the
    // thumbnail is dirty; null when the slot or the handle names nothing.
    aw::Reference<ilSPMemoryImg> getLayerThumbnailImage(void* handle, int slot, float scale);
    aw::Reference<ilSPMemoryImg> getLayerCurrentThumbnailImage(void* handle, int slot, float scale);
    int GetThumbnailNotReadyLayerCount(int slot) const;

    // --- Fields. Emitted by a stack with the same bool right after the host learnt that it
    // changed.
    awRTB::Signal<bool> m_changeSignal;
    float m_sharpness = 5.0f;
    float m_sharpenRadius = 1.5f;
    float m_blurRadius = 3.0f;
    bool m_blurBrush = false;
    bool m_sharpenBrush = false;
    BrushParameters m_brush;
    StrokeParameters m_strokeParameters;
    ApplicationMethod m_applicationMethod = 0;
    Stamp* m_stamp = nullptr; // one count held
    bool m_inOperation = false;
    bool m_inBrushStroke = false;
    // True while a brush preview dab is being drawn.
    bool m_drawingBrushPreview = false;
    Stroke* m_stroke = nullptr;           // only during a brush stroke
    StrokeImpl* m_strokeImpl = nullptr;   // only during a brush stroke
    // The stack of the current slot, or null.
    LayerStack* m_currentStack = nullptr;
    std::int32_t m_currentSlot = -1;
    std::int32_t m_stackCount = 0;
    LayerStack* m_stacks[kStackSlots] = {}; // one count held on each
    // The record of the stroke (or image copy, or layer transform) in progress, handed to the
    // paint undo list when it ends. One count held.
    PntUndoStroke* m_pendingStrokeRecord = nullptr;
    // The record of the last flood fill. One count held.
    PntUndoStroke* m_pendingFillRecord = nullptr;
    bool m_initialised = false;
    // Resampling filters of the display image (FilterMethod values; 2 is shown as 1), minify
    // then magnify.
    std::int32_t m_displayFilters[2] = {0, 0};
    bool m_lowOrderBitsMode = false;
    std::int32_t m_selectionDrawStyle = 0;
    // True: the display image is drawn without filtering.
    bool m_displayFilterOverride = false;
    bool m_swapRedBlue = false;
    // True while the user pans, zooms or rotates the view: the image plane is not recomposited.
    bool m_navigating = false;
    bool m_undoSuspended = false;
    GenericFunction* m_overrideProfile = nullptr; // not owned; nothing sets it
    Smooth2D* m_pointSmoother = nullptr;          // owned
    PaintColor m_warpDisplayColor{0.0f, 0.0f, 1.0f, 1.0f};
    float m_warpDisplayOpacity = 0.5f;
    // A brush preview dab sits in a proxy of the stack in m_previewProxySlot until the next
    // EndScreenUpdate.
    bool m_previewProxyPending = false;
    std::int32_t m_previewProxySlot = -2;
    // Raised when a painter puts dabs; cleared when a stack renders its frame buffer and at the
    // end of a stroke.
    bool m_dabsDrawn = false;
    bool m_xSymmetry = false;
    bool m_ySymmetry = false;
    bool m_symmetryRangePending = false;
    bool m_symmetryStopsAtCentre = false;
    std::int32_t m_xSymmetryRange[2] = {0, 0}; // canvas y
    std::int32_t m_ySymmetryRange[2] = {0, 0}; // canvas x
    bool m_processedImageStale = false;
    std::int32_t m_largestSide = kDefaultLargestSide;
    std::int32_t m_largestArea = kDefaultLargestArea;

private:
    // The stack of a valid, occupied slot (-2: the current one), else null.
    LayerStack* stackAt(int slot) const;
    // The stack holding handle (slots tried from 0), its slot into slot.
    LayerStack* stackHoldingHandle(void* handle, int& slot) const;
    // The processed image of the current stack released (set to null).
    void releaseProcessedImage();
    // The dab source for a stroke or a preview when the stack has a processed image.
    bool useProcessedImageSource(LayerStack* stack);
    // The interpolator the stroke record asks for (never null).
    Interpolate2D* makeInterpolator(LayerStack* stack);

    static int sm_thumbnailTimer;
};

// The thumbnail timer's function (data unused).
void PaintManagerEndStrokeIdleHandler(void* data);

// The process's paint engine.
extern PaintManager PaintCore;
