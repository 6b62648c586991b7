#pragma once
// Curves beyond their records (agSpline.h): the curve list AG_CRVS_LIST with its elements, the
// curve-list and curve-ring functions, the curve class's remaining methods, and the surface list
// AG_SRFS_LIST (the curve list's twin).

#include "agSpline.h"

// A list of curves (no box): n elements from crvs0 along next; crvs a cursor or null.
struct AG_CRVS_LIST {
    std::int32_t type;
    int n;
    AG_CRVS* crvs0;
    AG_CRVS* crvs;
};

// One element of a surface list (no class id); owns its surface.
struct AG_SRFS {
    AG_SRFS* next;
    AG_SRFS* prev;
    ag_ob* srf;
};

// A list of surfaces, as the curve list; appending to an empty list also sets the cursor srfs.
struct AG_SRFS_LIST {
    std::int32_t type;
    int n;
    AG_SRFS* srfs0;
    AG_SRFS* srfs;
};

// A new element holding curve, linked before next and after prev (each when not null); null when
// allocation fails.
AG_CRVS* ag_bld_crvs(AG_CRVS* next, AG_CRVS* prev, ag_ob* curve);
// Appends curve at the end of the list, which then owns it; 0, or -1 (the curve not taken).
int ag_crvl_app_crv(AG_CRVS_LIST* list, ag_ob* curve);
// Appends a spline with the rest of its ring (a spline linked on one side only alone) at the end
// of the curve's loop, which then owns them; each appended spline is shifted to start where its
// predecessor ends and loses its sub-structures; the curve's box and form are marked not computed.
void ag_crv_app_bs(ag_curve* curve, ag_spline* bs);
// Divides at t: a new curve for the part before t, the given curve keeps the rest; null when t is
// at or before the start or outside the domain, the curve itself when t is at its end.
ag_curve* ag_crv_div(ag_curve* curve, double t);

struct ag_class_record_pob1;
// Sets the curve class's methods that live in agCurve.cpp.
void ag__curve_fill_methods(ag_class_record_pob1& record);
