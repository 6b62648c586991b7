// The patch closest-point iteration: Newton steps clipped at the patch's box, line searches on
// rays, steepest descent and axis moves along the box's edges and corners.

#include "Projection/agClspIt.h"

#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSurface.h"
#include "agVector.h"

#include <cmath>

namespace {

// Evaluates the sample at (u, v); false when the point or its normal cannot be evaluated.
bool clspItSample(ag_surface* srf, const double* P, double u, double v, as_clsp_sample* s)
{
    // The caller must not use the sample after false: the evaluator may have filled part of it,
    // while the gradient and the squared distance are left unset.
    if (ag_eval2_1normal(u, v, reinterpret_cast<ag_ob*>(srf), 1, s->S, s->Su, s->Sv, s->N) < 0)
        return false;
    // W runs from P to the surface here. as_clsp_bisp_it uses a W of the opposite sign, which is
    // why the signs of its Newton terms differ from these.
    const double W[3] = {s->S[0] - P[0], s->S[1] - P[1], s->S[2] - P[2]};
    s->g[0] = 2.0 * ag_v_dot(W, s->Su, 3);
    s->g[1] = 2.0 * ag_v_dot(W, s->Sv, 3);
    s->d2 = ag_v_dot(W, W, 3);
    return true;
}

// Derivative of the squared distance with respect to t along d, by the chain rule. Negative means
// that a step along d comes closer; the line searches decide on this sign.
double clspItSlope(const as_clsp_sample& s, const double* d) { return s.g[0] * d[0] + s.g[1] * d[1]; }

// 1 when (u, v) lies outside the box by more than tol on some side.
bool clspItOutside(double u, double v, const double* box, double tol)
{
    return u < box[0] - tol || u > box[2] + tol || v < box[1] - tol || v > box[3] + tol;
}

// One sample of a bracket [t_lo, t_hi] along base + t d.
int clspItBrkStep(const double* base, const double* d, const double* P, ag_surface* srf, bool interpolate, double c,
                  double* tLo, double* tHi, double* sLo, double* sHi, as_clsp_sample* lower, as_clsp_sample* upper)
{
    const double tol = AG_tol_machsqrt;
    // With interpolate, c is the weight of the lower end, so 0.5 samples the middle of the
    // bracket. Without it, c is the ray parameter itself, as clspItCubic passes its fitted root.
    const double t = interpolate ? (1.0 - c) * *tHi + c * *tLo : c;
    as_clsp_sample s;
    if (!clspItSample(srf, P, base[0] + t * d[0], base[1] + t * d[1], &s))
        return -2;
    const double slope = clspItSlope(s, d);
    // On the surface: the bracket collapses to t and lower receives the sample, so that a caller
    // can place the point from tLo for positive results of both kinds.
    if (s.d2 < AG_tol_mach) {
        *tLo = *tHi = t;
        *lower = s;
        return 3;
    }
    // A nearly flat slope counts as stationary and also collapses the bracket, but returns 1 so
    // that callers can tell it from the 3 of a point on the surface.
    if (std::fabs(slope) < tol) {
        *tLo = *tHi = t;
        *lower = s;
        return 1;
    }
    // An ascending sample means that a minimum lies before t, so t becomes the upper end. When the
    // bracket is then shorter than tol, lower is already the answer and stays as it is.
    if (slope > 0.0) {
        *sHi = slope;
        *upper = s;
        *tHi = t;
        return t - *tLo < tol ? 1 : 0;
    }
    // Descending and lower than the lower end: the lower end moves up to t. Since lower is
    // replaced only by a nearer, a stationary or an on-surface sample, it serves as the running
    // result of the search.
    if (s.d2 < lower->d2) {
        *sLo = slope;
        *lower = s;
        *tLo = t;
        return *tHi - t < tol ? 1 : 0;
    }
    *sHi = slope;
    *upper = s;
    *tHi = t;
    // The sample descends but lies higher than the lower end, so there is a rise between them and
    // t becomes the upper end. sHi is now negative, which the cubic fit cannot use; the -1 tells
    // the caller to go on bisecting.
    return -1;
}

// The cubic line search on [t_lo, t_hi]; (u, v) is the base of the ray on entry and the placed
// point on a positive result.
int clspItCubic(double* u, double* v, const double* d, const double* P, ag_surface* srf, double tLo, double tHi,
                double sLo, double sHi, as_clsp_sample* lower, as_clsp_sample* upper)
{
    const double tol = AG_tol_machsqrt;
    // The base is copied because place overwrites u and v, while tLo, tHi and tStar are measured
    // from the original start of the ray.
    const double base[2] = {*u, *v};
    auto place = [&](double t) {
        *u = base[0] + t * d[0];
        *v = base[1] + t * d[1];
    };
    int counter = 0;
    // A guard on the passes of the loop besides the step counter: the bisection phase may set the
    // counter back, and every pass must end.
    for (int pass = 0; pass < 4000; ++pass) {
        // The fit needs descent at tLo and ascent at tHi, which guarantee a minimum between them.
        // A bracket without these signs is given up.
        if (sLo > 0.0 || sHi < 0.0)
            return -1;
        // As sLo <= 0 <= sHi holds here, nearly equal slopes are both nearly zero, so the lower
        // end is already stationary.
        if (std::fabs(sHi - sLo) < tol) {
            place(tLo);
            return 1;
        }
        const double L = tHi - tLo;
        const double fLo = lower->d2, fHi = upper->d2;
        // a is L times the leading coefficient of the cubic that matches both values and both
        // slopes. A, B and C below are then the coefficients of L times its derivative. Example:
        // on [0, 1] with slopes -1 and 2 and equal values, a = 1, A = 3, B = 0, C = -1 and D = 12;
        // the roots are about -0.577 and 0.577, so tStar is 0.577.
        const double a = (sLo + sHi) / L - 2.0 * (fHi - fLo) / (L * L);
        const double mid = 0.5 * (tLo + tHi);
        double tStar = mid;
        // With a vanishing cubic term the root formula would divide by almost zero, so the
        // midpoint stays as the trial. It also stays when neither root falls inside the bracket.
        if (std::fabs(a) >= tol) {
            const double A = 3.0 * a;
            const double B = (sHi - sLo) - 3.0 * a * (tLo + tHi);
            const double C = ((sLo + sHi) * L - 3.0 * a * (tHi * tHi + tLo * tLo) - (tLo + tHi) * B) / 2.0;
            const double D = B * B - 4.0 * A * C;
            if (D >= 0.0) {
                const double r1 = (-B - std::sqrt(D)) / (2.0 * A);
                const double r2 = (std::sqrt(D) - B) / (2.0 * A);
                if (r1 > tLo && r1 < tHi)
                    tStar = r1;
                else if (r2 > tLo && r2 < tHi)
                    tStar = r2;
            }
        }
        // A root this close to an end gains nothing over that end, whose sample is known already,
        // so the search stops without another evaluation.
        if (tStar < tLo + tol) {
            place(tLo);
            return 1;
        }
        // The result is handed back in lower, so the upper sample has to be copied there when the
        // upper end wins; otherwise point and record would disagree.
        if (tStar > tHi - tol) {
            place(tHi);
            *lower = *upper;
            return 1;
        }
        int r = clspItBrkStep(base, d, P, srf, false, tStar, &tLo, &tHi, &sLo, &sHi, lower, upper);
        if (r == 0) {
            // Regular steps go back to a new fit. The counter limits them, since a fit may shorten
            // the bracket by very little each time.
            if (++counter > 999)
                return -1;
            continue;
        }
        if (r == 1 || r == 3) {
            place(tLo);
            return r;
        }
        if (r != -1)
            return -2;
        // The last sample was descending but too high, so sHi is negative and another fit would be
        // refused. Plain halving takes over until at least two halvings are done and the last one
        // returned 0.
        int phase = 0;
        bool again = false;
        while (!again) {
            r = clspItBrkStep(base, d, P, srf, true, 0.5, &tLo, &tHi, &sLo, &sHi, lower, upper);
            if (r < -1)
                return -2;
            if (r > 0) {
                place(tLo);
                return r;
            }
            // clspItBrkStep returns -1 without testing the bracket's length, so the test is made
            // here; without it the halving could go on below the resolution of the parameters.
            if (tHi - tLo < tol) {
                if (r == -1) {
                    place(tLo);
                    return 1;
                }
                counter = 7;
                again = true;
            } else {
                // A -1 sets the phase back to 1 and a 0 raises it by one. The results 0, 0 or -1,
                // 0 therefore both lead back to the cubic fit, while a run of -1 keeps halving.
                phase = r == -1 ? 1 : phase + 1;
                if (phase == 2) {
                    counter = 3;
                    again = true;
                }
            }
        }
    }
    return -1;
}

// The ray step of the iteration: the ray's first step crosses the box in the limiting coordinate
// in m + 1 steps. 1 on the surface, 0 moved, -1 failed or stuck (nothing written back then on
// failure).
int clspItRayStep(double* u, double* v, double* dir, const double* P, ag_surface* srf, const double* box,
                  as_clsp_sample* record, int m)
{
    double h = 0.0;
    bool set = false;
    // A component near zero is left out, because the division would give a huge or infinite step.
    // If both are near zero there is no direction to follow and the step fails.
    if (std::fabs(dir[0]) > AG_tol_mach10) {
        h = std::fabs((box[2] - box[0]) / dir[0]);
        set = true;
    }
    if (std::fabs(dir[1]) > AG_tol_mach10) {
        const double hv = std::fabs((box[3] - box[1]) / dir[1]);
        h = set ? std::fmin(h, hv) : hv;
        set = true;
    }
    if (!set)
        return -1;
    // Example: for the box [0, 1] x [0, 2] and the direction (0.6, 0.8), the crossings take 1/0.6
    // = 1.667 and 2/0.8 = 2.5. The smaller is kept, and with m = 2 the first step is 1.667 / 3 =
    // 0.556.
    h /= (m + 1);
    double uu = *u, vv = *v;
    // The ray works on copies since it may advance the record before it fails. Copying back only
    // after success keeps u, v and record describing the same point.
    as_clsp_sample s = *record;
    const int r = as_clsp_pspace_ray(&uu, &vv, dir, P, srf, box, h, &s);
    if (r < 0)
        return -1;
    const double du = uu - *u, dv = vv - *v;
    *u = uu;
    *v = vv;
    *record = s;
    if (r == 3)
        return 1;
    // A ray that ended without a noticeable move is reported as -1 although its tiny move was
    // written back. A 0 would make the main loop repeat the same step until its iterations run
    // out.
    return du * du + dv * dv >= AG_tol_mach ? 0 : -1;
}

// Newton steps on the squared distance along an axis direction, each kept only when it stays in
// the box and comes closer: the ray's first step may be too long for a minimum close by.
void clspItAxisNewton(double* u, double* v, const double* axis, const double* P, ag_surface* srf, const double* box,
                      as_clsp_sample* record)
{
    for (int k = 0; k < 8; ++k) {
        double S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
        if (ag_eval2_2(*u, *v, reinterpret_cast<ag_ob*>(srf), S, Su, Sv, Suu, Suv, Svv) < 0)
            return;
        // The axis is a unit vector with one zero component, so its first component alone tells
        // whether u or v moves, and the matching first and second partials are picked.
        const double* Se = axis[0] != 0.0 ? Su : Sv;
        const double* See = axis[0] != 0.0 ? Suu : Svv;
        const double W[3] = {S[0] - P[0], S[1] - P[1], S[2] - P[2]};
        // f1 and f2 are half the first and second derivatives of the squared distance along the
        // axis; the common factor 2 cancels in the step.
        const double f1 = ag_v_dot(W, Se, 3);
        const double f2 = ag_v_dot(Se, Se, 3) + ag_v_dot(W, See, 3);
        // Without positive curvature the Newton step would head for a maximum or an inflection.
        // Written with a negation, the test also stops on NaN.
        if (!(f2 > 0.0))
            return;
        const double step = -f1 / f2;
        const double nu = *u + (axis[0] != 0.0 ? step : 0.0), nv = *v + (axis[0] != 0.0 ? 0.0 : step);
        as_clsp_sample s;
        // The box is tested with no tolerance, and before sampling, so the surface is not
        // evaluated outside it. The strict comparison makes the distance fall with every step kept
        // and ends the loop at rounding level.
        if (clspItOutside(nu, nv, box, 0.0) || !clspItSample(srf, P, nu, nv, &s) || !(s.d2 < record->d2))
            return;
        *u = nu;
        *v = nv;
        *record = s;
    }
}

} // namespace

