// Iso-parameter curves of a face: pieces inside the trims, on the surface, with the surface's
// knots; the face's iso-curve method.

#include "Projection/agFaceIso.h"

#include "agFaceClassifyFixture.h"
#include "agSurfaceAlgebra.h"
#include "agTestRevolve.h"

namespace {

class agFaceIsoTest : public agFaceClassifyFixture {
protected:
    // Every piece of the curve against the surface curve u = c (v = c) at a few parameters each.
    static void expectOnSurface(ag_curve* crv, ag_surface* srf, bool uFixed, double c)
    {
        // The pieces form a list from bs0, and nbs, not a null next, bounds the walk.
        ag_spline* bs = crv->bs0;
        for (int k = 0; k < crv->nbs; ++k, bs = bs->next) {
            const double a = *bs->node0->t, b = *bs->noden->t;
            for (int i = 0; i <= 8; ++i) {
                // Nine samples, both ends included. The piece's own parameter s goes straight into
                // the surface as its free parameter, so a curve of the right shape but with
                // another parametrization fails too.
                const double s = a + (b - a) * i / 8.0;
                double P[3], S[3];
                // A failed ASSERT leaves only this helper; the calling test carries on with its
                // next statement.
                ASSERT_GE(ag_eval1_0(s, ob(bs), P), 0);
                ag_eval_srf_0(uFixed ? c : s, uFixed ? s : c, srf, S);
                for (int d = 0; d < 3; ++d)
                    EXPECT_NEAR(P[d], S[d], 1e-12) << "piece " << k << " at " << s;
            }
        }
    }
    static std::vector<std::pair<double, double>> domains(ag_curve* crv)
    {
        // Start and end parameter of each piece in list order. The tests compare them for exact
        // equality, so a piece has to end on the trim value itself.
        std::vector<std::pair<double, double>> out;
        ag_spline* bs = crv->bs0;
        for (int k = 0; k < crv->nbs; ++k, bs = bs->next)
            out.emplace_back(*bs->node0->t, *bs->noden->t);
        return out;
    }
    AG_FACE* wavyWithHole()
    {
        // The outer square runs counterclockwise and is passed with 0, the hole runs clockwise and
        // is passed with 1. The hole covers [0.8, 1.2] in both directions, so a line at 0.9 or
        // 1.15 is split, while one at 0.5 passes beside it.
        return face(agTestWavyBicubic(2), {polygon({0, 0, 2, 0, 2, 2, 0, 2}, 0),
                                           polygon({0.8, 0.8, 0.8, 1.2, 1.2, 1.2, 1.2, 0.8}, 1)});
    }
};

TEST_F(agFaceIsoTest, ALineThroughTheHoleGivesTwoPiecesOnTheSurface)
{
    AG_FACE* f = wavyWithHole();
    // The third value lies just off 1.0, to check that a parameter this close is treated as 1.0
    // itself.
    for (double c : {0.9, 1.0, 1.0 + 1e-11, 1.15}) {
        int status = 0;
        ag_curve* crv = keep(ag_crv_uface(c, f->srf, f->ob, &status));
        ASSERT_NE(crv, nullptr);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(crv->nbs, 2);
        // The stretch from 0.8 to 1.2 falls in the hole, which leaves [0, 0.8] and [1.2, 2].
        EXPECT_EQ(domains(crv), (std::vector<std::pair<double, double>>{{0.0, 0.8}, {1.2, 2.0}}));
        EXPECT_EQ(crv->bs0->m, 3);
        EXPECT_EQ(crv->bs0->rat, 0);
        // For 1.0 + 1e-11 the reference is the surface curve at exactly 1.0. The other values are
        // compared at c unchanged.
        expectOnSurface(crv, f->srf, true, std::fabs(c - 1.0) < 1e-10 ? 1.0 : c);
        ag_curve* along = keep(ag_crv_vface(c, f->srf, f->ob, &status));
        ASSERT_NE(along, nullptr);
        EXPECT_EQ(domains(along), (std::vector<std::pair<double, double>>{{0.0, 0.8}, {1.2, 2.0}}));
        expectOnSurface(along, f->srf, false, std::fabs(c - 1.0) < 1e-10 ? 1.0 : c);
    }
    // The face's method: direction 1 fixes u.
    ag_ob* viaMethod = ag_onetwo(ob(f), 0.5, 1);
    ASSERT_NE(viaMethod, nullptr);
    auto* crv = keep(reinterpret_cast<ag_curve*>(viaMethod));
    // u = 0.5 misses the hole, which starts at 0.8, so the line stays whole.
    EXPECT_EQ(crv->nbs, 1);
    expectOnSurface(crv, f->srf, true, 0.5);
}

TEST_F(agFaceIsoTest, AtAFullMultiplicityKnotThePointsAreTheSurfacesColumn)
{
    // A bicubic whose u knot 1 stands three times, 7 x 4 control points.
    std::vector<double> pts;
    // The u index i runs fastest, so control point (i, j) starts at pts[3 * (7 * j + i)].
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 7; ++i)
            pts.insert(pts.end(), {i / 3.0, j / 3.0, std::sin(i + 2.0 * j)});
    // The knot lists hold points + degree - 1 values: 7 + 3 - 1 = 9 in u and 4 + 3 - 1 = 6 in v.
    ag_surface* srf = agTestMakeSurface(3, 3, 3, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 0, 0, 1, 1, 1}, pts);
    ASSERT_NE(srf, nullptr);
    AG_FACE* f = face(srf, {polygon({0, 0, 2, 0, 2, 1, 0, 1}, 0)});
    int status = 0;
    ag_curve* crv = keep(ag_crv_uface(1.0, srf, f->ob, &status));
    ASSERT_NE(crv, nullptr);
    ASSERT_EQ(crv->nbs, 1);
    ag_cnode* c = crv->bs0->node0;
    // A knot as often repeated as the degree makes the surface pass through one column of control
    // points, here i = 3. The curve has to take over those points bit for bit, hence EXPECT_EQ;
    // for j = 2 they start at pts[3 * (14 + 3)] = pts[51].
    for (int j = 0; j < 4; ++j, c = c->next)
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ(c->Pw[d], pts[3 * (7 * j + 3) + d]);
    expectOnSurface(crv, srf, true, 1.0);
}

