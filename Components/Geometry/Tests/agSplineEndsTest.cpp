/*
 * Exercises the functions that copy, prolong, cut, divide and reparametrise splines, and at the
 * end the mapping of a whole curve's domain. Many of them change the spline in place, so a test
 * usually copies it first and afterwards compares the two, by sampling points, by knot values or
 * through ag_compare. Splines registered with the fixture are released by it; results that are not
 * registered are deleted in the test itself. Knots of one multiplicity run share a single stored
 * value, and several tests depend on that sharing.
 */
#include "agKnots.h"

#include "agBox.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class agSplineEndsTest : public agSplineFixture {
protected:
    static ag_ob* ob(ag_spline* bs) { return reinterpret_cast<ag_ob*>(bs); }
    // A clamped cubic of 4 spans on [0, 4].
    ag_spline* cubic(int rational = 0)
    {
        static const double P[14] = {0, 0, 1, 2, 2, -1, 3, 3, 4, 0, 5, 1, 6, 2};
        // The weights are 1, 2, 0.5, 1, 3, 1, 1. Both end weights are 1, which the later checks of
        // scaled end weights build on.
        static const double W[21] = {0, 0, 1, 1, 2, 2, 2, -1, 0.5, 3, 3, 1, 4, 0, 3, 5, 1, 1, 6, 2, 1};
        return array(3, 4, nullptr, rational ? W : P, 2, rational);
    }
    // Compares two plane curves at equal parameters, both interval ends included. count must be at
    // least 2, since the step divides by count - 1. A failed ASSERT leaves this helper but not the
    // calling test.
    static void expectSameCurve(ag_spline* a, ag_spline* b, double t0, double t1, int count, double tol)
    {
        for (int i = 0; i < count; ++i) {
            const double t = t0 + (t1 - t0) * i / (count - 1);
            double p[3], q[3];
            ASSERT_EQ(ag_eval_bs_0(t, a, p), 0) << t;
            ASSERT_EQ(ag_eval_bs_0(t, b, q), 0) << t;
            ASSERT_NEAR(p[0], q[0], tol) << t;
            ASSERT_NEAR(p[1], q[1], tol) << t;
        }
    }
    // Starts at the leftmost node, before node0, and gives one value per node, so a shared knot
    // appears as often as its multiplicity: 0, 0, 0, 1 and so on.
    static std::vector<double> knotValues(const ag_spline* bs)
    {
        std::vector<double> out;
        for (const ag_cnode* p = ag_cnd_bs_left(bs); p; p = p->next)
            out.push_back(*p->t);
        return out;
    }
};