int as_clsp_pos_code(double u, double v, const double* box)
{
    const double tol = AG_tol_machsqrt;
    // Both ends are tested within tol, so a point that rounding left slightly off a side still
    // counts as on it. In a box narrower than tol, umin takes precedence over umax.
    const bool atUmin = std::fabs(u - box[0]) <= tol, atUmax = std::fabs(u - box[2]) <= tol;
    const bool atVmin = std::fabs(v - box[1]) <= tol, atVmax = std::fabs(v - box[3]) <= tol;
    if (atUmin)
        return atVmax ? 7 : atVmin ? 8 : 4;
    if (atUmax)
        return atVmax ? 6 : atVmin ? 5 : 2;
    if (atVmin)
        return 1;
    if (atVmax)
        return 3;
    return 0;
}

// A direction is blocked as soon as one component points out of a side the point lies on. At code
// 5 (umax, vmin), for instance, du > 0 or dv < 0 blocks, while (-1, 1) passes; a zero component
// does not block.
int as_clsp_blocked(int code, double du, double dv)
{
    if (du > 0.0 && (code == 2 || code == 5 || code == 6))
        return 1;
    if (du < 0.0 && (code == 4 || code == 7 || code == 8))
        return 1;
    if (dv > 0.0 && (code == 3 || code == 6 || code == 7))
        return 1;
    if (dv < 0.0 && (code == 1 || code == 5 || code == 8))
        return 1;
    return 0;
}

