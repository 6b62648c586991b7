// The layer stack's display: the composites below and above the current layer, the image plane
// update, the painter chain of the current layer, and the frame buffers.

#include "LayerStack.h"

#include "ImageBlender.h"
#include "Layer.h"
#include "LayerImagesImpl.h"
#include "MaskingPaintOps.h"
#include "PaintCoreHost.h"
#include "PaintCoreMath.h"
#include "PaintManager.h"
#include "PaintOps.h"
#include "ilConfig.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"
#include "ilTileUnion.h"

#include <algorithm>
#include <cstring>

namespace {

// The display buffer shared by the stacks that the host gave no frame buffer. One count is held
// here; every stack wrapping it holds its own, so a replaced buffer lives on until the last
// stack drawing into it lets go.
ilSPMemoryImg* sm_displayBuffer = nullptr;

// A layer contributes nothing at or below this opacity (compared in double precision). The
// threshold is the single-precision 0.002 that opacities are stored as, so that a layer set to
// 0.002 is left out, as it is from the stencil composite and every full composite.
constexpr double kCompositeInvisible = Layer::kInvisible;

const std::int32_t kCompositeOneAsFour[4] = {0, 0, 0, 0};

bool compositeFillIsZero(ilImage* image)
{
    const ilPixel& fill = image->getFill();
    const auto* bytes = static_cast<const std::uint8_t*>(fill.getData());
    if (!bytes)
        return true;
    const int n = image->getNumChans() == 1 ? 1 : 4;
    for (int i = 0; i < n; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// A new zero-filled four-channel image of width by height that owns its pixels.
ilSPMemoryImg* compositeNewScreenImage(int width, int height)
{
    auto* image = new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved);
    if (void* pixels = image->getDataPtr())
        std::memset(pixels, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    return image;
}

void compositePageIn(ilImage* image, const ilTile& tile)
{
    if (ilSmartImage* smart = LayerImagesImpl::asSmart(image))
        smart->PageInAll(&tile);
}

// The filter value handed to the image plane: 2 (bicubic) is shown as bilinear.
FilterMethod compositeDisplayFilter(std::int32_t value)
{
    return static_cast<FilterMethod>(value == eFilterBicubic ? eFilterBilinear : value);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Frame buffers and the image plane

ilSPMemoryImg* LayerStack::sSharedDisplayBuffer() { return sm_displayBuffer; }

ilSPMemoryImg* LayerStack::sDisplayBufferAtHostSize()
{
    int width = 0, height = 0;
    PaintCoreHost::displaySize(width, height);
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (sm_displayBuffer && sm_displayBuffer->getWidth() == width && sm_displayBuffer->getHeight() == height)
        return sm_displayBuffer;
    ilSPMemoryImg* fresh = compositeNewScreenImage(width, height);
    fresh->ref();
    ilSPMemoryImg* old = sm_displayBuffer;
    sm_displayBuffer = fresh;
    if (old)
        ilImage::sRelease(old);
    return sm_displayBuffer;
}

void LayerStack::wrapSharedDisplayBuffer()
{
    ilSPMemoryImg* shared = sDisplayBufferAtHostSize();
    if (m_virtualFrameBuffer.get() == shared && m_virtualFrameBufferPainter)
        return;
    m_virtualFrameBufferBlender = nullptr;
    m_virtualFrameBufferPainter = nullptr;
    m_virtualFrameBuffer = shared;
    m_virtualFrameBufferPainter = new PaintOps(shared, 1);
    m_virtualFrameBufferBlender = new ImageBlender(shared);
}

void LayerStack::SetVirtualFrameBuffer(unsigned* pixels, int width, int height)
{
    // A buffer without pixels to draw into is no buffer: the shared one serves instead.
    if (width <= 0 || height <= 0)
        pixels = nullptr;
    if (pixels && m_hostFrameBufferSet && pixels == m_hostFrameBuffer && width == m_hostFrameBufferWidth &&
        height == m_hostFrameBufferHeight)
        return;
    m_virtualFrameBufferBlender = nullptr;
    m_virtualFrameBufferPainter = nullptr;
    m_virtualFrameBuffer = nullptr;
    if (pixels) {
        m_hostFrameBuffer = pixels;
        m_hostFrameBufferWidth = width;
        m_hostFrameBufferHeight = height;
        m_hostFrameBufferSet = true;
        m_virtualFrameBuffer = new ilSPMemoryImg(pixels, ilSize(width, height, 1, 4), ilUChar, ilInterleaved);
        m_virtualFrameBufferPainter = new PaintOps(m_virtualFrameBuffer.get(), 1);
        m_virtualFrameBufferBlender = new ImageBlender(m_virtualFrameBuffer.get());
    } else {
        m_hostFrameBuffer = nullptr;
        m_hostFrameBufferWidth = m_hostFrameBufferHeight = 0;
        m_hostFrameBufferSet = false;
        wrapSharedDisplayBuffer();
    }
}

void LayerStack::wrapImagePlane()
{
    m_imagePlanePainter = nullptr;
    m_imagePlane = nullptr;
    void* viewerImage = PaintCoreHost::getViewerImage(m_viewer);
    unsigned* pixels = viewerImage ? PaintCoreHost::imageData(viewerImage) : nullptr;
    if (!pixels)
        return;
    int width = 0, height = 0;
    PaintCoreHost::imageSize(viewerImage, width, height);
    if (width <= 0 || height <= 0)
        return;
    m_imagePlane = new ilSPMemoryImg(pixels, ilSize(width, height, 1, 4), ilUChar, ilInterleaved);
    m_imagePlanePainter = new PaintOps(m_imagePlane.get(), 1);
}

void LayerStack::NotifyImagePlaneResize(bool remakeComposites)
{
    wrapImagePlane();
    UpdateBrushClippingRect();
    GetCurrentLayerPainter();
    DamageRegion(m_canvasBounds);
    if (remakeComposites) {
        MakeBelow(m_belowComposite);
        MakeAbove(m_aboveComposite, true);
    }
    ForceUpdate();
    Notify(true);
}

// ---------------------------------------------------------------------------------------------
// The painter chain

PaintOps* LayerStack::GetCurrentLayerPainter()
{
    if (PaintCore.InBrushStroke())
        return m_painter.get();
    // A stroke begins by asking for the painter and then resets what it modified: while the
    // composites are suspended that region is kept for the resume.
    if (m_compositesSuspended > 0 && m_suspendedCompositesHold)
        m_suspendedDamage = ilTileUnion(m_suspendedDamage, painterModifiedRegion());
    m_painter = m_basePainter;
    if (Layer* current = m_currentLayer) {
        if (m_targetStencil) {
            if (!m_basePainter) {
                current->StartStencilling();
                m_basePainter = new PaintOps(current->GetStencilImage(), 1);
                m_painter = m_basePainter;
            } else if (!current->GetStencilImage() || m_basePainter->target_img() != current->GetStencilImage()) {
                current->StartStencilling();
                m_basePainter->retarget(current->GetStencilImage(), false, false);
            }
        } else if (!m_basePainter) {
            m_basePainter = new PaintOps(current->GetImage(), 1);
            m_painter = m_basePainter;
        } else if (m_basePainter->target_img() != current->GetImage()) {
            m_basePainter->retarget(current->GetImage(), false, false);
        }
    }

    if (m_maskComposite && !m_maskComposite->getBounds().empty() && m_painter) {
        const int ox = m_currentLayer ? m_currentLayer->getXOffset() : 0;
        const int oy = m_currentLayer ? m_currentLayer->getYOffset() : 0;
        if (m_maskingPainter) {
            m_maskingPainter->painter(m_painter.get());
            m_maskingPainter->mask(m_maskComposite.get(), ox, oy);
        } else {
            m_maskingPainter = new MaskingPaintOps(m_painter.get(), m_maskComposite.get(), ox, oy);
        }
        m_painter = m_maskingPainter;
    } else if (m_maskingPainter && !PaintCore.InBrushStroke()) {
        m_maskingPainter = nullptr;
        m_painter = m_basePainter;
    }
    UpdateBrushClippingRect();
    return m_painter.get();
}

// ---------------------------------------------------------------------------------------------
// Composites

bool LayerStack::isDrawn(Layer* layer)
{
    return layer->IsVisible() && static_cast<double>(layer->GetOpacity()) > kCompositeInvisible &&
           !layer->IsMaskLayer() && !layer->IsStencilLayer();
}

ilTile LayerStack::compositeRegionOf(Layer* layer) const
{
    ilImage* colour = layer->GetImage();
    if (!colour)
        return ilTile(0, 0, 0, 0, 0, 0);
    // A layer whose outside is transparent adds nothing beyond its bounds; any other covers the
    // whole canvas.
    if (compositeFillIsZero(colour))
        return layer->getLayerBounds(true);
    ilTile source = m_canvasBounds;
    source.x -= layer->getXOffset();
    source.y -= layer->getYOffset();
    return source;
}

void LayerStack::drawLayerInto(Layer* layer, PaintOps* painter)
{
    ilTile source = compositeRegionOf(layer);
    if (source.empty())
        return;
    const int ox = layer->getXOffset(), oy = layer->getYOffset();
    ilImage* display = layer->GetStencilledImage(&source, false, true);
    if (!display)
        return;
    compositePageIn(display, source);
    painter->SetPSDBlendMode(layer->GetLayerBlendMode());
    (void)painter->rect_copy(source.x + ox, source.y + oy, source.nx, source.ny, display, source.x, source.y, nullptr,
                             1.0f, 1.0f);
    painter->SetPSDBlendMode(kPSDNormal);
}

void LayerStack::MakeBelow(ilTile*) { MakeBelow(m_belowComposite); }

void LayerStack::MakeBelow(aw::Reference<ilSmartImage>& below, ilTile*)
{
    if (m_compositesSuspended > 0) {
        m_suspendedCompositesHold = false;
        return;
    }
    ++m_compositesMade;
    below = nullptr;
    if (!m_bottomLayer || m_currentLayer == m_bottomLayer)
        return;
    aw::vector<unsigned int> ids;
    for (Layer* l = m_bottomLayer; l && l != m_currentLayer; l = l->GetLayerAbove())
        ids.push_back(static_cast<unsigned int>(l->ResourceID()));
    if (ids.empty())
        return;

    const std::uint32_t background = GetPackedBackgroundColor();
    below = new ilSmartImage(ilPixel(ilUChar, 4, &background));
    UpdateBrushClippingRect();
    LayerImagesImpl::fill(below.get(), m_canvasBounds, &background);

    // The longest cached run of bottom layers starts the composite.
    unsigned int lastId = 0;
    const bool hit = m_blendCache.GetCacheImage(ids, lastId, below.get());
    aw::vector<unsigned int> composited;
    int next = 0;
    if (hit) {
        while (next < ids.size()) {
            composited.push_back(ids[next]);
            if (ids[next++] == lastId)
                break;
        }
    }
    Layer* layer = m_bottomLayer;
    for (int i = 0; i < next && layer; ++i)
        layer = layer->GetLayerAbove();

    aw::Reference<PaintOps> painter(new PaintOps(below.get(), 1));
    (void)painter->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    bool drew = false;
    for (; next < ids.size() && layer; ++next, layer = layer->GetLayerAbove()) {
        composited.push_back(ids[next]);
        if (!isDrawn(layer))
            continue;
        drawLayerInto(layer, painter.get());
        drew = true;
        m_blendCache.NotifyCacheImage(composited, below.get());
    }
    if (drew || hit)
        below->ForceShrinkAttempt(false);
    else
        below = nullptr;
}

void LayerStack::MakeAbove(aw::Reference<ilSmartImage>& above, bool, ilTile*)
{
    if (m_compositesSuspended > 0) {
        m_suspendedCompositesHold = false;
        return;
    }
    ++m_compositesMade;
    if (GetCurrentLayer() < 0) {
        MakeMaskComposite();
        return;
    }
    above = nullptr;
    // A layer of another mode must be blended onto what lies under it at each update.
    for (Layer* l = m_currentLayer->GetLayerAbove(); l; l = l->GetLayerAbove()) {
        if (l->GetLayerBlendMode() != kPSDNormal) {
            m_aboveCompositeUsable = false;
            return;
        }
    }
    m_aboveCompositeUsable = true;

    // Nothing drawn above the current layer (the common one-layer stack): no composite, and no
    // image made and filled only to be thrown away at each update that finds none.
    UpdateBrushClippingRect();
    bool anyDrawn = false;
    for (Layer* l = m_currentLayer->GetLayerAbove(); l && !anyDrawn; l = l->GetLayerAbove())
        anyDrawn = isDrawn(l);
    if (!anyDrawn) {
        MakeMaskComposite();
        return;
    }
    const std::uint8_t transparent[4] = {0, 0, 0, 0};
    above = new ilSmartImage(ilPixel(ilUChar, 4, transparent));
    LayerImagesImpl::fill(above.get(), m_canvasBounds, transparent);
    aw::Reference<PaintOps> painter(new PaintOps(above.get(), 1));
    (void)painter->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    for (Layer* l = m_currentLayer->GetLayerAbove(); l; l = l->GetLayerAbove())
        if (isDrawn(l))
            drawLayerInto(l, painter.get());
    above->ForceShrinkAttempt(false);
    MakeMaskComposite();
}

void LayerStack::SuspendComposites()
{
    if (m_compositesSuspended++ > 0)
        return;
    m_suspendedCompositesHold = true;
    m_suspendedDamage = ilTile(0, 0, 0, 0, 0, 1);
    m_suspendedVFBDamage = ilTile(0, 0, 0, 0, 0, 1);
}

void LayerStack::ResumeComposites()
{
    if (--m_compositesSuspended > 0)
        return;
    m_compositesSuspended = 0;
    const bool hold = m_suspendedCompositesHold;
    m_suspendedCompositesHold = false;
    // Paint through a mask reaches the layer through a chain of painters: the whole canvas.
    if (hold && !m_maskingPainter) {
        UpdateBrushClippingRect();
        DamageRegion(m_suspendedDamage);
        DamageVFBRegion(m_suspendedVFBDamage);
        return;
    }
    MakeBelow(m_belowComposite);
    MakeAbove(m_aboveComposite, true);
    UpdateBrushClippingRect();
    DamageRegion(m_canvasBounds);
}

// ---------------------------------------------------------------------------------------------
// The image plane update

void LayerStack::UpdateImagePlaneBits(aw::Reference<ilSmartImage>& above, aw::Reference<ilSmartImage>& below,
                                      bool showSelection, PaintOps* target)
{
    if (m_compositesSuspended > 0 || !target)
        return;
    const ilTile r = *GetUpdateRegion();
    Layer* current = m_currentLayer;
    if (r.empty() || !current)
        return;
    // Follow a change of the display size; a stack still wrapping the old buffer keeps it alive.
    if (!m_hostFrameBufferSet) {
        if (m_virtualFrameBuffer)
            wrapSharedDisplayBuffer();
        else
            (void)sDisplayBufferAtHostSize();
    }
    if (!PaintCore.InBrushStroke() && !PaintCore.m_drawingBrushPreview) {
        if (!above)
            MakeAbove(above, showSelection);
        if (!below)
            MakeBelow(below);
    }

    const int dx = r.x + m_stackOffsetX, dy = r.y + m_stackOffsetY;
    const int sx = r.x - current->getXOffset(), sy = r.y - current->getYOffset();

    (void)target->blend_func(eBlendOne, eBlendZero);
    if (below) {
        (void)target->rect_copy(dx, dy, r.nx, r.ny, below.get(), r.x, r.y, nullptr, 1.0f, 1.0f);
    } else {
        std::uint32_t background = GetPackedBackgroundColor();
        (void)target->rect_fill(dx, dy, r.nx, r.ny, &background, nullptr);
    }
    (void)target->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);

    if (current->IsVisible() && static_cast<double>(current->GetOpacity()) > kCompositeInvisible) {
        if (!m_painter)
            GetCurrentLayerPainter();
        if (!m_painter) {
            (void)target->blend_func(eBlendOne, eBlendZero);
            return;
        }
        ilTile t(sx, sy, 0, r.nx, r.ny, 1);
        if (m_selectionDisplayPainter)
            (void)m_selectionDisplayPainter->blend_func(eBlendOne, eBlendZero);
        target->SetPSDBlendMode(current->GetLayerBlendMode());
        // While a masked stroke is under way the target holds the raw paint; what shows is the
        // paint as the mask will leave it.
        ilImage* masked = nullptr;
        if (showSelection && m_maskComposite && PaintOps::InOperation() && m_maskingPainter &&
            m_maskingPainter->getSnapshot())
            masked = m_maskingPainter->GetMaskedTargetImg(t);
        if (masked && m_targetStencil) {
            ilImage* display = current->GetStencilledImage(&t, masked);
            (void)target->rect_copy(dx, dy, r.nx, r.ny, display, sx, sy, nullptr, 1.0f, 1.0f);
        } else if (masked && m_selectionDisplayPainter) {
            aw::Reference<ilSmartImage> coloured;
            if (masked->getNumChans() == 1) {
                const std::uint8_t transparent[4] = {0, 0, 0, 0};
                coloured = new ilSmartImage(ilPixel(ilUChar, 4, transparent));
                aw::Reference<PaintOps> tint(new PaintOps(coloured.get(), 1));
                const float* c = current->GetMaskDisplayColor();
                const auto byte = [](float v) {
                    return static_cast<std::uint32_t>(PaintCoreMath::truncToInt(v * 255.0f + 0.5f)) & 0xFFu;
                };
                std::uint32_t colour = byte(c[0]) | byte(c[1]) << 8 | byte(c[2]) << 16 | byte(c[3]) << 24;
                (void)tint->blend_func(eBlendOne, eBlendZero);
                (void)tint->rect_fill(sx, sy, r.nx, r.ny, &colour, nullptr);
                (void)tint->blend_func(eBlendZero, eBlendSrcAlpha);
                ilConfig oneAsFour(ilUChar, ilInterleaved, 4, kCompositeOneAsFour);
                (void)tint->rect_copy(sx, sy, r.nx, r.ny, masked, sx, sy, &oneAsFour, 1.0f, 1.0f);
                masked = coloured.get();
            }
            (void)m_selectionDisplayPainter->rect_copy(sx, sy, r.nx, r.ny, masked, sx, sy, nullptr, 1.0f, 1.0f);
            current->DoStencil(&t, m_selectionDisplayPainter.get());
            (void)target->rect_copy(dx, dy, r.nx, r.ny, m_selectionDisplayPainter->target_img(), sx, sy, nullptr,
                                    1.0f, 1.0f);
        } else {
            ilImage* display = current->GetStencilledImage(&t, false, true);
            (void)target->rect_copy(dx, dy, r.nx, r.ny, display, sx, sy, nullptr, 1.0f, 1.0f);
        }
        target->SetPSDBlendMode(kPSDNormal);
    }

    if (m_aboveCompositeUsable) {
        if (above) {
            (void)target->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
            (void)target->rect_copy(dx, dy, r.nx, r.ny, above.get(), r.x, r.y, nullptr, 1.0f, 1.0f);
        }
    } else {
        (void)target->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
        // Layers of other modes are blended one by one onto what lies under them; mask layers
        // show their tint here.
        for (Layer* l = current->GetLayerAbove(); l; l = l->GetLayerAbove()) {
            if (!l->IsVisible() || static_cast<double>(l->GetOpacity()) <= kCompositeInvisible || l->IsStencilLayer())
                continue;
            ilTile t(r.x - l->getXOffset(), r.y - l->getYOffset(), 0, r.nx, r.ny, 1);
            ilImage* display = l->GetStencilledImage(&t, false, true);
            if (!display)
                continue;
            compositePageIn(display, t);
            target->SetPSDBlendMode(l->GetLayerBlendMode());
            (void)target->rect_copy(dx, dy, r.nx, r.ny, display, t.x, t.y, nullptr, 1.0f, 1.0f);
            target->SetPSDBlendMode(kPSDNormal);
        }
    }
    (void)target->blend_func(eBlendOne, eBlendZero);
}

aw::Reference<ilSPMemoryImg> LayerStack::GetUpdateImagePlaneBits(bool showSelection)
{
    // A live transform preview resampled only where the display looked is made whole first.
    settleViewPreview();
    CoverProxy(m_canvasBounds);
    GetCurrentLayerPainter();
    aw::Reference<ilSmartImage> below, above;
    MakeBelow(below);
    MakeAbove(above, showSelection);
    UpdateBrushClippingRect();
    DamageRegion(m_canvasBounds);

    int width = 0, height = 0;
    PaintCoreHost::imageSize(PaintCoreHost::getViewerImage(m_viewer), width, height);
    aw::Reference<ilSPMemoryImg> image(compositeNewScreenImage(std::max(width, 0), std::max(height, 0)));
    aw::Reference<PaintOps> painter(new PaintOps(image.get(), 1));
    UpdateImagePlaneBits(above, below, showSelection, painter.get());

    UpdateBrushClippingRect();
    DamageRegion(m_canvasBounds);
    ForceUpdate();
    return image;
}

aw::Reference<ilSPMemoryImg> LayerStack::GetCompositeImage() { return GetUpdateImagePlaneBits(false); }

ilSPMemoryImg* LayerStack::GetUpdateImage(bool render)
{
    if (!m_virtualFrameBuffer)
        wrapSharedDisplayBuffer();
    // A display that takes the composite during a live transform shown at its resolution (or
    // that moved during a live transform preview): the part it shows now is resampled.
    settleViewPreview();
    if (ilTile view; m_inProxy && ProxyViewRegion(view))
        CoverProxy(view);
    ilTile r = ilTileUnion(*GetUpdateRegion(), m_frameBufferRegion);
    if (!r.empty() && m_currentLayer) {
        if (!PaintCore.m_navigating && m_compositesSuspended <= 0 && !GetUpdateRegion()->empty()) {
            UpdateImagePlaneBits(m_aboveComposite, m_belowComposite, true, m_imagePlanePainter.get());
            PaintCoreHost::notifyImagePlaneChanged(PaintCoreHost::getViewerImage(m_viewer));
        }
        r.x += m_stackOffsetX;
        r.y += m_stackOffsetY;
        ilSPMemoryImg* plane = m_imagePlane.get();
        ilSPMemoryImg* frame = m_virtualFrameBuffer.get();
        if (render && plane && frame && frame->getDataPtr()) {
            const LayerStackTransform& v = m_viewTransform;
            const bool unfiltered = PaintCore.m_displayFilterOverride || v.scaleX == 0.0f || v.scaleY == 0.0f;
            plane->setMinFilter(unfiltered ? eFilterPoint : compositeDisplayFilter(PaintCore.m_displayFilters[0]));
            plane->setMagFilter(unfiltered ? eFilterPoint : compositeDisplayFilter(PaintCore.m_displayFilters[1]));
            float colour[8];
            PaintCoreHost::imageRGBScaleAndOffset(PaintCoreHost::getViewerImage(m_viewer), colour);
            plane->SetRGBAScaleAndOffset(colour[0], colour[1], colour[2], colour[3], colour[4], colour[5], colour[6],
                                         colour[7]);
            // The frame buffer takes the plane scaled about the view's centre, not rotated, and
            // moved by the view offset.
            (void)plane->SetScaleAndRotation(v.scaleX, v.scaleY, 0.0f, v.centerX, v.centerY);
            plane->setDestOffset(v.offsetX, v.offsetY);
            (void)plane->getScaleTile(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.nx),
                                      static_cast<float>(r.ny), frame->getDataPtr(), frame->getWidth(),
                                      frame->getHeight());
            plane->setDestOffset(0.0f, 0.0f);
            PaintCore.m_dabsDrawn = false;
        }
    }
    return render ? m_virtualFrameBuffer.get() : m_imagePlane.get();
}
