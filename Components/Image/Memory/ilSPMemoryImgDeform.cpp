// Deformed reads of the in-memory image: the image mapped onto a four-corner quad.

#include "ilSPMemoryImg.h"

#include "CornerWarpSolver.h"
#include "PerspWarpSolver.h"
#include "ilInterpKernels.h"
#include "ilSPMemoryImgImpl.h"

#include <cmath>
#include <cstring>
#include <memory>

using namespace ilSPMemoryImgImpl;

namespace {

// The source a deformed reader samples.
struct DeformSource {
    const std::uint8_t* data;
    std::int64_t width, height;
};

template <class Px>
std::uint32_t deformPixel(const DeformSource& s, std::int64_t c, std::int64_t r)
{
    return loadPx<Px>(s.data + (r * s.width + c) * std::int64_t(sizeof(Px)));
}

// An 8-bit fraction of a position: (s - i) * 255 truncated (255, not 256, parts per pixel).
unsigned deformFraction(float s, std::int32_t i)
{
    return static_cast<unsigned>(ilValueConvImpl::truncToInt32((s - static_cast<float>(i)) * 255.0)) & 0xFFu;
}

// The bilinear value at (i, j) with fractions fx, fy, or false to keep the destination pixel.
// Four channels blend what lies beyond the last column or row as 0; one channel does not
// reach there.
template <class Px>
bool deformBilinear(const DeformSource& s, std::int32_t i, std::int32_t j, unsigned fx, unsigned fy, std::uint32_t& out)
{
    if (i < 0 || j < 0 || i >= s.width || j >= s.height)
        return false;
    const bool right = i + 1 < s.width, up = j + 1 < s.height;
    if constexpr (sizeof(Px) == 1) {
        if (!right || !up)
            return false;
        const unsigned char top[2] = {static_cast<unsigned char>(deformPixel<Px>(s, i, j)),
                                      static_cast<unsigned char>(deformPixel<Px>(s, i + 1, j))};
        const unsigned char bottom[2] = {static_cast<unsigned char>(deformPixel<Px>(s, i, j + 1)),
                                         static_cast<unsigned char>(deformPixel<Px>(s, i + 1, j + 1))};
        unsigned char v;
        BilinearInterp(top, bottom, static_cast<unsigned char>(fx), static_cast<unsigned char>(fy), &v);
        out = v;
    } else {
        out = ilBilinearWord(deformPixel<Px>(s, i, j), right ? deformPixel<Px>(s, i + 1, j) : 0u,
                             up ? deformPixel<Px>(s, i, j + 1) : 0u, right && up ? deformPixel<Px>(s, i + 1, j + 1) : 0u,
                             fx, fy);
    }
    return true;
}

// The bicubic value at (i, j), only where all 4 x 4 neighbours lie inside the image.
template <class Px>
bool deformBicubic(const DeformSource& s, const std::uint32_t* table, std::int32_t i, std::int32_t j, unsigned fx,
                   unsigned fy, std::uint32_t& out)
{
    if (i < 1 || j < 1 || i > s.width - 3 || j > s.height - 3)
        return false;
    std::uint32_t wx[4], wy[4], h[4];
    unpackWeights(table[fx], wx);
    unpackWeights(table[fy], wy);
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t p[4] = {deformPixel<Px>(s, i - 1, j - 1 + k), deformPixel<Px>(s, i, j - 1 + k),
                                    deformPixel<Px>(s, i + 1, j - 1 + k), deformPixel<Px>(s, i + 2, j - 1 + k)};
        h[k] = sizeof(Px) == 1 ? cubicBytes(p, wx) : cubicWords(p, wx);
    }
    out = sizeof(Px) == 1 ? cubicBytes(h, wy) : cubicWords(h, wy);
    return true;
}

// A unit coordinate bent by its bias. A negative one lies outside the quad and stays so: an
// even power would fold it back inside.
float deformBend(float t, double bias)
{
    if (bias == 1.0 || t < 0.0f)
        return t;
    return std::pow(t, static_cast<float>(bias));
}

} // namespace