int as_clsp_axis_dir(int code, double gu, double gv, double* dir)
{
    const double tol = AG_tol_machsqrt;
    // The sign that descends against a gradient component; zero gives -1, so the result is a unit
    // step in every case.
    auto against = [](double x) { return x < 0.0 ? 1.0 : -1.0; };
    dir[0] = dir[1] = 0.0;
    switch (code) {
    case 0:
        // Inside the box the steeper coordinate is followed, u on a tie. The gradient (3, -5)
        // gives the direction (0, 1).
        if (std::fabs(gv) > std::fabs(gu))
            dir[1] = against(gv);
        else
            dir[0] = against(gu);
        return 1;
    case 1:
    case 3:
        // On an edge only the coordinate along it is considered, so the move cannot leave the box
        // through that side.
        if (std::fabs(gu) <= tol)
            return 0;
        dir[0] = against(gu);
        return 1;
    case 2:
    case 4:
        if (std::fabs(gv) <= tol)
            return 0;
        dir[1] = against(gv);
        return 1;
    case 5:
        // At a corner just one sense per axis stays in the box, here u down and v up. These
        // descend only for gu > 0 and gv < 0, so the move ends when neither holds beyond tol.
        if (gu <= tol && gv >= -tol)
            return 0;
        // Picks the steeper of the two permitted moves, here by comparing -gv with gu. With gu = 1
        // and gv = -4, v up wins; the other corners do the same with their own signs.
        if (gv <= -gu)
            dir[1] = 1.0;
        else
            dir[0] = -1.0;
        return 1;
    case 6:
        if (gu <= tol && gv <= tol)
            return 0;
        if (gu >= gv)
            dir[0] = -1.0;
        else
            dir[1] = -1.0;
        return 1;
    case 7:
        if (gu >= -tol && gv <= tol)
            return 0;
        if (-gv > gu)
            dir[0] = 1.0;
        else
            dir[1] = -1.0;
        return 1;
    default:
        if (gu >= -tol && gv >= -tol)
            return 0;
        if (gv <= gu)
            dir[1] = 1.0;
        else
            dir[0] = 1.0;
        return 1;
    }
}