TEST_F(agFaceIsoTest, TouchesShortAndDamagedLinesGiveNothing)
{
    // A diamond: the lines u = 0 and v = 1 only touch its corners.
    AG_FACE* diamond = face(unitPlane(), {polygon({0.5, 0, 1, 0.5, 0.5, 1, 0, 0.5}, 0)});
    int status = 0;
    EXPECT_EQ(ag_crv_uface(0.0, diamond->srf, diamond->ob, &status), nullptr);
    EXPECT_EQ(ag_crv_vface(1.0, diamond->srf, diamond->ob, &status), nullptr);
    // Finding no piece is a normal outcome, not an error: the result is null while the status
    // stays 0.
    EXPECT_EQ(status, 0);
    // Outside the domain.
    EXPECT_EQ(ag_crv_uface(1.5, diamond->srf, diamond->ob, &status), nullptr);
    // A boundary lying wholly on the line u = 0.5 (damaged input) returns.
    AG_FACE* flat = face(unitPlane(), {polygon({0.5, 0.2, 0.5, 0.8}, 0)});
    EXPECT_EQ(ag_crv_uface(0.5, flat->srf, flat->ob, &status), nullptr);
}

TEST_F(agFaceIsoTest, AStretchEndJustPastTheDomainEndsExactlyOnIt)
{
    // The top side of the trim lies 1e-12 above the end of the surface's domain at v = 1.
    AG_FACE* f = face(unitPlane(), {polygon({0, 0, 1, 0, 1, 1 + 1e-12, 0, 1 + 1e-12}, 0)});
    int status = 0;
    ag_curve* crv = keep(ag_crv_uface(0.3, f->srf, f->ob, &status));
    ASSERT_NE(crv, nullptr);
    ASSERT_EQ(crv->nbs, 1);
    // Exact on purpose: 1 + 1e-12 is a different double from 1.0, so a curve that kept the trim's
    // value would fail here.
    EXPECT_EQ(*crv->bs0->noden->t, 1.0);
    EXPECT_EQ(*crv->bs0->node0->t, 0.0);
}

TEST_F(agFaceIsoTest, AHomogeneousSurfaceGivesRealRationalPieces)
{
    using namespace agTestRevolve;
    ag_surface* real = revolve({{1, 0, 1}, {1, 1, 1}}, 1, {0, 1}, AG_SRF_GENERAL);
    ASSERT_NE(real, nullptr);
    ag_surface* hom = ag_srf_copy(real, nullptr);
    // The conversion works on the copy, so real stays available as the reference.
    ag_srf_to_hom(hom);
    double u0, u1, v0, v1;
    ASSERT_TRUE(ag__srf_domain(real, &u0, &u1, &v0, &v1));
    const std::vector<double> box = {u0, v0, u1, v0, u1, v1, u0, v1};
    AG_FACE* fr = face(real, {polygon(box, 0)});
    AG_FACE* fh = face(hom, {polygon(box, 0)});
    for (bool uFixed : {true, false})
        for (double c : {0.3, 1.0, 0.5}) {
            // Keeps the line inside the domain: c = 0.3, 1.0 and 0.5 give 0.075, 0.25 and 0.125 of
            // the u range, or 0.15, 0.5 and 0.25 of the v range.
            const double at = uFixed ? u0 + (u1 - u0) * c / 1.0 * 0.25 : v0 + (v1 - v0) * c * 0.5;
            int status = 0;
            ag_curve* a = keep(uFixed ? ag_crv_uface(at, real, fr->ob, &status) : ag_crv_vface(at, real, fr->ob, &status));
            ag_curve* b = keep(uFixed ? ag_crv_uface(at, hom, fh->ob, &status) : ag_crv_vface(at, hom, fh->ob, &status));
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->bs0->rat, a->bs0->rat);
            // Equality with a alone would also accept two negative values, so the sign is checked
            // separately.
            EXPECT_GE(b->bs0->rat, 0);
            ag_cnode* p = a->bs0->node0;
            ag_cnode* q = b->bs0->node0;
            // Stops at the first node without a control point, or when either list runs out.
            for (; p && q && p->Pw && q->Pw; p = p->next, q = q->next)
                for (int d = 0; d < 3 + (a->bs0->rat ? 1 : 0); ++d)
                    EXPECT_NEAR(p->Pw[d], q->Pw[d], 1e-14);
            // Only a is evaluated against the surface; b is covered through its control points,
            // which were just matched with a's.
            expectOnSurface(a, real, uFixed, at);
        }
}

} // namespace
