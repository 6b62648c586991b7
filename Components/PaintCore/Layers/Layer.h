#pragma once
// One layer of a canvas: a paged colour image that strokes paint into (four channels, or one for
// mask and stencil layers), a one-channel stencil image that limits where the layer shows (255
// shows, 0 hides), and the attributes the layer panel and the compositor read: name, flags, blend
// mode, colour label, opacity, visibility, lock, offset, pivot and thumbnail.
//
// Besides ordinary layers there are mask layers and stencil layers, both one channel, fixed at
// construction; they sit directly above the ordinary layer they belong to (their owner). The run
// of mask layers above a layer combines into a mask that limits painting (MakeMaskImage); the run
// of stencil layers combines into the owner's stencil composite, which hides the owner wherever a
// stencil layer covers it (MakeStencilComposite).
//
// A layer stack keeps its layers in a doubly linked list from the bottom up (the above and below
// links, which the layer never follows beyond reading) and holds one reference on each; a layer
// does not unlink itself. Callers address a layer by its layer id, its handle (a void* holding
// the id; -1 names none, -2 the current layer). Reference-counted as a Resource; images are held
// by one count each. Main thread only (or the background worker while the main thread waits);
// the class-wide counters and the shared stencilled image are plain data.
//
// Layer.cpp: data model, copies, offsets, pivot, painter, thumbnails.
// LayerStencil.cpp: stencils, masks, the stencil composite and the stencilled image.
// LayerTransform.cpp: flips, quarter turns, proxies, transforms and deforms.

#include "LayerStackTransform.h"
#include "LayerTextObj.h"
#include "LayerTypes.h"
#include "PSDBlendMode.h"
#include "PaintOps.h"
#include "ProxyParameters.h"
#include "Resource.h"
#include "awReference.h"
#include "ilSIDImage.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"
#include "ilTile.h"

#include <cstdint>
#include <memory>

struct Rect8f;
// What a layer's live preview keeps from one update to the next (LayerTransform.cpp).
struct LayerProxyBuffers;

class Layer : public Resource {
public:
    static constexpr int kNameBytes = 128; // at most 127 characters and the terminating NUL
    static constexpr int kThumbnailWidth = 220;
    static constexpr int kThumbnailHeight = 124;
    // Opacity thresholds of the layer code: below kOpaque a layer is not opaque; at kInvisible
    // or below it contributes nothing to a mask or stencil composite.
    static constexpr float kOpaque = 0.998f;
    static constexpr float kInvisible = 0.002f;
    static constexpr std::intptr_t kNoLayer = -1;
    static constexpr std::intptr_t kCurrentLayer = -2;

    // The next layer id; ids are 0, 1, 2, ... in order of creation and never reused.
    static std::int32_t LayerIDCounter;
    // One more than the number in the next generated name (starts at 1).
    static std::int32_t LayerNameCounter;
    // The scratch image every stencilled image is built in (one count held here). Each build
    // replaces it, so a returned stencilled image is valid only until the next build on any
    // layer; destroying any layer releases it.
    static ilSmartImage* StencilledImage;

    // colour and stencil should be paged images (a line is printed for one that is not, and it
    // is used all the same); the layer takes a count on each. Without a stencil a blank one is
    // made. The offset is set through SetOffset(float, float), so it stays 0 unless flags has
    // one of eLayerFlagsMovable.
    Layer(ilImage* colour, ilImage* stencil, bool isMask, bool isStencil, unsigned flags, int x, int y);
    // The shallow copy (see Clone).
    explicit Layer(Layer* source);
    // Releases the shared stencilled image and every image, painter and text object held.
    ~Layer() override;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // --- Handles
    std::int32_t GetLayerID() const { return m_layerId; }
    void* GetLayerHandle() const { return sHandleFromId(m_layerId); }
    static void* sHandleFromId(std::intptr_t id) { return reinterpret_cast<void*>(id); }
    static std::intptr_t sIdFromHandle(const void* handle) { return reinterpret_cast<std::intptr_t>(handle); }

