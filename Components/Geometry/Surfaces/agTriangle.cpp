// AG_TRIBEZIER: the triangular Bezier patch's class record, its evaluation by de Casteljau steps
// with the true partials at every degree, its iso-curves by blossoming, the quotient rule for
// rational two-parameter partials, and the transforms, which move the net.

#include "agTriangle.h"

#include "agBox.h"
#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agStream.h"
#include "agTriangleDomainImpl.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void ag_tri_set_fields(AG_TRIBEZIER* t, int degree, int dim, int rat, int kind)
{
    // Replaces the whole flags word, so changing one field means passing the present values of the
    // others too. Values wider than their mask are cut, not refused.
    t->flags = (static_cast<std::uint32_t>(degree) & AG_TRI_DEGREE_MASK) |
               ((static_cast<std::uint32_t>(dim) & AG_TRI_DIM_MASK) << AG_TRI_DIM_SHIFT) |
               ((static_cast<std::uint32_t>(rat) & 1u) << AG_TRI_RAT_SHIFT) |
               ((static_cast<std::uint32_t>(kind) & AG_TRI_TYPE_MASK) << AG_TRI_TYPE_SHIFT);
}

// Turns homogeneous partials into real ones. Answers 2 when the quotient rule applied, 1 when the
// weight vanished and the limit was taken for the value and first partials, 0 for a missing input,
// -1 for a vanishing weight without first partials, and -2 when the weight vanishes but the point
// does not.
int ag_conv_2par_rat_der(int n, const double* Pw, const double* Pu, const double* Pv, const double* Puu,
                         const double* Puv, const double* Pvv, double* S, double* Su, double* Sv, double* Suu,
                         double* Suv, double* Svv)
{
    if (!Pw || n < 0)
        return 0;
    const double tol = AG_tol_mach;
    const double w = Pw[n];
    // Compares the square, so the weight counts as zero once its size is at most the square root
    // of the tolerance.
    if (w * w > tol) {
        const double wu = Pu ? Pu[n] : 0.0, wv = Pv ? Pv[n] : 0.0;
        if (S)
            for (int k = 0; k < n; ++k)
                S[k] = Pw[k] / w;
        // Each requested output needs its own partials and the lower ones. By now S has been
        // written, so an answer of 0 can still come with a valid point.
        if ((Su && !Pu) || (Sv && !Pv) || (Suu && (!Pu || !Puu)) || (Suv && (!Pu || !Pv || !Puv)) ||
            (Svv && (!Pv || !Pvv)))
            return 0;
        const double w2 = w * w, w3 = w2 * w;
        // Plain quotient rule per coordinate, with index n holding the weight's own partials. For
        // a coordinate of 6, weight 2, and u partials 4 and 1, Su is 4 / 2 - (1 / 4) * 6 = 0.5.
        for (int k = 0; k < n; ++k) {
            if (Su)
                Su[k] = Pu[k] / w - (wu / w2) * Pw[k];
            if (Sv)
                Sv[k] = Pv[k] / w - (wv / w2) * Pw[k];
            if (Suu)
                Suu[k] = Puu[k] / w - 2 * wu * Pu[k] / w2 + (2 * wu * wu - Puu[n] * w) * Pw[k] / w3;
            if (Suv)
                Suv[k] = Puv[k] / w - wv * Pu[k] / w2 - wu * Pv[k] / w2 + (2 * wu * wv / w - Puv[n]) * Pw[k] / w2;
            if (Svv)
                Svv[k] = Pvv[k] / w - 2 * wv * Pv[k] / w2 + (2 * wv * wv - Pvv[n] * w) * Pw[k] / w3;
        }
        return 2;
    }
    // A point that does not vanish along with its weight has no finite limit.
    if (ag_v_len2(Pw, n) > n * tol)
        return -2;
    const double wu = Pu ? Pu[n] : 0.0, wv = Pv ? Pv[n] : 0.0;
    // With value and weight both zero, the limit is taken along the parameter in which the weight
    // changes faster, which gives the larger divisor.
    const bool alongU = Pu && (!Pv || std::fabs(wu) > std::fabs(wv));
    if (!Pu && !Pv)
        return -1;
    double c = alongU ? wu : wv;
    if (c * c <= tol)
        c = -1.0;
    const double* P1 = alongU ? Pu : Pv;  // the derivative along the approach
    const double* P2 = alongU ? Pv : Pu;  // the other one
    const double* P11 = alongU ? Puu : Pvv;
    const double w11 = P11 ? P11[n] : 0.0;
    const double w12 = Puv ? Puv[n] : 0.0;
    const double w2d = alongU ? wv : wu;
    double* S1 = alongU ? Su : Sv;
    double* S2 = alongU ? Sv : Su;
    // The limit of a first partial needs second partials, so the requirements are stricter here
    // than in the regular case.
    if ((S1 && !P11) || (S2 && (!P2 || !Puv || !P11)))
        return 0;
    for (int k = 0; k < n; ++k) {
        if (S)
            S[k] = P1[k] / c;
        // L'Hopital's rule carried one order further. For the coordinate 2u + u * u over the
        // weight u at u = 0, P1 is 2, c is 1, P11 is 2 and w11 is 0, so S1 is 2 / 2 = 1, the slope
        // of 2 + u.
        if (S1)
            S1[k] = P11[k] / (2 * c) - (w11 / (2 * c * c)) * P1[k];
        // The partial across the approach is the second-order coefficient of the quotient rule's
        // numerator over c * c. The first-order coefficient, c * P2 - w2d * P1, has to vanish for
        // this limit to be finite.
        if (S2)
            S2[k] = (w11 / 2 * P2[k] - w12 * P1[k]) / (c * c) + Puv[k] / c - (w2d / (2 * c * c)) * P11[k];
    }
    // Second partials are not written in this case; a caller that needs them must check for an
    // answer of 2.
    return 1;
}

