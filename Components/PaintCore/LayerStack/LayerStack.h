#pragma once
// One canvas of the paint engine: the layers of a document as a doubly linked list from the
// bottom up, a separate one-channel selection mask layer named "Selection", the current layer
// and the painters that draw into it, the background colour, the view transform, the offset of
// the canvas inside the host's image plane, the regions waiting to be redrawn, the display
// composites and the layers blend cache.
//
// While the user paints only the current layer changes, so the stack keeps the composite of the
// layers below the current one (over the background colour) and of those above it, and redraws
// a damaged rectangle of the image plane as below + current layer + above, whatever the layer
// count. The image plane (canvas resolution, in the memory of the host's viewer image) is then
// resampled through the view transform into the virtual frame buffer (screen resolution).
//
// Addressing: a layer index is 1-based from the bottom; count + 1 names the selection mask
// layer and -2 the current layer; any other value names nothing (null, or -1 where an integer
// is returned). A layer handle is a layer id as void* (-1 none, -2 the current layer); lookup by
// handle tries the selection mask layer first, then the list from the bottom. A mask or stencil
// layer sits directly above its owner, and structural operations move and delete an owner
// together with that run.
//
// Canvas coordinates are the layers' common space; a layer's pixels are canvas coordinates
// minus its offset; the image plane is canvas coordinates plus the stack offset. Rows run
// bottom up, as in every image.
//
// Reference-counted as a Resource; it holds one count on every layer of its list and on the
// selection mask layer. A copy (LayerStack(LayerStack*)) clones the layers and shares the
// composites and painters with its source. Operations that find no layer do nothing. Main thread
// only, like every engine call; timers fire from the host's pulse on the main thread.
//
// LayerStack.cpp: construction, copies and the structural operations.
// LayerStackComposite.cpp: composites, the image plane and the frame buffers.
// LayerStackUpdate.cpp: update regions, forced and timed updates, marching ants.
// LayerStackEdit.cpp: clearing, offsets and cropping; the mask composite.
// LayerStackAttributes.cpp: layer attributes.
// LayerStackSelection.cpp: the selection mask, the lasso, cropping a layer.
// LayerStackImages.cpp: layer images, pickups and the colour adjustment of a layer.
// LayerStackProxy.cpp: proxies, layer transforms and flips, coordinates.
// LayerStackMerge.cpp: merging and full composites.
// LayerStackFloodFill.cpp: the smooth flood fill.

#include "LayerStackTransform.h"
#include "LayerTypes.h"
#include "LayersBlendCache.h"
#include "PSDBlendMode.h"
#include "PaintColor.h"
#include "ProxyParameters.h"
#include "Resource.h"
#include "StrokeParameters.h"
#include "awReference.h"
#include "ilSmartImage.h"
#include "ilTile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ColorAdjustParm;
class ImageAnalysisData;
class ImagePaintObj;
enum FilterMethod : std::int32_t;
class ilImage;
class ilSIDImage;
class ilSmartImage;
class ilSPMemoryImg;
class ImageBlender;
class Layer;
class LayerTextObj;
class MaskingPaintOps;
class PaintOps;
class SketchFloodFillOperation;
struct ViewerParms;

class LayerStack : public Resource {
public:
    // A stroke may paint this far (pixels) beyond the canvas on every side.
    static constexpr int kBrushClipMargin = 256;
    // The period of the marching-ants timer, milliseconds.
    static constexpr int kMarchingAntsMilliseconds = 100;
    static constexpr const char* kSelectionLayerName = "Selection";

    // A new, empty canvas with a viewer made by the host for stack slot id, and its empty
    // selection mask layer.
    LayerStack(const ViewerParms& parms, int id);
    // A copy for the whole-stack undo record: clones of the source's layers, sharing the source's
    // viewer, composites, painters and frame buffer. Ends a proxy running on the source.
    explicit LayerStack(LayerStack* source);
    ~LayerStack() override;
    LayerStack(const LayerStack&) = delete;
    LayerStack& operator=(const LayerStack&) = delete;

    // Back to the empty state (releases images and painters, not the layers themselves).
    void Init();

