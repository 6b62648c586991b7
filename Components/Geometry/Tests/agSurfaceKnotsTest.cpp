#include "agSurfaceFixture.h"

#include "agKnots.h"
#include "agSpline.h"
#include "agSubStr.h"
#include "agSurfaceAnalytic.h"
#include "agSurfaceKnots.h"
#include "agVector.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

class agSurfaceKnotsTest : public agSurfaceFixture {
protected:
    // Every control point of a surface, row by row from node0.
    static std::vector<double> points(const ag_surface* s)
    {
        std::vector<double> all;
        const int w = ag_srf_point_len(s);
        for (ag_snode* row = s->node0; row; row = row->vnext)
            for (ag_snode* p = row; p; p = p->unext)
                all.insert(all.end(), p->Pw, p->Pw + w);
        return all;
    }
    // The u knots of the bottom row, from the grid's corner.
    static std::vector<double> uKnots(const ag_surface* s)
    {
        std::vector<double> k;
        for (ag_snode* p = ag_srf_corner(s); p; p = p->unext)
            k.push_back(*p->u);
        return k;
    }
    static double maxDiff(const std::vector<double>& a, const std::vector<double>& b)
    {
        EXPECT_EQ(a.size(), b.size());
        double d = 0.0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            d = std::fmax(d, std::fabs(a[i] - b[i]));
        return d;
    }
    std::vector<double> eval(ag_surface* s, double u, double v)
    {
        std::vector<double> p(static_cast<std::size_t>(s->dim));
        EXPECT_GE(ag_eval2_0(u, v, ob(s), p.data()), 0);
        return p;
    }
    // s with the u knot t raised to multiplicity k, every row refined by the curve insertion.
    ag_surface* insertU(ag_surface* s, double t, int k = 1)
    {
        const int w = ag_srf_point_len(s);
        std::vector<double> rows;
        std::vector<double> knots;
        int rowCount = 0;
        for (ag_snode* row = s->node0; row; row = row->vnext, ++rowCount) {
            ag_spline* bs = ag_bld_bs_srf_u(s, 0);
            EXPECT_NE(bs, nullptr);
            ag_cnode* c = bs->node0;
            for (ag_snode* p = row; p; p = p->unext, c = c->next)
                ag_V_copy(p->Pw, c->Pw, w);
            EXPECT_EQ(ag_bs_add_knot(t, k, bs, AG_tol_knot), 1);
            ag_cnode* first = bs->node0;
            while (first->prev && first->prev->t)
                first = first->prev;
            if (knots.empty())
                for (ag_cnode* k = first; k; k = k->next)
                    knots.push_back(*k->t);
            for (ag_cnode* k = bs->node0; k && k->Pw; k = k->next)
                rows.insert(rows.end(), k->Pw, k->Pw + w);
            ag_db_bs(&bs);
        }
        std::vector<double> vk;
        for (ag_snode* p = ag_srf_corner(s); p; p = p->vnext)
            vk.push_back(*p->v);
        return keep(agTestMakeSurface(s->dim, s->mu, s->mv, knots, vk, rows, s->ratu, s->ratv));
    }
    // Places the cursor on the column of the u knot t (the first node of row 0 with that knot).
    static void cursorAtU(ag_surface* s, double t, int skip = 0)
    {
        ag_snode* p = s->node0;
        while (p && *p->u != t)
            p = p->unext;
        for (; p && skip > 0; --skip)
            p = p->unext;
        ASSERT_NE(p, nullptr);
        s->node = p;
    }
};

