/*
 * Encloses pieces of a Bezier curve in capsules and measures points and other capsules against
 * them. ag_Bez_caps copies the control points into a fixed stack array in homogeneous form, cuts
 * the pieces off from left to right with capSplit, turns each piece back into real points and
 * hands it to capOfPiece, which derives axis, radius and cone from the control points alone. Each
 * cut leaves the remainder of the curve in the same array for the next one, so the parameters must
 * rise. Curves with pre-computed data take their caps from ag_Bez_caps_prc instead.
 */
#include "Intersection/agCap.h"

#include "agCurveQuery.h"
#include "agKernel.h"
#include "agPrc.h"
#include "agVector.h"

#include <cmath>

namespace {

// Doubles a point of the working copy: three coordinates and the weight.
constexpr int kCapStride = 4;
// A curve of degree d has d + 1 control points. This sizes the stack arrays, and ag_Bez_caps
// refuses higher degrees before filling them.
constexpr int kCapMaxPoints = AG_SPLINE_MAX_BUILD_DEGREE + 1;

// De Casteljau at r: the part before r goes to left (same stride), the part after r stays in pts.
void capSplit(double* pts, int degree, int len, double r, double* left)
{
    for (int j = 0; j < len; ++j)
        left[j] = pts[j];
    // Each round blends neighbours in place and shortens the active run by one; its first point is
    // the next point of left, and the points no longer touched form the right part. For degree 1
    // with points 0 and 10 and r = 0.3, left becomes 0, 3 and pts becomes 3, 10.
    for (int k = 1; k <= degree; ++k) {
        for (int i = 0; i <= degree - k; ++i) {
            double* a = pts + i * kCapStride;
            const double* b = a + kCapStride;
            for (int j = 0; j < len; ++j)
                a[j] = (1.0 - r) * a[j] + r * b[j];
        }
        for (int j = 0; j < len; ++j)
            left[k * kCapStride + j] = pts[j];
    }
}

void capPoint(ag_cap* cap, const double* P0)
{
    // A point has no direction, so dir gets the x axis and stays a unit vector.
    for (int j = 0; j < 3; ++j) {
        cap->start[j] = P0[j];
        cap->dir[j] = j == 0 ? 1.0 : 0.0;
    }
    cap->length = cap->radius = cap->cone = 0.0;
}

// The cap of one piece: real points (three coordinates each, stride kCapStride), degree d >= 1.
void capOfPiece(const double* P, int d, ag_cap* cap)
{
    const double* P0 = P;
    const double* Pd = P + d * kCapStride;
    bool monotone = true;
    double length = std::sqrt(ag_v_dist2(Pd, P0, 3));
    if (length < AG_tol_mach10) {
        // The ends meet: a point cap only when the whole piece is that point; otherwise the axis
        // runs to the farthest control point and the piece doubles back along it.
        int far = 0;
        double far2 = 0.0;
        for (int i = 1; i < d; ++i) {
            const double d2 = ag_v_dist2(P + i * kCapStride, P0, 3);
            if (d2 > far2) {
                far2 = d2;
                far = i;
            }
        }
        // For d = 1 the loop above visits nothing and far2 stays 0, so a segment whose ends meet
        // also becomes a point cap here.
        if (far2 <= AG_tol_mach10 * AG_tol_mach10) {
            capPoint(cap, P0);
            return;
        }
        length = std::sqrt(far2);
        for (int j = 0; j < 3; ++j)
            cap->dir[j] = (P[far * kCapStride + j] - P0[j]) / length;
        monotone = false;
    } else {
        for (int j = 0; j < 3; ++j)
            cap->dir[j] = (Pd[j] - P0[j]) / length;
    }
    const double* dir = cap->dir;
    cap->length = length;
    // Two points are their own axis, so radius and cone are exactly 0 and the centroid work is
    // skipped.
    if (d == 1) {
        for (int j = 0; j < 3; ++j)
            cap->start[j] = P0[j];
        cap->radius = cap->cone = 0.0;
        return;
    }
    // The centroid moved along the axis to the axial position of P0.
    double centroid[3] = {0.0, 0.0, 0.0};
    // An axis through the centroid can lie closer to the points than one through P0. For (0, 0),
    // (1, 1), (2, 0) the centroid is (1, 1/3), shift is -1 and start is (0, 1/3); the farthest
    // point is then 2/3 from the axis, where an axis through P0 would need radius 1.
    for (int i = 0; i <= d; ++i)
        for (int j = 0; j < 3; ++j)
            centroid[j] += P[i * kCapStride + j];
    for (int j = 0; j < 3; ++j)
        centroid[j] /= d + 1;
    double start[3];
    double rel[3];
    for (int j = 0; j < 3; ++j)
        rel[j] = P0[j] - centroid[j];
    const double shift = ag_v_dot(rel, dir, 3);
    for (int j = 0; j < 3; ++j)
        start[j] = centroid[j] + shift * dir[j];
    double dMin = 0.0, dMax = length, A = 1.0;
    // P0 lies at D = 0: its squared distance from the axis starts the squared radius.
    double radius2 = 0.0;
    {
        double r0[3];
        for (int j = 0; j < 3; ++j)
            r0[j] = P0[j] - start[j];
        const double D0 = ag_v_dot(r0, dir, 3);
        radius2 = ag_v_dot(r0, r0, 3) - D0 * D0;
    }
    double previous = 0.0;
    for (int i = 1; i <= d; ++i) {
        const double* Pi = P + i * kCapStride;
        double r[3];
        for (int j = 0; j < 3; ++j)
            r[j] = Pi[j] - start[j];
        const double D = ag_v_dot(r, dir, 3);
        // dir is a unit vector, so by Pythagoras this is the squared distance from the axis.
        // Rounding can push it slightly below 0, hence the clamp before the square root.
        const double off2 = ag_v_dot(r, r, 3) - D * D;
        if (off2 > radius2)
            radius2 = off2;
        // The last point is left out: it lies at the end of the axis by construction, or back at
        // P0 for a closed piece, and rounding there must not count as overshoot.
        if (i < d) {
            if (D > dMax) {
                dMax = D;
                monotone = false;
            } else if (D < dMin) {
                dMin = D;
                monotone = false;
            }
        }
        if (monotone) {
            const double step = D - previous;
            if (step <= -AG_tol_mach10) {
                monotone = false;
            } else {
                // step^2 / edge2 is cos^2 of the angle between this net edge and the axis, and A
                // keeps the smallest. For the three points above both edges give 1 / 2, so cone
                // becomes 0.5. Equal neighbours have no direction and are skipped.
                const double edge2 = ag_v_dist2(Pi, Pi - kCapStride, 3);
                if (edge2 > 0.0) {
                    const double a = step * step / edge2;
                    if (a < A)
                        A = a;
                }
            }
        }
        previous = D;
    }
    cap->radius = std::sqrt(radius2 > 0.0 ? radius2 : 0.0);
    if (monotone) {
        cap->cone = 1.0 - A;
        for (int j = 0; j < 3; ++j)
            cap->start[j] = start[j];
    } else {
        // 3.0 lies above anything 1 - A can yield, so it cannot be taken for an angle. The axis is
        // stretched to the outermost control points: dMin = -1 and dMax = 5 give length 6 from a
        // start moved one unit back.
        cap->cone = 3.0;
        cap->length = dMax - dMin;
        for (int j = 0; j < 3; ++j)
            cap->start[j] = start[j] + dMin * dir[j];
    }
}

} // namespace