    // --- Layers
    // A new layer from copies of image (null: an empty one; one channel for masks and stencils)
    // and stencil, at position (an index as for AddLayerToStack) with offset (x, y). shape makes
    // a shape layer of shapeType (Shape::ShapeType; a warp's geometry image is a second copy of
    // image); the fifth argument is not consulted. Returns the index of the new current layer,
    // or -1 when a mask or stencil would be attached to a shape layer.
    int AddLayer(ilImage* image, ilImage* stencil, bool mask, bool stencilLayer, bool unused, bool shape,
                 int shapeType, int position, bool rebuild, int x, int y, bool forceAlphaValid);
    // Takes a count on layer, inserts it and makes it current; rebuild rebuilds the composites
    // (else they are rebuilt lazily). Returns its index.
    int AddLayer(Layer* layer, int position, bool rebuild);
    // Inserts without any other effect: above the layer at position (-2: the current layer),
    // at the bottom when position names no layer of the list, at the top when it names the
    // selection mask layer. With keepMasksAttached a four-channel layer goes above the masks and
    // stencils of that layer.
    void AddLayerToStack(Layer* layer, bool keepMasksAttached, int position);
    // Unlinks without releasing; a layer that is not in the list is only cut from its links.
    void RemoveLayerFromStack(Layer* layer);
    // Removes and releases a layer; the only layer of the list is emptied instead.
    void DeleteLayer(Layer* layer);
    // The layer of handle with its masks and stencils; update rebuilds and redraws.
    void DeleteCurrentLayer(void* handle, bool update);
    // Every layer of the list; the selection mask layer stays.
    void DeleteAllLayers();
    // A copy of the current layer (cropped to the brush clipping rectangle first, without what
    // the mask composite protects) above it, named "<name>-<n>".
    void DuplicateCurrentLayer(bool unused);
    // Moves the current layer with its masks and stencils directly below the layer now at index
    // target (to the top when target is above the count).
    void MoveCurrentLayer(int target);
    // index is clamped to 1..count + 1. redraw recomposites and redraws the canvas; force
    // selects the layer again even when it is current.
    void SetCurrentLayer(int index, bool redraw, bool force);
    // The current layer's index (count + 1 for the selection mask layer), -1 when none.
    int GetCurrentLayer() const;
    Layer* GetCurrentLayerPtr() const { return m_currentLayer; }
    Layer* GetLayerFromIndex(int index) const;
    Layer* GetLayerFromHandle(void* handle) const;
    // The layer's handle, (void*)-1 when the index names none.
    void* GetLayerHandle(int index) const;
    // count + 1 for the selection mask layer, -1 for null or a layer not in the list.
    int GetIndexFromLayer(const Layer* layer) const;
    int GetLayerCount() const { return m_layerCount; }
    Layer* GetBottomLayer() const { return m_bottomLayer; }
    Layer* GetTopLayer() const { return m_topLayer; }
    Layer* GetSelectionMaskLayer() const { return m_selectionMaskLayer; }
    // Recomputes the raster, above-background and below-background bits of every flag word.
    void updateLayerFlags();
    // The same after layer was added: only its own word when it went on top (and is no
    // background), else every word.
    void updateLayerFlagsAfterAdding(Layer* layer);
    // Points the painter at the current layer's stencil (on) or colour image. Ignored during a
    // brush stroke.
    void TargetStencil(bool on);
    bool IsTargetStencil() const { return m_targetStencil; }

    // --- Viewer and appearance
    void* GetViewer() const { return m_viewer; }
    ViewerParms* GetViewerParms();
    // Hands the parameters to the host and wraps the (possibly new) viewer image.
    void SetViewerParms(const ViewerParms& parms);
    void SetTransform(const LayerStackTransform& t) { m_viewTransform = t; }
    const LayerStackTransform& GetTransform() const { return m_viewTransform; }
    PaintColor GetBackgroundColor() const { return m_backgroundColor; }
    // rebuild rebuilds the below composite; the canvas is redrawn in any case.
    void SetBackgroundColor(const PaintColor& rgba, bool rebuild);
    // The background colour as bytes R, G, B, A (red in the low byte).
    std::uint32_t GetPackedBackgroundColor() const;
    // A new image of the viewer image's size holding the composite of all layers, without the
    // selection display.
    aw::Reference<ilSPMemoryImg> GetCompositeImage();
    // Position of the canvas origin inside the image plane.
    void SetLayerStackOffset(int x, int y);
    void GetLayerStackOffset(int& x, int& y) const;
    // Free text the file formats keep with the canvas (copied; null clears it).
    const char* GetLayerStackMetadata() const { return m_hasMetadata ? m_metadata.c_str() : nullptr; }
    void SetLayerStackMetadata(const char* text);

    // --- Proxies, layer transforms and coordinates (LayerStackProxy.cpp). While a proxy runs each
    // layer it covers shows a working image; the untouched pixels come back when it ends.
    // Starts a proxy over the layers at indices (ending a running one first). The stack takes
    // parameters' signals over; the caller's record is left without them.
    void BeginProxy(ProxyParameters& parameters, int count, int* indices);
    // Puts the proxied layers' pixels back, then emits the end query and end signals (also safe
    // when no proxy runs).
    void EndProxy();
    bool InProxy() const { return m_inProxy; }
    int GetProxiedLayerCount() const { return m_proxiedLayerCount; }
    const ProxyParameters& GetProxyParameters() const { return m_proxyParameters; }
    // Shows t on the proxied layers and redraws. With a display, only the part of the canvas it
    // shows (and a margin) is resampled and redrawn; CoverProxy resamples more when it moves.
    void ProxyXFormLayers(const LayerStackTransform& t, FilterMethod minify, FilterMethod magnify);
    // The canvas area the display shows (layer-stack pixels, cut to the canvas); false without
    // a display size or with a view that maps it nowhere.
    bool ProxyViewRegion(ilTile& region);
    // Resamples the proxied layers' live preview over region (layer-stack pixels) where it is
    // not yet, and damages what changed; the display's composites call it first.
    void CoverProxy(const ilTile& region);
    // The live transform at the display's resolution. While a proxy asks for it
    // (ProxyParameters::SetViewResolutionPreview) over the current layer alone, and the display
    // is zoomed out to half or less, ProxyXFormLayers resamples none of the canvas: the
    // display's picture is made here instead, width by height pixels (bottom row first, as the
    // viewers draw), from one resample of the layer's source straight to the display's pixels
    // through the transform and the view, composited over the composites below and under those
    // above taken at the canvas pixel under each pixel's centre; pixels off the canvas are
    // transparent. Null (no count for the caller) when the display is to take the composite:
    // a composite asked for meanwhile, or a view no longer zoomed out, first resamples what the
    // display shows at the canvas's resolution (settleViewPreview).
    ilSPMemoryImg* GetViewPreviewImage(int width, int height);
    bool HasViewPreview() const { return m_viewPreview; }
    // Applies t to the layers at indices for good; update redraws at once.
    void XFormImageLayers(const LayerStackTransform& t, int count, int* indices, FilterMethod minify,
                          FilterMethod magnify, bool update);
    // Mirrors the layer of handle about the canvas centre and redraws the canvas.
    void FlipImageLayer(bool horizontal, bool vertical, void* handle);
    // Moves a layer mirrored within its own bounds so that it is mirrored about the canvas centre.
    void AdjustOffsetAfterFlip(Layer* layer, bool horizontal, bool vertical);
    // Sets the pivot (canvas coordinates of the image plane) of the layer at index.
    void SetCurrentLayerPivot(LayerPivot pivot, int index);
    // The layer's bounds (in canvas coordinates with inCanvas, else its pixels'); shrink shrinks
    // them first; flag goes to the layer. All 0 when the index names no layer.
    void GetLayerBounds(int& x, int& y, int& width, int& height, bool shrink, int index, bool inCanvas, bool flag);
    void ScreenToLayerStackCoords(float& x, float& y);
    void LayerStackToScreenCoords(float& x, float& y);
    // A point in the pixels of the layer at index onto the screen.
    void CurrentLayerToScreenCoords(float& x, float& y, int index);
    // The whole image plane in the pixels of the layer of handle; all zero for no layer.
    ilTile GetLayerStackBndInLayerCoord(void* handle);

