// The surface image of a parameter-space curve: straight pieces along parameter lines taken
// exactly from iso-curves, reversed pieces, fitted pieces, open inputs and the closing
// of a closed input on a homogeneous rational surface.

#include "Intersection/agCrvSrfXyzUv.h"

#include "agCrvFitUv.h"
#include "agCurve.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKnots.h"
#include "agSurfaceFixture.h"

#include <cmath>
#include <vector>

namespace {

class agCrvSrfXyzUvTest : public agSurfaceFixture {
protected:
    void TearDown() override
    {
        for (ag_curve*& c : m_curves)
            ag_db_crv(&c);
        agSurfaceFixture::TearDown();
    }
    ag_curve* keepCurve(ag_curve* c)
    {
        m_curves.push_back(c);
        return c;
    }
    // A 2-D polyline of degree-1 one-span pieces through corners, piece i on [i, i + 1].
    ag_curve* polyline(const std::vector<std::array<double, 2>>& corners)
    {
        ag_curve* c = keepCurve(ag_bld_crv(2));
        for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
            const double knots[2] = {double(i), double(i + 1)};
            const double P[4] = {corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1]};
            int error = 0;
            ag_spline* bs = ag_bs_array(1, 1, knots, 0, P, 2, 0, &error);
            EXPECT_NE(bs, nullptr);
            ag_crv_app_bs(c, bs);
        }
        return c;
    }
    static void point(ag_surface* s, double u, double v, double* S) { ASSERT_GE(ag_eval2_0(u, v, ob(s), S), 0); }
    static void curvePoint(ag_spline* bs, double t, double* P)
    {
        ASSERT_GE(ag_eval1_0(t, reinterpret_cast<ag_ob*>(bs), P), 0);
    }
    static double dist(const double* a, const double* b)
    {
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
    }
    // The iso-curve piece built by hand: trimmed, reversed when running backwards, on [k0, k1].
    ag_spline* expectedPiece(ag_surface* s, bool fixedU, double at, double a, double b, double k0, double k1)
    {
        ag_spline* iso = fixedU ? ag_bs_srf_u(at, s, nullptr) : ag_bs_srf_v(at, s, nullptr);
        ag_spline* piece = ag_bs_trim(std::fmin(a, b), std::fmax(a, b), iso);
        ag_db_bs(&iso);
        if (a > b)
            ag_bs_rev_dir(piece);
        ag_bs_chv_ln(piece, k0, k1);
        return piece;
    }
    std::vector<ag_curve*> m_curves;
};

TEST_F(agCrvSrfXyzUvTest, ClosedRectangleIsBuiltFromIsoCurves)
{
    ag_surface* s = keep(agTestBicubicS1());
    const double u0 = 0.3, u1 = 1.6, v0 = 0.2, v1 = 1.7;
    ag_curve* uv = polyline({{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}, {u0, v0}});
    ASSERT_EQ(ag_get_form_crv(uv), 1);
    int status = -5;
    ag_curve* xyz = keepCurve(ag_crv_srf_xyz_uv(s, uv, 0.01, &status));
    ASSERT_NE(xyz, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(xyz->dim, 3);
    ASSERT_EQ(xyz->nbs, 4);
    EXPECT_EQ(ag_get_form_crv(xyz), 1);
    struct Side {
        bool fixedU;
        double at, a, b;
    } sides[] = {{false, v0, u0, u1}, {true, u1, v0, v1}, {false, v1, u1, u0}, {true, u0, v1, v0}};
    const double corners[5][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}, {u0, v0}};
    ag_spline* bs = xyz->bs0;
    for (int i = 0; i < 4; ++i, bs = bs->next) {
        ag_spline* expected = expectedPiece(s, sides[i].fixedU, sides[i].at, sides[i].a, sides[i].b, i, i + 1);
        EXPECT_EQ(ag_compare(reinterpret_cast<ag_ob*>(bs), reinterpret_cast<ag_ob*>(expected)), 0) << i;
        ag_db_bs(&expected);
        double S[3], C[3];
        point(s, corners[i][0], corners[i][1], S);
        curvePoint(bs, i, C);
        EXPECT_LT(dist(S, C), 1e-12) << i;
        point(s, corners[i + 1][0], corners[i + 1][1], S);
        curvePoint(bs, i + 1, C);
        EXPECT_LT(dist(S, C), 1e-12) << i;
        // The iso-curves keep the surface's parameter up to the linear map: the middle of each
        // piece's interval is the surface point at the middle of its segment.
        point(s, 0.5 * (corners[i][0] + corners[i + 1][0]), 0.5 * (corners[i][1] + corners[i + 1][1]), S);
        curvePoint(bs, i + 0.5, C);
        EXPECT_LT(dist(S, C), 1e-12) << i;
    }
    // The input is unchanged.
    EXPECT_EQ(uv->nbs, 4);
    EXPECT_EQ(uv->bs0->node0->Pw[0], u0);
}