TEST_F(agSplineEndsTest, CopyRepeatsTheKnotSharingAndStoresTheForm)
{
    const double knots[10] = {0, 0, 0, 1, 1, 2, 3, 4, 4, 4};
    ag_spline* bs = keep(ag_bs_array(3, 5, knots, 0, nullptr, 2, 0, nullptr));
    ASSERT_NE(bs, nullptr);
    // Marks the form as not yet known; the checks below expect it to be settled in the source as
    // well as in the copy.
    bs->form = AG_FORM_INVALID;
    ASSERT_NE(ag_box(ob(bs)), nullptr);
    ag_spline* copy = keep(ag_bs_copy(bs, nullptr, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(bs->form, AG_FORM_OPEN);
    EXPECT_EQ(copy->form, AG_FORM_OPEN);
    EXPECT_EQ(copy->next, copy);
    EXPECT_EQ(ag_compare(ob(bs), ob(copy)), 0);
    // Walks both chains in step: no knot is shared between the two splines, while equal
    // multiplicities show that the sharing within each was rebuilt.
    for (const ag_cnode *p = ag_cnd_bs_left(bs), *q = ag_cnd_bs_left(copy); p; p = p->next, q = q->next) {
        EXPECT_NE(p->t, q->t);
        EXPECT_EQ(ag_mlt_kn_bs(p), ag_mlt_kn_bs(q));
    }
    // The copy stays as it is when the source changes.
    *bs->node0->next->t = 0.5;
    bs->node0->Pw[0] = 9.0;
    EXPECT_EQ(*copy->node0->next->t, 1.0);
    EXPECT_EQ(copy->node0->Pw[0], 0.0);
    // Linked after a given spline.
    ag_spline* linked = ag_bs_copy(copy, nullptr, copy);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(copy->next, linked);
    EXPECT_EQ(linked->next, copy);
    ag_db_bs(&linked);
    EXPECT_EQ(copy->next, copy);
    EXPECT_EQ(ag_bs_copy(nullptr, nullptr, nullptr), nullptr);
}

TEST_F(agSplineEndsTest, BezierCopyTransferAndEndNodes)
{
    const double P[8] = {0, 0, 1, 3, 2, -1, 4, 0.5};
    ag_spline* bez = array(3, 1, nullptr, P, 2);
    ag_spline* copy = ag_Bez_copy(bez, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->box, nullptr); // the source has none
    EXPECT_EQ(ag_compare(ob(bez), ob(copy)), 0);
    ag_Bez_ret(&copy);

    ag_spline* target = cubic();
    ag_spline* source = cubic(1);
    // Taken before the transfer, which uses up the source.
    ag_spline* reference = keep(ag_bs_copy(source, nullptr, nullptr));
    // Has to come before the transfer: that call sets source to null, and the entry could no
    // longer be found.
    m_splines.erase(std::find(m_splines.begin(), m_splines.end(), source)); // goes with the transfer
    ag_bs_transfer(target, &source);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(target->rat, 1);
    EXPECT_EQ(target->next, target);
    EXPECT_EQ(ag_compare(ob(target), ob(reference)), 0);
    EXPECT_EQ(ag_cnd_bs_right(target)->Pw[0], 6.0);
    EXPECT_EQ(ag_cnd_bs_left(nullptr), nullptr);
}

TEST_F(agSplineEndsTest, ProlongingAndCuttingTheEnds)
{
    // At the start of a clamped spline: unchanged, still 1.
    ag_spline* bs = cubic();
    ag_spline* before = keep(ag_bs_copy(bs, nullptr, nullptr));
    EXPECT_EQ(ag_bs_xtd_left(bs, 0.0), 1);
    EXPECT_EQ(ag_compare(ob(bs), ob(before)), 0);
    // The neighbouring knots are 1 and 3. A new end within the knot tolerance of them would leave
    // an end span of practically no length, so both calls answer 0.
    EXPECT_EQ(ag_bs_xtd_left(bs, 1.0 - AG_tol_knot / 2), 0);
    EXPECT_EQ(ag_bs_xtd_right(bs, 3.0 + AG_tol_knot / 2), 0);
    EXPECT_EQ(ag_bs_xtd_left(nullptr, 0.0), 0);

    // A degree-1 segment prolonged along its line.
    const double knots[2] = {0, 1};
    const double S[4] = {0, 0, 2, 2};
    ag_spline* segment = array(1, 1, knots, S, 2);
    // The line runs from (0, 0) at 0 to (2, 2) at 1, so going back by 1 gives (-2, -2), and going
    // on to 2 gives (4, 4).
    EXPECT_EQ(ag_bs_xtd_left(segment, -1.0), 1);
    EXPECT_EQ(*segment->node0->t, -1.0);
    EXPECT_NEAR(segment->node0->Pw[0], -2.0, 1e-15);
    EXPECT_NEAR(segment->node0->Pw[1], -2.0, 1e-15);
    EXPECT_EQ(ag_bs_xtd_right(segment, 2.0), 1);
    EXPECT_NEAR(segment->noden->Pw[0], 4.0, 1e-15);

    // A real rational cubic prolonged both ways and cut back has its points and weights again.
    ag_spline* rational = cubic(1);
    ag_spline* original = keep(ag_bs_copy(rational, nullptr, nullptr));
    ASSERT_EQ(ag_bs_xtd_left(rational, -0.5), 1);
    ASSERT_EQ(ag_bs_xtd_right(rational, 4.75), 1);
    expectSameCurve(rational, original, 0, 4, 100, 1e-12);
    ag_bs_end_trim(0.0, 4.0, rational);
    EXPECT_EQ(ag_check(ob(rational)), 0);
    // From node0 to the end of the chain there are 7 nodes, one per control point; the two nodes
    // before node0 carry only start knots.
    for (const ag_cnode *p = rational->node0, *q = original->node0; q; p = p->next, q = q->next)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p->Pw[k], q->Pw[k], 1e-12);
    EXPECT_EQ(knotValues(rational), knotValues(original));

    // Cutting inside the first span keeps the rest of the curve.
    ag_spline* cut = cubic();
    // A parameter inside the domain makes the same function cut instead of prolong. The new start
    // 0.25 must again be a triple knot, so that the spline stays clamped.
    ASSERT_EQ(ag_bs_xtd_left(cut, 0.25), 1);
    expectSameCurve(cut, before, 0.25, 4, 100, 1e-13);
    EXPECT_EQ(ag_mlt_kn_bs(cut->node0), 3);
}

TEST_F(agSplineEndsTest, DivisionReturnsThePartBeforeAndKeepsTheRest)
{
    ag_spline* bs = cubic();
    // Too close to the start there is no part before, hence null; too close to the end the whole
    // spline is the part before, and bs itself comes back.
    EXPECT_EQ(ag_bs_div(bs, 1e-11), nullptr);
    EXPECT_EQ(ag_bs_div(bs, 4 - 1e-11), bs);
    EXPECT_EQ(ag_bs_div(bs, NAN), nullptr);
    ag_spline* source = keep(ag_bs_copy(bs, nullptr, nullptr));
    ag_spline* left = keep(ag_bs_div(bs, 1.5));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->next, bs);
    EXPECT_EQ(bs->prev, left);
    EXPECT_EQ(*left->node0->t, 0.0);
    EXPECT_EQ(*left->noden->t, 1.5);
    EXPECT_EQ(*bs->node0->t, 1.5);
    EXPECT_EQ(*bs->noden->t, 4.0);
    // Dividing at 1.5 splits the span [1, 2]: the left part has [0, 1] and [1, 1.5], the rest has
    // [1.5, 2], [2, 3] and [3, 4].
    EXPECT_EQ(left->n, 2);
    EXPECT_EQ(bs->n, 3);
    // Each part owns its knot at 1.5, so changing or freeing one leaves the other intact.
    EXPECT_NE(left->noden->t, bs->node0->t);
    EXPECT_EQ(ag_check(ob(left)), 0);
    EXPECT_EQ(ag_check(ob(bs)), 0);
    expectSameCurve(left, source, 0, 1.5, 100, 1e-13);
    expectSameCurve(bs, source, 1.5, 4, 100, 1e-13);

    // A periodic spline over [0, 4] divided at 5 is divided at 1.
    ag_spline* periodic = keep(ag_bld_bs_kn(2, nullptr, nullptr, 0, 3, 4, 0, AG_FORM_PERIODIC, 1));
    const double P[4][2] = {{0, 0}, {2, 1}, {3, 3}, {-1, 2}};
    int i = 0;
    // Seven nodes but four different points: i % 4 makes the last three repeat the first three, as
    // a periodic cubic needs to join smoothly.
    for (ag_cnode* p = periodic->node0; p; p = p->next, ++i) {
        p->Pw[0] = P[i % 4][0];
        p->Pw[1] = P[i % 4][1];
    }
    ag_spline* whole = keep(ag_bs_copy(periodic, nullptr, nullptr));
    ag_spline* before = keep(ag_bs_div(periodic, 5.0));
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(*before->noden->t, 1.0);
    EXPECT_EQ(*periodic->node0->t, 1.0);
    expectSameCurve(periodic, whole, 1, 4, 50, 1e-13);
    expectSameCurve(before, whole, 0, 1, 50, 1e-13);
}