    // --- Virtual operations (shape layers override some)
    // Moves the colour image's pixels so that its bounds start at the origin and adds the move
    // to the offset. The stencil image is not moved.
    virtual void ShrinkAndNormalizeLayerImages();
    // The offset truncated toward zero.
    virtual int getXOffset() const;
    virtual int getYOffset() const;
    virtual void GetOffset(int& x, int& y);
    virtual void GetOffset(float& x, float& y);
    // Nothing unless the flag word has one of eLayerFlagsMovable. Marks the owner's stencil
    // composite dirty when the offset changes and the thumbnail dirty in any case; in a proxy,
    // keeps the offset the proxy will restore consistent (through t's scales).
    virtual void SetOffset(LayerStackTransform t, int x, int y);
    virtual void SetOffset(LayerStackTransform t, float x, float y);
    // With the identity transform.
    virtual void SetOffset(float x, float y);
    // The colour image's bounds (layer pixels), or an empty tile without a colour image. The
    // argument is for shape layers.
    virtual ilTile getLayerBounds(bool forShapes);
    virtual void EndProxy(bool restart);
    virtual void BeginProxy(ProxyParameters::ScopeHint hint, ProxyParameters::Images images, bool unused);
    virtual void Deform(const Rect8f& quad, FilterMethod filter, int perspective, double biasU, double biasV);
    virtual void XForm(LayerStackTransform t, FilterMethod minify, FilterMethod magnify);
    virtual void ProxyDeform(const Rect8f& quad, FilterMethod filter, int perspective, double biasU, double biasV);
    virtual void ProxyXForm(LayerStackTransform t, FilterMethod minify, FilterMethod magnify, bool deferred);
    virtual void InvertMask();
    // Brings generated pixels up to date before they are read; nothing for a plain layer.
    virtual void RenderLayer(bool a, bool b);
    // A new layer (count 0) sharing this layer's images, painter, text object and thumbnail;
    // same layer id and name. Ends this layer's proxy first.
    virtual Layer* Clone();
    // With the host's debug selector at 8214, one line: name, handle, visibility.
    virtual void debug();
    // A new layer (count 0) with copy-on-write copies of the images and a new layer id; the
    // same name, no painter, edited.
    virtual Layer* Replicate();

    // --- Attributes
    const char* GetLayerName() const { return m_name; }
    // At most 127 characters; null sets "__NULL LAYER NAME__".
    void SetLayerName(const char* name);
    unsigned GetLayerFlags() const { return m_flags; }
    void SetLayerFlags(unsigned flags) { m_flags = flags; }
    void SetLayerFlag(unsigned bits, bool on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
    PSDBlendMode GetLayerBlendMode() const { return m_blendMode; }
    void SetLayerBlendMode(PSDBlendMode mode) { m_blendMode = mode; }
    LayerColorLabel GetLayerColorLabel() const { return m_colorLabel; }
    // A value outside 0 to 7 is ignored.
    void SetLayerColorLabel(LayerColorLabel label);
    float GetOpacity() const { return m_opacity; }
    // A change marks the owner's stencil composite dirty. No range check.
    void SetOpacity(float opacity);
    float GetMaskDisplayOpacity() const { return m_maskDisplayOpacity; }
    void SetMaskDisplayOpacity(float opacity) { m_maskDisplayOpacity = opacity; }
    // R, G, B, A in 0 to 1.
    const float* GetMaskDisplayColor() const { return m_maskDisplayColor; }
    void SetMaskDisplayColor(float r, float g, float b, float a);
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool on) { m_visible = on; }
    bool IsMaskActive() const { return m_maskActive; }
    void SetMaskActive(bool on) { m_maskActive = on; }
    bool IsStencilActive() const { return m_stencilActive; }
    void SetStencilActive(bool on) { m_stencilActive = on; }
    bool IsLocked() const { return m_locked; }
    void SetLocked(bool on) { m_locked = on; }
    bool IsMaskLayer() const { return m_isMask; }
    bool IsStencilLayer() const { return m_isStencil; }
    bool IsEdited() const { return m_edited; }
    void SetEdited(bool on) { m_edited = on; }
    unsigned GetChannelLock() const { return m_channelLock; }
    void SetChannelLock(unsigned lock) { m_channelLock = lock; }
    // Free text kept for the file formats (copied; null clears it).
    const char* GetMetadata() const { return m_metadata.get(); }
    void SetMetadata(const char* text);
    LayerTextObj* GetTextObject() const { return m_textObj.get(); }
    void SetTextObject(LayerTextObj* text);
    ilImage* GetImage() const { return m_colorImage.get(); }
    // Replaces the colour image (nothing for the same image); marks nothing dirty.
    void SetImage(ilImage* image);
    ilImage* GetStencilImage() const { return m_stencilImage.get(); }
    ilSIDImage* GetAuxImage() const { return m_auxImage.get(); }
    void SetAuxImage(ilSIDImage* image);
    ilSmartImage* GetStencilComposite() const { return m_stencilComposite.get(); }
    bool IsStencilCompositeDirty() const { return m_stencilCompositeDirty; }
    void SetLayerStackOffset(int x, int y)
    {
        m_stackOffsetX = x;
        m_stackOffsetY = y;
    }
    void GetLayerStackOffset(int& x, int& y) const
    {
        x = m_stackOffsetX;
        y = m_stackOffsetY;
    }
    // The pivot, computed first (ResetPivot) while it is not set.
    LayerPivot GetPivot();
    // Places the pivot explicitly (set true) or drops it (set false: recomputed when needed).
    void SetPivot(const LayerPivot& pivot);
    // The centre of the bounds (integer halves) plus the offset; leaves the pivot not set.
    void ResetPivot();