TEST_F(agCrvSrfXyzUvTest, BackwardPieceAlongVRunsFromTheStartPoint)
{
    ag_surface* s = keep(agTestBicubicS1());
    // Also 5e-11 off in u: still a line of constant u.
    ag_curve* uv = polyline({{0.7, 1.8}, {0.7 + 5e-11, 0.4}});
    int status = -5;
    ag_curve* xyz = keepCurve(ag_crv_srf_xyz_uv(s, uv, 0.01, &status));
    ASSERT_EQ(xyz->nbs, 1);
    EXPECT_EQ(status, 2); // open
    double S[3], C[3];
    point(s, 0.7, 1.8, S);
    curvePoint(xyz->bs0, 0.0, C);
    EXPECT_LT(dist(S, C), 1e-12);
    point(s, 0.7, 0.4, S);
    curvePoint(xyz->bs0, 1.0, C);
    EXPECT_LT(dist(S, C), 1e-12);
    EXPECT_EQ(xyz->bs0->m, 3);
}

TEST_F(agCrvSrfXyzUvTest, PiecesLeftToTheFitAreFitted)
{
    ag_surface* s = keep(agTestBicubicS1());
    // A cubic (u, v) piece, then a diagonal straight piece: both go to the fit, which runs from
    // the surface point of the start to that of the end.
    const double knots[] = {0, 0, 0, 1, 1, 1};
    const double P[] = {0.2, 0.2, 0.6, 0.9, 1.2, 0.4, 1.8, 1.8};
    int error = 0;
    ag_curve* cubic = keepCurve(ag_bld_crv(2));
    ag_crv_app_bs(cubic, ag_bs_array(3, 1, knots, 0, P, 2, 0, &error));
    int status = -5;
    ag_curve* xyz = keepCurve(ag_crv_srf_xyz_uv(s, cubic, 0.01, &status));
    ASSERT_GE(xyz->nbs, 1);
    EXPECT_EQ(status, 2); // open
    double S[3], C[3], range[2];
    ag_ob* ob = reinterpret_cast<ag_ob*>(xyz);
    ASSERT_EQ(ag_domain(ob, range), 0);
    point(s, 0.2, 0.2, S);
    ASSERT_GE(ag_eval1_0(range[0], ob, C), 0);
    EXPECT_LT(dist(S, C), 1e-12);
    point(s, 1.8, 1.8, S);
    ASSERT_GE(ag_eval1_0(range[1], ob, C), 0);
    EXPECT_LT(dist(S, C), 1e-12);
    ag_curve* diagonal = polyline({{0.1, 0.1}, {1.0, 1.2}});
    xyz = keepCurve(ag_crv_srf_xyz_uv(s, diagonal, 0.01, &status));
    EXPECT_GE(xyz->nbs, 1);
    EXPECT_EQ(status, 2);
    // The fit's own answers: a curve with code 0, or null with code 0 for no B-spline.
    int code = -1;
    ag_curve* fitted = keepCurve(ag_crv_fit_bs_uv(cubic->bs0, s, 0.01, 0.0, &code));
    EXPECT_NE(fitted, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ag_crv_fit_bs_uv(nullptr, s, 0.01, 0.0, &code), nullptr);
    EXPECT_EQ(code, 0);
}

