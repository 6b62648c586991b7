#pragma once
// Repair of knot vectors rebuilt from plain arrays (the compact forms give every node a knot value
// of its own): knots equal within a tolerance come to share one pointer, the domain's ends stay
// distinct, no run of shared knots is longer than the degree and distinct knots keep a minimum gap.
// The surface versions work on whole columns (u) or rows (v).

#include "agSpline.h"
#include "agSurface.h"

namespace awAG {

// The leftmost node of the chain (from node0 along prev); null for a null spline or no node0.
ag_cnode* AGI_getFirstSplineNode(const ag_spline* bs);
// The bottom-left node of the grid (from node0 along uprev, then vprev); null likewise.
ag_snode* AGI_getFirstSurfaceNode(const ag_surface* srf);

void AGI_joinSplineKnotPointers(ag_spline* bs);
void AGI_joinKnotPointersInU(ag_surface* srf);
void AGI_joinKnotPointersInV(ag_surface* srf);
// Removes knots whose run of shared pointers is longer than the degree, one copy at a time with
// the surface knot removal (the shape stays); the patch cursor ends on node0.
void AGI_removeOverMultipleKnotsInU(ag_surface* srf);
void AGI_removeOverMultipleKnotsInV(ag_surface* srf);

} // namespace awAG
