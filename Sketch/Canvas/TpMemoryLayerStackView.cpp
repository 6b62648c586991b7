#include "TpMemoryLayerStackView.h"

#include "PaintManager.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
constexpr std::uint32_t kScreenGrey = 0xFF808080u;
constexpr std::uint32_t kCheckLight = 0xFFFFFFFFu;
constexpr std::uint32_t kCheckDark = 0xFFBFBFBFu;

std::uint32_t* pixelsOf(ilSPMemoryImg* image) { return static_cast<std::uint32_t*>(image->getDataPtr()); }

// Premultiplied source over destination, per byte.
std::uint32_t over(std::uint32_t src, std::uint32_t dst)
{
    const std::uint32_t inverse = 255u - (src >> 24);
    if (inverse == 0)
        return src;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t s = (src >> shift) & 0xFFu;
        const std::uint32_t d = (dst >> shift) & 0xFFu;
        const std::uint32_t v = s + (d * inverse + 127u) / 255u;
        out |= (v > 255u ? 255u : v) << shift;
    }
    return out;
}
} // namespace

TpMemoryLayerStackView::TpMemoryLayerStackView(int layerStackHandle, const ViewerParms& parms)
    : TpLSVBase(layerStackHandle, parms)
{
}

void TpMemoryLayerStackView::renewCanvasCopy()
{
    ilSPMemoryImg* canvas = GetCanvasImage();
    const int width = canvas ? canvas->getWidth() : 0;
    const int height = canvas ? canvas->getHeight() : 0;
    m_canvasCopy = width > 0 && height > 0 ? new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved)
                                           : nullptr;
}

void TpMemoryLayerStackView::PaintHandler(ilTile&, bool, bool)
{
    ++m_paints;
    const bool blocked = IsRedrawBlocked();
    PaintCore.BeginScreenUpdate(m_handle);

    const ilTile bounds = viewerScreenBounds();
    if (!m_screen || m_screen->getWidth() != bounds.nx || m_screen->getHeight() != bounds.ny)
        m_screen = bounds.empty() ? nullptr : new ilSPMemoryImg(ilSize(bounds.nx, bounds.ny, 1, 4), ilUChar, ilInterleaved);
    if (m_screen) {
        std::uint32_t* out = pixelsOf(m_screen.get());
        std::fill(out, out + static_cast<std::size_t>(bounds.nx) * bounds.ny, kScreenGrey);
    }
    if (!m_canvasCopy)
        renewCanvasCopy();

    m_lastUpload = ilTile();
    if (!blocked) {
        ilTile region = PaintCore.GetUpdateRegion(m_handle);
        int stackX = 0, stackY = 0;
        PaintCore.GetLayerStackOffset(stackX, stackY, m_handle);
        region.x += stackX;
        region.y += stackY;
        if (!region.empty()) {
            ilSPMemoryImg* update = PaintCore.GetUpdateImage(m_handle, m_parms.updateImage);
            if (update && m_canvasCopy) {
                const ilTile imageBounds(0, 0, 0, update->getWidth(), update->getHeight(), 1);
                const ilTile copyBounds(0, 0, 0, m_canvasCopy->getWidth(), m_canvasCopy->getHeight(), 1);
                const ilTile upload(ilTile(region, imageBounds), copyBounds);
                if (!upload.empty()) {
                    (void)m_canvasCopy->copyTile3D(upload.x, upload.y, 0, upload.nx, upload.ny, 1, update, upload.x,
                                                   upload.y, 0);
                    m_lastUpload = upload;
                }
            }
        }
        if (const LayerStackTransform* t = PaintCore.GetLayerStackTransform(m_handle))
            m_viewTransform = *t;
    }

    const PaintColor* background = PaintCore.GetBackgroundColor(m_handle);
    const bool transparent = background && background->a == 0.0f && background->r == 0.0f &&
                             background->g == 0.0f && background->b == 0.0f;
    drawCanvas(transparent);

    PaintCore.EndScreenUpdate(m_handle);
    m_parms.fullRedraw = false;
}

void TpMemoryLayerStackView::drawCanvas(bool checks)
{
    if (!m_screen || !m_canvasCopy)
        return;
    const int sw = m_screen->getWidth(), sh = m_screen->getHeight();
    const int cw = m_canvasCopy->getWidth(), ch = m_canvasCopy->getHeight();
    std::uint32_t* out = pixelsOf(m_screen.get());
    const std::uint32_t* in = pixelsOf(m_canvasCopy.get());

    // The inverse view transform is affine: map the first pixel centre and one step along x and
    // y, then walk.
    LayerStackTransform t = m_viewTransform;
    t.RegenMatrix();
    auto toCanvas = [&t](double x, double y, double& cx, double& cy) {
        float fx = static_cast<float>(x), fy = static_cast<float>(y);
        t.InvXformCoords(fx, fy, LayerStackTransform::eScaleAlways, false);
        cx = fx, cy = fy;
    };
    double ox, oy, ax, ay, bx, by;
    toCanvas(0.5, 0.5, ox, oy);
    toCanvas(1024.5, 0.5, ax, ay);
    toCanvas(0.5, 1024.5, bx, by);
    const double dxx = (ax - ox) / 1024.0, dxy = (ay - oy) / 1024.0;
    const double dyx = (bx - ox) / 1024.0, dyy = (by - oy) / 1024.0;

    // A transform that maps nowhere (a scale of 0, or not finite) shows no canvas.
    for (double v : {ox, oy, dxx, dxy, dyx, dyy})
        if (!std::isfinite(v) || std::fabs(v) > 1e9)
            return;
    // Walked in 32.32 fixed point: an arithmetic shift floors negative positions too.
    constexpr double kOne = 4294967296.0;
    const auto fixed = [](double v) { return static_cast<std::int64_t>(std::llround(v * kOne)); };
    const std::int64_t stepXx = fixed(dxx), stepXy = fixed(dxy);
    for (int j = 0; j < sh; ++j) {
        std::int64_t fx = fixed(ox + j * dyx), fy = fixed(oy + j * dyy);
        std::uint32_t* row = out + static_cast<std::size_t>(j) * sw;
        for (int i = 0; i < sw; ++i, fx += stepXx, fy += stepXy) {
            const std::int64_t cx = fx >> 32, cy = fy >> 32;
            if (cx < 0 || cy < 0 || cx >= cw || cy >= ch)
                continue;
            const std::uint32_t src = in[static_cast<std::size_t>(cy) * cw + static_cast<std::size_t>(cx)];
            if (checks) {
                const std::uint32_t check = (((i >> 3) + (j >> 3)) & 1) ? kCheckDark : kCheckLight;
                row[i] = over(src, check);
            } else {
                row[i] = src;
            }
        }
    }
}