    // --- Merging and full composites (LayerStackMerge.cpp)
    // Merges the layer of handle upper into the layer of handle lower, which becomes current.
    void MergeLayers(void* upper, void* lower, bool unused);
    // Merges the layers (only the visible ones with visibleOnly) into the lowest one.
    void MergeAllLayers(bool visibleOnly);
    // A new image (one count for the caller) holding the composite of the drawn layers whose flag
    // word meets flagMask, over the background colour when flagMask has 0x8000, else over
    // transparent. The layers stay as they are.
    ilSmartImage* CompositeAll(unsigned flagMask);
    // The union of the visible layers' bounds, canvas coordinates.
    ilTile getMinimumBounds();

    // --- Display composites and frame buffers (LayerStackComposite.cpp)
    // The host's screen buffer of width by height packed pixels (not owned), or null for the
    // display buffer shared by all stacks.
    void SetVirtualFrameBuffer(unsigned* pixels, int width, int height);
    // The composite of the layers below the current one over the background colour into below
    // (null when none is drawn). The tile is not consulted: the whole canvas is rebuilt.
    void MakeBelow(aw::Reference<ilSmartImage>& below, ilTile* unused = nullptr);
    // The same into the stack's own below composite.
    void MakeBelow(ilTile* unused = nullptr);
    // The composite of the layers above the current one into above: null when none is drawn or
    // when a layer above has a blend mode other than normal (each is then drawn per update).
    // Rebuilds the mask composite.
    void MakeAbove(aw::Reference<ilSmartImage>& above, bool showSelection, ilTile* unused = nullptr);
    // Recomposites the update region into the image behind target (at the stack offset) from
    // below, the current layer and above; builds a missing composite outside strokes and brush
    // previews.
    void UpdateImagePlaneBits(aw::Reference<ilSmartImage>& above, aw::Reference<ilSmartImage>& below,
                              bool showSelection, PaintOps* target);
    // A new image of the viewer image's size holding the full composite.
    aw::Reference<ilSPMemoryImg> GetUpdateImagePlaneBits(bool showSelection);
    // Brings the image plane up to date; with render also draws it through the view transform
    // into the virtual frame buffer and returns that, else returns the image plane. No count for
    // the caller.
    ilSPMemoryImg* GetUpdateImage(bool render);
    // The painter strokes draw with: on the current layer's colour image (or stencil), wrapped
    // in the masking painter while a mask composite exists. Kept as it is during a brush stroke.
    PaintOps* GetCurrentLayerPainter();
    // The viewer image was replaced or resized: wraps it again and redraws. remakeComposites
    // false keeps the composites above and below the current layer as they are, for a caller
    // that has just made them for the whole canvas and only parks the image plane (the save's
    // 1 x 1 stand-in): each composite draws every layer, which for a stack of many layers paged
    // out costs a page-in of each.
    void NotifyImagePlaneResize(bool remakeComposites = true);
    ilSmartImage* GetBelowComposite() const { return m_belowComposite.get(); }
    ilSmartImage* GetAboveComposite() const { return m_aboveComposite.get(); }
    bool IsAboveCompositeUsable() const { return m_aboveCompositeUsable; }
    ilSmartImage* GetMaskComposite() const { return m_maskComposite.get(); }
    ilSPMemoryImg* GetImagePlane() const { return m_imagePlane.get(); }
    PaintOps* GetImagePlanePainter() const { return m_imagePlanePainter.get(); }
    ilSPMemoryImg* GetVirtualFrameBuffer() const { return m_virtualFrameBuffer.get(); }
    // The display buffer shared by the stacks without a host frame buffer (null before the first
    // stack). A stack keeps the buffer it wraps alive through its own count, so replacing the
    // shared one when the display size changes never frees memory another stack still draws into.
    static ilSPMemoryImg* sSharedDisplayBuffer();
    // The shared display buffer at the host's display size: replaced by a new zero-filled one
    // when the size differs (or there is none yet).
    static ilSPMemoryImg* sDisplayBufferAtHostSize();
    LayersBlendCache& GetBlendCache() { return m_blendCache; }
    // Composites are not built while suspended (counted). When the count returns to 0,
    // ResumeComposites rebuilds them and damages the whole canvas if a rebuild was asked for
    // meanwhile; otherwise they still hold, and only what was damaged meanwhile (and dropped by
    // an update that could not composite) is damaged again.
    void SuspendComposites();
    void ResumeComposites();
    int GetCompositesSuspended() const { return m_compositesSuspended; }
    // Composites made so far (the suspended requests not counted): each costs every layer on its
    // side of the current one.
    unsigned GetCompositesMade() const { return m_compositesMade; }