TEST_F(agSplineEndsTest, GenericDivideTrimAndTheBoxOfNegativeWeights)
{
    ag_spline* bs = cubic();
    // The piece is a new object and bs keeps its full domain, which is why bs can serve as the
    // reference below.
    ag_ob* piece = ag_trim1(ob(bs), 1.0, 3.0);
    ASSERT_NE(piece, nullptr);
    double d[2];
    ASSERT_EQ(ag_domain(piece, d), 0);
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(d[1], 3.0);
    expectSameCurve(reinterpret_cast<ag_spline*>(piece), bs, 1, 3, 50, 1e-13);
    ag_delete(&piece);
    ag_ob* before = ag_divide1(ob(bs), 2.0);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(before, ob(bs));
    ASSERT_EQ(ag_domain(before, d), 0);
    EXPECT_EQ(d[1], 2.0);
    ag_delete(&before);
    EXPECT_EQ(bs->next, bs);

    // ag_bs_trim: the whole domain gives a full copy, a start at the end nothing.
    ag_spline* full = ag_bs_trim(-1.0, 9.0, bs);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(ag_compare(ob(full), ob(bs)), 0);
    ag_db_bs(&full);
    // The range is limited to the domain [0, 4]; what remains here is a single parameter, and in
    // the next call the ends are reversed.
    EXPECT_EQ(ag_bs_trim(4.0, 9.0, bs), nullptr);
    EXPECT_EQ(ag_bs_trim(3.0, 2.0, bs), nullptr);

    // Two homogeneous quadratic spans with a weight of -0.1 whose denominator stays positive.
    const double W[12] = {0, 0, 1, 1, 1, 1, 2, 0, -0.1, 3, 1, 1};
    // On the second span the denominator is 1.65 s^2 - 1.1 s + 0.45, smallest at s = 1/3 with
    // about 0.27. A negative weight lets the curve leave the hull of its control points, so the
    // box is tested against the curve itself.
    ag_spline* negative = array(2, 2, nullptr, W, 2, 1);
    ag_bs_to_hom(negative);
    const ag_mmbox* box = ag_box(ob(negative));
    ASSERT_NE(box, nullptr);
    for (int i = 0; i < 1000; ++i) {
        double p[2];
        ASSERT_EQ(ag_eval_bs_0(2.0 * i / 999, negative, p), 0);
        ASSERT_TRUE(ag_box_Vin(p, box, 2) || ag_box_pt_eps2(box, p, 1e-24, 2)) << i;
    }
}