namespace {

AG_TRIBEZIER* asTri(ag_ob* object) { return reinterpret_cast<AG_TRIBEZIER*>(object); }

constexpr int kTriStackDoubles = 112;

// One de Casteljau step in place on a net of the given level (its (level + 1)(level + 2) / 2
// points): point (r, k) becomes w P(r, k) + a P(r + 1, k) + b P(r + 1, k + 1).
void triStep(double* net, int level, int len, double w, double a, double b)
{
    // Row r reads only row r + 1, which is still untouched while r rises, so no second net is
    // needed. Point (r, k) is stored at r(r + 1) / 2 + k, for instance (2, 1) at 4. The points
    // beyond the reduced level keep old values.
    for (int r = 0; r < level; ++r)
        for (int k = 0; k <= r; ++k) {
            double* p = net + (r * (r + 1) / 2 + k) * len;
            const double* q = net + ((r + 1) * (r + 2) / 2 + k) * len;
            const double* s = q + len;
            for (int c = 0; c < len; ++c)
                p[c] = w * p[c] + a * q[c] + b * s[c];
        }
}

ag_ob* triCreate()
{
    auto* t = static_cast<AG_TRIBEZIER*>(ag_al_mem(sizeof(AG_TRIBEZIER)));
    if (!t)
        return nullptr;
    *t = AG_TRIBEZIER{};
    t->type = AG_TRIBEZIER_ID;
    // A minimum above the maximum in the first coordinate marks the box as not computed; triBoxGet
    // tests for just this.
    t->box_min[0] = 1.0;
    t->box_max[0] = -1.0;
    return reinterpret_cast<ag_ob*>(t);
}

// Derived from the flags, so these must describe the net whenever it is allocated, copied or
// freed.
int triDoubles(const AG_TRIBEZIER* t) { return ag_tri_point_len(t) * ag_tri_point_count(t); }

int triDelete(ag_ob** object)
{
    AG_TRIBEZIER* t = asTri(*object);
    // The net goes first, because its size is worked out from the record that is freed next.
    if (t->P)
        ag_dal_dbl(&t->P, triDoubles(t));
    ag_dal(*object, sizeof(AG_TRIBEZIER));
    return 0;
}

void triCheckRun(ag_ob*, ag_check_report& report)
{
    // Examines the class record only, not the object. Code 1 is the index of the matching text in
    // kCheck.
    if (ag_check_class_rec(AG_TRIBEZIER_ID, AG_POB2_ID, "AG_TRIBEZIER", static_cast<int>(sizeof(AG_TRIBEZIER))) != 0)
        report.fail(1);
}

// Answers 0 for equal objects, else the index of the first difference in kCompare. The fields come
// first so that both nets are known to have the same layout before their points are compared.
// Boxes are ignored.
int triCompare(ag_ob* oa, ag_ob* ob)
{
    const AG_TRIBEZIER* a = asTri(oa);
    const AG_TRIBEZIER* b = asTri(ob);
    if (ag_tri_degree(a) != ag_tri_degree(b))
        return 1;
    if (ag_tri_dim(a) != ag_tri_dim(b))
        return 2;
    if (ag_tri_rat(a) != ag_tri_rat(b))
        return 3;
    if (ag_tri_kind(a) != ag_tri_kind(b))
        return 4;
    // Two records without a net are equal; a net on one side only counts as a difference in the
    // points.
    if (!a->P || !b->P)
        return a->P == b->P ? 0 : 5;
    const int len = ag_tri_point_len(a);
    for (int i = 0; i < ag_tri_point_count(a); ++i)
        if (!ag_q_V_equal(a->P + i * len, b->P + i * len, len))
            return 5;
    return 0;
}

ag_ob* triCopy(ag_ob* object)
{
    const AG_TRIBEZIER* s = asTri(object);
    ag_ob* made = triCreate();
    if (!made)
        return nullptr;
    AG_TRIBEZIER* t = asTri(made);
    // The flags come across first; if the net's allocation then fails, the new record still has no
    // net and triDelete can free it as it is.
    t->flags = s->flags;
    for (int k = 0; k < 3; ++k) {
        t->box_min[k] = s->box_min[k];
        t->box_max[k] = s->box_max[k];
    }
    if (s->P) {
        const int n = triDoubles(s);
        if (n > 0 && !(t->P = ag_al_dbl(n))) {
            triDelete(&made);
            return nullptr;
        }
        if (n > 0)
            ag_V_copy(s->P, t->P, n);
    }
    return made;
}

int triPrint(ag_ob* object, int level)
{
    const AG_TRIBEZIER* t = asTri(object);
    if (level <= 0)
        return 0;
    ag_printf("triangle pointer: %p\n", static_cast<const void*>(t));
    ag_printf("->dim             %d\n", ag_tri_dim(t));
    ag_printf("->type            %d\n", ag_tri_kind(t));
    ag_printf("->degree          %d\n", ag_tri_degree(t));
    ag_printf("->rat             %d%s", ag_tri_rat(t), ag_tri_rat(t) ? "  (homogeneous rational)\n" : "  (not rational)\n");
    ag_printf("->P              %p\n", static_cast<const void*>(t->P));
    // Level 1 ends after the header fields; from level 2 on the net is printed too, one line per
    // row of the triangle.
    if (level < 2 || !t->P)
        return 0;
    const int len = ag_tri_point_len(t);
    const int d = ag_tri_degree(t);
    for (int r = 0; r <= d; ++r) {
        for (int k = 0; k <= r; ++k) {
            const double* p = t->P + (r * (r + 1) / 2 + k) * len;
            ag_printf("[");
            for (int c = 0; c < len; ++c)
                ag_printf(" %g", p[c]);
            ag_printf(" ]");
        }
        ag_printf("\n");
    }
    return 0;
}

int triWrite(ag_ob* object, void* stream)
{
    const AG_TRIBEZIER* t = asTri(object);
    // A record that triRead would refuse is not written.
    if (ag_tri_dim(t) == 0 || ag_tri_degree(t) == 0 || !t->P)
        return -1;
    // Dimension comes before degree here, and triRead hands the two to ag_tri_set_fields in
    // swapped order; a change to this layout must be made in both places.
    const std::int32_t head[4] = {ag_tri_dim(t), ag_tri_degree(t), ag_tri_rat(t), ag_tri_kind(t)};
    const int n = triDoubles(t);
    if (ag_fwrite_ints(head, 4, stream) != 4 || ag_fwrite_doubles(t->P, n, stream) != n)
        return -1;
    return 0;
}

// Reads the fields, cut to their bits as the record keeps them; dimension or degree 0, which write
// refuses, is refused here too.
int triRead(void* stream, ag_ob* object)
{
    AG_TRIBEZIER* t = asTri(object);
    std::int32_t head[4];
    if (ag_fread_ints(head, 4, stream) != 4)
        return -1;
    ag_tri_set_fields(t, head[1], head[0], head[2], head[3]);
    // Tested after the fields have been cut to their bits, because a nonzero number in the stream
    // can become 0 under the mask.
    if (ag_tri_dim(t) == 0 || ag_tri_degree(t) == 0)
        return -1;
    const int n = triDoubles(t);
    // The net is attached to the record before it is filled, so a short read leaves it with its
    // owner. The record is expected to hold no net on entry, since the pointer is overwritten.
    if (!(t->P = ag_al_dbl(n)))
        return -1;
    if (ag_fread_doubles(t->P, n, stream) != n)
        return -1; // the delete method frees the net
    t->box_min[0] = 1.0;
    t->box_max[0] = -1.0;
    return 0;
}

ag_ob* triNone(ag_ob*) { return nullptr; }
ag_ob* triNoIndex(ag_ob*, int) { return nullptr; }
int triZero(ag_ob*) { return 0; }
int triSize(ag_ob* object)
{
    const AG_TRIBEZIER* t = asTri(object);
    // The record plus 8 bytes for each double of the net.
    return static_cast<int>(sizeof(AG_TRIBEZIER)) + (t->P ? 8 * triDoubles(t) : 0);
}
// There is no separate box object to hand out; the limits live in the record and are read through
// triBoxGet.
ag_mmbox* triBox(ag_ob*) { return nullptr; }
// Restores the marker set by triCreate, so the next triBoxGet computes the limits again.
int triBoxdel(ag_ob* object)
{
    AG_TRIBEZIER* t = asTri(object);
    t->box_min[0] = 1.0;
    t->box_max[0] = -1.0;
    return 0;
}

int triBoxGet(ag_ob* object, double* min, double* max)
{
    AG_TRIBEZIER* t = asTri(object);
    // The record has room for three coordinates; higher ones are left out of the box.
    const int n = std::min(ag_tri_dim(t), 3);
    // Computed on demand and kept until triBoxdel. The negated comparison also holds when a limit
    // is not a number, so such a box is rebuilt.
    if (!(t->box_min[0] <= t->box_max[0]) && t->P) {
        const int len = ag_tri_point_len(t);
        const bool rat = ag_tri_rat(t) != 0;
        for (int i = 0; i < ag_tri_point_count(t); ++i) {
            const double* p = t->P + i * len;
            // Limits are taken over real points, so rational ones are divided by their weight; a
            // zero weight leaves the stored coordinates undivided.
            const double w = rat && p[len - 1] != 0.0 ? p[len - 1] : 1.0;
            for (int k = 0; k < n; ++k) {
                const double x = p[k] / w;
                // The first point sets both limits, which clears the marker values before any
                // comparison counts.
                if (i == 0 || x < t->box_min[k])
                    t->box_min[k] = x;
                if (i == 0 || x > t->box_max[k])
                    t->box_max[k] = x;
            }
        }
    }
    // Without a net the stored limits are handed out as they are, which for a new record means a
    // minimum above the maximum.
    for (int k = 0; k < n; ++k) {
        if (min)
            min[k] = t->box_min[k];
        if (max)
            max[k] = t->box_max[k];
    }
    return 0;
}

int triBoxSet(ag_ob* object, double* min, double* max)
{
    AG_TRIBEZIER* t = asTri(object);
    const int n = std::min(ag_tri_dim(t), 3);
    for (int k = 0; k < n; ++k) {
        // Either side may be null and then keeps its present limits.
        if (min)
            t->box_min[k] = min[k];
        if (max)
            t->box_max[k] = max[k];
    }
    return 0;
}

int triDim(ag_ob* object) { return ag_tri_dim(asTri(object)); }

// Applies fn(coordinates, weight) to every point of the net (weight 1 for a polynomial one) and
// voids the box.
template <class Fn>
int triMapNet(AG_TRIBEZIER* t, Fn fn)
{
    // A record without a net counts as done, and its box is left alone.
    if (!t->P)
        return 0;
    const int len = ag_tri_point_len(t);
    const int dim = ag_tri_dim(t);
    const bool rat = ag_tri_rat(t) != 0;
    for (int i = 0; i < ag_tri_point_count(t); ++i) {
        double* p = t->P + i * len;
        fn(p, rat ? p[dim] : 1.0);
    }
    // Every point may have moved, so stored limits would no longer match the net.
    triBoxdel(reinterpret_cast<ag_ob*>(t));
    return 0;
}

int triMirror(ag_ob* object, double* point, double* normal)
{
    AG_TRIBEZIER* t = asTri(object);
    if (!point || !normal)
        return -1;
    const int dim = ag_tri_dim(t);
    const double pn = ag_v_dot(point, normal, dim);
    // The plane's offset is multiplied by the weight because X is homogeneous. With the plane x =
    // 1 and X = 6, W = 2 (the real point 3), the step is 2 * (2 - 6) = -8, giving -2 and the real
    // point -1. The normal must have unit length, as it is not normalised here.
    return triMapNet(t, [&](double* X, double W) { ag_V_peq(2.0 * (W * pn - ag_v_dot(X, normal, dim)), normal, X, dim); });
}

int triScale(ag_ob* object, double* centre, double factor)
{
    AG_TRIBEZIER* t = asTri(object);
    if (!centre)
        return -1;
    const int dim = ag_tri_dim(t);
    return triMapNet(t, [&](double* X, double W) {
        // The centre is brought to the point's weight first. With factor 2, centre 1 and X = 6, W
        // = 2 (the real point 3), the result is 2 * (6 - 2) + 2 = 10, the real point 5. The weight
        // itself does not change.
        for (int k = 0; k < dim; ++k)
            X[k] = factor * (X[k] - W * centre[k]) + W * centre[k];
    });
}

int triTranslate(ag_ob* object, double* vector)
{
    AG_TRIBEZIER* t = asTri(object);
    if (!vector)
        return -1;
    const int dim = ag_tri_dim(t);
    // Adds the vector times the weight, so that the real point moves by exactly the vector.
    return triMapNet(t, [&](double* X, double W) { ag_V_peq(W, vector, X, dim); });
}

// A projective matrix makes a polynomial triangle rational (weights 1) first; a polynomial one
// under an affine matrix is divided by M[dim][dim] (0 refuses).
int triTransform(ag_ob* object, double** M)
{
    AG_TRIBEZIER* t = asTri(object);
    if (!M || !t->P)
        return -1;
    const int dim = ag_tri_dim(t);
    // Only a polynomial net needs this test, since a rational one already stores a weight for the
    // last matrix row to act on.
    if (!ag_tri_rat(t)) {
        bool projective = false;
        for (int k = 0; k < dim; ++k)
            if (std::fabs(M[dim][k]) > AG_tol_dist)
                projective = true;
        if (projective) {
            const int count = ag_tri_point_count(t);
            // The wider net is completed before the old one is freed, so a failed allocation
            // leaves the triangle unchanged.
            double* net = ag_al_dbl(count * (dim + 1));
            if (!net)
                return -1;
            for (int i = 0; i < count; ++i) {
                ag_V_copy(t->P + i * dim, net + i * (dim + 1), dim);
                net[i * (dim + 1) + dim] = 1.0;
            }
            // Freed with the old point length, dim, and before the flags turn rational; triDoubles
            // would answer the larger size afterwards.
            ag_dal_dbl(&t->P, count * dim);
            t->P = net;
            ag_tri_set_fields(t, ag_tri_degree(t), dim, 1, ag_tri_kind(t));
        } else if (M[dim][dim] == 0.0) {
            return -1;
        }
    }
    const bool rat = ag_tri_rat(t) != 0;
    // A rational point takes the scale of M[dim][dim] into its weight; a polynomial one has
    // nowhere to keep it and is divided at once.
    const double f = rat ? 1.0 : 1.0 / M[dim][dim];
    double x[AG_TRI_DIM_MASK + 2];
    return triMapNet(t, [&](double* X, double W) {
        // Works from a copy, because each new coordinate needs all the old ones while X is being
        // overwritten. The weight, or 1, sits at x[dim] and picks up the translation column.
        ag_V_copy(X, x, dim);
        x[dim] = W;
        for (int k = 0; k < dim; ++k)
            X[k] = ag_v_dot(M[k], x, dim + 1) * f;
        if (rat)
            X[dim] = ag_v_dot(M[dim], x, dim + 1);
    });
}

// Closest point and point-on tests are not offered for triangles; both answer failure without
// looking at their arguments.
int triClosePoint(ag_ob*, double*, double*) { return -1; }
int triPointOn(ag_ob*, double*, double, double*) { return -1; }
// Evaluation with the true partials: d times the level-1 differences, d(d - 1) times the level-2
// second differences (the mixed one P200 - P110 - P101 + P011 included).
int triEval(double a, double b, ag_ob* object, int, int n, double** result)
{
    AG_TRIBEZIER* t = asTri(object);
    // At most second partials are available.
    if (n < 0 || n > 2 || !result || !t->P)
        return -1;
    const int d = ag_tri_degree(t);
    const int dim = ag_tri_dim(t);
    const int len = ag_tri_point_len(t);
    const bool rat = ag_tri_rat(t) != 0;
    const int total = triDoubles(t);
    agWorkVector<kTriStackDoubles> net(total);
    agWorkVector<6 * (AG_TRI_DIM_MASK + 2)> outs(6 * len);
    if (!net.data() || !outs.data())
        return -1;
    // The steps below overwrite the net, so they run on a copy.
    ag_V_copy(t->P, net.data(), total);
    double* H[6];
    for (int k = 0; k < 6; ++k)
        H[k] = outs.data() + k * len;
    // The third barycentric coordinate. w = 1 is the corner stored first, a = 1 the first and b =
    // 1 the last point of the bottom row.
    const double w = 1.0 - a - b;
    double* N = net.data();
    for (int level = d; level > 2; --level)
        triStep(N, level, len, w, a, b);
    // Second partials must be taken while the net stands at level 2, since the next step
    // overwrites its first three points. The six points lie in row order: 200, then 110 and 101,
    // then 020, 011 and 002.
    if (d >= 2 && n >= 2) {
        const double f = static_cast<double>(d) * (d - 1);
        const double* P200 = N;
        const double* P110 = N + len;
        const double* P101 = N + 2 * len;
        const double* P020 = N + 3 * len;
        const double* P011 = N + 4 * len;
        const double* P002 = N + 5 * len;
        for (int c = 0; c < len; ++c) {
            H[3][c] = f * (P200[c] - 2 * P110[c] + P020[c]);
            H[4][c] = f * (P200[c] - P110[c] - P101[c] + P011[c]);
            H[5][c] = f * (P200[c] - 2 * P101[c] + P002[c]);
        }
    }
    if (d >= 2)
        triStep(N, 2, len, w, a, b);
    // At level 1 three points remain, and their differences times the degree are the first
    // partials. For degree 1 with values 0, 3, 5 at a = 0.2 and b = 0.4, the partials are 3 and 5
    // and the last step gives 0.6 + 2 = 2.6.
    if (d >= 1) {
        for (int c = 0; c < len; ++c) {
            H[1][c] = d * (N[len + c] - N[c]);
            H[2][c] = d * (N[2 * len + c] - N[c]);
        }
        triStep(N, 1, len, w, a, b);
    }
    ag_V_copy(N, H[0], len);
    // Results come in the order value, a, b, aa, ab, bb, so order 0 fills one slot, order 1 three
    // and order 2 six. A null slot is skipped.
    const int slots = n == 0 ? 1 : n == 1 ? 3 : 6;
    if (!rat) {
        for (int k = 0; k < slots; ++k)
            if (result[k])
                ag_V_copy(H[k], result[k], dim);
        return 0;
    }
    agWorkVector<6 * (AG_TRI_DIM_MASK + 2)> real(6 * len);
    if (!real.data())
        return -1;
    double* R[6];
    for (int k = 0; k < 6; ++k)
        R[k] = real.data() + k * len;
    // Outputs above the requested order are passed as null, so they are neither computed nor able
    // to cause a refusal.
    const int orders = ag_conv_2par_rat_der(dim, H[0], H[1], H[2], H[3], H[4], H[5], R[0], n >= 1 ? R[1] : nullptr,
                                            n >= 1 ? R[2] : nullptr, n >= 2 ? R[3] : nullptr,
                                            n >= 2 ? R[4] : nullptr, n >= 2 ? R[5] : nullptr);
    // Where the weight vanishes only first partials exist, so a request for second ones fails
    // there, as do the codes 0 and below.
    if (orders < n || orders < 1)
        return -1;
    for (int k = 0; k < slots; ++k)
        if (result[k])
            ag_V_copy(R[k], result[k], dim);
    return orders;
}

ag_ob* triIsoCurve(ag_ob* object, double x, int direction)
{
    // Without a curve to reuse, each call makes a new one that passes to the caller.
    return reinterpret_cast<ag_ob*>(ag_bs_tri(asTri(object), x, direction, nullptr));
}

int triDisplay(ag_ob* object)
{
    AG_TRIBEZIER* t = asTri(object);
    ag_spline* curve = nullptr;
    bool failed = false;
    const int m = ag_display_density_get();
    const int directions[3] = {2, 1, 0};
    // Parameters run from 0 to m / (m + 1), for example 0, 0.25, 0.5, 0.75 for m = 3. The value 1
    // is left out: the iso-line shrinks to a corner there and ag_bs_tri refuses it.
    for (int i = 0; i <= m; ++i)
        for (int dir : directions) {
            // The first successful call creates the curve and later ones refill it, so one curve
            // serves all lines and is freed once at the end.
            ag_spline* c = ag_bs_tri(t, static_cast<double>(i) / (m + 1), dir, &curve);
            // A failed line is noted, but the remaining ones are still drawn.
            if (!c || ag_display(reinterpret_cast<ag_ob*>(c)) != 0)
                failed = true;
        }
    if (curve)
        ag_db_bs(&curve);
    return failed ? -1 : 0;
}

} // namespace

