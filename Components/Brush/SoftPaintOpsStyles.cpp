// The fast paths of the software painter's blend dispatch: mask blend, the stamp blend styles
// (marker, smudge and acrylic, colourless marker), paint with coverage (dithered, or in 16 bits
// with a deferred stroke opacity), the layer blend modes, the factor paths of 32-bit targets,
// the erase paths of 8-bit sources and the 8-bit targets; and the channel-lock passes around
// them. What a path does not take goes on to the general kernels.
//
// The row kernels come from BlendKernels() (plain or SSE2, same bytes); the row functions of
// PixelBlend.h serve the paths that are not vectorised.

#include "SoftPaintOps.h"

#include "ApplyScaleAndOffset.h"
#include "BlendDither.h"
#include "BlendKernelsImpl.h"
#include "PixelBlend.h"
#include "Stamp.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Request = SoftPaintOps::BlendRequest;

std::uint32_t* styleDst32(const Request& r, int j)
{
    return static_cast<std::uint32_t*>(r.dst) + std::ptrdiff_t(r.y + j) * r.dstRow + r.x;
}

std::uint8_t* styleDst8(const Request& r, int j)
{
    return static_cast<std::uint8_t*>(r.dst) + std::ptrdiff_t(r.y + j) * r.dstRow + r.x;
}

// The low-order page is laid out like the target page.
std::uint32_t* styleLow32(const Request& r, int j)
{
    return static_cast<std::uint32_t*>(r.lowOrder) + std::ptrdiff_t(r.y + j) * r.dstRow + r.x;
}

std::uint8_t* styleLow8(const Request& r, int j)
{
    return static_cast<std::uint8_t*>(r.lowOrder) + std::ptrdiff_t(r.y + j) * r.dstRow + r.x;
}

// A source row, or the one source pixel for a row length of 0 or less.
const std::uint32_t* styleSrc32(const Request& r, int j)
{
    const auto* s = static_cast<const std::uint32_t*>(r.src);
    return r.srcRow > 0 ? s + std::ptrdiff_t(r.sy + j) * r.srcRow + r.sx : s;
}

const std::uint8_t* styleSrc8(const Request& r, int j)
{
    const auto* s = static_cast<const std::uint8_t*>(r.src);
    return r.srcRow > 0 ? s + std::ptrdiff_t(r.sy + j) * r.srcRow + r.sx : s;
}

const std::uint8_t* styleCov(const Request& r, int j) { return r.cov + std::ptrdiff_t(r.cy + j) * r.covRow + r.cx; }

const std::uint32_t* styleMask32(const Request& r, int j)
{
    return static_cast<const std::uint32_t*>(r.maskSource) + std::ptrdiff_t(r.y + j) * r.dstRow + r.x;
}

const std::uint8_t* styleMask8(const Request& r, int j)
{
    return static_cast<const std::uint8_t*>(r.maskSource) + std::ptrdiff_t(r.y + j) * r.dstRow + r.x;
}

// Rows standing in for a missing low-order page or missing carried-paint low bytes: read as 0,
// and whatever is written there is dropped. Grown once, then reused (painting runs on one thread
// at a time; thread_local keeps the background worker's blends apart all the same).
std::uint32_t* styleScratch(int slot, int n)
{
    thread_local std::vector<std::uint32_t> rows[2];
    std::vector<std::uint32_t>& row = rows[slot & 1];
    if (row.size() < static_cast<std::size_t>(n))
        row.resize(static_cast<std::size_t>(n));
    std::fill(row.begin(), row.begin() + n, 0u);
    return row.data();
}

// The stroke opacity as a byte: trunc(opacity * 255 + 0.5) & 255.
unsigned styleOpacityByte(float opacity)
{
    const double f = static_cast<double>(opacity) * 255.0 + 0.5;
    if (!(std::fabs(f) < 2.0e9))
        return 0;
    return static_cast<unsigned>(static_cast<int>(f) & 255);
}

void styleFinishRow(std::uint32_t* row, int n, std::uint32_t scale, std::uint32_t offset)
{
    ApplyScaleAndOffset(row, n, scale, offset);
}

void styleInvalidMaskBlend() { std::fputs("SID:Invalid parms for mask blend\n", stdout); }

} // namespace

