// The layer's data model and life cycle: construction and the two copies, attributes, offsets
// and pivot, the painter and the thumbnails.

#include "Layer.h"

#include "LayerImagesImpl.h"
#include "LayerTextObj.h"
#include "PaintCoreMath.h"
#include "PaintOps.h"
#include "PntHostCallbacks.h"
#include "ilCoverageReduce.h"
#include "ilSIDImage.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Counts up once per layer that goes through initialise, so ids start at 0. The sharing copy made
// by Clone does not go through it: it keeps its source's id and uses up no number.
std::int32_t Layer::LayerIDCounter = 0;
std::int32_t Layer::LayerNameCounter = 1;
// One image shared by all layers, held with a reference of its own. Whichever layer is destroyed
// next releases it and sets this back to null, so a user must check for null and not keep the
// pointer across a layer's destruction.
ilSmartImage* Layer::StencilledImage = nullptr;

namespace {

// The host's debug selector value at which layers print their debug lines.
constexpr int kLayerDebugSelector = 8214;
// Thumbnail regions are at least this wide and high.
constexpr int kThumbMinRegion = 16;

// The content stamp of a paged image; 0 for any other kind, whose writes are not stamped (the
// dirty flag alone speaks for it).
std::uint64_t layerContentStamp(ilImage* image)
{
    auto* paged = smartAsPaged(image);
    return paged ? paged->GetContentStamp() : 0;
}

// The thumbnail keeps this many rows free for the fit (the height used is 124 - 4).
constexpr int kThumbHeightMargin = 4;

const char* const kNullLayerName = "__NULL LAYER NAME__";

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction, copies, destruction

Layer::Layer(ilImage* colour, ilImage* stencil, bool isMask, bool isStencil, unsigned flags, int x, int y)
{
    // The flags have to be in place before SetOffset runs, since SetOffset ignores a layer without
    // eLayerFlagsMovable. A layer built without that flag therefore keeps its default offset
    // whatever x and y say.
    initialise(colour, stencil, isMask, isStencil, flags);
    SetOffset(static_cast<float>(x), static_cast<float>(y));
}

void Layer::initialise(ilImage* colour, ilImage* stencil, bool isMask, bool isStencil, unsigned flags)
{
    SetMaskDisplayColor(1.0f, 0.0f, 0.0f, 1.0f);
    m_maskDisplayOpacity = 0.5f;
    m_layerId = LayerIDCounter++;
    m_isMask = isMask;
    m_isStencil = isStencil;
    m_colorImage = colour;
    m_stencilImage = stencil;
    m_stencilCompositeDirty = true;
    m_flags = flags;
    m_edited = true;
    // An image of the wrong kind is only reported. It has already been stored and construction
    // goes on with it.
    if (colour && !isSmartImage(colour))
        std::fputs("Color Img must be a smart image!\n", stdout);
    if (stencil && !isSmartImage(stencil))
        std::fputs("Stencil must be a smart image!\n", stdout);
    // A caller may pass no stencil; a blank one is then made, here and in the sharing copy alike.
    if (!m_stencilImage)
        MakeBlankStencil();
    // All kinds of layer draw from one counter, which starts at 1 while names start at 0: a paint
    // layer followed by a mask gives PaintLayer-0 and MaskLayer-1. A layer that is both mask and
    // stencil is named as a mask.
    const int number = LayerNameCounter - 1;
    ++LayerNameCounter;
    std::snprintf(m_name, sizeof(m_name), isMask ? "MaskLayer-%d" : isStencil ? "StencilLayer-%d" : "PaintLayer-%d",
                  number);
}

// The sharing copy: both layers refer to the same images, painter and text object, and carry the
// same id. Only the attributes, the metadata text among them, become separate.
Layer::Layer(Layer* source)
{
    // The proxy state itself is not copied, so the source has to leave its proxy before its images
    // and offsets are read. Copying a layer can thus change the source.
    if (source->m_inProxy)
        source->EndProxy(false);
    m_colorImage = source->m_colorImage;
    m_stencilImage = source->m_stencilImage;
    m_auxImage = source->m_auxImage;
    m_stencilComposite = source->m_stencilComposite;
    m_painter = source->m_painter;
    m_textObj = source->m_textObj;
    copyAttributesFrom(*source);
    m_layerId = source->m_layerId;
    copyThumbnailFrom(*source, false);
    m_stencilCompositeDirty = true;
    if (!m_stencilImage)
        MakeBlankStencil();
}

Layer* Layer::Clone() { return new Layer(this); }

// The independent copy: pixels are duplicated where Clone shares them, and the replica gets an id
// of its own from the constructor. The painter is not carried over; GetPainter makes one for the
// replica when it is first asked for.
Layer* Layer::Replicate()
{
    // These references keep the new images alive until the replica holds them itself. A missing
    // colour image stays missing in the replica.
    aw::Reference<ilImage> colour, stencil;
    if (m_colorImage)
        colour = LayerImagesImpl::seededCopy(m_colorImage.get());
    if (m_stencilImage)
        stencil = LayerImagesImpl::seededCopy(m_stencilImage.get());
    auto* replica =
        new Layer(colour.get(), stencil.get(), m_isMask, m_isStencil, m_flags, getXOffset(), getYOffset());
    if (m_auxImage) {
        // Only an in-memory image can be duplicated; any other label image is shared.
        if (auto* memory = dynamic_cast<ilSPMemoryImg*>(m_auxImage.get()))
            replica->m_auxImage = memory->Replicate();
        else
            replica->m_auxImage = m_auxImage;
    }
    // This has to follow the constructor, whose generated name and whole-number offset it replaces
    // with the source's name and exact fractional offset. The id is not among the attributes, so
    // the new one stays.
    replica->copyAttributesFrom(*this);
    if (m_textObj)
        replica->m_textObj = new LayerTextObj(*m_textObj);
    replica->copyThumbnailFrom(*this, true);
    // Set after copyAttributesFrom, which has just brought over the source's own edited flag.
    replica->m_edited = true;
    replica->m_stencilCompositeDirty = true;
    return replica;
}

void Layer::copyAttributesFrom(const Layer& source)
{
    SetMetadata(source.m_metadata.get());
    std::memcpy(m_name, source.m_name, sizeof(m_name));
    m_flags = source.m_flags;
    m_isMask = source.m_isMask;
    m_isStencil = source.m_isStencil;
    m_visible = source.m_visible;
    m_maskActive = source.m_maskActive;
    m_stencilActive = source.m_stencilActive;
    m_locked = source.m_locked;
    m_channelLock = source.m_channelLock;
    m_edited = source.m_edited;
    m_opacity = source.m_opacity;
    std::memcpy(m_maskDisplayColor, source.m_maskDisplayColor, sizeof(m_maskDisplayColor));
    m_maskDisplayOpacity = source.m_maskDisplayOpacity;
    // Goes through moveOffset because SetOffset would refuse a layer that is not movable, and
    // inside a proxy would recompute the saved offsets that are copied just below.
    moveOffset(source.m_offsetX, source.m_offsetY);
    m_proxySavedOffsetX = source.m_proxySavedOffsetX;
    m_proxySavedOffsetY = source.m_proxySavedOffsetY;
    m_proxyShiftX = source.m_proxyShiftX;
    m_proxyShiftY = source.m_proxyShiftY;
    m_stackOffsetX = source.m_stackOffsetX;
    m_stackOffsetY = source.m_stackOffsetY;
    m_pivotX = source.m_pivotX;
    m_pivotY = source.m_pivotY;
    m_pivotSet = source.m_pivotSet;
    m_blendMode = source.m_blendMode;
    m_colorLabel = source.m_colorLabel;
}

// Takes over the source's thumbnail only while it still matches the source's pixels and offset.
// The colour image must already be set on this layer, because the thumbnail's key is built from
// it.
void Layer::copyThumbnailFrom(const Layer& source, bool duplicate)
{
    m_thumbnail = nullptr;
    // Dirty until the very end, so each early return leaves a layer that builds its thumbnail at
    // the next request.
    m_thumbDirty = true;
    if (source.m_thumbDirty || !source.IsThumbnailShowingPixels())
        return;
    // A clone shares the source's image, and the thumbnail with it (a rebuild makes a new
    // thumbnail, so the shared one goes on showing what its key says). A replica reads through
    // a copy of the source's image: the copy's own stamp says from now on when it changes.
    m_thumbImage = m_colorImage.get();
    m_thumbStamp = layerContentStamp(m_colorImage.get());
    m_thumbOffsetX = source.m_thumbOffsetX;
    m_thumbOffsetY = source.m_thumbOffsetY;
    if (duplicate)
        m_thumbnail = source.m_thumbnail->Replicate();
    else
        m_thumbnail = source.m_thumbnail;
    if (!m_thumbnail)
        return;
    m_thumbTile = source.m_thumbTile;
    m_thumbShiftX = source.m_thumbShiftX;
    m_thumbShiftY = source.m_thumbShiftY;
    m_thumbDirty = false;
}

Layer::~Layer()
{
    // The static is cleared before the release, so that nothing reached through the release can
    // find a pointer to an image that is going away.
    if (StencilledImage) {
        ilSmartImage* image = StencilledImage;
        StencilledImage = nullptr;
        ilImage::sRelease(image);
    }
    m_textObj = nullptr;
    // A painter shared with a clone must not keep pointing at an image that may go with this
    // layer.
    if (m_painter && m_painter->getRefCount() > 1 && m_colorImage && m_painter->target_img() == m_colorImage.get())
        m_painter->retarget(nullptr, false, false);
    m_painter = nullptr;
    m_thumbnail = nullptr;
    m_proxyOutput = nullptr;
    m_proxyColor = nullptr;
    m_proxyStencil = nullptr;
    m_savedColor = nullptr;
    m_savedStencil = nullptr;
    m_auxImage = nullptr;
    m_stencilComposite = nullptr;
    m_stencilImage = nullptr;
    m_colorImage = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Attributes

void Layer::SetLayerName(const char* name)
{
    // Clearing the whole buffer and copying at most kNameBytes - 1 characters leaves a terminating
    // zero even when a long name is cut.
    std::memset(m_name, 0, sizeof(m_name));
    std::strncpy(m_name, name ? name : kNullLayerName, kNameBytes - 1);
}

void Layer::SetLayerColorLabel(LayerColorLabel label)
{
    // A value outside the range is ignored and the former label stays.
    if (label >= eLabelNone && label <= eLabelGray)
        m_colorLabel = label;
}

void Layer::SetOpacity(float opacity)
{
    // Setting the same opacity again must not mark the stencil composite dirty, which would only
    // cause needless work.
    if (opacity == m_opacity)
        return;
    SetStencilCompositeDirty(true);
    m_opacity = opacity;
}

void Layer::SetMaskDisplayColor(float r, float g, float b, float a)
{
    m_maskDisplayColor[0] = r;
    m_maskDisplayColor[1] = g;
    m_maskDisplayColor[2] = b;
    m_maskDisplayColor[3] = a;
}

void Layer::SetMetadata(const char* text)
{
    if (!text) {
        m_metadata.reset();
        return;
    }
    // The new copy is complete before the old text is freed, so the argument may even be this
    // layer's own metadata. Null clears the metadata.
    const std::size_t n = std::strlen(text);
    auto copy = std::make_unique<char[]>(n + 1);
    std::memcpy(copy.get(), text, n + 1);
    m_metadata = std::move(copy);
}

void Layer::SetTextObject(LayerTextObj* text) { m_textObj = text; }

void Layer::SetImage(ilImage* image) { replaceColorImage(image, false); }

// Swaps the colour image and takes the painter along if it was aimed at the old one; samePixels is
// handed on to the painter. The thumbnail needs no flag here, since its key holds the old image
// and stops matching.
void Layer::replaceColorImage(ilImage* image, bool samePixels)
{
    if (image == m_colorImage.get())
        return;
    // Keeps the old image alive to the end of the method, because the painter still points at it
    // until it is retargeted.
    const aw::Reference<ilImage> old = m_colorImage;
    m_colorImage = image;
    // While m_shownBeforeProxy is active no change is announced from here, nor from moveOffset.
    if (!m_shownBeforeProxy.active)
        noteShownChanged();
    if (m_painter && old && m_painter->target_img() == old.get())
        m_painter->retarget(image, samePixels, samePixels);
}

void Layer::SetAuxImage(ilSIDImage* image)
{
    if (image != m_auxImage.get())
        m_auxImage = image;
}

// A pivot that was never set explicitly is worked out again at each call, as ResetPivot leaves
// m_pivotSet false. It thus follows the content, and the result reports set as false.
LayerPivot Layer::GetPivot()
{
    if (!m_pivotSet)
        ResetPivot();
    return LayerPivot{m_pivotX, m_pivotY, m_pivotSet};
}

void Layer::SetPivot(const LayerPivot& pivot)
{
    m_pivotX = pivot.x;
    m_pivotY = pivot.y;
    m_pivotSet = pivot.set;
}

void Layer::ResetPivot()
{
    ShrinkBounds(false, false);
    const ilTile b = getLayerBounds(true);
    // The centre of the content with the layer's offset added. Halving is done in integers: bounds
    // starting at 10 and 7 wide with an offset of 5.5 give 10 + 5.5 + 3 = 18.5.
    m_pivotX = (static_cast<float>(b.x) + m_offsetX) + static_cast<float>(b.nx / 2);
    m_pivotY = (static_cast<float>(b.y) + m_offsetY) + static_cast<float>(b.ny / 2);
    m_pivotSet = false;
}

void Layer::debug()
{
    if (PntHost::cellDebug() != kLayerDebugSelector)
        return;
    std::printf("Layer[%s] lh[%p] active[%d]\n", m_name, GetLayerHandle(), m_visible ? 1 : 0);
}

void Layer::RenderLayer(bool, bool) {}

// ---------------------------------------------------------------------------------------------
// Relations in the stack

Layer* Layer::GetNextActive(bool noMasks) const
{
    // The search starts above this layer, so the layer itself is never the answer. Null means
    // nothing visible is left up to the top.
    for (Layer* l = m_above; l; l = l->m_above)
        if (l->m_visible && !(noMasks && l->m_isMask))
            return l;
    return nullptr;
}

// Walks down from the layer itself past masks and stencils to the first ordinary layer, or null if
// there is none below. An ordinary layer is its own owner.
Layer* Layer::GetOwnerLayer()
{
    Layer* l = this;
    while (l && (l->m_isMask || l->m_isStencil))
        l = l->m_below;
    return l;
}

// Differs from GetOwnerLayer in two cases: a stencil that is not a mask answers itself, and a mask
// with no ordinary layer beneath it answers itself instead of null.
Layer* Layer::MaskOwner()
{
    if (!m_isMask)
        return this;
    Layer* l = m_below;
    while (l && (l->m_isMask || l->m_isStencil))
        l = l->m_below;
    return l ? l : this;
}

// ---------------------------------------------------------------------------------------------
// Geometry

int Layer::getXOffset() const { return PaintCoreMath::truncToInt(m_offsetX); }

int Layer::getYOffset() const { return PaintCoreMath::truncToInt(m_offsetY); }

void Layer::GetOffset(int& x, int& y)
{
    x = getXOffset();
    y = getYOffset();
}

void Layer::GetOffset(float& x, float& y)
{
    x = m_offsetX;
    y = m_offsetY;
}

void Layer::SetOffset(LayerStackTransform t, int x, int y)
{
    SetOffset(t, static_cast<float>(x), static_cast<float>(y));
}

void Layer::SetOffset(float x, float y) { SetOffset(LayerStackTransform::sIdentity(), x, y); }

void Layer::SetOffset(LayerStackTransform t, float x, float y)
{
    // Layers that are not movable ignore the call completely. Code in this class that must move
    // such a layer uses moveOffset directly.
    if (!(m_flags & eLayerFlagsMovable))
        return;
    if (x != m_offsetX || y != m_offsetY)
        SetStencilCompositeDirty(true);
    moveOffset(x, y);
    if (m_inProxy) {
        // The formulas below need a current pivot, and an automatic one may be out of date.
        if (!m_pivotSet)
            ResetPivot();
        // The untransformed position the proxy restores moves with the transformed one; a scale
        // of 0 has no untransformed position to move to, so that axis keeps its saved offset.
        if (t.scaleX != 0.0f)
            m_proxySavedOffsetX = (x - m_pivotX - static_cast<float>(m_proxyShiftX)) / t.scaleX + m_pivotX;
        if (t.scaleY != 0.0f)
            m_proxySavedOffsetY = (y - m_pivotY - static_cast<float>(m_proxyShiftY)) / t.scaleY + m_pivotY;
    }
    m_thumbDirty = true;
}

// The plain setter beneath SetOffset, with no check of the flags. A change is announced only if
// the whole-pixel position differs: going from 3.2 to 3.9 stores the new value but announces
// nothing.
void Layer::moveOffset(float x, float y)
{
    const int oldX = PaintCoreMath::truncToInt(m_offsetX), oldY = PaintCoreMath::truncToInt(m_offsetY);
    m_offsetX = x;
    m_offsetY = y;
    if (!m_shownBeforeProxy.active &&
        (PaintCoreMath::truncToInt(m_offsetX) != oldX || PaintCoreMath::truncToInt(m_offsetY) != oldY))
        noteShownChanged();
}

void Layer::noteShownChanged()
{
    // Group 0 stands for no group, so there is nobody to tell.
    if (!m_contentGroup)
        return;
    // The colour image may have just been replaced, so it is joined to the group before the group
    // is marked as changed.
    if (auto* paged = smartAsPaged(m_colorImage.get()))
        paged->JoinContentGroup(m_contentGroup);
    ilSmartImage::sMarkGroupChanged(m_contentGroup);
}

void Layer::SetContentGroup(int group)
{
    if (group == m_contentGroup)
        return;
    m_contentGroup = group;
    if (auto* paged = smartAsPaged(m_colorImage.get()))
        paged->JoinContentGroup(group);
}

// The bounds are in the image's own pixels, without the layer's offset; ResetPivot adds that
// itself. Without a colour image the tile is empty. The argument has no effect.
ilTile Layer::getLayerBounds(bool)
{
    if (!m_colorImage)
        return ilTile(0, 0, 0, 0, 0, 0);
    return LayerImagesImpl::bounds(m_colorImage.get());
}

void Layer::ShrinkBounds(bool now, bool force)
{
    // A live preview cut to the display stands for the whole transformed box, most of it not yet
    // resampled (ProxyCover draws more as the display moves): its bounds are that box, and
    // shrinking them to what was drawn so far would answer a few pages round the view, or none.
    const bool cutPreview = KeepCutPreviewBounds();
    for (ilImage* image : {m_colorImage.get(), m_stencilImage.get()}) {
        if (cutPreview && image == m_colorImage.get())
            continue;
        // The exact shrink takes no force argument, so force matters only when now is false.
        if (now)
            LayerImagesImpl::shrinkExactly(image);
        else
            LayerImagesImpl::tryShrink(image, force);
    }
}

// Moves the offset into the pixels: colour and stencil content are shifted by it and the offset
// becomes 0, so the layer stays where it was to the whole pixel. Content at 10 with an offset of
// 5.5 ends up at 15.
void Layer::NormalizeLayerOffset()
{
    if (m_offsetX == 0.0f && m_offsetY == 0.0f)
        return;
    for (ilImage* image : {m_colorImage.get(), m_stencilImage.get()}) {
        if (!image)
            continue;
        LayerImagesImpl::shrinkExactly(image);
        const ilTile b = LayerImagesImpl::bounds(image);
        if (b.empty())
            continue;
        // The old area is filled over before the content is written at its new place, so the
        // pixels have to be read from a snapshot.
        aw::Reference<ilImage> copy(LayerImagesImpl::seededCopy(image));
        LayerImagesImpl::fillWithFill(image, b);
        const int x = PaintCoreMath::truncToInt(static_cast<float>(b.x) + m_offsetX);
        const int y = PaintCoreMath::truncToInt(static_cast<float>(b.y) + m_offsetY);
        LayerImagesImpl::copy(image, x, y, copy.get(), b);
        LayerImagesImpl::shrinkExactly(image);
    }
    // The pixels now carry the shift, so the offset must go even on a layer that SetOffset would
    // refuse to move.
    moveOffset(0.0f, 0.0f);
}

// The opposite trade to NormalizeLayerOffset: the colour content moves to the image's origin and
// the offset takes up the difference. Content at 40 with an offset of 5 becomes content at 0 with
// an offset of 45.
void Layer::ShrinkAndNormalizeLayerImages()
{
    ilImage* colour = m_colorImage.get();
    ShrinkBounds(false, false);
    if (!colour)
        return;
    const ilTile b = LayerImagesImpl::bounds(colour);
    if (b.x == 0 && b.y == 0)
        return;
    if (!b.empty()) {
        // Through a snapshot: the source and the target of the move may overlap.
        aw::Reference<ilImage> copy(LayerImagesImpl::seededCopy(colour));
        LayerImagesImpl::copy(colour, 0, 0, copy.get(), b);
        // Fills what is left of the old box outside the new one; otherwise old pixels would still
        // show beside the moved content.
        LayerImagesImpl::fillOutside(colour, b, ilTile(0, 0, 0, b.nx, b.ny, 1));
    }
    ShrinkBounds(false, false);
    moveOffset(m_offsetX + static_cast<float>(b.x), m_offsetY + static_cast<float>(b.y));
}

// ---------------------------------------------------------------------------------------------
// Painter and thumbnails

PaintOps* Layer::GetPainter()
{
    // Made on first use. Later calls aim it at the present colour image again, which matters after
    // a clone sharing this painter has used it for an image of its own or has let go of it.
    if (!m_painter)
        m_painter = new PaintOps(m_colorImage.get(), 1);
    else if (m_painter->target_img() != m_colorImage.get())
        m_painter->retarget(m_colorImage.get(), false, false);
    return m_painter.get();
}

// Compares the key stored at the last build with the present image, its stamp and the whole-pixel
// offset. For an image that is not paged the stamp is 0 on both sides, so its writes show only
// through m_thumbDirty.
bool Layer::IsThumbnailShowingPixels() const
{
    ilImage* colour = m_colorImage.get();
    return m_thumbnail && m_thumbImage == colour && m_thumbStamp == layerContentStamp(colour) &&
           m_thumbOffsetX == getXOffset() && m_thumbOffsetY == getYOffset();
}

// The order of folding counts, since only the key is multiplied before the part is added. A zero
// key with a zero part gives 0.
std::uint64_t Layer::sFoldKey(std::uint64_t key, std::uint64_t part)
{
    // splitmix64's finaliser over the two: a part that changes changes the key.
    std::uint64_t x = key * 0x9e3779b97f4a7c15ULL + part;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

bool Layer::IsThumbnailReady(const ilTile& tile, int dx, int dy) const
{
    return !m_thumbDirty && IsThumbnailShowingPixels() && tile.x == m_thumbTile.x && tile.y == m_thumbTile.y &&
           tile.z == m_thumbTile.z && tile.nz == m_thumbTile.nz && tile.nx == m_thumbTile.nx &&
           tile.ny == m_thumbTile.ny && dx == m_thumbShiftX && dy == m_thumbShiftY;
}

// Draws the layer's content as it lies within the region given by tile, with dx and dy added to
// the layer's offset, and records the key that IsThumbnailReady compares.
void Layer::RebuildThumbnailImage(const ilTile& tile, int dx, int dy)
{
    m_thumbDirty = false;
    m_thumbTile = tile;
    m_thumbTile.nx = std::max(m_thumbTile.nx, kThumbMinRegion);
    m_thumbTile.ny = std::max(m_thumbTile.ny, kThumbMinRegion);
    m_thumbShiftX = dx;
    m_thumbShiftY = dy;
    ilImage* colour = m_colorImage.get();
    const int channels = colour ? colour->getNumChans() : 4;
    // Always a new image: a clone (an undo record's copy of the canvas) may share the old one,
    // and must go on showing what it was drawn from.
    m_thumbnail = new ilSPMemoryImg(ilSize(m_thumbWidth, m_thumbHeight, 1, channels), ilUChar, ilInterleaved);
    m_thumbnail->fillTile3D_(0, 0, m_thumbWidth, m_thumbHeight, nullptr);
    int ox = 0, oy = 0;
    GetOffset(ox, oy);
    m_thumbImage = colour;
    m_thumbStamp = layerContentStamp(colour);
    m_thumbOffsetX = ox;
    m_thumbOffsetY = oy;
    // The cleared image stands as the thumbnail of a layer without colour, and its key is already
    // stored.
    if (!colour)
        return;

    ShrinkBounds(false, false);
    const ilTile b = LayerImagesImpl::bounds(colour);
    const int W = m_thumbTile.nx, H = m_thumbTile.ny;

    // The content clipped to the region, in layer pixels (x0, y0, cw, ch) and region pixels.
    const auto clip = [](int start, int size, int shift, int offset, int regionSize, int& from, int& clipped) {
        from = start;
        int w = size;
        // Position of the content within the region, in 64 bits so that the sum cannot overflow.
        // For start 10, size 100, shift -30, offset 0 and a region of 64, p is -20: reading starts
        // at 30, 80 pixels remain, and the far edge cuts them to 64.
        std::int64_t p = std::int64_t(start) + shift + offset;
        if (p < 0) {
            from = static_cast<int>(from - p);
            w = static_cast<int>(w + p);
            p = 0;
        }
        clipped = p + w > regionSize ? static_cast<int>(regionSize - p) : w;
    };
    int x0 = 0, y0 = 0, cw = 0, ch = 0;
    clip(b.x, b.nx, dx, ox, W, x0, cw);
    clip(b.y, b.ny, dy, oy, H, y0, ch);
    // Content that is empty or lies outside the region is replaced by a single pixel, so the
    // images made below never have a size of 0.
    if (cw <= 0 || ch <= 0) {
        cw = ch = 1;
        x0 = y0 = 0;
    }

    // One scale for both axes keeps the proportions, and the tighter axis decides. With a
    // thumbnail height of 124, a region 240 high allows 120 / 240 = 0.5; content 100 wide then
    // becomes 50.5, cut to 50 pixels.
    const float s = std::min(static_cast<float>(m_thumbWidth) / static_cast<float>(W),
                             static_cast<float>(m_thumbHeight - kThumbHeightMargin) / static_cast<float>(H));
    float rw = static_cast<float>(cw) * s + 0.5f;
    float rh = static_cast<float>(ch) * s + 0.5f;
    if (rw < 0.0f)
        rw = 16.0f;
    if (rh < 0.0f)
        rh = 16.0f;
    const int smallW = PaintCoreMath::truncToInt(std::max(1.0f, rw));
    const int smallH = PaintCoreMath::truncToInt(std::max(1.0f, rh));
    // The reduction reads four channels: a one-channel layer (a mask) is reduced with its value
    // in every channel and comes back from the alpha channel.
    const int spread[4] = {0, 0, 0, 0};
    const int alpha[1] = {3};
    const bool oneChannel = channels == 1;
    aw::Reference<ilSPMemoryImg> small(new ilSPMemoryImg(ilSize(smallW, smallH, 1, 4), ilUChar, ilInterleaved));
    small->fillTile3D_(0, 0, smallW, smallH, nullptr);

    // The content with a margin of a thirty-second of its size on each side, from the origin.
    const unsigned char transparent[4] = {0, 0, 0, 0};
    aw::Reference<ilSmartImage> margin(new ilSmartImage(ilPixel(ilUChar, 4, transparent)));
    // For content 320 wide the image is 340 wide and reading starts 10 pixels before the content.
    // Below 16 pixels the shifts give 0 and there is no margin.
    margin->SetBounds_(ilTile(0, 0, 0, cw + (cw >> 4), ch + (ch >> 4), 1), 0);
    const ilTile from(x0 - (cw >> 5), y0 - (ch >> 5), 0, cw + (cw >> 4), ch + (ch >> 4), 1);
    (void)margin->copyTile3D(0, 0, 0, from.nx, from.ny, 1, colour, from.x, from.y, 0, oneChannel ? spread : nullptr);
    margin->CalculateThumbnail(small.get());

    const float tx0 = static_cast<float>(x0 + dx + ox) * s + 0.5f;
    const float ty0 = static_cast<float>(y0 + dy + oy) * s + 0.5f;
    float copyW = static_cast<float>(smallW), copyH = static_cast<float>(smallH);
    float startX = 0.0f, startY = 0.0f, tx = tx0, ty = ty0;
    // Whatever would fall left of the thumbnail is skipped in the source instead: at tx = -3 the
    // copy starts 3 pixels in and is 3 narrower. If nothing remains, the size test at the end
    // leaves the thumbnail blank.
    if (tx < 0.0f) {
        copyW += tx;
        startX = -tx;
        tx = 0.0f;
    }
    if (ty < 0.0f) {
        copyH += ty;
        startY = -ty;
        ty = 0.0f;
    }
    const float fitW = std::max(1.0f, static_cast<float>(W) * s + 0.5f);
    const float fitH = std::max(1.0f, static_cast<float>(H) * s + 0.5f);
    // Centres the scaled region in the thumbnail and adds the content's place within it. The lower
    // limit of 1 keeps the first column and row clear.
    const int destX = std::max(1, PaintCoreMath::truncToInt((static_cast<float>(m_thumbWidth) - fitW) * 0.5f + tx));
    const int destY = std::max(1, PaintCoreMath::truncToInt((static_cast<float>(m_thumbHeight) - fitH) * 0.5f + ty));
    const int sx = PaintCoreMath::truncToInt(startX), sy = PaintCoreMath::truncToInt(startY);
    const int n = PaintCoreMath::truncToInt(copyW), m = PaintCoreMath::truncToInt(copyH);
    if (n > 0 && m > 0)
        (void)m_thumbnail->copyTile3D(destX, destY, 0, n, m, 1, small.get(), sx, sy, 0, oneChannel ? alpha : nullptr);
}

// Returns the thumbnail at scale / 2 of its stored size, rebuilding it first if its key no longer
// matches. The result carries a reference that the caller must release.
ilSPMemoryImg* Layer::GetThumbnailImage(const ilTile& tile, int dx, int dy, float scale)
{
    if (!IsThumbnailReady(tile, dx, dy))
        RebuildThumbnailImage(tile, dx, dy);
    ilSPMemoryImg* thumb = m_thumbnail.get();
    if (!thumb)
        return nullptr;
    // At this scale the caller gets the stored thumbnail itself, not a copy. It may be shared with
    // clones, so it must not be drawn into.
    if (scale == 2.0f) {
        thumb->ref();
        return thumb;
    }
    const float f = scale * 0.5f;
    const FilterMethod mode = f > 1.0f ? eFilterBilinear : eFilterPoint;
    thumb->setMinFilter(mode);
    thumb->setMagFilter(mode);
    (void)thumb->SetScaleAndRotation(f, f, 0.0f, 0.0f, 0.0f);
    int w = 0, h = 0, x = 0, y = 0;
    (void)thumb->getTargetSizeAndOffset(0, 0, m_thumbWidth, m_thumbHeight, w, h, x, y);
    // A very small scale could round a side down to 0; the result keeps at least one pixel each
    // way.
    w = std::max(w, 1);
    h = std::max(h, 1);
    const int channels = thumb->getNumChans();
    auto* scaled = new ilSPMemoryImg(ilSize(w, h, 1, channels), ilUChar, ilInterleaved);
    scaled->ref();
    ilPixel fill = thumb->getFill();
    (void)scaled->setFill(fill);
    LayerImagesImpl::fillWithFill(scaled, ilTile(0, 0, 0, w, h, 1));
    // Both buffers are passed as tightly packed rows of one byte per channel, hence strides of
    // width times channels. Only enlargements go on to getScaleTile below, with the bilinear
    // filter chosen above.
    if (f < 1.0f) {
        // A smaller row: every pixel of the thumbnail counts, so that a thin stroke still shows.
        ilCoverageReducer::reduce(static_cast<const std::uint8_t*>(thumb->getDataPtr()), m_thumbWidth, m_thumbHeight,
                                  std::ptrdiff_t(m_thumbWidth) * channels, channels, f, f,
                                  static_cast<std::uint8_t*>(scaled->getDataPtr()), w, h, std::ptrdiff_t(w) * channels);
        return scaled;
    }
    (void)thumb->getScaleTile(0.0f, 0.0f, static_cast<float>(m_thumbWidth), static_cast<float>(m_thumbHeight),
                              scaled->getDataPtr(), w, h);
    return scaled;
}
