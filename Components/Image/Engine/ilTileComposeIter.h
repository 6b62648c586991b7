#pragma once
// Walks the parts of one tile that a composition rule of two tiles yields. Only rule 6, "A out
// B" (the parts of A outside B), is implemented; it gives at most six non-overlapping boxes that,
// with the overlap of A and B, make up A. Fills use it to fill A except B. One walk per iterator; one thread.
//
//     ilTileComposeIter it(a, b, ilAoutB);
//     while (it.more()) fill(it.getTile());

#include "ilTile.h"

#include <cstdint>

// Composition rules of two tiles. Only ilAoutB is served; any other rule yields no parts.
enum ilCompose : std::int32_t {
    ilAoutB = 6,
};

class ilTileComposeIter {
public:
    ilTileComposeIter(const ilTile& A, const ilTile& B, ilCompose rule);

    // Produces the next part into getTile(); false when the walk is over.
    bool more() { return (this->*m_more)(); }
    const ilTile& getTile() const { return m_tile; }

    // The step function of rule 6. Runs the cutting steps from the stored step number until one
    // produces a part: below B in z, above B in z, before and after B in y, before and after B in
    // x; each cut part spans what is left of A on the other axes, and A shrinks by it.
    bool ilAoutB_more_();

private:
    bool noParts_();

    ilTile m_tile;
    std::int32_t m_stepNo = 0; // -1 when finished
    bool m_aEmpty;
    std::int32_t m_a[6]; // first and last pixel: x0, x1, y0, y1, z0, z1
    bool m_bEmpty;
    std::int32_t m_b[6];
    bool (ilTileComposeIter::*m_more)() = nullptr; // the rule's step function
};
