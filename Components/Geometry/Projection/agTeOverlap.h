#pragma once
// The common stretch of two twinless trimmed edges of different faces, and the truing of the
// vertex where joined tedges meet: the two questions face joining asks.

#include "agTopology.h"

// Called first with the user word, the two tedges, their faces' flipnorm values, the check mode,
// the outputs and the largest gap pointer; a non-zero answer decides alone, *count the result.
using rma_overlap_hook = int (*)(int* user, AG_TEDGE* a, AG_TEDGE* b, int flipA, int flipB, int check, int* counts,
                                 int* pairs, double* edgeT, double* pedgeT, double* gap, int* count);
// Called at the end with the same leading arguments, the largest gap found and the pair count.
using rma_report_hook = void (*)(int* user, AG_TEDGE* a, AG_TEDGE* b, int flipA, int flipB, int check, int* counts,
                                 int* pairs, double* edgeT, double* pedgeT, double gap, int count);

// Whether the 3-D edges of a and b (both twinless, owning their edges, with pedges) run along each
// other within T1 = max(AG_tol_dist, tolA, the two tedges' largest tolerances added), ends snapping
// within T2 = min(T1, max(AG_tol_dist, tolB)). counts (2): the pieces of a and of b (0 none);
// pairs (6): for each piece of a, then of b, the 1-based piece of the other tedge it pairs with,
// or 0; edgeT, pedgeT (8 each, 4 per tedge): the domain start, the cuts in increasing order and the
// domain end, in the tedge's parameter and in its pedge's. Every candidate pair is sampled at
// seven points of each piece on the other face's surface (srfA, srfB: the faces' surfaces);
// *gap (may be null) is raised to the largest sampled gap. Any check mode runs the sampling
// check; sample is not read. The number of pairs, 0 none.
int rma_get_te_overlap(AG_TEDGE* a, AG_TEDGE* b, int* counts, int* pairs, double* edgeT, double* pedgeT,
                       double tolA, double tolB, int check, int sample, ag_surface* srfA, ag_surface* srfB,
                       double* gap, rma_overlap_hook overlap, rma_report_hook report, int* user);

// Makes every tedge end meeting at the vertex at te's start (end < 1) or end (end >= 1) end at one
// point: the fan is walked through the twins (at most 64 ends), the point is the end of the
// exact edges (e_tol 0) when they agree, else a weighted mean; each edge is cut back or moved to
// it and tolerances grow where it lies off a surface. The number of ends (2 or more), or -1.
int rma_true_up_vertex(AG_TEDGE* te, int end);
