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
#include "LayerStackTransform.h"
#include "LayerTypes.h"
#include "PSDBlendMode.h"
#include "PaintColor.h"
#include "StrokeParameters.h"
#include "awRTBSignal.h"
#include "awReference.h"
#include "awVector.h"
#include "ilTile.h"

#include <cstdint>

class ColorAdjustParm;
class GenericFunction;
class ImageAnalysisData;
class ImagePaintObj;
class LayerTextObj;
class ProxyParameters;
class ilImage;
class ilSIDImage;
class ilSmartImage;
enum FilterMethod : std::int32_t;
namespace awUtil {
class AsyncTaskProgress;
}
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
    // One pen sample in layer-stack (canvas) coordinates, the brush tool's: only the current
    // layer's offset lies between it and the stroke, whatever the view's zoom, turn or flip.
    void AddCanvasStrokePoint(float x, float y, float radius, float opacity, float squish, float angle);
    // count (x, y) pairs with common values, redrawn at once.
    void AddStrokePoints(const float* xy, int count, float radius, float opacity, float squish, float angle, bool,
                         bool);
    void EndBrushStroke();
    // True from a successful BeginBrushStroke to EndBrushStroke: stacks then build no
    // composites and keep their painter chain as it is.
    bool InBrushStroke() const { return m_inBrushStroke; }
    // Where the ink of the stroke under way ends on the screen: its last dab, in the screen
    // coordinates of the stroke points. False outside a stroke and before its first dab (the
    // stroke's path trails its newest point; what lies beyond this end the next point may
    // still change).
    bool StrokeInkEnd(float& x, float& y);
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
    // A zoomed-out display's picture of a live layer transform at its own resolution, width by
    // height (no count for the caller), or null when the display is to take the composite
    // instead (LayerStack::GetViewPreviewImage).
    ilSPMemoryImg* GetViewPreviewImage(int slot, int width, int height);
    bool HasViewPreview(int slot);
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
    // The current stack's whole canvas composited into its image plane before the call returns,
    // whether or not the stack defers its updates (LayerStack::RedrawEntireCanvasNow).
    void UpdateImagePlaneBits(bool below, bool above);
    aw::Reference<ilSPMemoryImg> GetCompositeImage(int slot);
    // See LayerStack::NotifyImagePlaneResize.
    void NotifyImagePlaneResize(int slot, bool remakeComposites = true);
    void SetVirtualFrameBuffer(unsigned* pixels, int width, int height, int slot);
    void SetDisplayUpdate(int slot, bool displayUpdate, bool resetDamagedTile);
    bool GetDisplayUpdate(int slot);
    bool GetResetDamagedTile(int slot);
    ilTile GetCanvasScrnBounds(int slot);
    void OverrideDisplayFilter(bool on) { m_displayFilterOverride = on; }
    // Whether the display filter is overridden (OverrideDisplayFilter(true) last).
    bool IsDisplayFilterOverridden() const { return m_displayFilterOverride; }

    // --- Thumbnails
    // Marks the current layer's thumbnail dirty and (re)arms the thumbnail timer, unless a
    // stroke or a proxy is running (their end arms it).
    void StartThumbnailUpdateTimer();
    // The host calls this on its regular tick (the canvas view's): when what the current
    // canvas's thumbnails depend on (LayerStack::GetThumbnailSignature: any layer's pixels, offset
    // or image, the layers themselves) differs from what the last armed timer covers, the timer
    // is armed again as after an edit. So the layer panel follows every change to a layer's
    // pixels, undo and redo included, whichever command made it. Nothing while a stroke or a
    // proxy runs: a later call sees the change once it has ended.
    void WatchThumbnails();
    // Stops the thumbnail timer for good.
    void StopTimers();
    static int sThumbnailTimer() { return sm_thumbnailTimer; }
    // The layer's thumbnail (the caller owns it), the brush preview cleared first when the
    // thumbnail is dirty; null when the slot or the handle names nothing.
    aw::Reference<ilSPMemoryImg> getLayerThumbnailImage(void* handle, int slot, float scale);
    aw::Reference<ilSPMemoryImg> getLayerCurrentThumbnailImage(void* handle, int slot, float scale);
    // The same by the layer's index: no search of the stack for a handle, which a stack of
    // thousands of layers would pay at every row drawn.
    aw::Reference<ilSPMemoryImg> getLayerThumbnailImageAt(int index, int slot, float scale);
    aw::Reference<ilSPMemoryImg> getLayerCurrentThumbnailImageAt(int index, int slot, float scale);
    int GetThumbnailNotReadyLayerCount(int slot) const;

    // --- Layer operations and undo (PaintManagerLayers.cpp). Each resolves its slot (or finds the
    // stack that holds its handle) and does nothing for none; the operations that say so end a
    // proxy first, switch the blur and sharpen brushes off around the work, leave their undo
    // record (when the undo gate allows) before it and start the thumbnail timer after it.
    bool UndoEnable() { return IsUndoAllowed(); }
    // A new layer as LayerStack::AddLayer makes it, moved to (x, y) when either is not 0; with
    // recordUndo a layer-stack record first. The new layer's handle, or -1.
    void* AddLayer(ilImage* image, ilImage* stencil, bool mask, bool flag, bool recordUndo, int slot, bool shape,
                   int x, int y, int position, bool rebuild, bool stencilLayer, bool forceAlphaValid);
    // A text layer (flags 165, not edited) holding text, in the current stack at (x, y).
    void* AddTextLayer(LayerTextObj* text, int x, int y, int);
    // With a single layer the layer is cleared instead (and a stroke record left).
    void DeleteCurrentLayer(int slot);
    // Also switches the blur and sharpen brushes off for good and the stack offset to (0, 0).
    void DeleteAllLayers(int slot);
    void DuplicateCurrentLayer(bool, int slot);
    // In the current stack; target is a 1-based position.
    void MoveCurrentLayer(int target);
    // Merges the layer of handle into the one the merge-below lookup finds (a combination record
    // of a stroke record of the lower layer and a layer-stack record); an active selection stays
    // active.
    void MergeLayerWithBelow(void* handle);
    // below receives the layer a merge of handle goes into: for a mask the next mask of its
    // owner's run (top down), else the next image layer down; -1 when there is none.
    void GetLayerHandleForMergeBelow(void* handle, void*& below);
    void MergeAllLayers(int slot);
    void ClearCurrentLayer(int slot);
    void ClearCurrentLayerImage(int slot);
    void FillCurrentLayerWithCheckers(int size, int slot);
    int SetCurrentLayer(int layerIndex, int slot, bool redraw, bool force);
    // image's pixels replace the current layer's at the image's own position (a stroke record).
    void CopyImageToLayer(ilSmartImage* image);
    // The pending stroke record of an image copy or a layer transform: a stroke record of the
    // current stack's current layer (when the undo gate allows), and its hand-over to the paint
    // undo list once the work is done.
    void BeginPendingStrokeRecord();
    void AddPendingStrokeRecord();

    // Layer attributes: by 1-based index in the slot's stack, or by handle (the index found as
    // GetLayerFromHandle finds it, used in the slot's stack). Empty slots answer 0, false, null
    // or -1 (the opacity -1.0).
    const char* GetLayerName(int index, int slot) const;
    void SetLayerName(const char* name, int index, int slot);
    const char* GetLayerMetadata(void* handle, int slot);
    void SetLayerMetadata(const char* text, void* handle, int slot);
    const char* GetLayerStackMetadata(int slot) const;
    void SetLayerStackMetadata(const char* text, int slot);
    unsigned GetLayerFlags(void* handle, int slot);
    // Then recomputes the flags of the current slot's stack.
    void SetLayerFlags(unsigned flags, void* handle, int slot);
    void updateLayerFlags(int slot);
    bool isTextLayer(int index, int slot);
    PSDBlendMode GetLayerBlendMode(void* handle, int slot);
    void SetLayerBlendMode(PSDBlendMode mode, void* handle, int slot);
    LayerColorLabel GetLayerColorLabel(int index, int slot);
    void SetLayerColorLabel(LayerColorLabel label, int index, int slot);
    float GetLayerOpacity(int index, int slot) const;
    void SetLayerOpacity(float opacity, int index, int slot);
    void SetLayerActive(bool visible, int index, int slot, int method);
    bool isLayerActive(int index, int slot);
    void SetLayerLocked(bool locked, int index, int slot);
    bool isLayerLocked(int index, int slot);
    void SetLayerEdited(bool edited, int index, int slot);
    bool isLayerEdited(int index, int slot);
    void SetChannelLock(unsigned mask, int index, int slot);
    unsigned GetChannelLock(int index, int slot);
    // In the stack that holds handle.
    void SetLayerTextObject(LayerTextObj* text, void* handle, int);
    LayerTextObj* GetLayerTextObject(void* handle);
    void SetBackgroundColor(const PaintColor& colour, int slot, bool rebuild);
    // Null for an empty slot; the colour lives in the stack.
    const PaintColor* GetBackgroundColor(int slot) const;

    // Layer images, in the stack that holds handle (LayerStack's operations of the same names).
    ilImage* GetCurrentLayerImage(int slot);
    aw::Reference<ilSmartImage> GetLayerImage(int& x, int& y, void* handle, bool withBackground, bool inSelection,
                                              bool backgroundFirst);
    ilSmartImage* GetRawLayerImage(int& x, int& y, void* handle);
    // No undo record.
    void ReplaceLayerImage(ilSIDImage* image, void* handle, int);
    void ReplaceLayerAuxImage(ilSIDImage* image, void* handle, int slot);
    ilImage* GetLayerAuxImage(void* handle, int slot);

    // Pickups from the current layer of the slot's stack: the tip becomes the brush's shape (and
    // the stamp's mask), the texture the brush's texture. False without a stack or a pickup.
    bool PickupShape(float x, float y, float radius, float angle, float squish, int slot);
    bool PickupTexture(float x, float y, float radius, float angle, float squish, int slot);
    aw::Reference<ilSPMemoryImg> PickupImage(float x, float y, float size, float, float, int slot);

    // --- Selection, proxies, transforms and adjustments (PaintManagerSelection.cpp)
    // The selection edits leave a stroke record of the selection mask layer.
    int LassoSelection(const float* points, int count, int slot);
    // False (and no record) when nothing was selected; true for an empty slot.
    bool ClearSelectionMask(int slot);
    void FillSelectionMask(int slot);
    void SetSelectionMaskActive(int slot, bool active);
    ilSmartImage* GetSelMaskImage(int slot);
    // The selection mask of the slot's stack, for keeping and putting back whole (a recording
    // keeps the one it began with): its image (the layer's own, not a copy), offset and active
    // state; null without a stack or a selection mask layer.
    ilImage* GetSelectionMaskState(int& x, int& y, bool& active, int slot);
    // Puts one back, with a stroke record of the selection mask layer.
    void SetSelectionMaskState(ilImage* image, int x, int y, bool active, int slot);
    void GetSelMaskOffset(int& x, int& y, int slot);
    void SetSelectionDefaultDisplayOpacity(float opacity, int slot);
    void BeginProxy(ProxyParameters& parameters, int count, int* layerIndices, int slot);
    void EndProxy(int slot);
    bool InProxy(int slot);
    void ProxyXFormLayers(const LayerStackTransform& t, FilterMethod minify, FilterMethod magnify, int slot);
    // The committed transform, with a stroke record of the current stack's current layer.
    void XFormImageLayers(const LayerStackTransform& t, int count, int* layerIndices, FilterMethod minify,
                          FilterMethod magnify, int slot, bool update);
    // The view transform, its offsets made whole (halves away from zero).
    void SetLayerStackTransform(const LayerStackTransform& t, int slot);
    const LayerStackTransform* GetLayerStackTransform(int slot);
    void SetCurrentLayerOffset(LayerStackTransform t, int x, int y, int layerIndex, int slot, bool redraw,
                               bool unconstrained);
    void SetCurrentLayerOffset(LayerStackTransform t, float x, float y, int layerIndex, int slot, bool redraw,
                               bool unconstrained);
    void GetCurrentLayerOffset(int& x, int& y, int layerIndex, int slot);
    void GetCurrentLayerOffset(float& x, float& y, int layerIndex, int slot);
    void SetCurrentLayerPivot(LayerPivot pivot, int layerIndex, int slot);
    void SetLayerStackOffset(int x, int y, int slot);
    void GetLayerStackOffset(int& x, int& y, int slot);
    void GetLayerBounds(int& x, int& y, int& w, int& h, bool shrink, int layerIndex, int slot, bool flag);
    ilTile GetLayerStackBndInLayerCoord(void* handle);
    void CropLayer(const ilTile& tile, void* handle, bool recordUndo);
    // A stroke record of the layer, then the flip (collapseAndCrop first bakes the stencil of the
    // current layer's place and crops it to the canvas).
    void FlipImageLayer(bool horizontal, bool vertical, bool collapseAndCrop, void* handle);
    // Every layer mirrored about the canvas centre (a layer-stack record).
    void FlipCanvas(bool horizontal, bool vertical, int slot);
    // Every layer turned a quarter about the canvas centre (a layer-stack record); the caller
    // resizes the canvas. progress, when given, runs to 0.98.
    void SimpleRotateLayerStack(bool clockwise, int slot, awUtil::AsyncTaskProgress* progress);
    // LayerStack::ColorAdjust with a stroke record of the current layer.
    void ColorAdjust(void* handle, int slot, ColorAdjustParm* parm, aw::Reference<ImageAnalysisData>& analysis);
    // Adjusts any image in place (the dialogs' previews).
    void ColorAdjust(ilImage* image, ColorAdjustParm* parm, aw::Reference<ImageAnalysisData>& analysis);
    PaintColor GetWarpDefaultDisplayColor() const { return m_warpDisplayColor; }
    float GetWarpDefaultDisplayOpacity() const { return m_warpDisplayOpacity; }
    void ScreenToLayerStackCoords(float& x, float& y, int slot);
    void LayerStackToScreenCoords(float& x, float& y, int slot);
    void ScreenToCurrentLayerCoords(float& x, float& y, int layerIndex, int slot);

    // --- Flood fill (PaintManagerFloodFill.cpp)
    // The stack's smooth flood fill (see LayerStack::DoSmoothFloodFill) in the stack of slot,
    // with a stroke record of its current layer (kept as the pending fill record) added first
    // when the undo gate allows and the current stack shows no proxy. An empty slot only tells
    // the user, through the host's status line.
    void DoSmoothFloodFill(int x, int y, float tolerance, const PaintColor& colour, bool allLayers, void* handle,
                           int slot);
    PntUndoStroke* GetPendingFillRecord() const { return m_pendingFillRecord; }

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
    // The dab material made over the current stack's processed image (with its reductions), for
    // the strokes that paint from it; one count held.
    ImagePaintObj* m_processedSource = nullptr;
    bool m_inOperation = false;
    bool m_inBrushStroke = false;
    // True while a brush preview dab is being drawn.
    bool m_drawingBrushPreview = false;
    Stroke* m_stroke = nullptr;         // only during a brush stroke
    StrokeImpl* m_strokeImpl = nullptr; // only during a brush stroke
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
    // A stroke point in the current layer's coordinates (layerX, layerY) and the stack's
    // (canvasX, canvasY, where a symmetric stroke's first point picks its half of the canvas).
    void addLayerStrokePoint(LayerStack* stack, float layerX, float layerY, float canvasX, float canvasY, float radius,
                             float opacity, float squish, float angle);
    // The stack of a valid, occupied slot (-2: the current one), else null.
    LayerStack* stackAt(int slot) const;
    // The stack holding handle (slots tried from 0), its slot into slot.
    LayerStack* stackHoldingHandle(void* handle, int& slot) const;
    // The processed image of the current stack released (set to null).
    void releaseProcessedImage();
    // SetBlurBrush (blur) or SetSharpenBrush.
    void switchProcessedBrush(bool blur, bool on, bool apply);
    // After a setting of the blur (sharpen) brush changed: rebuilt when that brush is on.
    void rebuildProcessedBrush(bool blur);
    // The dab source for a stroke or a preview when the stack has a processed image.
    bool useProcessedImageSource(LayerStack* stack);
    // The material over processed (made when it is not the one kept).
    ImagePaintObj* processedSource(ilSmartImage* processed);
    // The interpolator the stroke record asks for (never null).
    Interpolate2D* makeInterpolator(LayerStack* stack);

    // Arms the thumbnail timer (stopped first when it runs) for the current canvas as it is now.
    void armThumbnailTimer();

    static int sm_thumbnailTimer;
    // The current canvas (its stack and thumbnail signature) as the last armed timer saw it.
    std::uint64_t m_thumbnailSignature = 0;
};

// The thumbnail timer's function (data unused).
void PaintManagerEndStrokeIdleHandler(void* data);

// The process's paint engine.
extern PaintManager PaintCore;

// While one lives, the engine keeps no undo records; then undo is suspended or not as before.
class PaintUndoSuspended {
public:
    PaintUndoSuspended() : m_wasSuspended(PaintCore.SuspendUndo(true)) {}
    ~PaintUndoSuspended() { (void)PaintCore.SuspendUndo(m_wasSuspended); }
    PaintUndoSuspended(const PaintUndoSuspended&) = delete;
    PaintUndoSuspended& operator=(const PaintUndoSuspended&) = delete;

private:
    bool m_wasSuspended;
};
