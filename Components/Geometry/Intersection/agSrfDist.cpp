// Point-surface distance iterations and the closed-form distances to analytic surfaces.

#include "Intersection/agSrfDist.h"

#include "agKernel.h"
#include "agSurfaceAnalytic.h"
#include "agVector.h"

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

// The distance from G to the cone with base point base (radius rs), unit axis towards the other
// end (radius rb) at height hgt: to the generating line in G's half-plane, through the point X
// where G's normal line meets the axis.
double srfDistCone(const double* G, const double* base, const double* axis, double rs, double rb, double hgt)
{
    const double k = (rb - rs) / hgt;
    double W[3], F[3], X[3];
    ag_V_AmB(G, base, W, 3);
    const double tau = ag_v_dot(W, axis, 3);
    ag_V_ApbB(base, tau, axis, F, 3);
    const double rho = ag_v_dist(G, F, 3);
    auto radius = [&](double t) { return ((hgt - t) * rs + t * rb) / hgt; };
    if (rho < AG_tol_mach)
        ag_V_copy(F, X, 3);
    else
        ag_V_ApbB(F, radius(tau) > 0.0 ? rho * k : -rho * k, axis, X, 3);
    const double tauX = ag_v_difdot(X, base, axis, 3);
    return ag_v_dist(G, X, 3) - std::abs(radius(tauX)) / std::sqrt(k * k + 1.0);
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

double ag_d_pt_srf_spec(const double* G, ag_surface* srf, int* err)
{
    if (err)
        *err = 0;
    int status = 0;
    const int kind = G ? ag_get_srf_type(srf) : 0;
    void* record = kind == AG_PLANE || kind == AG_PLNQUAD || (kind >= AG_CYLINDER && kind <= AG_TORUS)
                       ? ag_get_srf_pro(srf, &status)
                       : nullptr;
    if (!record) {
        if (err)
            *err = 1;
        return 0.0;
    }
    double d = 0.0;
    int orient = 1;
    switch (kind) {
    case AG_PLANE:
    case AG_PLNQUAD: {
        const auto* pro = static_cast<const ag_pro_pln*>(record);
        d = ag_v_difdot(G, pro->P, pro->N, 3);
        orient = pro->one;
        break;
    }
    case AG_CYLINDER: {
        const auto* pro = static_cast<const ag_pro_cyl*>(record);
        double F[3];
        ag_V_ApbB(pro->C0, ag_v_difdot(G, pro->C0, pro->axis, 3), pro->axis, F, 3);
        d = ag_v_dist(G, F, 3) - pro->r;
        orient = pro->orient;
        break;
    }
    case AG_CONE: {
        const auto* pro = static_cast<const ag_pro_cne*>(record);
        if (!(pro->h > 0.0)) {
            if (err)
                *err = 1;
            return 0.0;
        }
        // From the smaller end, the axis running from it to the other end.
        if (pro->r1 >= pro->r0) {
            d = srfDistCone(G, pro->C0, pro->axis, pro->r0, pro->r1, pro->h);
        } else {
            double reversed[3];
            ag_V_neg(pro->axis, reversed, 3);
            d = srfDistCone(G, pro->C1, reversed, pro->r1, pro->r0, pro->h);
        }
        orient = pro->orient;
        break;
    }
    case AG_SPHERE: {
        const auto* pro = static_cast<const ag_pro_sph*>(record);
        d = ag_v_dist(G, pro->C, 3) - pro->r;
        orient = pro->orient;
        break;
    }
    default: { // AG_TORUS
        const auto* pro = static_cast<const ag_pro_tor*>(record);
        double W[3];
        ag_V_AmB(G, pro->C, W, 3);
        const double L = ag_v_dot(W, W, 3), a = ag_v_dot(W, pro->axis, 3);
        d = std::sqrt(std::abs(pro->R * pro->R + L - 2.0 * pro->R * std::sqrt(std::abs(L - a * a)))) - pro->r;
        orient = pro->orient;
        break;
    }
    }
    return orient == -1 ? -d : d;
}
