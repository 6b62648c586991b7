// The layer stack's proxies (a transform the user drags, or the brush preview, shown on working
// images while the untouched pixels wait), the transforms and flips of layers for good, pivots,
// layer bounds and the conversions between screen, canvas and layer coordinates.

#include "LayerStack.h"

#include "Layer.h"
#include "PaintCoreHost.h"
#include "PaintOps.h"
#include "ilTileUnion.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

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
