#pragma once
// The state of one conversion between two converters over one region: offsets of the region's
// origin in both buffers, the channel pairs, and the run shape (merged runs of whole interleaved
// pixels, or one channel at a time). Uses block copies where they give the same bytes as the
// element-wise conversion. Made on the stack by ilConverter::operator=; one thread.

#include "ilTile.h"

#include <cstddef>

class ilConverter;

class ilConvIter {
public:
    ilConvIter(ilConverter& destination, ilConverter& source);
    // Converts the region (in image coordinates, inside both converters' boxes) from the source
    // into the destination. An empty region converts nothing.
    void convert(const ilTile& region);

private:
    // Offsets of the region's origin, merged mode and the run shape; false when nothing is to be
    // converted.
    bool reset();
    // Moves to the next destination channel that has a source channel; false when none is left.
    bool nextChan();
    bool canBlockCopy() const;
    // Block copies of the current channel pair (or of the merged pixels) over the region, as
    // few as the rows' and planes' contiguity allows.
    void fastCopy();
    // One block copy per row of the current channel pair.
    void rowCopy();
    // Element-wise conversion of the current channel pair, row by row.
    void elementCopy();
    // Calls run(destination offset, source offset) for the first element of each run (row) of
    // the current channel pair, plane by plane.
    template <class RowFn>
    void forEachRun(RowFn run) const;

    ilConverter& m_dst;
    ilConverter& m_src;
    ilTile m_region;
    std::ptrdiff_t m_dOrigin = 0, m_sOrigin = 0; // element offsets of the region's origin
    int m_dChan = -1, m_sChan = -1;              // current channel pair
    std::ptrdiff_t m_dChanOff = 0, m_sChanOff = 0; // offsets of the current pair's first element
    std::ptrdiff_t m_dStep = 0, m_sStep = 0;     // element step along a run
    std::ptrdiff_t m_runLen = 0;                 // elements per run (one row)
    bool m_merged = false;                       // all channels of a row form one run
};