// Removing a knot that was inserted restores the surface; measuring first finds nothing to lose.
TEST_F(agSurfaceKnotsTest, RemovingAnInsertedKnotRestoresTheSurface)
{
    struct Case {
        const char* name;
        int ratu;
    } cases[] = {{"polynomial", 0}, {"rational", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ag_surface* s1 = keep(agTestBicubicS1());
        if (c.ratu) {
            // Weights varying over the grid.
            ag_srf_to_rat(s1);
            int i = 0;
            for (ag_snode* row = s1->node0; row; row = row->vnext)
                for (ag_snode* p = row; p; p = p->unext)
                    p->Pw[3] = 1.0 + 0.25 * (i++ % 3);
        }
        ag_surface* refined = insertU(s1, 0.5);
        ASSERT_EQ(refined->nu, 3);
        cursorAtU(refined, 0.5);
        ag_snode* cursor = refined->node;
        int err = -1;
        EXPECT_LE(ag_srf_rem_kn(refined, 0, -1, 1, &err), 1e-12);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(refined->node, cursor);
        EXPECT_EQ(refined->nu, 3);
        EXPECT_EQ(ag_srf_rem_kn(refined, 0, -1, 0, &err), 0.0);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(refined->nu, 2);
        EXPECT_EQ(refined->node, refined->node0); // the cursor's column went
        EXPECT_LE(maxDiff(points(refined), points(s1)), 1e-12);
        EXPECT_EQ(uKnots(refined), uKnots(s1));
        // The surface evaluates as before.
        EXPECT_LE(maxDiff(eval(refined, 0.7, 1.3), eval(s1, 0.7, 1.3)), 1e-12);
    }
}

// The v direction, and a cursor on the second column of a double knot's run: the first column goes.
TEST_F(agSurfaceKnotsTest, RemovalInVFromInsideTheRun)
{
    ag_surface* s1 = keep(agTestBicubicS1());
    ag_surface* once = insertU(s1, 0.5);
    ag_surface* twice = insertU(once, 0.5, 2);
    ASSERT_EQ(twice->nu, 4);
    ag_srf_trns(twice);
    ag_srf_trns(once);
    // The cursor on the second row of the run (v is now the refined direction).
    ag_snode* p = twice->node0;
    while (*p->v != 0.5)
        p = p->vnext;
    ASSERT_EQ(p->vnext->v, p->v);
    twice->node = p->vnext;
    ag_snode* restoreTo = twice->node->unext;
    int err = -1;
    EXPECT_LE(ag_srf_rem_kn(twice, 1, -1, 1, &err), 1e-12);
    ag_srf_rem_kn(twice, 1, -1, 0, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(twice->nv, 3);
    EXPECT_EQ(twice->node, restoreTo);
    EXPECT_LE(maxDiff(points(twice), points(once)), 1e-12);
    EXPECT_EQ(ag_mlt_kn_srf(restoreTo, 1), 1);
}

TEST_F(agSurfaceKnotsTest, RemovalRefusals)
{
    ag_surface* s1 = keep(agTestBicubicS1());
    int err = -1;
    EXPECT_EQ(ag_srf_rem_kn(nullptr, 0, -1, 0, &err), 0.0);
    EXPECT_EQ(err, 1);
    err = -1;
    EXPECT_EQ(ag_srf_rem_kn(s1, 0, 0, 0, &err), 0.0);
    EXPECT_EQ(err, 1);
    // An end knot is no interior knot: nothing changes.
    const std::vector<double> before = points(s1);
    s1->node = s1->node0;
    EXPECT_EQ(ag_srf_rem_kn(s1, 0, -1, 0, &err), 0.0);
    EXPECT_EQ(err, 2);
    EXPECT_EQ(s1->nu, 2);
    EXPECT_EQ(points(s1), before);
}

// Degrees above the old fixed storage (62) and points of five values: removal works on the heap.
TEST_F(agSurfaceKnotsTest, HighDegreeRemoval)
{
    const int m = 64;
    std::vector<double> uk(static_cast<std::size_t>(m), 0.0);
    uk.resize(static_cast<std::size_t>(2 * m), 1.0);
    std::vector<double> pts;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i <= m; ++i)
            pts.insert(pts.end(), {std::sin(0.1 * i), 1.0 * j, std::cos(0.05 * i), 0.5 * i * j / m, 1.0 + 0.01 * i});
    ag_surface* s = keep(agTestMakeSurface(4, m, 1, uk, {0, 1}, pts, 1, 0));
    ASSERT_NE(s, nullptr);
    ag_surface* refined = insertU(s, 0.5);
    cursorAtU(refined, 0.5);
    int err = -1;
    EXPECT_LE(ag_srf_rem_kn(refined, 0, -1, 1, &err), 1e-9);
    EXPECT_EQ(err, 0);
    ag_srf_rem_kn(refined, 0, -1, 0, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(refined->nu, 1);
    EXPECT_LE(maxDiff(points(refined), points(s)), 1e-9);
}

// Clamping an unclamped surface keeps its points over the domain; the knots outside the domain
// then all refer to the end knots.
TEST_F(agSurfaceKnotsTest, ClampingKeepsTheShape)
{
    for (int rational = 0; rational < 2; ++rational) {
        SCOPED_TRACE(rational);
        std::vector<double> uk = {-2, -1.5, 0, 1, 2.5, 3, 4}, vk = {-1, -0.5, 0, 1, 2, 2.5, 3.5};
        std::vector<double> pts;
        const int w = 3 + rational;
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i) {
                pts.insert(pts.end(), {1.0 * i, 1.0 * j, std::sin(i + 2.0 * j)});
                if (rational)
                    pts.push_back(1.0 + 0.3 * ((i + j) % 3));
            }
        ASSERT_EQ(static_cast<int>(pts.size()), 25 * w);
        ag_surface* s = keep(agTestMakeSurface(3, 3, 3, uk, vk, pts, rational, rational));
        ag_surface* ref = keep(ag_srf_copy(s, nullptr));
        ag_srf_knmeu(-10.0, 10.0, s);
        ag_srf_knmev(-10.0, 10.0, s);
        EXPECT_EQ(ag_q_srf_mek_u(s), 1);
        EXPECT_EQ(ag_q_srf_mek_v(s), 1);
        EXPECT_EQ(ag_srf_corner(s)->unext->u, s->node0->u);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> U(0.0, 2.5), V(0.0, 2.0);
        double worst = 0.0;
        for (int k = 0; k < 1000; ++k) {
            const double u = k < 10 ? 0.0 : U(rng), v = k < 10 ? 2.0 : V(rng);
            worst = std::fmax(worst, maxDiff(eval(s, u, v), eval(ref, u, v)));
        }
        EXPECT_LE(worst, 1e-12);
        // Clamped already: nothing but the box changes.
        const std::vector<double> before = points(s);
        ag_srf_knmeu(0.0, 2.5, s);
        EXPECT_EQ(points(s), before);
    }
}

// A start value inside the first span becomes the new domain start.
TEST_F(agSurfaceKnotsTest, ClampingInsideTheFirstSpan)
{
    ag_surface* s1 = keep(agTestBicubicS1());
    ag_surface* ref = keep(ag_srf_copy(s1, nullptr));
    ag_srf_knmeu(0.25, 1.75, s1);
    double ud[2] = {0, 0}, vd[2] = {0, 0};
    ag_dom_def_srf(s1, ud, vd);
    EXPECT_EQ(ud[0], 0.25);
    EXPECT_EQ(ud[1], 1.75);
    EXPECT_EQ(vd[0], 0.0);
    EXPECT_EQ(vd[1], 2.0);
    for (double u : {0.25, 0.6, 1.0, 1.4, 1.75})
        EXPECT_LE(maxDiff(eval(s1, u, 0.8), eval(ref, u, 0.8)), 1e-12);
}

TEST_F(agSurfaceKnotsTest, TransposeTwiceIsTheSameSurface)
{
    ag_surface* s = keep(agTestWavyBicubic(3));
    ag_srf_knmeu(0.0, 3.0, s); // no-op on a clamped one
    ag_surface* ref = keep(ag_srf_copy(s, nullptr));
    void* block = ag_al_mem(16);
    ag_sub_str_add(&s->sub_str, block, 30, 16, 3);
    ag_srf_trns(s);
    EXPECT_EQ(s->sub_str, nullptr);
    // (u, v) of the transposed surface is (v, u) of the original.
    EXPECT_LE(maxDiff(eval(s, 0.4, 2.2), eval(ref, 2.2, 0.4)), 1e-13);
    ag_srf_trns(s);
    EXPECT_EQ(maxDiff(points(s), points(ref)), 0.0);
    EXPECT_EQ(uKnots(s), uKnots(ref));
    EXPECT_EQ(s->node0->unext->vnext->uprev->vprev, s->node0);
}

// Knot operations drop the derived records of the sub-structure list.
TEST_F(agSurfaceKnotsTest, KnotOperationsEmptyTheSubStructureList)
{
    ag_surface* s1 = keep(agTestBicubicS1());
    ag_surface* refined = insertU(s1, 0.5);
    auto attach = [](ag_surface* s) {
        void* block = ag_al_mem(24);
        ASSERT_EQ(ag_sub_str_add(&s->sub_str, block, 30, 24, 3), 1);
    };
    attach(refined);
    cursorAtU(refined, 0.5);
    int err = 0;
    ag_srf_rem_kn(refined, 0, -1, 1, &err);
    EXPECT_NE(refined->sub_str, nullptr); // measuring keeps it
    ag_srf_rem_kn(refined, 0, -1, 0, &err);
    EXPECT_EQ(refined->sub_str, nullptr);
    attach(refined);
    ag_srf_knmeu(0.5, 2.0, refined);
    EXPECT_EQ(refined->sub_str, nullptr);
    attach(refined);
    ag_srf_knmev(0.5, 2.0, refined);
    EXPECT_EQ(refined->sub_str, nullptr);
}

// A bi-Bezier patch split: the second surface gets the part before the split, the first keeps the
// rest; a BEZIER01 patch takes the split as a fraction.
TEST_F(agSurfaceKnotsTest, BezierSplit)
{
    for (int dir = 0; dir < 2; ++dir)
        for (int frac = 0; frac < 2; ++frac) {
            SCOPED_TRACE(dir * 2 + frac);
            std::vector<double> pts;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 3; ++i)
                    pts.insert(pts.end(), {1.0 * i, 1.0 * j, std::cos(i - 0.5 * j), 1.0 + 0.2 * i * j});
            ag_surface* patch = keep(agTestMakeSurface(3, 2, 3, {2, 2, 4, 4}, {1, 1, 1, 3, 3, 3}, pts, 1, 1));
            if (frac)
                patch->stype = AG_BEZIER01;
            ag_surface* ref = keep(ag_srf_copy(patch, nullptr));
            ag_surface* second = keep(ag_srf_copy(patch, nullptr));
            const double x = frac ? 0.25 : (dir == 0 ? 2.5 : 1.5);
            const double knot = dir == 0 ? 2.5 : 1.5;
            ag_srf_to_hom(patch);
            if (dir == 0)
                ag_Bezs_spl_u(patch, x, second);
            else
                ag_Bezs_spl_v(patch, x, second);
            ag_srf_to_real(patch);
            ag_srf_to_real(second);
            double ud[2], vd[2], ud2[2], vd2[2];
            ag_dom_def_srf(patch, ud, vd);
            ag_dom_def_srf(second, ud2, vd2);
            EXPECT_EQ(dir == 0 ? ud[0] : vd[0], knot);
            EXPECT_EQ(dir == 0 ? ud2[1] : vd2[1], knot);
            EXPECT_EQ(dir == 0 ? ud2[0] : vd2[0], dir == 0 ? 2.0 : 1.0);
            patch->stype = second->stype = AG_SRF_GENERAL;
            ref->stype = AG_SRF_GENERAL;
            for (double a : {0.0, 0.3, 0.8, 1.0})
                for (double b : {0.0, 0.5, 1.0}) {
                    const double u = dir == 0 ? 2.0 + 0.5 * a : 2.0 + 2.0 * b;
                    const double v = dir == 0 ? 1.0 + 2.0 * b : 1.0 + 0.5 * a;
                    EXPECT_LE(maxDiff(eval(second, u, v), eval(ref, u, v)), 1e-12);
                    const double u2 = dir == 0 ? 2.5 + 1.5 * a : u, v2 = dir == 0 ? v : 1.5 + 1.5 * a;
                    EXPECT_LE(maxDiff(eval(patch, u2, v2), eval(ref, u2, v2)), 1e-12);
                }
        }
}