int as_clsp_pspace_ray(double* u, double* v, double* dir, const double* P, ag_surface* srf, const double* box,
                       double h, as_clsp_sample* record)
{
    const double tol = AG_tol_machsqrt;
    // A direction almost parallel to an axis is snapped to it with unit length, and the caller's
    // dir changes too. This makes the exact tests against 0.0 below valid and keeps a tiny
    // component from being used as a divisor.
    if (std::fabs(dir[0]) < tol) {
        dir[0] = 0.0;
        dir[1] = dir[1] < 0.0 ? -1.0 : 1.0;
    } else if (std::fabs(dir[1]) < tol) {
        dir[1] = 0.0;
        dir[0] = dir[0] < 0.0 ? -1.0 : 1.0;
    }
    const double du = dir[0], dv = dir[1];
    const double base[2] = {*u, *v};
    auto place = [&](double t) {
        *u = base[0] + t * du;
        *v = base[1] + t * dv;
    };
    if (record->d2 < AG_tol_mach)
        return 3;
    const double s0 = clspItSlope(*record, dir);
    // A ray that starts uphill is refused, since the walk below relies on descent at its lower
    // end; a flat start is already stationary along this ray.
    if (s0 > tol)
        return -1;
    if (s0 > -tol)
        return 1;
    double T;
    if (dv == 0.0)
        T = du > 0.0 ? box[2] - base[0] : base[0] - box[0];
    else if (du == 0.0)
        T = dv > 0.0 ? box[3] - base[1] : base[1] - box[1];
    else {
        const double roomU = (du > 0.0 ? box[2] : box[0]) - base[0];
        const double roomV = (dv > 0.0 ? box[3] : box[1]) - base[1];
        // Takes the side reached first, comparing cross products instead of two quotients. With
        // dir (0.6, 0.8) and rooms 0.5 and 0.9, 0.54 > 0.4 selects the u side: T = 0.5 / 0.6 =
        // 0.833, while v would need 1.125.
        T = std::fabs(du * roomV) > std::fabs(roomU * dv) ? roomU / du : roomV / dv;
    }
    if (T < tol)
        return 2;
    // tA is the last accepted parameter, sA the slope there, and record holds its sample. The
    // steps below keep the three together, because clspItCubic takes them as its lower end.
    double tA = 0.0, sA = s0, t = h;
    int k = 0;
    as_clsp_sample s;
    while (t < T) {
        if (!clspItSample(srf, P, base[0] + t * du, base[1] + t * dv, &s))
            return -1;
        const double slope = clspItSlope(s, dir);
        if (s.d2 < AG_tol_mach) {
            *record = s;
            place(t);
            return 3;
        }
        // Descent at tA and ascent at t enclose a minimum, which the cubic search then refines. It
        // reads u and v as the base of the ray, so they must hold the start and not tA.
        if (slope > tol) {
            *u = base[0];
            *v = base[1];
            return clspItCubic(u, v, dir, P, srf, tA, t, sA, slope, record, &s);
        }
        if (slope > -tol) {
            *record = s;
            place(t);
            return 1;
        }
        if (t - tA < tol) {
            place(tA);
            return 1;
        }
        // Still descending but no nearer than at tA: the step went over a rise. It is halved and t
        // moves back to the middle, for example from tA + 0.4 to tA + 0.2. k is not reset by
        // accepted steps, so the fifth such retreat on the whole ray fails.
        if (s.d2 >= record->d2) {
            h *= 0.5;
            t -= h;
            if (++k == 5)
                return -1;
            continue;
        }
        *record = s;
        tA = t;
        sA = slope;
        t += h;
    }
    // The walk stops short of T, so the point on the box side is examined separately, with the
    // same decisions as for an inner step.
    if (!clspItSample(srf, P, base[0] + T * du, base[1] + T * dv, &s))
        return -1;
    double slope = clspItSlope(s, dir);
    if (s.d2 < AG_tol_mach) {
        *record = s;
        place(T);
        return 3;
    }
    if (slope > tol) {
        *u = base[0];
        *v = base[1];
        return clspItCubic(u, v, dir, P, srf, tA, T, sA, slope, record, &s);
    }
    if (slope > -tol) {
        *record = s;
        place(T);
        return 1;
    }
    // Still descending at the side and nearer than before: the minimum along the ray lies beyond
    // the box, so the side is the best place reachable.
    if (s.d2 < record->d2) {
        *record = s;
        place(T);
        return 2;
    }
    // Higher than the record although still descending: search the interval backwards.
    h = (T - tA) / 2.0;
    // The search starts in the middle between the last accepted parameter and the side. Further
    // retreats halve h, so Tb approaches tA without passing it.
    double Tb = T - h;
    k = 0;
    for (;;) {
        if (!clspItSample(srf, P, base[0] + Tb * du, base[1] + Tb * dv, &s))
            return -1;
        slope = clspItSlope(s, dir);
        if (s.d2 < AG_tol_mach) {
            *record = s;
            place(Tb);
            return 3;
        }
        if (slope > tol) {
            *u = base[0];
            *v = base[1];
            return clspItCubic(u, v, dir, P, srf, tA, Tb, sA, slope, record, &s);
        }
        // The record still belongs to tA, so tA is the point placed with it.
        if (slope > -tol || Tb - tA < tol) {
            place(tA);
            return 1;
        }
        if (s.d2 >= record->d2) {
            h *= 0.5;
            Tb -= h;
            if (++k == 5)
                return -1;
            continue;
        }
        return -1;
    }
}