    // --- Update regions and timed updates (LayerStackUpdate.cpp)
    void DamageRegion(const ilTile& tile);
    void DamageVFBRegion(const ilTile& tile);
    // The update region grown by the painter's modified rectangle (moved into canvas
    // coordinates and by 1 pixel), clipped to the canvas. Never null.
    ilTile* GetUpdateRegion();
    void SetUpdateRegion(const ilTile& tile) { m_updateRegion = tile; }
    // The painter forgets its modified rectangle; the update and frame-buffer regions empty.
    void ResetUpdateRegion();
    const ilTile& GetLastUpdateRegion() const { return m_lastUpdateRegion; }
    const ilTile& GetFrameBufferRegion() const { return m_frameBufferRegion; }
    void SetBrushPreviewRegion(const ilTile& tile) { m_brushPreviewRegion = tile; }
    ilTile GetBrushPreviewRegion() const { return m_brushPreviewRegion; }
    void ResetBrushPreviewRegion() { m_brushPreviewRegion = ilTile(); }
    // The brush preview region grown by 1 (and by 0.5 / view scale more below scale 1) joins
    // the update region.
    void DamageBrushPreviewRegion();
    // The whole canvas is damaged (composites rebuilt as asked) and updated.
    void RedrawEntireCanvas(bool below, bool above);
    // The same, with the image plane composited before it returns also while updates are
    // deferred: its callers read the image plane at once (a save, a print), and after a fill the
    // host's next paint would come too late; the plane would still hold an earlier frame, a
    // brush preview dab taken away since among it.
    void RedrawEntireCanvasNow(bool below, bool above);
    // ForceUpdate for a caller that resets the regions right after, or whose change must show
    // whether or not the host paints again soon (a brush preview taken away): a deferred stack
    // recomposites first, since the host's paint would come too late to see them.
    void forceUpdateBeforeReset();
    // Deferred: asks the host to redraw (unless it is busy). Otherwise recomposites the update
    // region into the image plane at once and, with reset after update, empties the regions.
    void ForceUpdate();
    // Deferred updates: set by the flood fill and the colour adjustment and kept from then on.
    void SetDeferredUpdate(bool on) { m_deferredUpdate = on; }
    bool IsDeferredUpdate() const { return m_deferredUpdate; }
    void SetResetAfterUpdate(bool on) { m_resetAfterUpdate = on; }
    // The host learns that the stack changed, then the paint manager's change signal.
    void Notify(bool structureChanged);
    // The blend cache drops the runs holding layer (null is ignored).
    void NotifyLayerChanged(Layer* layer);
    // The host's redraw bracket; EndUpdate empties the regions.
    void BeginUpdate() {}
    void EndUpdate() { ResetUpdateRegion(); }
    void BeginTimerBasedUpdate(int milliseconds);
    void EndTimerBasedUpdate();
    void CheckTimerBasedUpdate();
    // The marching-ants timer's callback (data: the stack); it re-arms itself.
    static void MarchingAntsTimerFunc(void* stack);
    int GetMarchingAntsTimer() const { return m_antsTimer; }
    std::uint32_t GetMarchingAntsPhase() const { return m_antsPhase; }
    // The canvas bounds, brought up to date.
    ilTile* GetCanvasBounds();
    // The canvas on screen (view transform without rotation), cut to the screen.
    ilTile GetCanvasScrnBounds();

    // --- Clearing, offsets and cropping (LayerStackEdit.cpp)
    // Canvas bounds from the image plane; the painter's clipping rectangle follows the current
    // layer with a margin of kBrushClipMargin.
    void UpdateBrushClippingRect();
    // The brush clipping rectangle for layer (its pixel coordinates).
    ilTile BrushClippingRectFor(Layer* layer) const;
    // Empties the selection mask (making the layer on first use).
    void ClearSelectionMask();
    // Clears the current layer's pixels (within the selection, or what its masks leave open);
    // the display follows through the painter's modified rectangle.
    void ClearCurrentLayerImage();
    // The same, redrawing at once.
    void ClearCurrentLayer();
    // Clears the current layer where the selection lets painting through.
    void ClearLayerImageBySelMask(void* handle);
    // Opaque black and white squares of size pixels over the canvas, black first.
    void FillCurrentLayerWithCheckers(int size);
    // Moves the layer at index to (x, y); unless unconstrained its content keeps touching the
    // canvas. redraw updates at once.
    void SetCurrentLayerOffset(LayerStackTransform t, float x, float y, int index, bool redraw, bool unconstrained);
    void SetCurrentLayerOffset(LayerStackTransform t, int x, int y, int index, bool redraw, bool unconstrained);
    // The layer's offset; outputs untouched when the index names none.
    void GetCurrentLayerOffset(int& x, int& y, int index);
    void GetCurrentLayerOffset(float& x, float& y, int index);
    // Folds the stack offset into the layers' offsets.
    void NormalizeLayerStackOffset();
    // A screen point into the pixel coordinates of the layer at index (canvas coordinates when
    // the index names none).
    void ScreenToCurrentLayerCoords(float& x, float& y, int index);
    void CropLayerToBrushClippingRect(void* handle);
    void CropLayerToCanvasBounds(void* handle);
    // Rebuilds the mask composite: the selection when it has content and the current layer is
    // not the selection mask layer, else the current layer's own masks (or none). Nothing while
    // composites are suspended, during a stroke or a brush preview. The tile is not consulted.
    void MakeMaskComposite(ilTile* unused = nullptr);
    bool IsSelectionMaskInUse() const { return m_selectionMaskInUse; }