TEST_F(agSplineEndsTest, ReparametrisationKeepsTheShape)
{
    // A knot of multiplicity 3 is one value, mapped once.
    const double triple[10] = {0, 0, 0, 1, 1, 1, 2, 4, 4, 4};
    ag_spline* bs = keep(ag_bs_array(3, 5, triple, 0, nullptr, 2, 0, nullptr));
    ASSERT_NE(bs, nullptr);
    // Maps t to 10 + 2t, so 1 becomes 12. Mapping the shared knot once per node would carry it on
    // to 34 and beyond.
    ag_bs_chv_ln(bs, 10.0, 18.0);
    EXPECT_EQ(knotValues(bs), (std::vector<double>{10, 10, 10, 12, 12, 12, 14, 18, 18, 18}));
    ag_bs_chv_ln01(bs);
    EXPECT_EQ(knotValues(bs), (std::vector<double>{0, 0, 0, 0.25, 0.25, 0.25, 0.5, 1, 1, 1}));
    // A domain of no length stays as it is.
    *bs->noden->t = 0.0;
    // The start and end knots are now both 0; scaling by the domain length would divide by zero,
    // hence the NaN check below.
    ag_bs_chv_ln(bs, 2.0, 3.0);
    EXPECT_EQ(*bs->node0->t, 0.0);
    EXPECT_FALSE(std::isnan(*bs->node0->next->next->next->t));
    *bs->noden->t = 1.0;

    // A domain shorter than the machine tolerance is only shifted; the ends become 0 and 1.
    ag_spline* tiny = cubic();
    double k = 1e-20;
    // Turns the knots 0 to 4 into 1e-20 to 5e-20. Comparing the knot pointers changes each shared
    // knot once, not once per node.
    for (ag_cnode* p = ag_cnd_bs_left(tiny); p; p = p->next)
        if (!p->prev || p->prev->t != p->t)
            *p->t = 1e-20 + *p->t * 1e-20;
    ag_bs_chv_ln01(tiny);
    EXPECT_EQ(*tiny->node0->t, 0.0);
    EXPECT_EQ(*tiny->noden->t, 1.0);
    // Shifted by the old start only; scaling to [0, 1] would have given 0.25.
    EXPECT_EQ(*tiny->node0->next->t, 2e-20 - k);

    // x = 1 changes nothing but the exact ends.
    ag_spline* rational = cubic(1);
    ag_spline* copy = keep(ag_bs_copy(rational, nullptr, nullptr));
    EXPECT_EQ(ag_bs_chv_fln(rational, 1.0), 1);
    EXPECT_EQ(knotValues(rational), knotValues(copy));
    for (const ag_cnode *p = rational->node0, *q = copy->node0; q; p = p->next, q = q->next)
        EXPECT_EQ(p->Pw[2], q->Pw[2]);
    // Another factor keeps the shape and moves the points' parameters.
    EXPECT_EQ(ag_bs_chv_fln(rational, 2.0), 1);
    EXPECT_EQ(*rational->node0->t, 0.0);
    EXPECT_EQ(*rational->noden->t, 4.0);
    EXPECT_NEAR(ag_cnd_bs_right(rational)->Pw[2], 8.0, 1e-12); // the last weight times x^3
    for (int i = 0; i <= 20; ++i) {
        const double s = i / 20.0;
        // Where the old parameter s ends up for the factor 2: s = 0.5 gives u = 1/3, so the point
        // once at t = 2 is now at 4/3. The denominator 2 - s stays at 1 or more.
        const double u = s / ((1 - 2.0) * s + 2.0);
        double p[2], q[2];
        ASSERT_EQ(ag_eval_bs_0(4 * u, rational, p), 0);
        ASSERT_EQ(ag_eval_bs_0(4 * s, copy, q), 0);
        EXPECT_NEAR(p[0], q[0], 1e-12);
        EXPECT_NEAR(p[1], q[1], 1e-12);
    }
    // Distinct knots of one value are refused before anything changes.
    ag_spline* hidden = cubic(1);
    // Two separately stored knots, 1 and 2, are about to hold the same value 1. This differs from
    // a proper double knot, whose nodes share one pointer.
    double* second = hidden->node0->next->next->t;
    const double kept = *second;
    *second = *hidden->node0->next->t;
    EXPECT_EQ(ag_bs_chv_fln(hidden, 2.0), 0);
    EXPECT_EQ(*hidden->node0->next->t, 1.0);
    // Still 1 and not 8: the refusal came before any weight was scaled.
    EXPECT_EQ(ag_cnd_bs_right(hidden)->Pw[2], 1.0);
    *second = kept;
}

