/*
 * Exercises triangular Bezier patches through the kernel's generic calls: evaluation, curves cut
 * from a patch, comparison, boxes, transforms, streams, domain tests and printing. The fixture
 * registers the classes before a test, builds patches from flat lists of doubles and deletes them
 * afterwards. Net points are stored row by row, from the corner a = b = 0 to the row that runs
 * from a = 1 to b = 1. Expected values come from the Bernstein form, with c = 1 - a - b as the
 * third coordinate.
 */
#include "agTriangle.h"

#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agSplineEval.h"
#include "agStream.h"
#include "agTestClasses.h"
#include "agTestStream.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Owns the patches a test makes. googletest runs TearDown before the members are destroyed, so the
// objects in m_kept are deleted while m_hooks still exists.
class agTriangleTest : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    void TearDown() override
    {
        for (ag_ob*& t : m_kept)
            ag_delete(&t);
        ag_cleanup();
    }
    // Builds a patch from a net in storage order and leaves its deletion to TearDown. A net that
    // is too short is padded with zeros, and surplus values are ignored.
    AG_TRIBEZIER* make(int degree, int dim, int rat, const std::vector<double>& net)
    {
        ag_ob* o = ag_create(AG_TRIBEZIER_ID);
        EXPECT_NE(o, nullptr);
        m_kept.push_back(o);
        auto* t = reinterpret_cast<AG_TRIBEZIER*>(o);
        // The fields come first because the array length is computed from them: the quadratic has
        // 6 points of 3 doubles, so n = 18.
        ag_tri_set_fields(t, degree, dim, rat, 7);
        const int n = ag_tri_point_len(t) * ag_tri_point_count(t);
        t->P = ag_al_dbl(n);
        for (int i = 0; i < n; ++i)
            t->P[i] = i < static_cast<int>(net.size()) ? net[static_cast<std::size_t>(i)] : 0.0;
        return t;
    }
    // The quadratic of the tests, net in storage order.
    AG_TRIBEZIER* quadratic()
    {
        return make(2, 3, 0, {0, 0, 1, 0.5, 0, 0, 0, 0.5, 2, 1, 0, 3, 0.5, 0.5, -1, 0, 1, 0});
    }
    // The cubic whose net points are P(i, j, k) = (j, k, 0) / 3.
    AG_TRIBEZIER* flatCubic()
    {
        std::vector<double> net;
        // Row r has r + 1 points, 10 in total. Evenly spaced points reproduce a linear map, so
        // this cubic evaluates to S(a, b) = (a, b, 0).
        for (int r = 0; r <= 3; ++r)
            for (int k = 0; k <= r; ++k) {
                net.push_back((r - k) / 3.0);
                net.push_back(k / 3.0);
                net.push_back(0.0);
            }
        return make(3, 3, 0, net);
    }
    static ag_ob* ob(AG_TRIBEZIER* t) { return reinterpret_cast<ag_ob*>(t); }
    static int tInDomain(AG_TRIBEZIER* t, double a, double b)
    {
        return static_cast<ag_class_record_pob2*>(ag_get_class_record(AG_TRIBEZIER_ID))->t_in_domain(ob(t), a, b);
    }
    agTestMemoryHooks m_hooks;
    std::vector<ag_ob*> m_kept;
};