    // --- Stack links (set by the stack)
    Layer* GetLayerAbove() const { return m_above; }
    Layer* GetLayerBelow() const { return m_below; }
    void SetLayerAbove(Layer* layer) { m_above = layer; }
    void SetLayerBelow(Layer* layer) { m_below = layer; }
    // The content group of the stack the layer is in (ilSmartImage::JoinContentGroup; 0 for
    // none, as after a copy): the colour image, and every colour image the layer takes later, is
    // a member, and a change of the colour image or of the whole-pixel offset moves the group's
    // stamp. So the stack learns of any change to what its layers show from one number.
    void SetContentGroup(int group);
    int GetContentGroup() const { return m_contentGroup; }
    // Where the stack last found this layer (1-based). Only a hint: the stack checks it against
    // its own table before trusting it, so a stale or foreign value costs a search, never a
    // wrong answer.
    int GetPositionHint() const { return m_positionHint; }
    void SetPositionHint(int position) const { m_positionHint = position; }
    // The first visible layer above (not a mask layer when noMasks), or null.
    Layer* GetNextActive(bool noMasks) const;
    // Down from this layer past mask and stencil layers: the first ordinary layer (this one when
    // it is ordinary), or null.
    Layer* GetOwnerLayer();
    // This layer unless it is a mask layer; for a mask layer the ordinary layer below the masks
    // and stencils under it, or the mask layer itself when there is none.
    Layer* MaskOwner();

    // --- Geometry
    // now: shrink the paged images' bounds to their content; else let them try (force: also a
    // mask filled with a non-zero value).
    void ShrinkBounds(bool now, bool force);
    // Moves the offset into the pixels, so that the layer ends at offset (0, 0).
    void NormalizeLayerOffset();

    // --- Painting and display
    // The painter over the colour image, made on first use (owned by the layer).
    PaintOps* GetPainter();
    // Whether the thumbnail no longer shows the layer's pixels as they are: see
    // IsThumbnailShowingPixels.
    bool IsThumbnailDirty() const { return m_thumbDirty || !IsThumbnailShowingPixels(); }
    // Forces the next thumbnail request to rebuild.
    void SetThumbnailDirty() { m_thumbDirty = true; }
    // True when the thumbnail was drawn from the colour image the layer has now, with the
    // image's content stamp it has now (ilSmartImage::GetContentStamp), at the offset it has
    // now. Every write into the layer's pixels, and every undo or redo that swaps its image,
    // makes this false without anybody having to say so.
    bool IsThumbnailShowingPixels() const;
    // True when the thumbnail shows the layer's pixels (above), was built for exactly this
    // canvas region (width and height raised to 16) and shifts, and was not marked dirty since.
    bool IsThumbnailReady(const ilTile& tile, int dx, int dy) const;
    // key with part folded in (order matters); the folding of the stack's thumbnail signature.
    static std::uint64_t sFoldKey(std::uint64_t key, std::uint64_t part);
    // Draws the layer's pixels within the canvas region (the tile, shifted by dx, dy) fitted and
    // centred into the 220 by 124 thumbnail.
    void RebuildThumbnailImage(const ilTile& tile, int dx, int dy);
    // The thumbnail for a display scale: rebuilt unless ready; at scale 2.0 the stored image
    // itself, else a resampled copy by scale / 2 (a smaller one keeps thin strokes in sight,
    // ilCoverageReduce.h). The caller owns the returned count.
    ilSPMemoryImg* GetThumbnailImage(const ilTile& tile, int dx, int dy, float scale);
    ilSPMemoryImg* GetStoredThumbnail() const { return m_thumbnail.get(); }