TEST_F(agSplineEndsTest, EndWeights)
{
    // Runs through the three ways of storing points: with separate weights, homogeneous, and
    // without weights.
    for (int rat : {1, -1, 0}) {
        SCOPED_TRACE(rat);
        ag_spline* bs = cubic(rat != 0);
        if (rat < 0)
            ag_bs_to_hom(bs);
        ag_spline* original = keep(ag_bs_copy(bs, nullptr, nullptr));
        ASSERT_EQ(ag_bs_wtab(bs, 2.0, 3.0), 1);
        EXPECT_EQ(bs->node0->Pw[2], 2.0);
        EXPECT_EQ(ag_cnd_bs_right(bs)->Pw[2], 3.0);
        // A polynomial spline has to become rational to hold the new end weights; the other two
        // keep their kind.
        EXPECT_EQ(bs->rat, rat == 0 ? 1 : rat);
        // The control points stay where they were (only the weights and the parameters move).
        for (const ag_cnode *p = bs->node0, *q = original->node0; q; p = p->next, q = q->next)
            for (int k = 0; k < 2; ++k) {
                // Homogeneous points are stored multiplied by their weight, so they are divided
                // before comparing.
                const double a = rat < 0 ? p->Pw[k] / p->Pw[2] : p->Pw[k];
                const double b = rat < 0 ? q->Pw[k] / q->Pw[2] : q->Pw[k];
                EXPECT_NEAR(a, b, 1e-12);
            }
        // The curve runs through the same points: the middle of the original lies on it.
        double mid[2];
        ASSERT_EQ(ag_eval_bs_0(2.0, original, mid), 0);
        double best = 1.0;
        for (int i = 0; i <= 4000; ++i) {
            double p[2];
            ASSERT_EQ(ag_eval_bs_0(4.0 * i / 4000, bs, p), 0);
            // Changing the end weights moves the parameters, so the point once at t = 2 is
            // searched for among 4001 samples. The bound below leaves room for the gaps between
            // samples.
            best = std::min(best, std::hypot(p[0] - mid[0], p[1] - mid[1]));
        }
        EXPECT_LT(best, 5e-3);
    }
    ag_spline* polynomial = cubic();
    // Equal end weights of 1 need no change, so the spline stays polynomial.
    EXPECT_EQ(ag_bs_wtab(polynomial, 1.0, 1.0), 1);
    EXPECT_EQ(polynomial->rat, 0);
    EXPECT_EQ(ag_bs_wtab(nullptr, 2.0, 3.0), 0);
}

} // namespace

namespace {

TEST_F(agSplineEndsTest, CurveDomainMapsEverySplineOnce)
{
    const double first[2] = {0, 1};
    const double second[5] = {1, 1, 2, 4, 4}; // a quadratic on [1, 4]
    ag_spline* a = array(1, 1, first, nullptr, 2);
    ag_spline* b = array(2, 2, second, nullptr, 2);
    link(a, b);
    ag_curve* curve = curveOf(a, 2);
    // The curve's whole domain [0, 4] is mapped with one factor, t to 10 + 2t. The joint at 1 is
    // stored in both splines and must become 12 in each, or the curve would come apart in its
    // parameter.
    ag_crv_chv_ln(curve, 10.0, 18.0);
    EXPECT_EQ(knotValues(a), (std::vector<double>{10, 12}));
    EXPECT_EQ(knotValues(b), (std::vector<double>{12, 12, 14, 18, 18}));
    ag_crv_chv_ln(nullptr, 0.0, 1.0); // nothing
}

} // namespace