TEST_F(agTriangleTest, EvaluatesTruePartials)
{
    AG_TRIBEZIER* t = quadratic();
    double v[6][3];
    double* r[6] = {v[0], v[1], v[2], v[3], v[4], v[5]};
    ASSERT_EQ(ag_eval2_n(0.25, 0.5, ob(t), 1, 2, r), 0);
    // The order is S, Sa, Sb, Saa, Sab, Sbb. In z, Saa = 2 (1 - 2 * 0 + 3) = 8 and Sab = 2 (1 - 0
    // - 2 - 1) = -4, from the net heights 1, 0, 2, 3, -1, 0.
    const double expected[6][3] = {{0.25, 0.5, 0.5}, {1, 0, -2}, {0, 1, -2}, {0, 0, 8}, {0, 0, -4}, {0, 0, -6}};
    for (int k = 0; k < 6; ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(v[k][c], expected[k][c], 1e-12) << k << " " << c;
    EXPECT_EQ(ag_eval2_n(0.25, 0.5, ob(t), 1, 3, r), -1);
}

TEST_F(agTriangleTest, CubicCornersAndFlatPoint)
{
    AG_TRIBEZIER* t = flatCubic();
    double p[3];
    ASSERT_EQ(ag_eval2_0(0.25, 0.5, ob(t), p), 0);
    EXPECT_NEAR(p[0], 0.25, 1e-14);
    EXPECT_NEAR(p[1], 0.5, 1e-14);
    ASSERT_EQ(ag_eval2_0(1, 0, ob(t), p), 0);
    EXPECT_NEAR(p[0], 1.0, 1e-14);
    ASSERT_EQ(ag_eval2_0(0, 1, ob(t), p), 0);
    EXPECT_NEAR(p[1], 1.0, 1e-14);
    double d[6][3];
    double* r[6] = {d[0], d[1], d[2], d[3], d[4], d[5]};
    ASSERT_EQ(ag_eval2_n(0.2, 0.3, ob(t), 1, 2, r), 0);
    EXPECT_NEAR(d[1][0], 1.0, 1e-13); // the identity map's partials
    EXPECT_NEAR(d[2][1], 1.0, 1e-13);
    EXPECT_NEAR(d[4][0], 0.0, 1e-13);
}

// A rational quadratic against its formula S = sum(B w P) / sum(B w), partials by differences.
TEST_F(agTriangleTest, RationalEvaluationMatchesTheQuotient)
{
    const double w[6] = {1, 2, 0.5, 1, 1.5, 1};
    std::vector<double> net;
    const double pts[6][2] = {{0, 0}, {0.5, 0}, {0, 0.5}, {1, 0}, {0.5, 0.5}, {0, 1}};
    for (int i = 0; i < 6; ++i) {
        // The net is homogeneous, (w x, w y, w): point 1 goes in as (1, 0, 2).
        net.push_back(pts[i][0] * w[i]);
        net.push_back(pts[i][1] * w[i]);
        net.push_back(w[i]);
    }
    AG_TRIBEZIER* t = make(2, 2, 1, net);
    auto S = [&](double a, double b, double* out) {
        const double c = 1 - a - b;
        const double B[6] = {c * c, 2 * c * a, 2 * c * b, a * a, 2 * a * b, b * b};
        double x = 0, y = 0, s = 0;
        for (int i = 0; i < 6; ++i) {
            x += B[i] * w[i] * pts[i][0];
            y += B[i] * w[i] * pts[i][1];
            s += B[i] * w[i];
        }
        out[0] = x / s;
        out[1] = y / s;
    };
    double v[6][2];
    double* r[6] = {v[0], v[1], v[2], v[3], v[4], v[5]};
    // Success is 2 for this rational patch, where the polynomial one gave 0, so a nonzero result
    // is not by itself a failure.
    ASSERT_EQ(ag_eval2_n(0.3, 0.2, ob(t), 1, 2, r), 2);
    double p[2], pa[2], pb[2], pm[2], pab[2];
    S(0.3, 0.2, p);
    // Second differences divide by h * h = 1e-10, which magnifies rounding near 1e-16 to about
    // 1e-6. The second partials therefore get a much looser tolerance than the first ones.
    const double h = 1e-5;
    S(0.3 + h, 0.2, pa);
    S(0.3, 0.2 + h, pb);
    S(0.3 - h, 0.2, pm);
    S(0.3 + h, 0.2 + h, pab);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(v[0][c], p[c], 1e-13);
        EXPECT_NEAR(v[1][c], (pa[c] - pm[c]) / (2 * h), 1e-7);
        EXPECT_NEAR(v[3][c], (pa[c] - 2 * p[c] + pm[c]) / (h * h), 1e-3);
        EXPECT_NEAR(v[4][c], (pab[c] - pa[c] - pb[c] + p[c]) / (h * h), 1e-3);
    }
}