    // --- Stencils and masks (LayerStencil.cpp)
    // The stencil becomes blank: fill 255 and no content.
    void MakeBlankStencil();
    // A blank stencil if there is none (before the stack points its painter at the stencil).
    void StartStencilling();
    void ClearStencil() { MakeBlankStencil(); }
    // A one-channel image becomes the stencil. Another channel count is refused (the stencil
    // stays, or a blank one is made without one); a null image or one that is not paged prints
    // "New Stencil must be smart!" (a null one gives a blank stencil).
    void SetStencil(ilImage* stencil);
    // For a stencil layer its owner's flag (nothing without an owner), else this layer's.
    void SetStencilCompositeDirty(bool dirty);
    // Rebuilds the owner's stencil composite when it is dirty: 255 minus the union of the visible,
    // stencil-active stencil layers above the owner, in the owner's pixels; null when nothing
    // covers. The tile does not limit the work.
    void MakeStencilComposite(ilTile tile);
    // The combined mask (one channel, canvas coordinates, a new count for the caller) of the run
    // of mask layers above this layer (from this layer on with startHere), within tile; null when
    // no active mask contributes.
    ilSmartImage* MakeMaskImage(ilTile tile, bool startHere);
    // What the compositor blends for this layer within tile (the layer's bounds when null): the
    // colour image itself when nothing changes it (no count for the caller), else the shared
    // stencilled image (see StencilledImage). a and b go to RenderLayer in the first case.
    ilImage* GetStencilledImage(ilTile* tile, bool a, bool b);
    // The stencilled image built with stencil in place of the layer's stencil.
    ilImage* GetStencilledImage(ilTile* tile, ilImage* stencil);
    // Builds the stencilled image into StencilledImage.
    void MakeStencilledImage(ilTile* tile);
    // Multiplies what painter's target holds within tile by this layer's opacity, stencil and
    // stencil composite. The painter's blend factors are kept.
    void DoStencil(ilTile* tile, PaintOps* painter);
    // Bake the stencil, or the opacity, into the colour image.
    void CollapseStencil();
    void CollapseOpacity();
    // True for a mask layer whose fill is 255 (a fresh mask has fill 0).
    bool isMaskInverted();

