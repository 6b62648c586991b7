#pragma once
// The settling of the records a tedge meeting one boundary tedge gives, when both curves are
// single line segments: which records of a collinear overlap stay. A record is at an end when its
// s lies within AG_tol_knot of either end of the A range or its t of either end of the B range.

#include "agIntersect.h"
#include "agKernel.h"

#include <cmath>

namespace agTefx {

// The parameter ranges of the tedge's curve (A, s) and of the boundary tedge's curve (B, t).
struct BndRanges {
    double sA[2];
    double tB[2];
    bool sEnd(double s) const { return std::fabs(s - sA[0]) <= AG_tol_knot || std::fabs(s - sA[1]) <= AG_tol_knot; }
    bool tEnd(double t) const { return std::fabs(t - tB[0]) <= AG_tol_knot || std::fabs(t - tB[1]) <= AG_tol_knot; }
    bool atEnd(const ag_ccxd* r) const { return sEnd(r->s) || tEnd(r->t); }
};

// Unlinks r from the header's ring (moving the head on) and destroys it.
void dropRecord(AG_XCC_HEADER* h, ag_ccxd* r);

// The two-segment rule; true when the records were settled (go on building points), false when
// they are left as they were for the general steps. Two records: of which only one is at an end,
// that one is kept (true); both at ends, both kept (true); neither, both kept (false). Three
// records with the first and the last at ends: the middle one is dropped (true). Anything else:
// false, nothing changed.
bool twoSegments(AG_XCC_HEADER* h, const BndRanges& g);

} // namespace agTefx
