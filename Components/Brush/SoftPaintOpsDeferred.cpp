// Deferred paint: the one-colour paint blends of a draw_stamps call kept and run together, the
// bands of the pages they cover side by side on the stroke threads (a few small ones on the
// painting thread, StrokeThreadsShareRun). A band of a page takes its blends in the order they
// came, so every pixel takes the dabs in the stroke's order and the bytes are those of the
// blends run one by one; each blend's dither is taken when it is kept, as the blend run at once
// would take it.

#include "SoftPaintOps.h"

#include "BlendDither.h"
#include "BlendKernelsImpl.h"
#include "Stamp.h"
#include "StrokeThreads.h"

#include "ilImage.h"
#include "ilPage.h"

#include <algorithm>
#include <cstring>

namespace {

// Kept blends run once their coverage passes this many bytes (a long list of large dabs in one
// call), so that the copies stay in the caches and the memory they take stays small.
constexpr std::size_t kDeferredCoverageBytes = std::size_t(4) << 20;

} // namespace

std::int64_t SoftPaintOps::DeferredBlendsKept = 0;

void SoftPaintOps::deferBlends(bool on)
{
    runDeferredBlends();
    // A stamp that reads the canvas under each dab would read past the kept blends. Small dabs
    // stay as they are: one call's dabs then cover a page or two, which the helpers cannot
    // share, and keeping them costs about what blending them does.
    // Nor are the dabs of a call kept while the last call's were too few to share out (a pen
    // sample of a middle brush): keeping them costs more than it saves.
    m_deferBlends = on && StrokeThreadCount() > 1 && (m_lastDrawPixels < 0 || StrokeThreadsShareRun(m_lastDrawPixels)) &&
                    m_style == StrokeParameters::ePaint && !m_maskBlend &&
                    m_channelLock == 0 && !m_lowOrderImg && m_stamp && m_stamp->get_method() == eSrcToStampOwn &&
                    m_stamp->get_radius() >= kDeferredLeastRadius;
}

bool SoftPaintOps::deferBlend_(BlendRoute route, const BlendRequest& r)
{
    // What blendPaintRoute_ paints with blendDeferredOpacity_ -1 and no channel lock: one colour
    // through the coverage, no low-order page, into a page this painter holds locked.
    if (!m_deferBlends || route != eRoutePaint || m_channelLock != 0 || r.lowOrder || !r.cov || r.dstChannels != 4 ||
        !(r.srcRow <= 0 || SingleColorStamp_ != 0) || !holdsTargetPagesOf(m_target))
        return false;
    if (r.w <= 0 || r.h <= 0)
        return true;
    // Only into a held page: it stays locked, its memory where it is, until the kept blends ran.
    const auto held = std::find_if(m_heldTargetPages.rbegin(), m_heldTargetPages.rend(),
                                   [&](ilPage* page) { return page->isValid() && page->getData() == r.dst; });
    if (held == m_heldTargetPages.rend())
        return false;
    if (m_deferredCoverage.size() > kDeferredCoverageBytes)
        runDeferredBlends();
    BlendDitherNoteUsed();
    const unsigned v = BlendDither6();
    const std::size_t at = m_deferredCoverage.size();
    m_deferredCoverage.resize(at + std::size_t(r.w) * std::size_t(r.h));
    for (int j = 0; j < r.h; ++j)
        std::memcpy(m_deferredCoverage.data() + at + std::size_t(j) * std::size_t(r.w),
                    r.cov + std::ptrdiff_t(r.cy + j) * r.covRow + r.cx, static_cast<std::size_t>(r.w));
    ++DeferredBlendsKept;
    // Enough kept to share out: the helpers wake now, while the rest of the call's dabs are
    // shaped and kept, instead of at its end.
    const bool shared = StrokeThreadsShareRun(m_deferredPixels);
    m_deferredPixels += std::int64_t(r.w) * r.h;
    if (!shared && StrokeThreadsShareRun(m_deferredPixels))
        StrokeThreadsPrime();
    m_deferred.push_back({static_cast<std::uint32_t*>(r.dst), r.x, r.y, r.w, r.h, r.dstRow,
                          static_cast<const std::uint32_t*>(r.src)[0], v, at});
    return true;
}

bool SoftPaintOps::defersPaintFrom_(ilImage* source, std::uint32_t writeMask) const
{
    const int tc = m_target ? m_target->getNumChans() : 0;
    return m_target && source && m_srcAlphaImg && m_channelLock == 0 && tc == 4 &&
           blendRoute_(m_target->getPageSizeX(), tc, writeMask, source->getPageSizeX(), source->getNumChans(), true) ==
               eRoutePaint &&
           SingleColorStamp_ != 0;
}

void SoftPaintOps::runDeferredBlends()
{
    if (m_deferred.empty())
        return;
    std::vector<DeferredPart>& parts = m_deferredParts;
    parts.clear();
    for (std::size_t i = 0; i < m_deferred.size(); ++i) {
        const DeferredBlend& b = m_deferred[i];
        for (int band = b.y / kDeferredBandRows; band <= (b.y + b.h - 1) / kDeferredBandRows; ++band)
            parts.push_back({b.dst, band, static_cast<int>(i)});
    }
    std::sort(parts.begin(), parts.end());
    // One item per band of a page: its parts in the kept order.
    std::vector<std::size_t>& items = m_deferredItems;
    items.clear();
    for (std::size_t k = 0; k < parts.size(); ++k)
        if (k == 0 || parts[k].page != parts[k - 1].page || parts[k].band != parts[k - 1].band)
            items.push_back(k);
    items.push_back(parts.size());
    // A few small dabs cost less blended on this thread than waking the helpers for them.
    const bool split = StrokeThreadsShareRun(m_deferredPixels);
    m_deferredPixels = 0;
    struct Run {
        const std::vector<DeferredPart>* parts;
        const std::vector<std::size_t>* items;
        const std::vector<DeferredBlend>* blends;
        const std::uint8_t* coverage;
    } run{&parts, &items, &m_deferred, m_deferredCoverage.data()};
    const auto blendItem = [](void* context, int item) {
        const Run& r = *static_cast<const Run*>(context);
        const BlendRowKernels& kernels = BlendKernels();
        for (std::size_t k = (*r.items)[std::size_t(item)]; k < (*r.items)[std::size_t(item) + 1]; ++k) {
            const DeferredPart& part = (*r.parts)[k];
            const DeferredBlend& b = (*r.blends)[static_cast<std::size_t>(part.blend)];
            const int y0 = std::max(b.y, part.band * kDeferredBandRows);
            const int y1 = std::min(b.y + b.h, (part.band + 1) * kDeferredBandRows);
            kernels.paintOne(b.dst + std::ptrdiff_t(y0) * b.dstRow + b.x, b.dstRow, b.colour,
                             r.coverage + b.coverage + std::size_t(y0 - b.y) * std::size_t(b.w), b.w, b.dither, b.w,
                             y1 - y0);
        }
    };
    const int count = static_cast<int>(items.size() - 1);
    if (split) {
        StrokeThreadsRun(count, blendItem, &run);
    } else {
        for (int item = 0; item < count; ++item)
            blendItem(&run, item);
    }
    m_deferred.clear();
    m_deferredCoverage.clear();
}