    // --- Flips, turns, transforms (LayerTransform.cpp)
    // Mirrors the pixels within their own bounds (one direction at a time).
    void Flip(bool horizontal, bool vertical);
    // A quarter turn, right (clockwise) or left, anchored at the bounds' page-grid origin.
    void SimpleRotate(bool right);
    bool IsInProxy() const { return m_inProxy; }
    ProxyParameters::ScopeHint GetProxyScopeHint() const { return m_proxyHint; }
    ilImage* GetSavedColorImage() const { return m_savedColor.get(); }
    ilImage* GetSavedStencilImage() const { return m_savedStencil.get(); }
    ilSmartImage* GetProxyColorImage() const { return m_proxyColor.get(); }
    ilSmartImage* GetProxyOutput() const { return m_proxyOutput.get(); }
    void GetProxySavedOffset(float& x, float& y) const
    {
        x = m_proxySavedOffsetX;
        y = m_proxySavedOffsetY;
    }
    void GetProxyShift(int& x, int& y) const
    {
        x = m_proxyShiftX;
        y = m_proxyShiftY;
    }
    // The part of the canvas (layer-stack pixels) a display shows, or null for no display: the
    // next ProxyXForm resamples only the part of the transformed image that falls there (grown
    // by a margin); the rest of the proxy output keeps the fill until ProxyCover asks for it.
    // Without a region the whole image is resampled. Only the live preview is cut so: the
    // transform for good (XForm) always resamples everything from the saved images.
    void SetProxyRegion(const ilTile* region);
    // Resamples the part of the shown proxy transform that falls in region (layer-stack pixels)
    // unless it is resampled already; true when it was, with the canvas area it now covers (the
    // region grown by the margin) in covered. False outside a proxy, before the first
    // ProxyXForm, after ProxyDeform, and when the whole image is resampled.
    bool ProxyCover(const ilTile& region, ilTile& covered);
    // With deferred, the next ProxyXForm with a region prepares the cut preview without
    // resampling any of it (a display that shows it at its own resolution draws it through
    // ProxyDrawThrough); ProxyCover resamples what is asked for later.
    void SetProxyDeferred(bool deferred) { m_proxyDeferred = deferred; }
    // Whether the shown preview is cut to a display's region (resampled where asked).
    bool IsProxyCut() const { return m_proxyCut; }
    // While the colour image is a live preview cut to the display: its bounds become the whole
    // transformed box (not shrunk to what was resampled so far), true. False otherwise.
    bool KeepCutPreviewBounds();
    // Whether the composites show this layer as its colour image alone: visible, opaque, neither
    // a mask nor a stencil, and nothing stencils it.
    bool ShowsColourAlone();
    // The shown cut preview resampled once from the source straight into out's pixels (each
    // taken at its centre) through post, an affine map of layer-stack pixels (x' = post[0] x +
    // post[2] y + post[4], y' = post[1] x + post[3] y + post[5]); pixels it does not reach are 0.
    // False (out untouched) without a cut preview.
    bool ProxyDrawThrough(const double post[6], ilSPMemoryImg* out);
    // The canvas area (layer-stack pixels) whose proxy pixels are resampled; empty when the
    // whole transformed image is, or no cut preview is shown.
    const ilTile& GetProxyCovered() const { return m_proxyCovered; }
    // A new paged image (count 0, the caller's) of the colour image's bounds grown by margin,
    // moved to the origin (the offset takes the move); null while a proxy cannot be ended.
    ilSmartImage* getSmartImage(int margin);
    // source transformed by t about the pivot (offset and proxy shift updated); a new image,
    // count 0, the caller's, or into (returned) when given.
    ilSmartImage* getXformedImage(ilSmartImage* source, int margin, LayerStackTransform t, FilterMethod minify,
                                  FilterMethod magnify, ilSmartImage* into = nullptr);
    // source (its pixels from the origin) mapped onto quad, placed at the quad's whole-pixel box
    // (the offset takes its origin); a new image, count 0, the caller's.
    ilSmartImage* getDeformedImage(ilSmartImage* source, const Rect8f& quad, FilterMethod filter, int perspective,
                                   double biasU, double biasV);
    // Puts result's content into the colour image in place of source's.
    void postForm(ilSmartImage* source, ilSmartImage* result);
    // What a transform for good empties in the colour image: where source was taken from and
    // the present content.
    ilTile formCleared(ilSmartImage* source);

private:
    // Resamples the cut preview over region (layer-stack pixels) grown by the margin, into the
    // proxy output; the area covered.
    // The first window of a ProxyXForm (fresh) also clears what earlier updates wrote elsewhere
    // into the kept output.
    ilTile proxyResampleAround(const ilTile& region, bool fresh);
    // The field initialisation shared by the constructors (the values of a new layer).
    void initialise(ilImage* colour, ilImage* stencil, bool isMask, bool isStencil, unsigned flags);
    // Copies the attributes a clone and a replica share with their source.
    void copyAttributesFrom(const Layer& source);
    // Shares the source's thumbnail when it is clean (a duplicate of it when duplicate is set).
    void copyThumbnailFrom(const Layer& source, bool duplicate);
    // The one writer of the offset: a change of the whole-pixel offset moves the content group's
    // stamp (outside a proxy).
    void moveOffset(float x, float y);
    // The colour image takes the content group and its stamp moves (outside a proxy).
    void noteShownChanged();
    // The stencilled render into painter's target: see LayerStencil.cpp.
    void renderStencilled(PaintOps* painter, const ilTile* tile, float opacity, float displayOpacity, ilImage* colour,
                          ilImage* stencil, bool asMask, bool asStencil);
    // Multiplies painter's target by the stencil composite where it meets tile (or the bounds).
    void applyStencilComposite(PaintOps* painter, const ilTile* tile);
    // The proxy's working images restarted from the saved ones (ProxyXForm, ProxyDeform).
    void restartProxy();
    // Makes image the colour image. A painter that drew into the old one is moved to the new
    // one while the old one still exists (the painter does not hold its target): keeping its
    // extra-precision image when the new image shows the same pixels (proxy working copies),
    // else starting afresh as GetPainter would.
    void replaceColorImage(ilImage* image, bool samePixels);