TEST_F(agTriangleTest, IsoCurvesFromTheNetAndInside)
{
    AG_TRIBEZIER* t = quadratic();
    struct Case {
        int direction;
        int points[3];
    } rows[] = {{0, {3, 4, 5}}, {1, {0, 2, 5}}, {2, {0, 1, 3}}};
    // At value 0 the curve is a side of the patch, so its control points must equal net points
    // exactly: direction 0 is the side c = 0, 1 is a = 0 and 2 is b = 0.
    for (const Case& c : rows) {
        ag_spline* bs = ag_bs_tri(t, 0.0, c.direction, nullptr);
        ASSERT_NE(bs, nullptr);
        EXPECT_EQ(*bs->node0->t, 0.0);
        EXPECT_EQ(*bs->noden->t, 1.0);
        int i = 0;
        for (ag_cnode* p = bs->node0; p && i < 3; p = p->next, ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(p->Pw[k], t->P[c.points[i] * 3 + k]) << c.direction << " " << i;
        ag_Bez_ret(&bs);
    }
    AG_TRIBEZIER* cubic = flatCubic();
    cubic->P[4 * 3 + 2] = 1.0; // some height, so the curves are not the identity's
    const struct {
        int direction;
        double a0, b0, a1, b1;
    } inside[] = {{1, 0.3, 0, 0.3, 0.7}, {2, 0, 0.3, 0.7, 0.3}, {0, 0.7, 0, 0, 0.7}};
    for (const auto& c : inside) {
        ag_spline* bs = ag_bs_tri(cubic, 0.3, c.direction, nullptr);
        ASSERT_NE(bs, nullptr);
        double e0[3], e1[3], s0[3], s1[3], mid[3], smid[3];
        // The curve's parameter runs from 0 to 1 - 0.3 = 0.7. Its ends lie on the flat sides, so
        // it takes the midpoint to see the raised inner point: z = 6abc = 6 * 0.3 * 0.35 * 0.35 =
        // 0.2205.
        ASSERT_EQ(ag_eval_bs_0(0.0, bs, e0), 0);
        ASSERT_EQ(ag_eval_bs_0(0.7, bs, e1), 0);
        ASSERT_EQ(ag_eval_bs_0(0.35, bs, mid), 0);
        ag_eval2_0(c.a0, c.b0, ob(cubic), s0);
        ag_eval2_0(c.a1, c.b1, ob(cubic), s1);
        ag_eval2_0((c.a0 + c.a1) / 2, (c.b0 + c.b1) / 2, ob(cubic), smid);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(e0[k], s0[k], 1e-13) << c.direction;
            EXPECT_NEAR(e1[k], s1[k], 1e-13) << c.direction;
            EXPECT_NEAR(mid[k], smid[k], 1e-13) << c.direction;
        }
        ag_Bez_ret(&bs);
    }
    // At value 1 the curve would shrink to a corner, and 3 names no direction.
    EXPECT_EQ(ag_bs_tri(t, 1.0, 1, nullptr), nullptr);
    EXPECT_EQ(ag_bs_tri(t, 0.5, 3, nullptr), nullptr);
    // The first call fills the empty holder and a later one of the same degree rewrites that curve
    // in place. first and held are therefore one object, freed once.
    ag_spline* held = nullptr;
    ag_spline* first = ag_bs_tri(t, 0.2, 1, &held);
    EXPECT_EQ(first, held);
    EXPECT_EQ(ag_bs_tri(t, 0.4, 2, &held), first);
    EXPECT_EQ(ag_bs_tri(cubic, 0.4, 2, &held), nullptr); // another degree
    ag_db_bs(&held);
}

TEST_F(agTriangleTest, CompareCopyAndBox)
{
    AG_TRIBEZIER* t = quadratic();
    ag_ob* c = ag_copy(ob(t));
    ASSERT_NE(c, nullptr);
    m_kept.push_back(c);
    EXPECT_EQ(ag_compare(ob(t), c), 0);
    // P[13] is the second coordinate of point 4. The copy must have its own net, or the comparison
    // would still give 0.
    reinterpret_cast<AG_TRIBEZIER*>(c)->P[13] = 0.25;
    EXPECT_EQ(ag_compare(ob(t), c), 505);
    double lo[3], hi[3];
    EXPECT_EQ(ag_box_get(ob(t), lo, hi), 0);
    // The box encloses the net, not the surface tightly: -1 is the height of point 4, which the
    // surface does not reach.
    EXPECT_EQ(lo[2], -1.0);
    EXPECT_EQ(hi[2], 3.0);
    EXPECT_EQ(hi[0], 1.0);
}