// ---------------------------------------------------------------------------------------------
// The channel lock

void SoftPaintOps::ChannelLockPrePass(int x, int y, int w, int h, void* dst, void* lowOrder, int dstRow, int dstChannels)
{
    if (dstChannels != 4 || m_channelLock != 1 || w <= 0 || h <= 0 || !dst || dstRow <= 0 || x < 0 || y < 0)
        return;
    // The post-pass reads rows y to y + h - 1 at the page's row length, so that many rows are
    // kept whatever the page's shape (a tall in-memory target has more rows than its row length).
    const std::size_t rows = static_cast<std::size_t>(y) + static_cast<std::size_t>(h);
    const std::size_t row = static_cast<std::size_t>(dstRow);
    const std::size_t first = static_cast<std::size_t>(y) * row;
    const std::size_t count = static_cast<std::size_t>(h) * row;
    if (m_channelLockSaved.size() < rows * row)
        m_channelLockSaved.resize(rows * row);
    std::memcpy(m_channelLockSaved.data() + first, static_cast<const std::uint32_t*>(dst) + first, count * 4);
    m_channelLockSavedRow = dstRow;
    m_channelLockHasSaved = true;
    m_channelLockHasSavedLow = lowOrder != nullptr;
    if (lowOrder) {
        if (m_channelLockSavedLow.size() < rows * row)
            m_channelLockSavedLow.resize(rows * row);
        std::memcpy(m_channelLockSavedLow.data() + first, static_cast<const std::uint32_t*>(lowOrder) + first, count * 4);
    }
}

void SoftPaintOps::ChannelLockPostPass(int x, int y, int w, int h, void* dst, void* lowOrder, int dstRow, int)
{
    if (!m_channelLockHasSaved)
        return;
    m_channelLockHasSaved = false;
    static unsigned scratchWord = 0;
    if (!dst)
        return;
    ChannelLockPostPassWorker(x, y, w, h, m_channelLockSavedRow, dstRow, static_cast<unsigned*>(dst),
                              lowOrder ? static_cast<unsigned*>(lowOrder) : &scratchWord, m_channelLockSaved.data(),
                              m_channelLockHasSavedLow ? m_channelLockSavedLow.data() : &scratchWord, lowOrder,
                              m_channelLockHasSavedLow);
    m_channelLockHasSavedLow = false;
}