TEST_F(agCrvSrfXyzUvTest, OpenInputGivesStatusTwoEvenWhenExact)
{
    ag_surface* s = keep(agTestBicubicS1());
    ag_curve* uv = polyline({{0.2, 0.2}, {1.5, 0.2}, {1.5, 1.5}, {0.2, 1.5}});
    int status = -5;
    ag_curve* xyz = keepCurve(ag_crv_srf_xyz_uv(s, uv, 0.01, &status));
    EXPECT_EQ(xyz->nbs, 3);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(ag_get_form_crv(xyz), 0);
}

TEST_F(agCrvSrfXyzUvTest, InputWithoutSplinesGivesTheEmptyCurve)
{
    ag_surface* s = keep(agTestBicubicS1());
    ag_curve* empty = keepCurve(ag_bld_crv(2));
    int status = -5;
    ag_curve* xyz = keepCurve(ag_crv_srf_xyz_uv(s, empty, 0.01, &status));
    ASSERT_NE(xyz, nullptr);
    EXPECT_EQ(xyz->nbs, 0);
    EXPECT_EQ(status, 2);
}

TEST_F(agCrvSrfXyzUvTest, ClosingMovesRealEndPointsOfWeightedEnds)
{
    // A homogeneous rational surface 100 units across, cubic in u and linear in v, whose weights
    // jump at v = 1 (a double knot; the rows on either side share their real points, weights 2
    // below and 1 above): the surface is continuous, its iso-curves' end weights are not.
    std::vector<double> pts;
    const double rowY[4] = {0, 50, 50, 100}, rowW[4] = {1.5, 2, 1, 1.3};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const double w = rowW[j] * (1.0 + 0.1 * i);
            const double X[3] = {100.0 * i / 3.0, rowY[j], 10.0 * ((i + (j >= 2 ? j - 1 : j)) % 3)};
            for (double x : X)
                pts.push_back(x * w);
            pts.push_back(w);
        }
    ag_surface* s = keep(agTestMakeSurface(3, 3, 1, {0, 0, 0, 1, 1, 1}, {0, 1, 1, 2}, pts, -1, -1));
    ASSERT_NE(s, nullptr);
    // A closed rectangle above v = 1, its last piece stopping 1e-7 short of the start: the first
    // piece (the iso-curve at v = 1) starts with weight 2, the last ends with weight 1.
    ag_curve* uv = polyline({{0.0, 1.0}, {1.0, 1.0}, {1.0, 2.0}, {0.0, 2.0}, {0.0, 1.0 + 1e-7}});
    ASSERT_EQ(ag_get_form_crv(uv), 1);
    int status = -5;
    ag_curve* xyz = keepCurve(ag_crv_srf_xyz_uv(s, uv, 0.01, &status));
    ASSERT_EQ(xyz->nbs, 4);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(xyz->form, 1);
    ag_spline* first = xyz->bs0;
    ag_spline* last = first->prev;
    ASSERT_EQ(first->rat, -1);
    ASSERT_EQ(last->rat, -1);
    const double* a = first->node0->Pw;
    ag_cnode* lastNode = last->noden;
    for (int i = 1; i < last->m; ++i)
        lastNode = lastNode->next;
    const double* b = lastNode->Pw;
    EXPECT_NE(a[3], b[3]); // the case of the fault: end weights differ
    const double A[3] = {a[0] / a[3], a[1] / a[3], a[2] / a[3]};
    const double B[3] = {b[0] / b[3], b[1] / b[3], b[2] / b[3]};
    const double diagonal = std::sqrt(100.0 * 100.0 + 100.0 * 100.0 + 20.0 * 20.0);
    EXPECT_LT(dist(A, B), 1e-12 * diagonal);
    // And the curve's own end points agree.
    double range[2], P0[3], P1[3];
    ag_ob* ob = reinterpret_cast<ag_ob*>(xyz);
    ASSERT_EQ(ag_domain(ob, range), 0);
    ASSERT_GE(ag_eval1_0(range[0], ob, P0), 0);
    ASSERT_GE(ag_eval1_0(range[1], ob, P1), 0);
    EXPECT_LT(dist(P0, P1), 1e-12 * diagonal);
    // The joined point lies on the surface within the gap's size.
    double S[3];
    point(s, 0.0, 1.0, S);
    EXPECT_LT(dist(S, P0), 1e-4);
}

} // namespace