ag_spline* ag_bs_tri(AG_TRIBEZIER* tri, double x, int direction, ag_spline** reuse)
{
    const double k = AG_tol_knot;
    // Written as a negated range so that a parameter that is not a number is refused as well.
    if (!tri || !tri->P || direction < 0 || direction > 2 || !(x >= -k && x <= 1 - k))
        return nullptr;
    const int d = ag_tri_degree(tri);
    const int dim = ag_tri_dim(tri);
    const int len = ag_tri_point_len(tri);
    const bool rat = ag_tri_rat(tri) != 0;
    if (d < 1 || dim < 1)
        return nullptr;
    ag_spline* curve = reuse ? *reuse : nullptr;
    const bool fresh = !curve;
    if (curve) {
        // A curve handed in must already have the triangle's degree, dimension and rationality and
        // a single span, because its nodes are refilled without being reallocated.
        if (curve->m != d || curve->n != 1 || curve->dim != dim || (curve->rat != 0) != rat || !curve->node0 ||
            !curve->noden)
            return nullptr;
    } else if (!(curve = ag_Bez_get(d, rat ? -1 : 0, AG_BEZIER, dim))) {
        return nullptr;
    } else if (reuse) {
        *reuse = curve;
    }
    // The curve's Bezier points are blossom values of the end points (w, a, b) of the line: the
    // net reduced k times towards E1 and d - k times towards E0.
    double E0[3], E1[3];
    // Values within the tolerance of 0, slightly negative ones included, are placed exactly on the
    // edge.
    const double y = x <= k ? 0.0 : x;
    // Direction 1 holds a at y, direction 2 holds b, and 0 holds w, while the other two share 1 -
    // y. For direction 1 and x = 0.25 the line runs from (0.75, 0.25, 0) to (0, 0.25, 0.75). Each
    // triple sums to 1, as triStep needs for a point of the patch.
    switch (direction) {
    case 1:
        E0[0] = 1 - y, E0[1] = y, E0[2] = 0;
        E1[0] = 0, E1[1] = y, E1[2] = 1 - y;
        break;
    case 2:
        E0[0] = 1 - y, E0[1] = 0, E0[2] = y;
        E1[0] = 0, E1[1] = 1 - y, E1[2] = y;
        break;
    default:
        E0[0] = y, E0[1] = 1 - y, E0[2] = 0;
        E1[0] = y, E1[1] = 0, E1[2] = 1 - y;
        break;
    }
    const int total = len * ag_tri_point_count(tri);
    agWorkVector<kTriStackDoubles> base(total);
    agWorkVector<kTriStackDoubles> work(total);
    if (!base.data() || !work.data()) {
        // Only a curve made by this call is given back, and the caller's pointer is cleared so
        // that it does not refer to it. A curve that was handed in stays with its owner.
        if (fresh) {
            if (reuse)
                *reuse = nullptr;
            ag_Bez_ret(&curve);
        }
        return nullptr;
    }
    ag_V_copy(tri->P, base.data(), total);
    ag_cnode* node = curve->node0;
    // Point j takes j steps towards E1 and d - j towards E0. For degree 2 the three points are the
    // blossom at (E0, E0), (E1, E0) and (E1, E1).
    for (int j = 0; j <= d && node; ++j, node = node->next) {
        // base holds the net reduced j times towards E1 (level d - j).
        const int level = d - j;
        // The steps towards E0 run on a copy, because base is needed again, one step further
        // towards E1, for the next point.
        ag_V_copy(base.data(), work.data(), len * (level + 1) * (level + 2) / 2);
        for (int l = level; l > 0; --l)
            triStep(work.data(), l, len, E0[0], E0[1], E0[2]);
        ag_V_copy(work.data(), node->Pw, len);
        // After the last point the net is down to a single point and cannot be reduced further.
        if (level > 0)
            triStep(base.data(), level, len, E1[0], E1[1], E1[2]);
    }
    // A refilled curve may carry the state of its former use, so type, form, end knots and current
    // node are all set again. The domain is as long as the line in parameter space: x = 0.25 gives
    // 0 to 0.75.
    curve->ctype = AG_BEZIER;
    curve->form = 0;
    *curve->node0->t = 0.0;
    *curve->noden->t = 1.0 - x;
    curve->node = curve->node0;
    // A box kept from an earlier filling would belong to the old points.
    ag_boxdel(reinterpret_cast<ag_ob*>(curve));
    return curve;
}