    std::uint32_t m_flags = 0;
    std::unique_ptr<char[]> m_metadata;
    Layer* m_above = nullptr;
    Layer* m_below = nullptr;
    mutable std::int32_t m_positionHint = 0;
    aw::Reference<ilImage> m_colorImage;
    aw::Reference<ilImage> m_stencilImage;
    aw::Reference<ilSmartImage> m_stencilComposite;
    aw::Reference<ilSIDImage> m_auxImage;
    aw::Reference<ilSmartImage> m_proxyColor;
    aw::Reference<ilSmartImage> m_proxyStencil;
    aw::Reference<ilImage> m_savedColor;
    aw::Reference<ilImage> m_savedStencil;
    // The image ProxyXForm draws into; each layer has its own, so that layers previewed together
    // never show each other's pixels.
    aw::Reference<ilSmartImage> m_proxyOutput;
    bool m_inProxy = false;
    ProxyParameters::ScopeHint m_proxyHint = ProxyParameters::eScopeWholeLayers;
    ProxyParameters::Images m_proxyImages = ProxyParameters::eImagesLayer;
    aw::Reference<ilSPMemoryImg> m_thumbnail;
    std::int32_t m_thumbWidth = kThumbnailWidth;
    std::int32_t m_thumbHeight = kThumbnailHeight;
    bool m_thumbDirty = true;
    ilTile m_thumbTile{0, 0, 0, 0, 0, 1};
    std::int32_t m_thumbShiftX = 0, m_thumbShiftY = 0;
    // The layer's pixels the thumbnail was drawn from: the colour image (compared, never used),
    // its content stamp and the offset then.
    const ilImage* m_thumbImage = nullptr;
    std::int32_t m_contentGroup = 0;
    // What the layer showed when its proxy began (colour image compared, never used; whole-pixel
    // offset). A proxy's working images and moves are its own: they stay out of the content group,
    // and only what differs at the proxy's end counts as a change of the layer.
    struct ShownBeforeProxy {
        bool active = false;
        const ilImage* image = nullptr;
        std::int32_t x = 0, y = 0;
    } m_shownBeforeProxy;
    std::uint64_t m_thumbStamp = 0;
    std::int32_t m_thumbOffsetX = 0, m_thumbOffsetY = 0;
    PSDBlendMode m_blendMode = kPSDNormal;
    LayerColorLabel m_colorLabel = eLabelNone;
    float m_opacity = 1.0f;
    float m_maskDisplayOpacity = 0.5f;
    float m_offsetX = 0.0f, m_offsetY = 0.0f;                     // canvas pixels, set by moveOffset only
    float m_proxySavedOffsetX = 0.0f, m_proxySavedOffsetY = 0.0f; // the offset EndProxy restores
    std::int32_t m_proxyShiftX = 0, m_proxyShiftY = 0;           // placement of the transformed proxy image
    // The live preview cut to what a display shows (SetProxyRegion, ProxyCover): the region for
    // the next ProxyXForm, whether a cut preview is shown, the source box it transforms (proxy
    // colour pixels) and the canvas area resampled so far.
    ilTile m_proxyRegion{0, 0, 0, 0, 0, 1};
    bool m_proxyRegionSet = false;
    bool m_proxyCut = false;
    bool m_proxyDeferred = false;
    ilTile m_proxySource{0, 0, 0, 0, 0, 1};
    ilTile m_proxyCovered{0, 0, 0, 0, 0, 1};
    // The cut preview's source texels, resampler tiles and output, kept from one ProxyXForm to
    // the next while the proxy runs (restarts included) and dropped when it ends.
    std::shared_ptr<LayerProxyBuffers> m_proxyBuffers;
    std::int32_t m_stackOffsetX = 0, m_stackOffsetY = 0;         // kept and copied for the stack
    float m_pivotX = 0.0f, m_pivotY = 0.0f;                     // canvas pixels
    bool m_pivotSet = false;
    bool m_visible = true;
    bool m_maskActive = true;
    bool m_stencilActive = true;
    bool m_locked = false;
    bool m_isMask = false;
    bool m_isStencil = false;
    float m_maskDisplayColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    char m_name[kNameBytes] = {};
    std::int32_t m_layerId = -1;
    aw::Reference<PaintOps> m_painter;
    bool m_edited = true;
    std::uint32_t m_channelLock = 0;
    aw::Reference<LayerTextObj> m_textObj;
    bool m_stencilCompositeDirty = true;
};
