// Point-surface distance iterations and the closed-form distances to analytic surfaces.

#include "Intersection/agSrfDist.h"

#include "agKernel.h"

#include <cmath>

namespace {

// The domain [a, b] of the surface in one direction (u: 0, v: 1); false without knots.
bool srfDistDomain(const ag_surface* srf, int direction, double* a, double* b)
{
    if (!srf || !srf->node0 || !srf->noden)
        return false;
    const double* lo = direction == 0 ? srf->node0->u : srf->node0->v;
    const double* hi = direction == 0 ? srf->noden->u : srf->noden->v;
    if (!lo || !hi)
        return false;
    *a = *lo;
    *b = *hi;
    return true;
}

// Wraps x into [a, b] by whole periods (a period of no length leaves it).
double srfDistWrap(double x, double a, double b)
{
    const double period = b - a;
    if (!(period > 0.0))
        return x;
    if (x < a) {
        const double k = std::floor((a - x) / period);
        x += k * period;
        while (x < a)
            x += period;
    } else if (x > b) {
        const double k = std::floor((x - b) / period);
        x -= k * period;
        while (x > b)
            x -= period;
    }
    return x;
}

double srfDistClamp(double x, double lo, double hi)
{
    if (x < lo)
        return lo;
    if (x > hi)
        return hi;
    return x;
}

} // namespace

void ag_set_duv(double* uv, const double* duv, const ag_mmbox* uvbox, const ag_surface* srf)
{
    if (!uv || !duv)
        return;
    uv[0] += duv[0];
    uv[1] += duv[1];
    double lo[2] = {uv[0], uv[1]}, hi[2] = {uv[0], uv[1]};
    bool haveDomain[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
        haveDomain[k] = srfDistDomain(srf, k, &lo[k], &hi[k]);
        const int form = k == 0 ? (srf ? srf->formu : 0) : (srf ? srf->formv : 0);
        if (haveDomain[k] && form == 2)
            uv[k] = srfDistWrap(uv[k], lo[k], hi[k]);
    }
    for (int k = 0; k < 2; ++k) {
        if (uvbox && uvbox->min && uvbox->max)
            uv[k] = srfDistClamp(uv[k], uvbox->min[k], uvbox->max[k]);
        else if (haveDomain[k])
            uv[k] = srfDistClamp(uv[k], lo[k] - AG_tol_knot, hi[k] + AG_tol_knot);
    }
}