// A cached revolution record holds views of the surface's nodes: a removal drops it with the
// list, so nothing reads the freed column afterwards (the sanitizers watch), and a second ask
// makes a new record from the surface as it now is.
TEST_F(agSurfaceKnotsTest, RemovalDropsACachedRevolutionRecord)
{
    // A cubic profile turned about z by a circle of four quadratic arcs (u), weights cos 45 degrees
    // at the arcs' corners.
    const double c = std::sqrt(0.5);
    const double profile[4][2] = {{1, 0}, {2, 1}, {1.5, 2}, {2, 3}};
    std::vector<double> pts;
    for (const auto& pr : profile)
        for (int i = 0; i <= 8; ++i) {
            const double a = 0.25 * M_PI * i, scale = i % 2 ? 1.0 / c : 1.0;
            pts.insert(pts.end(), {pr[0] * scale * std::cos(a), pr[0] * scale * std::sin(a), pr[1], i % 2 ? c : 1.0});
        }
    ag_surface* s = keep(agTestMakeSurface(3, 2, 3, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}, {0, 0, 0, 1, 1, 1}, pts, 1, 0));
    s->stype = AG_SRF_REV;
    int err = 1;
    ASSERT_NE(ag_get_srf_pro(s, &err), nullptr);
    ASSERT_NE(s->sub_str, nullptr);
    cursorAtU(s, 2.0);
    ag_srf_rem_kn(s, 0, -1, 0, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(s->nu, 6);
    EXPECT_EQ(s->sub_str, nullptr);
    // Asked again, the record is made from the surface as it is now (or refused); either way
    // nothing reads freed nodes.
    ag_get_srf_pro(s, &err);
    ag_get_srf_type(s);
}

} // namespace