template <class Px>
void ilSPMemoryImg::deformWith(int filter, QuadSolver* solver, Px* buf, int bufW, int bufH)
{
    if (!solver || !buf || bufW <= 0 || bufH <= 0 || !readerLayout())
        return;
    const DeformSource src{static_cast<const std::uint8_t*>(m_data), m_size.x, m_size.y};
    const std::uint32_t* table = ilBicubicWeights();
    const float srcW = solver->getSourceWidth(), srcH = solver->getSourceHeight();
    const double biasU = solver->getBiasU(), biasV = solver->getBiasV();
    for (std::int64_t r = 0; r < bufH; ++r) {
        Px* row = buf + r * bufW;
        for (std::int64_t c = 0; c < bufW; ++c) {
            float u = static_cast<float>(c), v = static_cast<float>(r);
            if (!solver->getUnitUVForXY(u, v))
                continue;
            const float sx = deformBend(u, biasU) * srcW, sy = deformBend(v, biasV) * srcH;
            std::uint32_t value = 0;
            if (filter == eFilterPoint) {
                // Truncation toward zero: positions down to -1.5 give pixel 0.
                const std::int32_t i = ilValueConvImpl::truncToInt32(static_cast<double>(sx) + 0.5);
                const std::int32_t j = ilValueConvImpl::truncToInt32(static_cast<double>(sy) + 0.5);
                if (i < 0 || j < 0 || i >= src.width || j >= src.height)
                    continue;
                value = deformPixel<Px>(src, i, j);
            } else {
                // Positions left of or below the image keep the destination pixel, rather than
                // blending pixel 0 with a fraction of the negative remainder.
                if (!(sx >= 0.0f) || !(sy >= 0.0f))
                    continue;
                const std::int32_t i = ilValueConvImpl::truncToInt32(sx), j = ilValueConvImpl::truncToInt32(sy);
                const unsigned fx = deformFraction(sx, i), fy = deformFraction(sy, j);
                const bool ok = filter == eFilterBicubic ? deformBicubic<Px>(src, table, i, j, fx, fy, value)
                                                         : deformBilinear<Px>(src, i, j, fx, fy, value);
                if (!ok)
                    continue;
            }
            const Px out = static_cast<Px>(value);
            std::memcpy(row + c, &out, sizeof out);
        }
    }
}

ilStatus ilSPMemoryImg::getDeformTile(const Rect8f& quad, void* buf, int bufW, int bufH, int perspective, double biasU,
                                      double biasV)
{
    // The image's status stays: a read's status does not stop this one, a reset's does.
    if (const ilStatus st = resetCheck(); st != ilStatusOK && !m_readStatus)
        return st;
    if (!buf)
        return ilStatusBadInput;
    if (bufW <= 0 || bufH <= 0 || !readerLayout())
        return ilStatusOK;
    const int filter = m_minFilter;
    if (filter != eFilterPoint && filter != eFilterBilinear && filter != eFilterBicubic)
        return ilStatusOK;
    const float sideX = quad.x2 - quad.x1 + quad.x0 - quad.x3, sideY = quad.y2 - quad.y1 + quad.y0 - quad.y3;
    const bool parallelogram = std::fabs(static_cast<double>(sideX)) < 1e-9 && std::fabs(static_cast<double>(sideY)) < 1e-9;
    const float w = static_cast<float>(m_size.x), h = static_cast<float>(m_size.y);
    std::unique_ptr<QuadSolver> solver;
    if (perspective != 0 || parallelogram) {
        auto projective = std::make_unique<PerspectiveWarpSolver>(quad, w, h, biasU, biasV);
        projective->init();
        solver = std::move(projective);
    } else {
        solver = std::make_unique<CornerWarpSolver>(quad, w, h, biasU, biasV);
    }
    if (m_size.c == 1)
        deformWith(filter, solver.get(), static_cast<unsigned char*>(buf), bufW, bufH);
    else
        deformWith(filter, solver.get(), static_cast<unsigned*>(buf), bufW, bufH);
    return ilStatusOK;
}

ilStatus ilSPMemoryImg::deformTilePoint(QuadSolver* solver, unsigned char* buf, int bufW, int bufH)
{
    deformWith(eFilterPoint, solver, buf, bufW, bufH);
    return ilStatusOK;
}

ilStatus ilSPMemoryImg::deformTilePoint(QuadSolver* solver, unsigned* buf, int bufW, int bufH)
{
    deformWith(eFilterPoint, solver, buf, bufW, bufH);
    return ilStatusOK;
}

ilStatus ilSPMemoryImg::deformTileBilinear(QuadSolver* solver, unsigned char* buf, int bufW, int bufH)
{
    deformWith(eFilterBilinear, solver, buf, bufW, bufH);
    return ilStatusOK;
}

ilStatus ilSPMemoryImg::deformTileBilinear(QuadSolver* solver, unsigned* buf, int bufW, int bufH)
{
    deformWith(eFilterBilinear, solver, buf, bufW, bufH);
    return ilStatusOK;
}

ilStatus ilSPMemoryImg::deformTileBicubic(QuadSolver* solver, unsigned char* buf, int bufW, int bufH)
{
    deformWith(eFilterBicubic, solver, buf, bufW, bufH);
    return ilStatusOK;
}

ilStatus ilSPMemoryImg::deformTileBicubic(QuadSolver* solver, unsigned* buf, int bufW, int bufH)
{
    deformWith(eFilterBicubic, solver, buf, bufW, bufH);
    return ilStatusOK;
}