ag_cap* ag_bld_cap()
{
    auto* cap = static_cast<ag_cap*>(ag_al_mem(sizeof(ag_cap)));
    if (cap)
        *cap = ag_cap{{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 0.0, 0.0, 0.0};
    return cap;
}

void ag_db_cap(ag_cap** cap)
{
    if (cap && *cap)
        ag_dal(*cap, sizeof(ag_cap));
}

ag_cap* ag_cap_copy(const ag_cap* source, ag_cap* target, int dim)
{
    if (!source)
        return target;
    if (!target && !(target = ag_bld_cap()))
        return nullptr;
    target->radius = source->radius;
    target->length = source->length;
    target->cone = source->cone;
    // Coordinates past dim keep what target held before.
    const int n = dim < 0 ? 0 : (dim > 3 ? 3 : dim);
    for (int j = 0; j < n; ++j) {
        target->start[j] = source->start[j];
        target->dir[j] = source->dir[j];
    }
    return target;
}

int ag_Bez_caps(ag_spline* bs, int count, const double* params, ag_cap** caps, int* status)
{
    int localStatus = 0;
    // The local stand-by lets the code below write a status without checking for null each time.
    if (!status)
        status = &localStatus;
    *status = 0;
    if (count < 1)
        return 0;
    if (!bs || !params || !caps || !bs->node0 || !bs->noden || !bs->node0->t || !bs->noden->t) {
        *status = AG_CAPS_BAD_CURVE;
        return 0;
    }
    if (ag_q_bs_prc(bs)) {
        double values[9];
        for (int i = 0; i < count; ++i) {
            if (ag_Bez_caps_prc(bs, params[i], params[i + 1], values) != 0) {
                // The status is written after ag_error has had the pointer, so the caller sees
                // this function's own code.
                ag_error(5010, 1, 904, 2, status);
                *status = AG_CAPS_PRC_FAILED;
                return 0;
            }
            ag_cap* cap = caps[i];
            for (int j = 0; j < 3; ++j) {
                cap->start[j] = values[j];
                cap->dir[j] = values[3 + j];
            }
            cap->length = values[6];
            cap->radius = values[7];
            cap->cone = values[8];
        }
        return 0;
    }
    const int dim = bs->dim;
    const int d = bs->m;
    if (dim < 1 || dim > 3 || d < 1 || d >= kCapMaxPoints) {
        *status = AG_CAPS_BAD_CURVE;
        return 0;
    }
    const bool rational = bs->rat != 0;
    const int len = dim + (rational ? 1 : 0);
    double pts[kCapMaxPoints * kCapStride] = {};
    double piece[kCapMaxPoints * kCapStride] = {};
    const ag_cnode* node = bs->node0;
    for (int i = 0; i <= d; ++i, node = node->next) {
        if (!node || !node->Pw) {
            *status = AG_CAPS_BAD_CURVE;
            return 0;
        }
        double* p = pts + i * kCapStride;
        for (int j = 0; j < len; ++j)
            p[j] = node->Pw[j];
        // De Casteljau on a rational curve has to run on homogeneous points, so real ones are
        // multiplied by their weight: (2, 4) with weight 0.5 becomes (1, 2, 0.5). A negative rat
        // is taken as already in that form.
        if (bs->rat > 0)
            for (int j = 0; j < dim; ++j)
                p[j] *= p[dim];
    }
    // The parameters on [0, 1].
    double t0 = 0.0, scale = 1.0;
    if (bs->ctype != AG_BEZIER01) {
        t0 = *bs->node0->t;
        const double span = *bs->noden->t - t0;
        // Written as a negation so that a NaN span is refused along with zero and negative ones.
        if (!(span > 0.0)) {
            *status = AG_CAPS_BAD_CURVE;
            return 0;
        }
        scale = 1.0 / span;
    }
    double remainderStart = 0.0;
    const double first = (params[0] - t0) * scale;
    // The part before params[0] lands in piece and is dropped; pts then covers first to 1.
    if (first > 0.0) {
        capSplit(pts, d, len, first, piece);
        remainderStart = first;
    }
    for (int i = 0; i < count; ++i) {
        const double end = (params[i + 1] - t0) * scale;
        const double* source = pts;
        // end refers to the whole curve while pts covers only remainderStart to 1, so the cut is
        // rescaled: with 0.2 already gone, a cut at 0.6 falls at 0.4 / 0.8 = 0.5. A piece that
        // reaches 1 takes the remainder uncut, and the second test avoids a division by zero.
        if (end < 1.0 && remainderStart < 1.0) {
            capSplit(pts, d, len, (end - remainderStart) / (1.0 - remainderStart), piece);
            remainderStart = end;
            source = piece;
        }
        // Zeroed for each piece so that coordinates past dim add nothing to the three-dimensional
        // sums in capOfPiece.
        double real[kCapMaxPoints * kCapStride] = {};
        for (int k = 0; k <= d; ++k) {
            const double* p = source + k * kCapStride;
            double* q = real + k * kCapStride;
            const double w = rational ? p[dim] : 1.0;
            // A tiny weight would blow up the division, and with a negative one the curve may
            // leave the hull of its control points, on which the cap rests.
            if (rational && w < AG_tol_mach10) {
                ag_error(5010, 2, 904, 2, status);
                *status = AG_CAPS_WEIGHT;
                return 0;
            }
            for (int j = 0; j < dim; ++j)
                q[j] = rational ? p[j] / w : p[j];
        }
        capOfPiece(real, d, caps[i]);
    }
    return 0;
}

int ag_q_pt_on_cap(const ag_cap* cap, const double* P, double tol, int dim)
{
    if (!cap || !P || dim < 1)
        return 0;
    const int n = dim > 3 ? 3 : dim;
    double s = 0.0;
    for (int j = 0; j < n; ++j)
        s += (P[j] - cap->start[j]) * cap->dir[j];
    double foot[3] = {cap->start[0], cap->start[1], cap->start[2]};
    // At s <= 0 the foot stays at start, and beyond the end it is cut back: s = 5 on a cap of
    // length 2 uses the far end.
    if (s > 0.0) {
        if (s > cap->length)
            s = cap->length;
        for (int j = 0; j < n; ++j)
            foot[j] += s * cap->dir[j];
    }
    return ag_q_dist(P, foot, cap->radius + tol, n);
}

double ag_d_cap2(const ag_cap* a, const ag_cap* b, int dim)
{
    if (!a || !b || dim < 1)
        return 0.0;
    double s = 0.0, t = 0.0, s2 = 0.0, t2 = 0.0;
    int parallel = 0, unique = 0;
    const int n = dim > 3 ? 3 : dim;
    const double d2 =
        ag_d2_linlin(a->start, a->dir, a->length, b->start, b->dir, b->length, &s, &t, &s2, &t2, &parallel, &unique, n);
    // Segments 5 apart with radii 1 and 2 leave a gap of 2; a negative gap means overlap and
    // becomes 0.
    const double gap = std::sqrt(d2 > 0.0 ? d2 : 0.0) - a->radius - b->radius;
    return gap > 0.0 ? gap : 0.0;
}