    // --- Layer attributes (LayerStackAttributes.cpp). An index names no layer as above: getters
    // then answer 0, false or null and setters do nothing.
    const char* GetLayerName(int index) const;
    const char* getLayerMetadataStr(int index) const;
    unsigned getLayerFlags(int index);
    PSDBlendMode getLayerBlendMode(int index);
    LayerColorLabel getLayerColorLabel(int index);
    float GetLayerOpacity(int index) const;
    bool isLayerActive(int index);
    bool isLayerLocked(int index);
    bool isLayerEdited(int index);
    unsigned GetChannelLock(int index);
    bool isLayerMask(int index);
    bool isMaskActive(int index);
    bool isLayerThumbnailDirty(int index);
    // No count for the caller.
    LayerTextObj* GetLayerTextObject(int index);
    // The place in the list (-2: the current layer's, -1 when that is the selection mask layer);
    // count + 1 for the selection mask layer's id; -1 for none.
    int GetLayerIndex(void* handle);
    // The bottom layer's id, (void*)-1 for an empty list.
    void* GetBottomLayerHandle();
    // Layers showing thumbnails whose thumbnail is not ready for the canvas.
    int GetThumbnailNotReadyLayerCount();
    // What the layers' thumbnails depend on, folded into one number: the canvas region, the
    // stack offset and the stamp of the stack's content group, which every change of the set or
    // order of the layers, of a layer's colour image or whole-pixel offset (Layer::SetContentGroup)
    // and every write into a layer's colour image or a paged seed behind it moves. It changes
    // with any of these, and costs the same however many layers the stack holds.
    std::uint64_t GetThumbnailSignature();
    // The layer's thumbnail (see Layer::GetThumbnailImage: the caller owns the count), or null.
    ilSPMemoryImg* getLayerThumbnailImage(int index, float scale);
    // These notify the stack's change; none compares with the old value.
    void SetLayerName(const char* name, int index);
    void setLayerMetadataStr(const char* text, int index);
    void setLayerFlags(unsigned flags, int index);
    // Also drops the layer's cached runs; redraws nothing.
    void setLayerBlendMode(PSDBlendMode mode, int index);
    void setLayerColorLabel(LayerColorLabel label, int index);
    // Rebuild the composite the layer lies in and redraw; nothing for the present value.
    void SetLayerOpacity(int index, float opacity);
    void SetLayerActive(int index, bool visible, int method);
    // Store only. A background layer cannot be unlocked.
    void SetLayerLocked(int index, bool locked);
    void SetLayerEdited(int index, bool edited);
    void SetChannelLock(int index, unsigned lock);
    void setLayerThumbnailDirty(int index);
    // Rebuilds the mask composite; for the selection mask layer also redraws at once.
    void SetMaskActive(bool active, int index);
    // The layer takes a count on text (null or the present object: nothing).
    void SetLayerTextObject(LayerTextObj* text, int index);
    void setStampBlendStyle(StrokeParameters::EStampBlendStyle style);

    // --- Selection mask and lasso (LayerStackSelection.cpp). Mask values protect: 0 lets
    // painting through, 255 keeps the pixel.
    // Opens the closed polygon through count screen points (x, y pairs) in the selection mask:
    // its coverage is erased from the mask. Points are first moved by 1/255 where they would lie
    // on a pixel edge or centre. Only the part within the brush clipping rectangle of the
    // selection is rendered. 1 when the selection was changed, 0 for no points or no memory.
    int LassoSelection(const float* points, int count);
    // Erases image's alpha, moved by (dx, dy) rounded half away from zero, from the selection
    // mask (made first when there is none).
    void SubtractFromSelection(ilSIDImage* image, float dx, float dy);
    // Protects everything: 255 over the mask's bounds and as its fill value.
    void FillSelectionMask();
    // The selection's mask active state, shown or hidden with it.
    void SetSelectionMaskActive(bool active);
    // The selection mask as it stands: its image (shared, not copied), its offset and whether it
    // is active; a null image without a selection mask layer.
    ilImage* GetSelectionMaskState(int& x, int& y, bool& active) const;
    // Puts a selection mask back: the layer takes its own copy of image (made when missing), the
    // offset and the active state, and the composites and the display follow.
    void SetSelectionMaskState(ilImage* image, int x, int y, bool active);
    // The selection mask's image while its mask is active, else null; no count for the caller.
    ilSmartImage* GetSelMaskImg() const;
    // The selection mask layer's integer offset (outputs untouched without one).
    void GetSelMaskOffset(int& x, int& y) const;
    // The opacity of the selection's display: kept for a selection layer made later, applied
    // (and redrawn) at once when the selection is shown.
    void SetSelectionDefaultDisplayOpacity(float opacity);
    float GetSelectionDefaultDisplayOpacity() const { return m_selectionDisplayOpacity; }
    // Makes the layer of handle transparent outside tile (canvas coordinates); redraws nothing.
    void CropLayer(const ilTile& tile, void* handle);