int as_clsp_bisp_it(ag_surface* srf, const double* box, const double* P, double* u, double* v, int m, double* dist)
{
    // The tangent-plane arithmetic below is written for three coordinates, so surfaces of another
    // dimension are refused before they are evaluated.
    if (!srf || !box || !P || !u || !v || !dist || srf->dim != 3)
        return -1;
    const double tol = AG_tol_machsqrt;
    // Keeps the divisor m + 1 in clspItRayStep at 1 or more.
    if (m < 0)
        m = 0;
    as_clsp_sample rec;
    if (!clspItSample(srf, P, *u, *v, &rec))
        return -1;
    // The iteration moves uu and vv, and rec has to be the sample at exactly that point whenever a
    // step is accepted; finish takes the distance from rec without evaluating again.
    double uu = *u, vv = *v;
    auto finish = [&](int result) {
        *u = uu;
        *v = vv;
        if (result == 1)
            *dist = std::sqrt(rec.d2);
        return result;
    };
    for (int iteration = 0; iteration < 40; ++iteration) {
        // 1. Convergence: P projected into the tangent plane lies on S.
        {
            // Removes the normal part of the vector to P; what remains is the tangential error.
            // For S at the origin, N = (0, 0, 1) and P = (0, 0, 5) nothing remains, so the foot is
            // found although the distance is 5.
            const double W[3] = {P[0] - rec.S[0], P[1] - rec.S[1], P[2] - rec.S[2]};
            const double wn = ag_v_dot(W, rec.N, 3);
            const double QS[3] = {W[0] - wn * rec.N[0], W[1] - wn * rec.N[1], W[2] - wn * rec.N[2]};
            if (ag_q_len(QS, tol, 3))
                return finish(1);
        }
        const double u0 = uu, v0 = vv;
        // 2. Newton step; a failure goes on with steepest descent.
        bool descend = true;
        // The loop runs once and serves as a block to leave: a break with descend still true falls
        // through to steepest descent, while descend = false starts the next iteration.
        do {
            double S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
            if (ag_eval2_2(uu, vv, reinterpret_cast<ag_ob*>(srf), S, Su, Sv, Suu, Suv, Svv) < 0)
                break;
            const double W[3] = {P[0] - rec.S[0], P[1] - rec.S[1], P[2] - rec.S[2]};
            // Half the second derivatives of the squared distance; the curvature terms are
            // subtracted because W points from the surface to P.
            const double h11 = ag_v_dot(rec.Su, rec.Su, 3) - ag_v_dot(W, Suu, 3);
            const double h12 = ag_v_dot(rec.Su, rec.Sv, 3) - ag_v_dot(W, Suv, 3);
            const double h22 = ag_v_dot(rec.Sv, rec.Sv, 3) - ag_v_dot(W, Svv, 3);
            const double det = h11 * h22 - h12 * h12;
            if (std::fabs(det) < AG_tol_mach)
                break;
            const double Gu = ag_v_dot(W, rec.Su, 3), Gv = ag_v_dot(W, rec.Sv, 3);
            // Cramer's rule for the Newton step. For S = (2u, v, 0), P = (1, 1, 0) and the start
            // (0, 0): h11 = 4, h22 = 1, det = 4, Gu = 2, Gv = 1, so nu = 2, nv = 4 and the step
            // (0.5, 1) lands on P.
            const double nu = h22 * Gu - h12 * Gv, nv = h11 * Gv - h12 * Gu;
            double R[2] = {nu / det, nv / det};
            // A quotient above 1 / tol comes from a nearly singular system, so that component is
            // dropped; the test is arranged to avoid the division.
            if (std::fabs(nu) * tol > std::fabs(det))
                R[0] = 0.0;
            if (std::fabs(nv) * tol > std::fabs(det))
                R[1] = 0.0;
            if (R[0] == 0.0 && R[1] == 0.0)
                break;
            double dir[2];
            if (!ag_V_unit_eps(R, dir, 2, tol)) {
                // Converged in parameter space: the short step is taken when it stays in the box
                // and comes closer, so that the distance is exact to the Newton step's order.
                const double nu2 = uu + R[0], nv2 = vv + R[1];
                as_clsp_sample last;
                if (!clspItOutside(nu2, nv2, box, 0.0) && clspItSample(srf, P, nu2, nv2, &last) && last.d2 < rec.d2) {
                    uu = nu2;
                    vv = nv2;
                    rec = last;
                }
                return finish(1);
            }
            // Newton also heads for saddles and maxima. A direction that does not clearly descend
            // is left to steepest descent.
            if (clspItSlope(rec, dir) > -tol)
                break;
            if (clspItOutside(uu, vv, box, tol) || as_clsp_blocked(as_clsp_pos_code(uu, vv, box), dir[0], dir[1]))
                break;
            // Clipping at the box: the step reaches the box side at most.
            {
                // e is the permitted length of the larger step component. With the step (0.8, 0.4)
                // and rooms 0.2 in u and 0.3 in v, a = 0.08 and b = 0.24, so the u side comes
                // first: e = 0.2, f = 0.25 and the step becomes (0.2, 0.1).
                const double roomU = R[0] > 0.0 ? box[2] - uu : uu - box[0];
                const double roomV = R[1] > 0.0 ? box[3] - vv : vv - box[1];
                const double a = roomU * std::fabs(R[1]), b = roomV * std::fabs(R[0]);
                const bool uLarger = std::fabs(R[0]) > std::fabs(R[1]);
                const double larger = uLarger ? std::fabs(R[0]) : std::fabs(R[1]);
                double e;
                if (std::fmax(a, b) > AG_tol_mach10) {
                    if (uLarger)
                        e = b > a ? roomU : b / std::fabs(R[1]);
                    else
                        e = a > b ? roomV : a / std::fabs(R[0]);
                } else
                    e = std::fmax(a, b);
                // Clipping only shortens a step. Both components get the same factor, so dir stays
                // its unit direction and is still valid for the line searches.
                if (!(e > larger) && e >= AG_tol_mach10) {
                    const double f = e / larger;
                    R[0] *= f;
                    R[1] *= f;
                }
            }
            as_clsp_sample trial;
            if (!clspItSample(srf, P, uu + R[0], vv + R[1], &trial))
                break;
            // Nearer and not yet ascending: the trial is accepted and the search continues along
            // the same direction. If that ray gets stuck, steepest descent goes on from the
            // accepted trial and not from the old point.
            if (trial.d2 < rec.d2 && clspItSlope(trial, dir) <= 0.0) {
                uu += R[0];
                vv += R[1];
                rec = trial;
                const int r = clspItRayStep(&uu, &vv, dir, P, srf, box, &rec, m);
                if (r == 0) {
                    descend = false;
                    break;
                }
                if (r == 1)
                    return finish(1);
                break;
            }
            // Line search on the segment from (u, v) to the trial.
            const double sLo = clspItSlope(rec, dir);
            if (sLo > -tol)
                break;
            const double sHi = clspItSlope(trial, dir);
            // dir has unit length, so the length of the step is the ray parameter of the trial.
            double tLo = 0.0, tHi = std::sqrt(R[0] * R[0] + R[1] * R[1]);
            as_clsp_sample lower = rec, upper = trial;
            double bu = uu, bv = vv;
            int result;
            // An ascending trial closes a bracket for the cubic search. Otherwise the trial is
            // higher yet does not clearly ascend, and halving has to find a usable bracket first.
            if (sHi > tol)
                result = clspItCubic(&bu, &bv, dir, P, srf, tLo, tHi, sLo, sHi, &lower, &upper);
            else {
                const double base[2] = {uu, vv};
                double s1 = sLo, s2 = sHi;
                bool cubic = false;
                for (;;) {
                    result = clspItBrkStep(base, dir, P, srf, true, 0.5, &tLo, &tHi, &s1, &s2, &lower, &upper);
                    if (result < -1 || result > 0)
                        break;
                    if (result == 0) {
                        result = clspItCubic(&bu, &bv, dir, P, srf, tLo, tHi, s1, s2, &lower, &upper);
                        cubic = true;
                        break;
                    }
                    // As in clspItCubic, a -1 leaves the length of the bracket untested, so this
                    // is where a run of them ends.
                    if (tHi - tLo < tol) {
                        result = 1;
                        break;
                    }
                }
                // clspItCubic has already placed its point in bu and bv; after plain halving the
                // point is still to be computed from tLo.
                if (!cubic && result > 0) {
                    bu = base[0] + tLo * dir[0];
                    bv = base[1] + tLo * dir[1];
                }
            }
            // The search ran on copies, so a failure leaves uu, vv and rec as they were and
            // steepest descent starts from a consistent point.
            if (result < 0)
                break;
            uu = bu;
            vv = bv;
            rec = lower;
            if (result == 3)
                return finish(1);
            const double mu = uu - u0, mv = vv - v0;
            // Measured from the start of this iteration; a move too small to matter leaves the
            // decision to steepest descent instead of repeating the Newton step.
            if (mu * mu + mv * mv < AG_tol_mach)
                break;
            descend = false;
        } while (false);
        if (!descend)
            continue;
        // 3. Steepest descent.
        const double glen = std::sqrt(rec.g[0] * rec.g[0] + rec.g[1] * rec.g[1]);
        double dir[2];
        const double mg[2] = {-rec.g[0], -rec.g[1]};
        if (!ag_V_unit_eps(mg, dir, 2, tol))
            return finish(1);
        // At a side that the descent direction would leave, the ray would have no room, so control
        // goes directly to the axis move, which can slide along that side.
        if (!clspItOutside(uu, vv, box, tol) && !as_clsp_blocked(as_clsp_pos_code(uu, vv, box), dir[0], dir[1])) {
            const int r = clspItRayStep(&uu, &vv, dir, P, srf, box, &rec, m);
            if (r == 0)
                continue;
            if (r == 1)
                return finish(1);
        }
        // 4. Axis move by the position code.
        if (glen <= tol || clspItOutside(uu, vv, box, tol))
            return finish(1);
        double axis[2];
        if (!as_clsp_axis_dir(as_clsp_pos_code(uu, vv, box), rec.g[0], rec.g[1], axis))
            return finish(1);
        const int r = clspItRayStep(&uu, &vv, axis, P, srf, box, &rec, m);
        // The axis ray may fail because its first step is too coarse, so short Newton steps get a
        // last chance. The iteration ends afterwards in either case, which is why they report no
        // result.
        if (r == -1)
            clspItAxisNewton(&uu, &vv, axis, P, srf, box, &rec);
        if (r != 0)
            return finish(1);
    }
    *u = uu;
    *v = vv;
    return 0;
}
