#pragma once
// What the topology class records share: walking a ring of tedges and the singular-edge test.

#include "agRing.h"
#include "agTopology.h"

// Each tedge of the boundary's ring once, from te0 along next (a ring ending in a null link stops
// there). The visit may not unlink tedges.
template <class Visit>
void ag__boundary_for_each(AG_BOUNDARY* bnd, Visit visit)
{
    ag_ring_for_each(bnd ? bnd->te0 : static_cast<AG_TEDGE*>(nullptr), visit);
}

// 1 when the tedge stands for one point of a collapsed surface side (the point into p when not
// null), else 0.
int ag__tedge_singular_point(AG_TEDGE* te, double* p);
inline int ag__tedge_singular(AG_TEDGE* te) { return ag__tedge_singular_point(te, nullptr); }