    // --- Layer images, pickups and colour adjustment (LayerStackImages.cpp). A handle names the
    // layer as GetLayerFromHandle does.
    // The layer's own colour image (no copy, no count for the caller), tried for a shrink first;
    // x, y receive the layer's integer offset. Null (outputs untouched) when the handle names none.
    ilSmartImage* GetRawLayerImage(int& x, int& y, void* handle);
    // A new image of the layer as the compositor sees it (opacity and stencils applied), and in
    // x, y where its origin lies on the canvas. inSelection keeps only what an active selection
    // leaves open; withBackground lays the layer over the background colour (first, under the
    // pixels, with backgroundFirst and a selection; else afterwards, under what is left). Null
    // when the handle names no layer.
    aw::Reference<ilSmartImage> GetLayerImage(int& x, int& y, void* handle, bool withBackground, bool inSelection,
                                              bool backgroundFirst);
    // The layer's colour image becomes a copy of image (nothing for no layer).
    void ReplaceLayerImage(ilSIDImage* image, void* handle);
    // Adjusts colours as parms says: the layer of handle is read and the result written through
    // the current layer's painter, so only where the selection lets it (callers pass -2). The
    // stack's updates are deferred from then on. Nothing for an empty layer or without a painter.
    void ColorAdjust(void* handle, ColorAdjustParm* parms, aw::Reference<ImageAnalysisData>& analysis);
    // Pickups from the current layer around the screen point (x, y), turned back by the brush
    // angle in steps of 3 degrees and unsquished: a one-channel brush tip (the alpha of a colour
    // layer) and a four-channel texture, radius * 2 rounded on a side, and a square image of
    // size pixels (truncated). Null without a current layer or a colour image that fits.
    aw::Reference<ImagePaintObj> PickupShape(float x, float y, float radius, float angle, float squish);
    aw::Reference<ImagePaintObj> PickupTexture(float x, float y, float radius, float angle, float squish);
    aw::Reference<ilSPMemoryImg> PickupImage(float x, float y, float size, float, float);
    // A new in-memory image of size (width, height, channels) holding image's region at (x, y),
    // turned by sPickupTurn(angle) about its centre and stretched by 1 / squish in height about
    // its middle row. Null when the memory cannot be had.
    static aw::Reference<ilSPMemoryImg> _UnrotateUnsquish(ilSIDImage* image, int x, int y, ilSize size, float angle,
                                                          float squish);
    // The turn (degrees) a pickup applies for a brush angle: the angle in whole steps of 3
    // degrees, rounded half away from zero, and reversed.
    static float sPickupTurn(float angle);
    // The largest side of a pickup; a larger one is refused.
    static constexpr int kLargestPickupSide = 8192;
    // The background colour itself, for the paint manager's pointer to it.
    const PaintColor& GetBackgroundColorRef() const { return m_backgroundColor; }

    // --- The paint manager's blur and sharpen brushes and display flags (PaintManager*.cpp)
    // The blurred or sharpened copy of the current layer those brushes paint from (null when
    // none); the stack's permissions for them, cleared while the brush editor drags a slider.
    ilSmartImage* GetProcessedImage() const { return m_processedImage.get(); }
    // Takes a count on image (null releases the present one).
    void SetProcessedImage(ilSmartImage* image);
    bool IsBlurAllowed() const { return m_blurAllowed; }
    bool IsSharpenAllowed() const { return m_sharpenAllowed; }
    void SetBlurAllowed(bool on) { m_blurAllowed = on; }
    void SetSharpenAllowed(bool on) { m_sharpenAllowed = on; }
    // Flags the host's viewer reads when it redraws.
    bool GetDisplayUpdate() const { return m_displayUpdate; }
    bool GetResetDamagedTile() const { return m_resetDamagedTile; }
    void SetDisplayUpdate(bool on) { m_displayUpdate = on; }
    void SetResetDamagedTile(bool on) { m_resetDamagedTile = on; }

    // --- Flood fill (LayerStackFloodFill.cpp)
    // Fills from the screen point (x, y) into the layer handle names (-2: the current layer),
    // tolerance 0 to 1, colour premultiplied unless a colour channel exceeds alpha (it is then
    // premultiplied here). allLayers samples the composite of all layers over the background;
    // otherwise the layer itself, and a click on an empty layer fills the canvas area of the
    // current layer. Nothing for a point outside the canvas (the column and row just beyond
    // its right and bottom edges still count), a missing layer or one without a paged image.
    void DoSmoothFloodFill(int x, int y, float tolerance, PaintColor colour, bool allLayers, void* handle);
    // Fills the canvas area of the current layer with the fill colour of the last fill (its
    // alpha in every byte for a mask layer), through the selection when one confines painting.
    void FillCurrentLayer();
    // Marks and shows the region of the last fill, every pixel it blended (nothing without one).
    void UpdateFloodFilledRegion(Layer* layer, bool allLayers);
    // The operation of the last fill: kept only while the stack is in proxy.
    SketchFloodFillOperation* GetFloodOperation() const { return m_floodOperation.get(); }
    // The colour of the last fill, premultiplied.
    PaintColor GetFillColor() const { return m_fillColor; }

