// The layer stack's proxies (a transform the user drags, or the brush preview, shown on working
// images while the untouched pixels wait), the transforms and flips of layers for good, pivots,
// layer bounds and the conversions between screen, canvas and layer coordinates.

#include "LayerStack.h"

#include "Layer.h"
#include "LayerImagesImpl.h"
#include "PaintCoreHost.h"
#include "PaintOps.h"
#include "ViewPixelWalk.h"
#include "ilTileUnion.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace {

// The current painter's extra-precision image while a proxy runs (one count held here, or null).
// A preview dab must not leave its low bits behind in the image the real strokes continue from.
ilSmartImage* sm_parkedLowOrderBits = nullptr;

void proxyParkLowOrderBits(PaintOps* painter)
{
    ilSmartImage* low = painter->GetLowOrderBitImage();
    if (low)
        low->ref();
    if (ilSmartImage* old = sm_parkedLowOrderBits)
        ilImage::sRelease(old);
    sm_parkedLowOrderBits = low;
    painter->SetLowOrderBitImage(nullptr);
}

void proxyRestoreLowOrderBits(PaintOps* painter)
{
    painter->SetLowOrderBitImage(sm_parkedLowOrderBits);
    if (ilSmartImage* parked = sm_parkedLowOrderBits) {
        sm_parkedLowOrderBits = nullptr;
        ilImage::sRelease(parked);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Proxies

// Only the target changes (the painter and its extra-precision image stay), so the painter never
// reads the image it pointed at, which the layer may just have released.
void LayerStack::retargetPainterForProxy(Layer* layer)
{
    if (!m_basePainter)
        return;
    if (m_targetStencil)
        layer->StartStencilling();
    m_basePainter->retarget(m_targetStencil ? layer->GetStencilImage() : layer->GetImage(), true, true);
}

void LayerStack::BeginProxy(ProxyParameters& parameters, int count, int* indices)
{
    if (m_inProxy)
        EndProxy();
    m_proxyParameters = parameters;
    if (!indices || count < 0)
        count = 0;
    const ProxyParameters::ScopeHint hint = m_proxyParameters.GetScopeHint();
    bool parked = false;
    for (int i = 0; i < count; ++i) {
        Layer* layer = GetLayerFromIndex(indices[i]);
        if (!layer)
            continue;
        if (hint == ProxyParameters::eScopeWholeLayers)
            layer->ShrinkBounds(false, false);
        layer->SetLayerStackOffset(m_stackOffsetX, m_stackOffsetY);
        layer->BeginProxy(hint, m_proxyParameters.GetImages(), false);
        // A layer listed twice parks nothing the second time: that would drop what the first
        // time parked.
        if (layer == m_currentLayer && !parked && m_basePainter) {
            retargetPainterForProxy(layer);
            proxyParkLowOrderBits(m_basePainter.get());
            parked = true;
        }
    }
    m_proxiedLayerCount = count;
    m_proxiedLayerIndices.reset(count > 0 ? new int[static_cast<std::size_t>(count)] : nullptr);
    if (count > 0)
        std::copy(indices, indices + count, m_proxiedLayerIndices.get());
    m_inProxy = true;
}

void LayerStack::EndProxy()
{
    m_viewPreview = false;
    m_viewPreviewImage = m_viewPreviewLayer = m_viewPreviewUnder = m_viewPreviewOver = nullptr;
    m_viewPreviewBelowPixels = m_viewPreviewAbovePixels = nullptr;
    m_viewPreviewWalked = false;
    if (m_proxiedLayerCount <= 0) {
        m_inProxy = false;
        return;
    }
    // The proxy is over before anyone hears of it: a slot may start the next proxy (or end this
    // one again) without meeting a half-ended one, and the signals it is called through live
    // here until the emission is done.
    const int count = m_proxiedLayerCount;
    std::unique_ptr<int[]> indices = std::move(m_proxiedLayerIndices);
    m_proxiedLayerCount = 0;
    std::unique_ptr<ProxyParameters::EndSignal> endSignal = m_proxyParameters.TakeEndSignal();
    std::unique_ptr<ProxyParameters::EndQuerySignal> querySignal = m_proxyParameters.TakeEndQuerySignal();
    const bool wholeLayers = m_proxyParameters.GetScopeHint() == ProxyParameters::eScopeWholeLayers;

    bool restored = false;
    for (int i = 0; i < count; ++i) {
        Layer* layer = GetLayerFromIndex(indices[i]);
        if (!layer)
            continue;
        layer->EndProxy(false);
        if (wholeLayers)
            layer->ShrinkBounds(false, false);
        if (layer == m_currentLayer && !restored && m_basePainter) {
            retargetPainterForProxy(layer);
            proxyRestoreLowOrderBits(m_basePainter.get());
            restored = true;
        }
    }
    if (wholeLayers) {
        if (m_currentLayer)
            m_currentLayer->SetStencilCompositeDirty(true);
        GetCurrentLayerPainter();
        UpdateBrushClippingRect();
        DamageRegion(m_canvasBounds);
    }
    m_inProxy = false;

    bool send = true;
    if (querySignal) {
        bool accept = false;
        if (querySignal->isConnected())
            querySignal->send(&accept, count, indices.get());
        send = accept;
    }
    if (send && endSignal)
        endSignal->send(count, indices.get());
}

void LayerStack::ProxyXFormLayers(const LayerStackTransform& t, FilterMethod minify, FilterMethod magnify)
{
    if (viewPreviewWanted()) {
        proxyXFormAtView(t, minify, magnify);
        return;
    }
    // Out of the display-resolution preview: what follows resamples what the display shows
    // afresh and damages it.
    m_viewPreview = false;
    bool otherThanCurrent = false;
    // The preview is resampled where the display shows the canvas; all of it without a display.
    ilTile view;
    const bool cut = ProxyViewRegion(view);
    ilTile damaged(0, 0, 0, 0, 0, 1);
    bool whole = !cut || !m_inProxy;
    if (m_inProxy) {
        for (int i = 0; i < m_proxiedLayerCount; ++i) {
            Layer* layer = GetLayerFromIndex(m_proxiedLayerIndices[i]);
            if (!layer)
                continue;
            layer->SetLayerStackOffset(m_stackOffsetX, m_stackOffsetY);
            layer->SetProxyRegion(cut ? &view : nullptr);
            layer->ProxyXForm(t, minify, magnify, false);
            layer->SetProxyRegion(nullptr);
            const ilTile& covered = layer->GetProxyCovered();
            if (covered.empty())
                whole = true;
            else
                damaged = ilTileUnion(damaged, ilTile(covered, m_canvasBounds));
            // The working image the painter drew into is gone; point it at the new one before
            // anything reads through it.
            if (layer == m_currentLayer)
                retargetPainterForProxy(layer);
            otherThanCurrent = otherThanCurrent || layer != m_currentLayer;
        }
    }
    // A layer other than the current one shows through the composites below and above it, which
    // must then be built again (whatever its place in the list); the cached runs hold its
    // untransformed pixels.
    if (otherThanCurrent) {
        m_blendCache.Clear();
        MakeBelow(m_belowComposite);
        MakeAbove(m_aboveComposite, true);
    }
    GetCurrentLayerPainter();
    UpdateBrushClippingRect();
    // Only what was resampled is composited again: the rest of the canvas is not shown, and is
    // resampled and composited when the display moves there (CoverProxy).
    DamageRegion(whole ? m_canvasBounds : damaged);
    ForceUpdate();
}

bool LayerStack::ProxyViewRegion(ilTile& region)
{
    int width = 0, height = 0;
    PaintCoreHost::displaySize(width, height);
    if (width <= 0 || height <= 0 || m_canvasBounds.empty())
        return false;
    // The display's corners back through the view (a turned view shows a turned rectangle:
    // its box), cut to the canvas, the only part the composites draw.
    const float xs[2] = {0.0f, float(width)}, ys[2] = {0.0f, float(height)};
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
    for (float sx : xs)
        for (float sy : ys) {
            float x = sx, y = sy;
            ScreenToLayerStackCoords(x, y);
            if (!std::isfinite(x) || !std::isfinite(y))
                return false;
            x0 = std::min(x0, double(x)), x1 = std::max(x1, double(x));
            y0 = std::min(y0, double(y)), y1 = std::max(y1, double(y));
        }
    const ilTile& c = m_canvasBounds;
    x0 = std::max(std::floor(x0) - 1.0, double(c.x));
    y0 = std::max(std::floor(y0) - 1.0, double(c.y));
    x1 = std::min(std::ceil(x1) + 1.0, double(c.x) + c.nx);
    y1 = std::min(std::ceil(y1) + 1.0, double(c.y) + c.ny);
    // A view away from the canvas shows none of it: a single pixel stands for the region.
    if (x1 <= x0 || y1 <= y0)
        region = ilTile(c.x, c.y, 0, 1, 1, 1);
    else
        region = ilTile(int(x0), int(y0), 0, int(x1 - x0), int(y1 - y0), 1);
    return true;
}

void LayerStack::CoverProxy(const ilTile& region)
{
    if (!m_inProxy || !m_proxiedLayerIndices)
        return;
    bool otherThanCurrent = false;
    ilTile damaged(0, 0, 0, 0, 0, 1);
    for (int i = 0; i < m_proxiedLayerCount; ++i) {
        Layer* layer = GetLayerFromIndex(m_proxiedLayerIndices[i]);
        ilTile covered;
        if (!layer || !layer->ProxyCover(region, covered))
            continue;
        damaged = ilTileUnion(damaged, ilTile(covered, m_canvasBounds));
        otherThanCurrent = otherThanCurrent || layer != m_currentLayer;
    }
    if (otherThanCurrent) {
        m_blendCache.Clear();
        MakeBelow(m_belowComposite);
        MakeAbove(m_aboveComposite, true);
    }
    if (!damaged.empty())
        DamageRegion(damaged);
}

// ---------------------------------------------------------------------------------------------
// The live transform at the display's resolution

namespace {

// The most a display may be zoomed in for the live transform to be shown at its resolution.
constexpr float kViewPreviewMostZoom = 0.5f;

// Where the viewers draw a canvas (image-plane) pixel on the screen under the view: the rotation
// of (scale p - offset) about the rotation centre, as {a, b, c, d, tx, ty} with x' = a x + c y +
// tx, y' = b x + d y + ty.
void viewPreviewScreenMap(const LayerStackTransform& t, double m[6])
{
    const double radians = double(t.rotation) * std::numbers::pi / 180.0;
    const double cs = std::cos(radians), sn = std::sin(radians), s = t.scaleX;
    m[0] = s * cs, m[1] = s * sn, m[2] = -s * sn, m[3] = s * cs;
    const double px = -(double(t.centerX) + t.offsetX), py = -(double(t.centerY) + t.offsetY);
    m[4] = t.centerX + (cs * px - sn * py);
    m[5] = t.centerY + (sn * px + cs * py);
}

bool viewPreviewSameView(const LayerStackTransform& a, const LayerStackTransform& b)
{
    return a.scaleX == b.scaleX && a.scaleY == b.scaleY && a.rotation == b.rotation && a.offsetX == b.offsetX &&
           a.offsetY == b.offsetY && a.centerX == b.centerX && a.centerY == b.centerY;
}

// A zero-filled screen image of width by height, the one given when it has that size; true when
// it is new.
bool viewPreviewImage(aw::Reference<ilSPMemoryImg>& image, int width, int height)
{
    if (image && image->getWidth() == width && image->getHeight() == height)
        return false;
    image = new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved);
    return true;
}

// The pixels of composite over area copied out into pixels; null pixels without a composite.
void viewPreviewPixels(ilSmartImage* composite, const ilTile& area, aw::Reference<ilSPMemoryImg>& pixels)
{
    if (!composite) {
        pixels = nullptr;
        return;
    }
    pixels = new ilSPMemoryImg(ilSize(area.nx, area.ny, 1, 4), ilUChar, ilInterleaved);
    std::memset(pixels->getDataPtr(), 0, std::size_t(area.nx) * std::size_t(area.ny) * 4u);
    LayerImagesImpl::copy(pixels.get(), 0, 0, composite, area);
}

} // namespace

bool LayerStack::viewPreviewWanted()
{
    if (!m_inProxy || !m_proxyParameters.GetViewResolutionPreview() || m_proxiedLayerCount != 1 ||
        !m_proxiedLayerIndices || !m_viewer || m_targetStencil || m_compositesSuspended > 0)
        return false;
    Layer* layer = GetLayerFromIndex(m_proxiedLayerIndices[0]);
    if (!layer || layer != m_currentLayer || !layer->ShowsColourAlone())
        return false;
    const float zoom = std::max(std::fabs(m_viewTransform.scaleX), std::fabs(m_viewTransform.scaleY));
    if (!(zoom > 0.0f && zoom <= kViewPreviewMostZoom))
        return false;
    // The picture replaces the canvas the viewers draw: an opaque background (no checks, nothing
    // of the view's grey through the canvas), and the layers above in one composite.
    if ((GetPackedBackgroundColor() >> 24) != 0xFFu)
        return false;
    if (!m_aboveCompositeUsable)
        for (Layer* above = layer->GetLayerAbove(); above; above = above->GetLayerAbove())
            if (above->IsVisible())
                return false;
    ilTile view;
    return ProxyViewRegion(view);
}

void LayerStack::proxyXFormAtView(const LayerStackTransform& t, FilterMethod minify, FilterMethod magnify)
{
    Layer* layer = m_currentLayer;
    ilTile view;
    (void)ProxyViewRegion(view);
    layer->SetLayerStackOffset(m_stackOffsetX, m_stackOffsetY);
    layer->SetProxyRegion(&view);
    layer->SetProxyDeferred(true);
    layer->ProxyXForm(t, minify, magnify, false);
    layer->SetProxyDeferred(false);
    layer->SetProxyRegion(nullptr);
    retargetPainterForProxy(layer);
    GetCurrentLayerPainter();
    UpdateBrushClippingRect();
    if (!layer->IsProxyCut()) {
        // Resampled whole after all (nothing to cut): shown as any composite is.
        m_viewPreview = false;
        DamageRegion(m_canvasBounds);
        ForceUpdate();
        return;
    }
    m_viewPreview = true;
    ++m_viewPreviewUpdate;
    // Nothing composited: the viewers are asked for a paint, which takes the picture.
    PaintCoreHost::notifyImagePlaneChanged(PaintCoreHost::getViewerImage(m_viewer));
}

void LayerStack::settleViewPreview()
{
    if (!m_viewPreview)
        return;
    m_viewPreview = false;
    ilTile view;
    CoverProxy(ProxyViewRegion(view) ? view : m_canvasBounds);
}

ilSPMemoryImg* LayerStack::GetViewPreviewImage(int width, int height)
{
    if (!m_viewPreview)
        return nullptr;
    ilTile view;
    if (width <= 0 || height <= 0 || !viewPreviewWanted() || !ProxyViewRegion(view)) {
        settleViewPreview();
        return nullptr;
    }
    if (m_viewPreviewImage && m_viewPreviewDrawn == m_viewPreviewUpdate && m_viewPreviewImage->getWidth() == width &&
        m_viewPreviewImage->getHeight() == height && viewPreviewSameView(m_viewPreviewView, m_viewTransform))
        return m_viewPreviewImage.get();

    // Layer-stack pixels to the screen's.
    double toScreen[6];
    viewPreviewScreenMap(m_viewTransform, toScreen);
    toScreen[4] += toScreen[0] * m_stackOffsetX + toScreen[2] * m_stackOffsetY;
    toScreen[5] += toScreen[1] * m_stackOffsetX + toScreen[3] * m_stackOffsetY;
    double back[6];
    viewPreviewImage(m_viewPreviewLayer, width, height);
    if (!ViewAffineInverse(toScreen, back) || !m_currentLayer->ProxyDrawThrough(toScreen, m_viewPreviewLayer.get())) {
        settleViewPreview();
        return nullptr;
    }
    (void)viewPreviewImage(m_viewPreviewImage, width, height);
    bool walk = viewPreviewImage(m_viewPreviewUnder, width, height);
    ilSmartImage* above = m_aboveCompositeUsable ? m_aboveComposite.get() : nullptr;
    if (above)
        walk = viewPreviewImage(m_viewPreviewOver, width, height) || walk;

    // The canvas pixel under each screen pixel's centre: the under picture takes the composite
    // below there (the background without one), the over picture the one above; off the canvas
    // all three are transparent.
    if (m_viewPreviewPixelsComposites != m_compositesMade || !(m_viewPreviewPixelArea == view) ||
        (m_belowComposite && !m_viewPreviewBelowPixels) || (above && !m_viewPreviewAbovePixels)) {
        viewPreviewPixels(m_belowComposite.get(), view, m_viewPreviewBelowPixels);
        viewPreviewPixels(above, view, m_viewPreviewAbovePixels);
        m_viewPreviewPixelsComposites = m_compositesMade;
        m_viewPreviewPixelArea = view;
        walk = true;
    }
    const std::uint32_t background = GetPackedBackgroundColor();
    ViewPreviewWalk walked{m_compositesMade, width, height, {}, background, m_canvasBounds, view, above != nullptr};
    std::copy(std::begin(back), std::end(back), std::begin(walked.back));
    walk = walk || !m_viewPreviewWalked || !(walked == m_viewPreviewWalk);
    m_viewPreviewWalk = walked;
    m_viewPreviewWalked = true;
    const std::uint32_t* below = m_viewPreviewBelowPixels
                                     ? static_cast<const std::uint32_t*>(m_viewPreviewBelowPixels->getDataPtr())
                                     : nullptr;
    const std::uint32_t* over = m_viewPreviewAbovePixels
                                    ? static_cast<const std::uint32_t*>(m_viewPreviewAbovePixels->getDataPtr())
                                    : nullptr;
    auto* layerPixels = static_cast<std::uint32_t*>(m_viewPreviewLayer->getDataPtr());
    auto* underPixels = static_cast<std::uint32_t*>(m_viewPreviewUnder->getDataPtr());
    auto* overPixels = above ? static_cast<std::uint32_t*>(m_viewPreviewOver->getDataPtr()) : nullptr;
    const ilTile& c = m_canvasBounds;
    if (walk)
        ViewPixelWalk(back, 0, width, 0, height, [&](int i, int j, int cx, int cy) {
        const std::size_t at = std::size_t(j) * std::size_t(width) + std::size_t(i);
        if (cx < c.x || cy < c.y || cx >= c.x + c.nx || cy >= c.y + c.ny) {
            layerPixels[at] = underPixels[at] = 0;
            if (overPixels)
                overPixels[at] = 0;
            return;
        }
        const bool shown = cx >= view.x && cy >= view.y && cx < view.x + view.nx && cy < view.y + view.ny;
        const std::size_t in = shown ? std::size_t(cy - view.y) * std::size_t(view.nx) + std::size_t(cx - view.x) : 0;
        underPixels[at] = below ? (shown ? below[in] : 0u) : background;
        if (overPixels)
            overPixels[at] = shown ? over[in] : 0u;
    });

    // Composited as the canvas is (UpdateImagePlaneBits), pixel for pixel.
    aw::Reference<PaintOps> painter(new PaintOps(m_viewPreviewImage.get(), 1));
    (void)painter->blend_func(eBlendOne, eBlendZero);
    (void)painter->rect_copy(0, 0, width, height, m_viewPreviewUnder.get(), 0, 0, nullptr, 1.0f, 1.0f);
    (void)painter->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    painter->SetPSDBlendMode(m_currentLayer->GetLayerBlendMode());
    (void)painter->rect_copy(0, 0, width, height, m_viewPreviewLayer.get(), 0, 0, nullptr, 1.0f, 1.0f);
    painter->SetPSDBlendMode(kPSDNormal);
    if (above)
        (void)painter->rect_copy(0, 0, width, height, m_viewPreviewOver.get(), 0, 0, nullptr, 1.0f, 1.0f);
    (void)painter->blend_func(eBlendOne, eBlendZero);
    m_viewPreviewDrawn = m_viewPreviewUpdate;
    m_viewPreviewView = m_viewTransform;
    return m_viewPreviewImage.get();
}

// ---------------------------------------------------------------------------------------------
// Transforms and flips for good

void LayerStack::XFormImageLayers(const LayerStackTransform& t, int count, int* indices, FilterMethod minify,
                                  FilterMethod magnify, bool update)
{
    if (!indices)
        count = 0;
    for (int i = 0; i < count; ++i) {
        Layer* layer = GetLayerFromIndex(indices[i]);
        if (!layer)
            continue;
        layer->SetLayerStackOffset(m_stackOffsetX, m_stackOffsetY);
        layer->XForm(t, minify, magnify);
        layer->ShrinkBounds(false, false);
    }
    if (count > 1)
        m_blendCache.Clear();
    if (PaintOps* painter = GetCurrentLayerPainter())
        painter->SetLowOrderBitImage(nullptr);
    UpdateBrushClippingRect();
    DamageRegion(m_canvasBounds);
    if (update)
        ForceUpdate();
}

void LayerStack::FlipImageLayer(bool horizontal, bool vertical, void* handle)
{
    if (!horizontal && !vertical)
        return;
    Layer* layer = GetLayerFromHandle(handle);
    if (!layer)
        return;
    layer->Flip(horizontal, vertical);
    AdjustOffsetAfterFlip(layer, horizontal, vertical);
    RedrawEntireCanvas(true, true);
}

void LayerStack::AdjustOffsetAfterFlip(Layer* layer, bool horizontal, bool vertical)
{
    if (!layer)
        return;
    UpdateBrushClippingRect();
    const ilTile canvas = m_canvasBounds;
    const ilTile b = layer->getLayerBounds(true);
    int ox = 0, oy = 0;
    layer->GetOffset(ox, oy);
    // The content's canvas span [ox + b.x, ox + b.x + b.nx) goes to its mirror about the canvas
    // centre, cx + W / 2.
    if (horizontal)
        ox = canvas.nx + 2 * canvas.x - b.nx - ox - 2 * b.x;
    if (vertical)
        oy = canvas.ny + 2 * canvas.y - b.ny - oy - 2 * b.y;
    layer->SetOffset(static_cast<float>(ox), static_cast<float>(oy));
    NotifyLayerChanged(layer);
}

void LayerStack::SetCurrentLayerPivot(LayerPivot pivot, int index)
{
    Layer* layer = GetLayerFromIndex(index);
    if (!layer)
        return;
    pivot.x -= static_cast<float>(m_stackOffsetX);
    pivot.y -= static_cast<float>(m_stackOffsetY);
    layer->SetPivot(pivot);
}

void LayerStack::GetLayerBounds(int& x, int& y, int& width, int& height, bool shrink, int index, bool inCanvas,
                                bool flag)
{
    Layer* layer = GetLayerFromIndex(index);
    if (!layer) {
        x = y = width = height = 0;
        return;
    }
    if (shrink)
        layer->ShrinkBounds(false, true);
    const ilTile b = layer->getLayerBounds(flag);
    x = b.x;
    y = b.y;
    if (inCanvas) {
        x += layer->getXOffset();
        y += layer->getYOffset();
    }
    width = b.nx;
    height = b.ny;
}

// ---------------------------------------------------------------------------------------------
// Coordinates

void LayerStack::ScreenToLayerStackCoords(float& x, float& y)
{
    m_viewTransform.InvXformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    x -= static_cast<float>(m_stackOffsetX);
    y -= static_cast<float>(m_stackOffsetY);
}

void LayerStack::LayerStackToScreenCoords(float& x, float& y)
{
    x += static_cast<float>(m_stackOffsetX);
    y += static_cast<float>(m_stackOffsetY);
    m_viewTransform.XformCoords(x, y, LayerStackTransform::eScaleAlways, false);
}

void LayerStack::CurrentLayerToScreenCoords(float& x, float& y, int index)
{
    if (Layer* layer = GetLayerFromIndex(index)) {
        int ox = 0, oy = 0;
        layer->GetOffset(ox, oy);
        x += static_cast<float>(ox);
        y += static_cast<float>(oy);
    }
    LayerStackToScreenCoords(x, y);
}

ilTile LayerStack::GetLayerStackBndInLayerCoord(void* handle)
{
    Layer* layer = GetLayerFromHandle(handle);
    if (!layer)
        return ilTile(0, 0, 0, 0, 0, 0);
    ilTile plane(0, 0, 0, 0, 0, 1);
    if (ilSPMemoryImg* image = m_imagePlane.get())
        plane = image->getBounds();
    plane.x -= layer->getXOffset() + m_stackOffsetX;
    plane.y -= layer->getYOffset() + m_stackOffsetY;
    return plane;
}