TEST_F(agTriangleTest, TransformsMoveTheNetAndVoidTheBox)
{
    AG_TRIBEZIER* t = quadratic();
    double lo[3], hi[3];
    ag_box_get(ob(t), lo, hi);
    double v[3] = {1, 2, 3};
    EXPECT_EQ(ag_translate(ob(t), v), 0);
    // Minimum above maximum marks the box as void, so corners from before the move cannot be used
    // again.
    EXPECT_GT(t->box_min[0], t->box_max[0]);
    double p[3];
    ag_eval2_0(0.25, 0.5, ob(t), p);
    EXPECT_NEAR(p[2], 3.5, 1e-13);
    double rows[4][4] = {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.5, 0, 0, 1}};
    double* M[4] = {rows[0], rows[1], rows[2], rows[3]};
    double before[3];
    ag_eval2_0(0.25, 0.5, ob(t), before);
    EXPECT_EQ(ag_transform(ob(t), M), 0);
    EXPECT_EQ(ag_tri_rat(t), 1);
    ASSERT_GE(ag_eval2_0(0.25, 0.5, ob(t), p), 0);
    // The last matrix row gives the weight. After the translation x = 1.25 and y = 2.5, so w =
    // 1.625 and both coordinates become 2.5 / 1.625.
    const double w = 0.5 * before[0] + 1;
    EXPECT_NEAR(p[0], 2 * before[0] / w, 1e-12);
    EXPECT_NEAR(p[1], before[1] / w, 1e-12);
}

TEST_F(agTriangleTest, StreamsAndDamagedNets)
{
    AG_TRIBEZIER* t = quadratic();
    agTestMemoryStream stream;
    ASSERT_EQ(ag_write(ob(t), &stream), 0);
    const std::vector<std::uint8_t> bytes = stream.bytes;
    ag_ob* back = ag_read(&stream);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ag_compare(ob(t), back), 0);
    EXPECT_EQ(ag_tri_kind(reinterpret_cast<AG_TRIBEZIER*>(back)), 7);
    ag_delete(&back);
    agTestMemoryStream cut{std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 20), 0};
    EXPECT_EQ(ag_read(&cut), nullptr);
    AG_TRIBEZIER* flat = make(0, 3, 0, {1, 2, 3});
    agTestMemoryStream none;
    EXPECT_EQ(ag_write(ob(flat), &none), -1);
}

TEST_F(agTriangleTest, DomainClasses)
{
    AG_TRIBEZIER* t = quadratic();
    // The codes are 1 inside, 2 on a side, 0 outside and 3 just outside within tolerance. (0.5,
    // 0.5) is on a side because c = 0.
    EXPECT_EQ(tInDomain(t, 0.25, 0.25), 1);
    EXPECT_EQ(tInDomain(t, 0, 0.5), 2);
    EXPECT_EQ(tInDomain(t, 0.5, 0.5), 2);
    EXPECT_EQ(tInDomain(t, 0.8, 0.8), 0);
    EXPECT_EQ(tInDomain(t, -1e-14, 0.5), 3);
}

TEST_F(agTriangleTest, PrintLevelTwoShowsTheNetByRows)
{
    AG_TRIBEZIER* t = quadratic();
    (void)m_hooks.takePrinted();
    EXPECT_EQ(ag_print(ob(t), 2), 0);
    const std::string out = m_hooks.takePrinted();
    EXPECT_NE(out.find("->degree          2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[ 0 0 1 ]\n[ 0.5 0 0 ][ 0 0.5 2 ]\n"), std::string::npos) << out;
}

TEST_F(agTriangleTest, QuotientRuleAtZeroWeight)
{
    // Pw = 0 with weight derivative wu = 2: the point is the limit Pu / wu.
    const double Pw[3] = {0, 0, 0}, Pu[3] = {4, 6, 2}, Pv[3] = {1, 1, 1};
    double S[2];
    EXPECT_EQ(ag_conv_2par_rat_der(2, Pw, Pu, Pv, nullptr, nullptr, nullptr, S, nullptr, nullptr, nullptr, nullptr,
                                   nullptr),
              1);
    EXPECT_DOUBLE_EQ(S[0], 2.0);
    EXPECT_DOUBLE_EQ(S[1], 3.0);
    // Here the numerator does not vanish along with the weight, so there is no finite limit to
    // return.
    const double away[3] = {1, 0, 0};
    EXPECT_EQ(ag_conv_2par_rat_der(2, away, Pu, Pv, nullptr, nullptr, nullptr, S, nullptr, nullptr, nullptr, nullptr,
                                   nullptr),
              -2);
}

} // namespace