    // --- The composites' drawing of one layer, for other composites of the stack (the image
    // colour preview). Target images are in canvas pixels.
    // The region of layer's pixels the composites draw: its bounds, or the whole canvas (in its
    // pixels) when its image is not transparent beyond them; empty without a colour image.
    ilTile compositeRegionOf(Layer* layer) const;
    // Draws layer over painter's target as the composites do (its region, its display image,
    // its blend mode).
    void drawLayerInto(Layer* layer, PaintOps* painter);
    // A layer the composites draw: visible, opacity above the threshold, not a mask or stencil.
    static bool isDrawn(Layer* layer);

private:
    // Layer images: image becomes layer's colour image, and a painter of the stack that drew into
    // the old one draws into it instead (the painter does not hold its target).
    void replaceColorImageOf(Layer* layer, ilImage* image);
    // Points the painter at layer's working (or restored) colour image, or its stencil while the
    // stencil is painted, keeping the painter and its extra-precision image (proxies).
    void retargetPainterForProxy(Layer* layer);
    // Whether the live transform is to be shown at the display's resolution (see
    // GetViewPreviewImage).
    bool viewPreviewWanted();
    // ProxyXFormLayers' work then: the current layer's preview prepared, none of it resampled.
    void proxyXFormAtView(const LayerStackTransform& t, FilterMethod minify, FilterMethod magnify);
    // Leaves the display-resolution preview: what the display shows is resampled at the
    // canvas's resolution and damaged.
    void settleViewPreview();
    // The merges' drawing of source into target's colour image through the painter (see
    // LayerStackMerge.cpp).
    void mergeDraw(Layer* source, Layer* target);
    // Bakes target's stencil, stencil composite and opacity into its colour image before a merge
    // draws into it.
    void mergeBakeTarget(Layer* target);
    // The layer when it is a shape layer, else null (ShapeLayer::As_ShapeLayer).
    static Layer* As_ShapeLayer(Layer* layer);
    // The one-channel selection mask layer, made on first use.
    void makeSelectionMaskLayer();
    // The layer at 1-based position in the list, or null.
    Layer* layerAtPosition(int position) const;
    // Releases the stack's count on layer; the painters let go of its images first.
    void releaseLayer(Layer* layer);
    // The painters keep no pointer to layer's images.
    void detachPaintersFrom(Layer* layer);
    // Recomposites the update region now (unless suspended, empty or without a current layer)
    // and tells the host.
    void recompositeNow();
    // Starts the marching-ants timer under selection draw style 1 with a selection mask layer.
    void startMarchingAntsIfWanted();
    void stopMarchingAnts();
    // A new image plane over the viewer image and its painter (none without a viewer image).
    void wrapImagePlane();
    // The canvas bounds from the image plane's bounds minus the stack offset.
    void refreshCanvasBounds();
    // The virtual frame buffer becomes the shared display buffer (brought to the display size).
    void wrapSharedDisplayBuffer();
    // The current layer's position compared with layer's (-1 below, 0 same, 1 above).
    int positionAgainstCurrent(Layer* layer) const;
    // Clears tile of layer's colour image through mask (one channel, at the given offset from
    // the layer's pixels): what the mask protects stays.
    void clearThroughMask(Layer* layer, ilImage* mask, const ilTile& tile, int maskDx, int maskDy);
    // Fills the current layer's colour bounds with 0 through the current painter.
    void clearCurrentThroughPainter();
    // The clear of ClearCurrentLayerImage and ClearCurrentLayer (shrinkFirst: the layer's bounds
    // shrink first): through the selection in use, else through a mask composite, else all; the
    // outside becomes transparent. Returns the colour image's bounds before. Needs a current layer.
    ilTile clearCurrentLayerPixels(bool shrinkFirst);

