#pragma once
// The domain of an object over the unit triangle (the triangular Bezier patch, the mesh face):
// barycentric parameters (a, b) with c = 1 - a - b, bounds [0, 1] in both, one span. These are
// the class methods both records install.

#include "agKernel.h"
#include "agTypes.h"

// Bounds as (a min, b min, a max, b max) = (0, 0, 1, 1); -1 without bounds.
inline int ag_tri_domain_unit(ag_ob*, double* bounds)
{
    if (!bounds)
        return -1;
    bounds[0] = bounds[1] = 0.0;
    bounds[2] = bounds[3] = 1.0;
    return 0;
}

// 1 inside (a, b and c beyond AG_tol_knot), 2 on an edge (within AG_tol_knot of it, none below 0),
// 3 just outside (none below -AG_tol_knot), 0 outside.
inline int ag_tri_t_in_domain_unit(ag_ob*, double a, double b)
{
    const double c = 1.0 - a - b;
    const double k = AG_tol_knot;
    if (a > k && b > k && c > k)
        return 1;
    if (a < -k || b < -k || c < -k || a > 1 + k || b > 1 + k || c > 1 + k)
        return 0;
    if (a < 0 || b < 0 || c < 0)
        return 3;
    return 2;
}

// One span in each parameter.
inline int ag_tri_span_count_unit(ag_ob*, int* u, int* v)
{
    if (u)
        *u = 1;
    if (v)
        *v = 1;
    return 0;
}

// The span breaks 0 and 1 in each parameter asked for.
inline int ag_tri_span_vector_unit(ag_ob*, double* u, double* v)
{
    if (u) {
        u[0] = 0.0;
        u[1] = 1.0;
    }
    if (v) {
        v[0] = 0.0;
        v[1] = 1.0;
    }
    return 0;
}
