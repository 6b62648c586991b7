#include "SketchFloodFillOperation.h"

#include "CachedSmartImage.h"
#include "ConvolutionKernel.h"
#include "PaintCoreMath.h"
#include "ilConvolutionImg.h"
#include "ilPixel.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The single-precision value nearest to 1/255, as the coverage and the distance scale use it.
constexpr float kFloodInv255 = 0.003921569f;

std::int32_t floodClampInt(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// A colour channel (0 to 1) as a byte: channel × 255 + 0.5 truncated, held to the byte range.
std::uint8_t floodChannelByte(float c)
{
    const int v = PaintCoreMath::truncToInt(static_cast<double>(c * 255.0f + 0.5f));
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

std::uint32_t floodLoadWord(const unsigned char* p)
{
    std::uint32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The blend of one channel through coverage v (0 to 1, not 1): the seed's share taken out in
// proportion to the coverage, the fill's put in.
std::uint8_t floodBlendChannel(std::uint8_t t, std::uint8_t seed, std::uint8_t fill, float v)
{
    float r = static_cast<float>(t) - static_cast<float>(seed) * v;
    if (r < 0.0f)
        r = 0.0f;
    r += static_cast<float>(fill) * v;
    return r > 255.0f ? std::uint8_t(255) : static_cast<std::uint8_t>(r);
}

} // namespace

SketchFloodFillOperation::SketchFloodFillOperation(ilTile canvas, ilTile region, int offsetX, int offsetY,
                                                   bool byteMode, bool offsetTarget, bool skipSmoothTest)
    : m_byteMode(byteMode), m_offsetTarget(offsetTarget), m_skipSmoothTest(skipSmoothTest), m_layerOffsetX(offsetX),
      m_layerOffsetY(offsetY)
{
    // The content's surroundings: wide enough that a fill around the content meets this
    // rectangle, which then means it ran into the empty space that reaches the canvas edge.
    m_limit.left = floodClampInt(std::int64_t(region.x) - 2);
    m_limit.top = floodClampInt(std::int64_t(region.y) - 2);
    m_limit.right = floodClampInt(std::int64_t(region.x) + region.nx + 4);
    m_limit.bottom = floodClampInt(std::int64_t(region.y) + region.ny + 4);
    const std::int64_t dx = offsetTarget ? 0 : offsetX, dy = offsetTarget ? 0 : offsetY;
    m_canvas.left = floodClampInt(std::int64_t(canvas.x) - dx);
    m_canvas.top = floodClampInt(std::int64_t(canvas.y) - dy);
    m_canvas.right = floodClampInt(std::int64_t(canvas.x) + canvas.nx - dx);
    m_canvas.bottom = floodClampInt(std::int64_t(canvas.y) + canvas.ny - dy);
    m_working.left = std::max(m_limit.left, m_canvas.left);
    m_working.top = std::max(m_limit.top, m_canvas.top);
    m_working.right = std::min(m_limit.right, m_canvas.right);
    m_working.bottom = std::min(m_limit.bottom, m_canvas.bottom);
    const std::uint8_t zero = 0;
    m_maskImage = new ilSmartImage(ilPixel(ilUChar, 1, &zero));
    m_mask = std::make_unique<CachedSmartImage>(m_maskImage.get(), 0, 0);
    clearWorkingRect();
}

SketchFloodFillOperation::~SketchFloodFillOperation()
{
    // The caches unlock their pages through the images, which must still be there.
    m_sampleCache.reset();
    m_mask.reset();
}

// ---------------------------------------------------------------------------------------------
// Pixels

std::uint8_t SketchFloodFillOperation::sCoverage(int d, int tolerance)
{
    if (d <= tolerance)
        return 255;
    // Each step rounded to single precision: the product lands just below the whole number for
    // odd d from 49 and for every d from 96, which the truncation then takes one lower.
    const float product = ((-kFloodInv255) * static_cast<float>(d) + 1.0f) * 255.0f;
    const auto value = static_cast<std::uint8_t>(static_cast<int>(product) & 0xFF);
    // Every visited pixel stays non-zero: 0 means not visited.
    return value == 0 ? std::uint8_t(1) : value;
}

int SketchFloodFillOperation::sRawDistance(std::uint32_t p, std::uint32_t s, bool byteMode)
{
    if (byteMode)
        return std::abs(int(p & 0xFF) - int(s & 0xFF));
    int sum = 0;
    for (int c = 0; c < 3; ++c)
        sum += std::abs(int((p >> (8 * c)) & 0xFF) - int((s >> (8 * c)) & 0xFF));
    // The colour differences count in proportion to the seed's own alpha: on a transparent
    // seed only alpha differences count.
    const float scaled = static_cast<float>(s >> 24) * kFloodInv255 * static_cast<float>(sum);
    const int colour = std::min(static_cast<int>(scaled), 255);
    const int alpha = std::abs(int(p >> 24) - int(s >> 24));
    return std::max(colour, alpha);
}

int SketchFloodFillOperation::GetDist(int x, int y) const
{
    const unsigned char* p = m_sampleCache ? m_sampleCache->GetPixel(x, y) : nullptr;
    if (!p) {
        m_stopped = true;
        return 0;
    }
    if (m_byteMode)
        return sRawDistance(*p, m_seedValue, true);
    const int d = sRawDistance(floodLoadWord(p), m_seedValue, false);
    return d > m_tolerance ? d : 0;
}

unsigned char* SketchFloodFillOperation::maskPixel(int x, int y) const
{
    unsigned char* p = m_mask->GetPixel(x, y);
    if (!p)
        m_stopped = true;
    return p;
}

int SketchFloodFillOperation::maskValue(int x, int y) const
{
    const unsigned char* p = maskPixel(x, y);
    return p ? *p : 255;
}

void SketchFloodFillOperation::setMask(int x, int y, std::uint8_t value) const
{
    if (unsigned char* p = maskPixel(x, y))
        *p = value;
}

std::uint8_t SketchFloodFillOperation::GetMaskValue(int x, int y)
{
    const unsigned char* p = m_mask->GetPixel(x, y);
    return p ? *p : 0;
}

void SketchFloodFillOperation::clearWorkingRect()
{
    if (m_working.right < m_working.left || m_working.bottom < m_working.top)
        return;
    // The cache's locked pages must not be held while the image is written by other means.
    m_mask->CleanupPages();
    const std::uint8_t zero = 0;
    (void)m_maskImage->fillTile3D(m_working.left, m_working.top, 0,
                                  floodClampInt(std::int64_t(m_working.right) - m_working.left + 1),
                                  floodClampInt(std::int64_t(m_working.bottom) - m_working.top + 1), 1, &zero);
}

void SketchFloodFillOperation::pushSeed(int x, int y)
{
    m_seeds.push_back(Point{x, y});
    m_peakSeeds = std::max(m_peakSeeds, m_seeds.size());
}

// ---------------------------------------------------------------------------------------------
// The flood

void SketchFloodFillOperation::InitFlood(int x, int y, float tolerance)
{
    m_fillBox = Rect{x, y, x, y};
    m_seedX = x;
    m_seedY = y;
    const unsigned char* p = m_sampleCache->GetPixel(x, y);
    if (!p)
        m_stopped = true;
    else
        m_seedValue = m_byteMode ? *p : floodLoadWord(p);
    m_sampleCache->CleanupPages();
    m_tolerance = PaintCoreMath::roundHalfAway(static_cast<double>(tolerance) * 255.0);
    clearWorkingRect();
}

void SketchFloodFillOperation::DoFlood(int x, int y, float tolerance, ilSmartImage* sampled)
{
    if (!m_canvas.contains(x, y))
        return;
    m_stopped = false;
    m_reverted = false;
    m_seeds.clear();
    m_peakSeeds = 0;
    // A seed clicked in empty space far from the content starts at the nearest point of the
    // content's surroundings, which have the same (empty) colour.
    x = std::min(m_limit.right, std::max(m_limit.left, x));
    y = std::min(m_limit.bottom, std::max(m_limit.top, y));
    // Samples are read as whole words outside byte mode: a one-channel image would be read
    // beyond its page memory.
    if (!sampled || (!m_byteMode && sampled->getNumChans() != 4)) {
        m_stopped = true;
        return;
    }
    m_sampleCache = std::make_unique<CachedSmartImage>(sampled, 0, 0);
    InitFlood(x, y, tolerance);
    if (!m_stopped && !m_working.contains(x, y)) {
        // The content lies wholly off the canvas: all of the canvas is empty surroundings.
        m_fillBox = m_canvas;
        m_mask->CleanupPages();
        const std::uint8_t full = 255;
        (void)m_maskImage->fillTile3D(m_canvas.left, m_canvas.top, 0,
                                      floodClampInt(std::int64_t(m_canvas.right) - m_canvas.left),
                                      floodClampInt(std::int64_t(m_canvas.bottom) - m_canvas.top), 1, &full);
        m_sampleCache.reset();
        return;
    }
    if (!m_stopped)
        pushSeed(x, y);
    while (!m_seeds.empty() && !m_stopped) {
        const Point p = m_seeds.back();
        m_seeds.pop_back();
        setMask(p.x, p.y, sCoverage(GetDist(p.x, p.y), m_tolerance));
        const int right = FillToRight(p.x, p.y);
        const int left = FillToLeft(p.x, p.y);
        m_fillBox.left = std::min(m_fillBox.left, left);
        m_fillBox.right = std::max(m_fillBox.right, right);
        if (p.y > m_fillBox.bottom)
            m_fillBox.bottom = p.y;
        else if (p.y < m_fillBox.top)
            m_fillBox.top = p.y;
        // Four-connected: seeds come only from the rows directly above and below the run.
        for (const int row : {p.y + 1, p.y - 1}) {
            if (row > p.y ? p.y >= m_working.bottom : p.y <= m_working.top)
                continue;
            for (int j = left; j <= right && !m_stopped; ++j)
                if (maskValue(j, row) == 0)
                    j = PushLineSeeds(j, right, row, p.y);
        }
    }
    m_seeds.clear();
    if (!m_stopped) {
        HandleOverflow();
        SmoothFillMask();
    }
    m_sampleCache.reset();
}

int SketchFloodFillOperation::fillRun(int x, int y, int step)
{
    const int bound = step > 0 ? m_working.right : m_working.left;
    int c = GetDist(x, y);
    // The run goes on through pixels within the tolerance (distance 0) and from there through a
    // rim whose distance rises strictly, and ends where the distance stops rising.
    while (!m_stopped && (step > 0 ? x < bound : x > bound)) {
        const int next = x + step;
        if (maskValue(next, y) != 0)
            break;
        const int d = GetDist(next, y);
        if (!(c == 0 && d == 0) && d <= c)
            break;
        setMask(next, y, sCoverage(d, m_tolerance));
        c = d;
        x = next;
    }
    return x;
}

int SketchFloodFillOperation::FillToRight(int x, int y) { return fillRun(x, y, 1); }

int SketchFloodFillOperation::FillToLeft(int x, int y) { return fillRun(x, y, -1); }

int SketchFloodFillOperation::PushLineSeeds(int x, int right, int row, int filledRow)
{
    // A pixel no farther from the seed colour than the filled pixel beside it (and not both
    // within the tolerance) starts no run: the fill does not come back from a rim into the area
    // beyond it.
    for (;;) {
        const int d = GetDist(x, row), e = GetDist(x, filledRow);
        if (m_stopped || d > e || (d == 0 && e == 0))
            break;
        ++x;
        if (x > right || maskValue(x, row) != 0 || m_stopped)
            return x;
    }
    int prev = GetDist(x, row);
    bool inSpan = true;
    int seedX = x;
    int i = x + 1;
    // One seed per run, at the bottom of the valley of distances the run starts in.
    for (; i <= right && !m_stopped && maskValue(i, row) == 0; ++i) {
        const int h = GetDist(i, row), l = GetDist(i, filledRow);
        const bool falling = prev > h || (prev == 0 && h == 0);
        const bool entering = h > l || (h == 0 && l == 0);
        prev = h;
        if (falling) {
            if (entering) {
                inSpan = true;
                seedX = i;
            }
        } else {
            if (inSpan)
                pushSeed(seedX, row);
            inSpan = entering;
            if (entering)
                seedX = i;
        }
    }
    if (inSpan && !m_stopped)
        pushSeed(seedX, row);
    return i;
}

void SketchFloodFillOperation::HandleOverflow()
{
    const Rect b = m_fillBox;
    const bool left = b.left <= m_limit.left, top = b.top <= m_limit.top;
    const bool right = b.right >= m_limit.right, bottom = b.bottom >= m_limit.bottom;
    if (!left && !top && !right && !bottom)
        return;
    // What the flood filled keeps its coverage; the surroundings up to the canvas edges (the
    // canvas rectangle's right and bottom are one beyond the canvas, and the box stops one short
    // of them) are filled at once.
    const ilTile keep(b.left, b.top, 0, floodClampInt(std::int64_t(b.right) - b.left),
                      floodClampInt(std::int64_t(b.bottom) - b.top), 1);
    Rect grown = b;
    if (left)
        grown.left = m_canvas.left;
    if (top)
        grown.top = m_canvas.top;
    if (right)
        grown.right = m_canvas.right;
    if (bottom)
        grown.bottom = m_canvas.bottom;
    m_mask->CleanupPages();
    const std::uint8_t full = 255;
    (void)m_maskImage->fillTile3D(grown.left, grown.top, 0, floodClampInt(std::int64_t(grown.right) - grown.left),
                                  floodClampInt(std::int64_t(grown.bottom) - grown.top), 1, &full, nullptr, &keep);
    // The colour goes where the mask now is.
    m_fillBox = grown;
}

bool SketchFloodFillOperation::IsFillSmooth() const
{
    if (m_skipSmoothTest)
        return false;
    const Rect& f = m_fillBox;
    int spikes = 0;
    const auto spike = [&spikes](int b, int c, int e) {
        if (std::abs(b - e) >= kSpikeStep && std::abs(b - c) >= kSpikeStep)
            ++spikes;
    };
    // Rows start at the working rectangle's left edge, for as many steps as the box is wide.
    const std::int64_t steps = std::int64_t(f.right) - f.left;
    for (int y = f.top; y < f.bottom && spikes <= kMaxSpikes && !m_stopped; ++y) {
        int b = maskValue(m_working.left, y), c = 0;
        for (std::int64_t s = 1; s <= steps; ++s) {
            const int e = maskValue(static_cast<int>(m_working.left + s), y);
            spike(b, c, e);
            c = b;
            b = e;
        }
    }
    for (int x = f.left; x < f.right && spikes <= kMaxSpikes && !m_stopped; ++x) {
        int b = maskValue(x, m_working.top), c = 0;
        for (int l = f.top; l < f.bottom; ++l) {
            const int e = maskValue(x, l + 1);
            spike(b, c, e);
            c = b;
            b = e;
        }
    }
    return spikes <= kMaxSpikes;
}

void SketchFloodFillOperation::SmoothFillMask()
{
    if (IsFillSmooth())
        return;
    std::printf("%s\n", kRevertMessage);
    std::fflush(stdout);
    m_reverted = true;
    const Rect& f = m_fillBox;
    // A hard threshold: what lies beyond the tolerance leaves the fill.
    for (int i = f.top; i <= f.bottom && !m_stopped; ++i)
        for (int j = f.left; j <= f.right && !m_stopped; ++j) {
            unsigned char* m = maskPixel(j, i);
            if (m && *m != 0 && GetDist(j, i) > m_tolerance)
                *m = 0;
        }
    if (m_stopped)
        return;
    const ilTile b(f.left, f.top, 0, floodClampInt(std::int64_t(f.right) - f.left),
                   floodClampInt(std::int64_t(f.bottom) - f.top), 1);
    m_mask->AntiAliasEdges(1, b);
    m_mask->CleanupPages();
    if (m_sampleCache)
        m_sampleCache->CleanupPages();
    if (b.empty())
        return;
    // A light blur (a 3 by 3 kernel) over the stair-smoothed edges.
    aw::Reference<ilConvolutionImg> blur(new ilConvolutionImg(ilSize(b.nx, b.ny, 1, 1), ilUChar, ilInterleaved));
    if (blur->copyTile3D(0, 0, 0, b.nx, b.ny, 1, m_maskImage.get(), b.x, b.y, 0) != ilStatusOK)
        return;
    const ConvolutionKernel kernel(-1.0f, 1.5f, 0.33333334f);
    if (blur->Convolve(kernel) != ilStatusOK)
        return;
    (void)m_maskImage->copyTile3D(b.x, b.y, 0, b.nx, b.ny, 1, blur.get(), 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// The colour

void SketchFloodFillOperation::BlendSolidColor(const PaintColor& colour, ilImage* target)
{
    m_color = colour;
    auto* smart = static_cast<ilSmartImage*>(isSmartImage(target));
    if (m_stopped || !smart)
        return;
    const int channels = smart->getNumChans();
    if (channels != 1 && channels != 4)
        return;
    const std::uint8_t fill[4] = {floodChannelByte(colour.r), floodChannelByte(colour.g), floodChannelByte(colour.b),
                                  floodChannelByte(colour.a)};
    std::uint8_t seed[4];
    for (int c = 0; c < 4; ++c)
        seed[c] = static_cast<std::uint8_t>(m_seedValue >> (8 * c));
    // A mask layer's image has one byte per pixel: it takes the fill's alpha, and the seed's
    // share is the sampled byte (in byte mode the seed value is that byte).
    const std::uint8_t oneFill = fill[3];
    const std::uint8_t oneSeed = m_byteMode ? seed[0] : seed[3];
    const int dx = m_offsetTarget ? m_layerOffsetX : 0, dy = m_offsetTarget ? m_layerOffsetY : 0;
    CachedSmartImage cache(smart, dx, dy);
    const Rect& f = m_fillBox;
    for (int i = f.top; i <= f.bottom; ++i)
        for (int j = f.left; j <= f.right; ++j) {
            const unsigned char* mp = m_mask->GetPixel(j, i);
            const int m = mp ? *mp : 0;
            if (m == 0)
                continue;
            unsigned char* t = cache.GetPixel(j, i);
            if (!t) {
                m_stopped = true;
                return;
            }
            if (channels == 1) {
                *t = m == 255 ? oneFill : floodBlendChannel(*t, oneSeed, oneFill, static_cast<float>(m) * kFloodInv255);
                continue;
            }
            if (m == 255) {
                std::memcpy(t, fill, 4);
                continue;
            }
            const float v = static_cast<float>(m) * kFloodInv255;
            for (int c = 0; c < 4; ++c)
                t[c] = floodBlendChannel(t[c], seed[c], fill[c], v);
        }
}

void SketchFloodFillOperation::GetFillBoundingRegion(ilTile& tile) const
{
    tile = ilTile(m_fillBox.left, m_fillBox.top, 0, floodClampInt(std::int64_t(m_fillBox.right) - m_fillBox.left),
                  floodClampInt(std::int64_t(m_fillBox.bottom) - m_fillBox.top), 1);
}