    std::int32_t m_compositesSuspended = 0;
    // Since the outermost SuspendComposites: no composite was asked for (so they still hold),
    // and what the updates reset meanwhile without compositing it.
    bool m_suspendedCompositesHold = false;
    ilTile m_suspendedDamage{0, 0, 0, 0, 0, 1};
    ilTile m_suspendedVFBDamage{0, 0, 0, 0, 0, 1};
    // The current painter's modified region since its reset, in stack pixels with the margin
    // that resampling of dab edges reaches; empty without a painter.
    ilTile painterModifiedRegion();
    void* m_viewer = nullptr;
    LayerStackTransform m_viewTransform;
    bool m_targetStencil = false;
    aw::Reference<ilSPMemoryImg> m_imagePlane;
    aw::Reference<PaintOps> m_imagePlanePainter;
    ilTile m_canvasBounds{0, 0, 0, 0, 0, 1};
    std::int32_t m_stackOffsetX = 0, m_stackOffsetY = 0;
    PaintColor m_backgroundColor;
    std::int32_t m_layerCount = 0;
    // The stack's content group, taken at construction (ilSmartImage content groups): every
    // layer of the list is in it; a change of the list moves its stamp.
    const std::int32_t m_contentGroup = ilSmartImage::sNewContentGroup();
    Layer* m_bottomLayer = nullptr; // one count held on each layer of the list
    Layer* m_topLayer = nullptr;
    // The list by position (entry i is the layer at index i + 1), made again on the first lookup
    // after a change that is not an addition at the top: index lookups stay constant-time, so a
    // file of many layers loads in time proportional to its layers.
    mutable std::vector<Layer*> m_positions;
    mutable bool m_positionsValid = false;
    // The positions table, made now when a change left it stale.
    const std::vector<Layer*>& positions() const;
    // layer is in the list (the selection mask layer is not).
    bool holdsLayer(const Layer* layer) const;
    // A layer leaving the list leaves the stack's content group.
    void leaveContentGroup(Layer* layer) const;
    Layer* m_selectionMaskLayer = nullptr; // one count held
    std::int32_t m_selectionDrawStyle = 0;
    bool m_selectionMaskInUse = true;
    Layer* m_currentLayer = nullptr;
    aw::Reference<PaintOps> m_painter;
    aw::Reference<PaintOps> m_basePainter;
    aw::Reference<MaskingPaintOps> m_maskingPainter;
    ilTile m_brushPreviewRegion;
    ilTile m_updateRegion;
    ilTile m_frameBufferRegion;
    ilTile m_lastUpdateRegion;
    aw::Reference<ilSPMemoryImg> m_virtualFrameBuffer;
    aw::Reference<PaintOps> m_virtualFrameBufferPainter;
    aw::Reference<ImageBlender> m_virtualFrameBufferBlender;
    unsigned* m_hostFrameBuffer = nullptr;
    bool m_hostFrameBufferSet = false;
    std::int32_t m_hostFrameBufferWidth = 0, m_hostFrameBufferHeight = 0;
    aw::Reference<ilSmartImage> m_belowComposite;
    aw::Reference<ilSmartImage> m_aboveComposite;
    bool m_aboveCompositeUsable = true;
    aw::Reference<ilSmartImage> m_maskComposite;
    aw::Reference<ilSPMemoryImg> m_antsSource;
    aw::Reference<ilSPMemoryImg> m_antsTarget;
    ilTile m_antsRegion;
    std::int32_t m_antsTimer = 0;
    std::uint32_t m_antsPhase = 2147483647u;
    // The proxy that runs (proxies, transforms and merging).
    bool m_inProxy = false;
    ProxyParameters m_proxyParameters;
    std::int32_t m_proxiedLayerCount = 0;
    std::unique_ptr<int[]> m_proxiedLayerIndices;
    // The display-resolution preview (GetViewPreviewImage): on, the update it shows and the one
    // drawn last with the view and size it was drawn for; the picture, the layer's resample and
    // the samples of the composites below and above; the composites' canvas pixels the display
    // shows, copied out once, with the composites and area they were taken from.
    bool m_viewPreview = false;
    unsigned m_viewPreviewUpdate = 0, m_viewPreviewDrawn = 0;
    LayerStackTransform m_viewPreviewView;
    aw::Reference<ilSPMemoryImg> m_viewPreviewImage, m_viewPreviewLayer, m_viewPreviewUnder, m_viewPreviewOver;
    aw::Reference<ilSPMemoryImg> m_viewPreviewBelowPixels, m_viewPreviewAbovePixels;
    // What the under and over pictures were last walked for: they follow the view and the
    // composites, not the layer's transform, so a drag's updates keep them.
    struct ViewPreviewWalk {
        unsigned composites = 0;
        int width = 0, height = 0;
        double back[6] = {0, 0, 0, 0, 0, 0};
        std::uint32_t background = 0;
        ilTile canvas, view;
        bool over = false;
        bool operator==(const ViewPreviewWalk&) const = default;
    };
    ViewPreviewWalk m_viewPreviewWalk;
    bool m_viewPreviewWalked = false;
    // Counts the composites below and above the current layer made: pictures copied from them
    // are current while it is unchanged (a new composite may take a freed one's address).
    unsigned m_compositesMade = 0;
    unsigned m_viewPreviewPixelsComposites = 0;
    ilTile m_viewPreviewPixelArea;
    aw::Reference<ilSmartImage> m_selectionDisplayImage;
    aw::Reference<PaintOps> m_selectionDisplayPainter;
    float m_selectionDisplayOpacity = 0.5f;
    float m_maskDisplayOpacity = 0.5f;
    PaintColor m_selectionDisplayColor{0.7245f, 0.4274f, 0.3960f, 1.0f};
    PaintColor m_maskDisplayColor{1.0f, 0.0f, 0.0f, 1.0f};
    std::string m_metadata;
    bool m_hasMetadata = false;
    LayersBlendCache m_blendCache;
    bool m_deferredUpdate = false;
    bool m_resetAfterUpdate = true;
    // The paint manager's blur and sharpen brushes and display flags.
    aw::Reference<ilSmartImage> m_processedImage;
    bool m_blurAllowed = true;
    bool m_sharpenAllowed = true;
    bool m_displayUpdate = false;
    bool m_resetDamagedTile = false;
    // Flood fill.
    struct FloodOperationDeleter {
        void operator()(SketchFloodFillOperation* operation) const;
    };
    std::unique_ptr<SketchFloodFillOperation, FloodOperationDeleter> m_floodOperation;
    PaintColor m_fillColor;
};