void ag__register_TRIANGLE_ID(ag_class_record** table)
{
    // Static, because the class record keeps pointers to these tables. The numbers in the texts
    // are the codes that triCheckRun and triCompare give, so both sides must change together.
    static const char* const kCheck[] = {"0: 1 (number of valid AG_TRIBEZIER ag_check() messages)",
                                         "1: The AG_TRIBEZIER class record has been corrupted."};
    static const char* const kCompare[] = {"0: 5 (number of valid AG_TRIBEZIER ag_compare() messages)",
                                           "1: Different ->degree values", "2: Different ->dim values",
                                           "3: Different ->rat values",    "4: Different ->type values",
                                           "5: Different control point values"};
    static const ag_message_tables kMessages{kCheck, kCompare};
    // Built once, on the first call; later calls only enter the same record into the table again.
    static ag_class_record_pob2 record = [] {
        ag_class_record_pob2 r{};
        // Stays ahead of the assignments below, so that the triangle's own methods have the last
        // word.
        ag__fill_pending_pob2(r, AG_POB2_ID, "AG_TRIBEZIER");
        r.size = static_cast<int>(sizeof(AG_TRIBEZIER));
        r.messages = &kMessages;
        // Silent and printing check wrap the same routine, so they cannot disagree.
        r.check = &ag_check_method<triCheckRun>;
        r.check_print = &ag_check_print_method<triCheckRun>;
        r.compare = &triCompare;
        r.copy = &triCopy;
        r.create = &triCreate;
        r.del = &triDelete;
        r.print = &triPrint;
        r.read = &triRead;
        r.write = &triWrite;
        r.next = &triNone;
        r.prev = &triNone;
        r.owner = &triNone;
        r.index = &triNoIndex;
        r.count = &triZero;
        r.size_of = &triSize;
        r.display = &triDisplay;
        r.box = &triBox;
        r.boxdel = &triBoxdel;
        r.box_get = &triBoxGet;
        r.box_set = &triBoxSet;
        r.dim = &triDim;
        r.mirror = &triMirror;
        r.scale = &triScale;
        r.transform = &triTransform;
        r.translate = &triTranslate;
        r.close_point = &triClosePoint;
        r.point_on = &triPointOn;
        // Domain and span queries come from the shared unit-triangle routines, as they do not
        // depend on the net.
        r.domain = &ag_tri_domain_unit;
        r.t_in_domain = &ag_tri_t_in_domain_unit;
        r.eval = &triEval;
        r.span_count = &ag_tri_span_count_unit;
        r.span_vector = &ag_tri_span_vector_unit;
        r.iso_curve = &triIsoCurve;
        return r;
    }();
    table[AG_TRIBEZIER_ID] = &record;
}