void ChannelLockPostPassWorker(int x, int y, int w, int h, int savedRow, int dstRow, unsigned* dst, unsigned* low,
                               unsigned* saved, unsigned* savedLow, void* lowOrderPage, bool haveSavedLow)
{
    for (int j = 0; j < h; ++j) {
        const std::ptrdiff_t d0 = std::ptrdiff_t(y + j) * dstRow + x;
        const std::ptrdiff_t s0 = std::ptrdiff_t(y + j) * savedRow + x;
        for (int i = 0; i < w; ++i) {
            const std::uint32_t D = dst[d0 + i];
            const std::uint32_t L = lowOrderPage ? low[d0 + i] : 0u;
            const std::uint32_t A16 = (D >> 24) << 8 | (L >> 24);
            if (A16 == 0)
                continue;
            const std::uint32_t S = saved[s0 + i];
            const std::uint32_t SL = haveSavedLow ? savedLow[s0 + i] : 0u;
            const std::uint32_t savedA16 = (S >> 24) << 8 | (SL >> 24);
            const std::uint64_t R = (std::uint64_t(savedA16) << 16) / A16;
            std::uint32_t hi = S & 0xFF000000u, lo = SL & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const std::uint64_t V16 = ((D >> (8 * c)) & 255u) << 8 | ((L >> (8 * c)) & 255u);
                // A colour above its alpha (damaged or imported pixels) would overflow 32 bits
                // and pass 65535; it ends at the saved alpha instead. Valid pixels never reach it.
                const std::uint32_t v = static_cast<std::uint32_t>(std::min<std::uint64_t>((V16 * R) >> 16, savedA16));
                hi |= (v >> 8) << (8 * c);
                lo |= (v & 255u) << (8 * c);
            }
            dst[d0 + i] = hi;
            if (lowOrderPage)
                low[d0 + i] = haveSavedLow ? lo : (lo & 0x00FFFFFFu) | (L & 0xFF000000u);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The fast paths

void SoftPaintOps::blendPrePass_(const BlendRequest& r)
{
    ChannelLockPrePass(r.x, r.y, r.w, r.h, r.dst, r.lowOrder, r.dstRow, r.dstChannels);
}

void SoftPaintOps::blendPostPass_(const BlendRequest& r)
{
    ChannelLockPostPass(r.x, r.y, r.w, r.h, r.dst, r.lowOrder, r.dstRow, r.dstChannels);
}

void SoftPaintOps::blendFinishRow_(std::uint32_t* row, int w) const
{
    styleFinishRow(row, w, m_packedScale, m_packedOffset);
}

void SoftPaintOps::blendGeneral32_(const BlendRequest& r)
{
    blend_it_(r.x, r.y, r.w, r.h, static_cast<std::uint32_t*>(r.dst), r.dstRow, r.writeMask,
              static_cast<const std::uint32_t*>(r.src), r.srcRow, r.sx, r.sy, r.cov, r.covRow, r.cx, r.cy);
}

int SoftPaintOps::blendDeferredOpacity_(const BlendRequest& r)
{
    Stamp* stamp = get_stamp();
    if (!stamp || !stamp->is_opacity_deferred() || !r.lowOrder)
        return -1;
    return static_cast<int>(styleOpacityByte(stamp->get_stroke_opacity()));
}

bool SoftPaintOps::blendFastPath_(BlendRoute route, const BlendRequest& r)
{
    if (r.w <= 0 || r.h <= 0)
        return true;
    switch (route) {
    case eRouteGeneral:
        return false;
    case eRouteMaskBlend:
        return blendMaskRoute_(r);
    case eRouteMarker:
    case eRouteSmudge:
    case eRouteMarkerColorless:
        return blendStyleRoute_(route, r);
    case eRoutePaint:
        return blendPaintRoute_(r);
    case eRouteFactors:
        return blendFactorsRoute_(r);
    case eRouteEraseFromMask:
        return blendEraseFromMaskRoute_(r);
    case eRouteOneChannelPaint:
        return blendOneChannelPaintRoute_(r);
    case eRouteOneChannel:
        return blendOneChannelRoute_(r);
    }
    return false;
}

// The 8-bit source is the mask K: 0 keeps the blended target, 255 takes the saved copy M.
bool SoftPaintOps::blendMaskRoute_(const BlendRequest& r)
{
    const BlendRowKernels& kernels = BlendKernels();
    if (!r.maskSource || r.srcChannels != 1 || (r.dstChannels != 4 && r.dstChannels != 1)) {
        styleInvalidMaskBlend();
        return false;
    }
    const bool one = r.srcRow <= 0;
    const unsigned K = static_cast<const std::uint8_t*>(r.src)[0];
    if (one && K == 0)
        return true;
    for (int j = 0; j < r.h; ++j) {
        if (r.dstChannels == 4) {
            std::uint32_t* d = styleDst32(r, j);
            if (!one)
                kernels.maskBlend(d, styleMask32(r, j), styleSrc8(r, j), r.w);
            else if (K == 255)
                std::memcpy(d, styleMask32(r, j), static_cast<std::size_t>(r.w) * 4);
            else
                kernels.maskBlendOne(d, styleMask32(r, j), K, r.w);
        } else {
            std::uint8_t* d = styleDst8(r, j);
            const std::uint8_t* m = styleMask8(r, j);
            const std::uint8_t* k = styleSrc8(r, j);
            if (one && K == 255) {
                std::memcpy(d, m, static_cast<std::size_t>(r.w));
                continue;
            }
            for (int i = 0; i < r.w; ++i) {
                const unsigned k8 = one ? K : k[i];
                d[i] = static_cast<std::uint8_t>((d[i] * (256 - k8) + m[i] * k8) >> 8);
            }
        }
    }
    return true;
}

// The marker, smudge and colourless marker styles.
bool SoftPaintOps::blendStyleRoute_(BlendRoute route, const BlendRequest& r)
{
    const BlendRowKernels& kernels = BlendKernels();
    // Outside a dab's source there is no coverage: nothing is laid down or picked up there.
    if (!r.cov)
        return true;
    if (route != eRouteMarker && r.srcRow <= 0)
        return true;
    blendPrePass_(r);
    BlendDitherNoteUsed();
    if (route == eRouteMarker) {
        if (r.lowOrder)
            for (int j = 0; j < r.h; ++j)
                BlendMarker_Dry(styleDst32(r, j), styleLow32(r, j), styleSrc32(r, j), styleCov(r, j),
                                m_markerWetness, r.w, 0);
        blendPostPass_(r);
        return true;
    }
    // The carried paint: its high bytes are the source pixels (written back), its low bytes
    // the stamp source low bytes at the same position in that image's own rows.
    auto* carriedLow = m_stampSourceLow ? static_cast<std::uint32_t*>(m_stampSourceLow->getDataPtr()) : nullptr;
    const int carriedRow = m_stampSourceLow ? m_stampSourceLow->getWidth() : 0;
    const int carriedRows = m_stampSourceLow ? m_stampSourceLow->getHeight() : 0;
    const bool carriedFits = carriedLow && r.sx >= 0 && r.sy >= 0 && r.sx + r.w <= carriedRow;
    const unsigned w16 = BlendSmudgeTakeUp(m_smudgeStrength) * 16;
    const unsigned rw = BlendColourlessRate(m_smudgeStrength);
    for (int j = 0; j < r.h; ++j) {
        std::uint32_t* low = r.lowOrder ? styleLow32(r, j) : styleScratch(0, r.w);
        std::uint32_t* sLow = carriedFits && r.sy + j < carriedRows
                                  ? carriedLow + std::ptrdiff_t(r.sy + j) * carriedRow + r.sx
                                  : styleScratch(1, r.w);
        auto* s = const_cast<std::uint32_t*>(styleSrc32(r, j));
        if (route == eRouteSmudge)
            kernels.smudge(styleDst32(r, j), low, s, sLow, styleCov(r, j), w16, r.w);
        else
            kernels.colourless(styleDst32(r, j), low, s, sLow, styleCov(r, j), 4096 - rw, rw, r.w);
    }
    blendPostPass_(r);
    return true;
}

// Paint through the coverage, 32-bit pixels: one colour, or a source pixel each.
bool SoftPaintOps::blendPaintRoute_(const BlendRequest& r)
{
    const BlendRowKernels& kernels = BlendKernels();
    blendPrePass_(r);
    BlendDitherNoteUsed();
    const unsigned v = BlendDither6();
    if (r.srcRow <= 0 || SingleColorStamp_ != 0) {
        const std::uint32_t U = static_cast<const std::uint32_t*>(r.src)[0];
        const int op = blendDeferredOpacity_(r);
        if (op >= 0) {
            for (int j = 0; j < r.h; ++j)
                kernels.paintDeferred(styleDst32(r, j), styleLow32(r, j), U, styleCov(r, j),
                                      static_cast<unsigned>(op), v, r.w);
        } else {
            kernels.paintOne(styleDst32(r, 0), r.dstRow, U, styleCov(r, 0), r.covRow, v, r.w, r.h);
        }
    } else {
        for (int j = 0; j < r.h; ++j)
            kernels.paintEach(styleDst32(r, j), styleSrc32(r, j), styleCov(r, j), v, r.w);
    }
    blendPostPass_(r);
    return true;
}

// The factor paths of 32-bit pixels and the layer modes.
bool SoftPaintOps::blendFactorsRoute_(const BlendRequest& r)
{
    // Here one colour means a source row length of 0 only: layers composite per pixel
    // whatever the last separate-source stamp painted.
    const bool one = r.srcRow <= 0;
    const std::uint32_t U = static_cast<const std::uint32_t*>(r.src)[0];
    const unsigned Ua = U >> 24;
    if (m_srcFactor == eBlendZero) {
        if (m_dstFactor != eBlendSrcAlpha || !one || Ua == 255)
            return false;
        for (int j = 0; j < r.h; ++j) {
            std::uint32_t* d = styleDst32(r, j);
            if (Ua == 0) {
                std::fill(d, d + r.w, 0u);
            } else {
                for (int i = 0; i < r.w; ++i)
                    d[i] = BlendScaleChannels(d[i], Ua);
            }
            blendFinishRow_(d, r.w);
        }
        return true;
    }
    if (m_srcFactor == eBlendOne && m_dstFactor == eBlendZero) {
        if (one || r.cov)
            return false;
        for (int j = 0; j < r.h; ++j) {
            std::memcpy(styleDst32(r, j), styleSrc32(r, j), static_cast<std::size_t>(r.w) * 4);
            blendFinishRow_(styleDst32(r, j), r.w);
        }
        return true;
    }
    if (m_srcFactor == eBlendOne && m_dstFactor == eBlendOneMinusSrcAlpha)
        return blendLayerModeRoute_(r);
    if (m_srcFactor == eBlendDstAlpha) {
        if (m_dstFactor != eBlendZero || !one || r.cov)
            return false;
        // Recolour: transparent pixels stay, opaque ones take the colour; from the first
        // pixel of a row that is neither, every pixel takes the colour scaled by its alpha.
        for (int j = 0; j < r.h; ++j) {
            std::uint32_t* d = styleDst32(r, j);
            int i = 0;
            for (; i < r.w; ++i) {
                if (d[i] == 0)
                    continue;
                if ((d[i] >> 24) != 255)
                    break;
                d[i] = U;
            }
            for (; i < r.w; ++i)
                d[i] = BlendScaleChannels(U, d[i] >> 24);
            blendFinishRow_(d, r.w);
        }
        return true;
    }
    if (m_srcFactor == eBlendOneMinusDstAlpha) {
        if (m_dstFactor != eBlendOne || r.cov)
            return false;
        if (one && U == 0)
            return true;
        for (int j = 0; j < r.h; ++j) {
            std::uint32_t* d = styleDst32(r, j);
            if (one)
                Blend1MinDstA_1(d, U, static_cast<unsigned>(r.w));
            else
                Blend1MinDstA_1(d, styleSrc32(r, j), static_cast<unsigned>(r.w));
            blendFinishRow_(d, r.w);
        }
        return true;
    }
    return false;
}

// Source factor 1, target factor 1 - source alpha: the layer blend modes over 32-bit pixels.
bool SoftPaintOps::blendLayerModeRoute_(const BlendRequest& r)
{
    const BlendRowKernels& kernels = BlendKernels();
    const bool one = r.srcRow <= 0;
    const std::uint32_t U = static_cast<const std::uint32_t*>(r.src)[0];
    const unsigned Ua = U >> 24;
    blendPrePass_(r);
    const std::int32_t mode = GetPSDBlendMode();
    if (r.cov || !PSDBlendModeIsKnown(mode)) {
        blendGeneral32_(r);
        blendPostPass_(r);
        return true;
    }
    if (!(one && ((mode == kPSDNormal && U == 0) || (mode == kPSDAdd && (U & 0x00FFFFFFu) == 0) ||
                  (mode == kPSDOverlay && U == 0)))) {
        for (int j = 0; j < r.h; ++j) {
            std::uint32_t* d = styleDst32(r, j);
            const std::uint32_t* s = styleSrc32(r, j);
            const unsigned n = static_cast<unsigned>(r.w);
            switch (mode) {
            case kPSDNormal:
                if (!one)
                    kernels.normalEach(d, s, r.w);
                else if (Ua == 255)
                    Blend1_0(d, U, n);
                else
                    kernels.normalOne(d, U, r.w);
                break;
            case kPSDMultiply:
                one ? kernels.multiplyOne(d, U, r.w) : kernels.multiplyEach(d, s, r.w);
                break;
            case kPSDAdd:
                one ? Blend_PSDAdd(d, U, n) : Blend_PSDAdd(d, s, n);
                break;
            case kPSDScreen:
                one ? kernels.screenOne(d, U, r.w) : kernels.screenEach(d, s, r.w);
                break;
            default:
                one ? Blend_PSDOverlay(d, U, n) : Blend_PSDOverlay(d, s, n);
                break;
            }
            blendFinishRow_(d, r.w);
        }
    }
    blendPostPass_(r);
    return true;
}

// 32-bit target, 8-bit source s, source factor 0; the coverage is not read.
bool SoftPaintOps::blendEraseFromMaskRoute_(const BlendRequest& r)
{
    const bool one = r.srcRow <= 0;
    const unsigned s0 = static_cast<const std::uint8_t*>(r.src)[0];
    if (m_dstFactor == eBlendSrcAlpha) {
        if (one && s0 == 255)
            return true;
        // Pixel by pixel: the formula would dim a pixel that 255 protects ((D * 255) >> 8).
        for (int j = 0; j < r.h; ++j) {
            std::uint32_t* d = styleDst32(r, j);
            const std::uint8_t* s = styleSrc8(r, j);
            for (int i = 0; i < r.w; ++i) {
                const unsigned k = one ? s0 : s[i];
                if (k == 0)
                    d[i] = 0;
                else if (k != 255)
                    d[i] = BlendScaleChannels(d[i], k);
            }
            blendFinishRow_(d, r.w);
        }
        return true;
    }
    if (m_dstFactor == eBlendOneMinusSrcAlpha) {
        if (one && s0 == 0)
            return true;
        for (int j = 0; j < r.h; ++j) {
            std::uint32_t* d = styleDst32(r, j);
            if (!one)
                Blend0_1MinSrcA(d, styleSrc8(r, j), static_cast<unsigned>(r.w));
            else if (s0 == 255)
                std::fill(d, d + r.w, 0u);
            else
                Blend0_1MinSrcA(d, static_cast<unsigned char>(s0), static_cast<unsigned>(r.w));
            blendFinishRow_(d, r.w);
        }
        return true;
    }
    return false;
}

// 8-bit target painted with the alpha of one colour through the coverage.
bool SoftPaintOps::blendOneChannelPaintRoute_(const BlendRequest& r)
{
    const auto a = static_cast<unsigned char>(static_cast<const std::uint32_t*>(r.src)[0] >> 24);
    const int op = blendDeferredOpacity_(r);
    for (int j = 0; j < r.h; ++j) {
        if (op >= 0)
            Blend_1Chan_SrcA_1MinSrcA16(styleDst8(r, j), styleLow8(r, j), a, styleCov(r, j),
                                        static_cast<unsigned>(r.w), static_cast<unsigned char>(op));
        else
            Blend_1Chan_SrcA_1MinSrcA(styleDst8(r, j), a, styleCov(r, j), static_cast<unsigned>(r.w));
    }
    return true;
}

// 8-bit target and source (s per pixel, or one byte c); the coverage is not read.
bool SoftPaintOps::blendOneChannelRoute_(const BlendRequest& r)
{
    const bool one = r.srcRow <= 0;
    const unsigned c = static_cast<const std::uint8_t*>(r.src)[0];
    const auto is = [&](BlendFactor sf, BlendFactor df) { return m_srcFactor == sf && m_dstFactor == df; };
    // Each pair as a function of the byte d and the source byte s.
    const auto rows = [&](auto pixel) {
        for (int j = 0; j < r.h; ++j) {
            std::uint8_t* d = styleDst8(r, j);
            const std::uint8_t* s = styleSrc8(r, j);
            for (int i = 0; i < r.w; ++i)
                d[i] = static_cast<std::uint8_t>(pixel(d[i], one ? c : s[i]));
        }
    };
    if (is(eBlendZero, eBlendSrcAlpha)) {
        // Keep the target where the source is opaque: the multiply of the general kernel
        // (an 8-bit mask intersected with another), with one byte of 255 changing nothing.
        if (one && c == 255)
            return true;
        rows([](unsigned d, unsigned s) { return (d * s) >> 8; });
        return true;
    }
    if (is(eBlendOne, eBlendOneMinusSrcAlpha)) {
        if (one && c == 0)
            return true;
        rows([](unsigned d, unsigned s) { return s == 255 ? 255u : s + ((d * (256 - s)) >> 8); });
        return true;
    }
    if (is(eBlendOneMinusDstAlpha, eBlendZero)) {
        rows([](unsigned d, unsigned s) { return d == 255 ? 0u : (s * (256 - d)) >> 8; });
        return true;
    }
    if (is(eBlendZero, eBlendOneMinusSrcAlpha) && !one) {
        rows([](unsigned d, unsigned s) { return s == 255 ? 0u : (d * (256 - s)) >> 8; });
        return true;
    }
    return false;
}
