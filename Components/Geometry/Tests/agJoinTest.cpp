#include "Projection/agJoin.h"

#include "Intersection/agCrvSrfXyzUv.h"
#include "Projection/agConvert.h"
#include "Projection/agFaceShell.h"
#include "agClass.h"
#include "agConic.h"
#include "agCurve.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agFaceShellFixture.h"
#include "agGeneric.h"
#include "agLength.h"
#include "agList.h"
#include "agTestAnalytic.h"
#include "agTestTopology.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class agJoinTest : public agFaceShellFixture {
protected:
    static ag_ob* line3(double x0, double y0, double x1, double y1)
    {
        const double a[3] = {x0, y0, 0}, b[3] = {x1, y1, 0};
        return ob(ag_crv_line_t2pt(0, 1, a, b, 3));
    }
    static void endPoint(ag_ob* curve, int which, double* P)
    {
        ag_q_crv_soe(reinterpret_cast<ag_curve*>(curve), which, P);
    }
    static int form(ag_ob* curve)
    {
        auto* c = reinterpret_cast<ag_curve*>(curve);
        ag_set_form_crv_invalid(c);
        return ag_get_form_crv(c);
    }
    static ag_list* newList(const std::vector<ag_ob*>& objects)
    {
        auto* list = reinterpret_cast<ag_list*>(ag_create(AG_LIST_ID));
        for (ag_ob* o : objects) {
            list->link = list->link0 ? list->link0->prev : nullptr;
            ag_add_link(list, o, 1);
        }
        return list;
    }
};

TEST_F(agJoinTest, CurvesWithinTheToleranceJoinIntoOneEvaluableCurve)
{
    // The gap is closed at its middle: the result has a form, evaluates across the joint, and
    // runs from the first's start to the second's end.
    ag_ob* a = keep(line3(0, 0, 1, 0));
    ag_ob* b = keep(line3(1.0005, 0, 2, 0));
    ag_ob* joined = nullptr;
    ASSERT_EQ(Ag_join_crv_crv(a, b, &joined), 0);
    keep(joined);
    EXPECT_EQ(form(joined), 0);
    double S[3], E[3], d[2], P[3];
    endPoint(joined, 0, S);
    endPoint(joined, 1, E);
    EXPECT_NEAR(S[0], 0.0, 1e-12);
    EXPECT_NEAR(E[0], 2.0, 1e-12);
    ASSERT_EQ(ag_domain(joined, d), 0);
    EXPECT_NEAR(d[1] - d[0], 2.0, 1e-12);
    ASSERT_GE(ag_eval1_0(1.0, joined, P), 0);
    EXPECT_NEAR(P[0], 1.00025, 1e-12);

    ag_ob* far = keep(line3(1.002, 0, 2, 0));
    ag_ob* none = reinterpret_cast<ag_ob*>(&joined);
    EXPECT_EQ(Ag_join_crv_crv(a, far, &none), -6);
    EXPECT_EQ(none, nullptr);
}

TEST_F(agJoinTest, OrientationAndLoops)
{
    // Each end pairing gives one curve running through both; meeting at both ends closes it.
    struct Case {
        double b[4];
        double start[2];
        double end[2];
    };
    const Case cases[] = {
        {{0, 0, 0, 1}, {1, 0}, {0, 1}},  // start to start
        {{0, 1, 0, 0}, {1, 0}, {0, 1}},  // start to end: both reversed
        {{1, 0, 1, 1}, {0, 0}, {1, 1}},  // end to start
        {{1, 1, 1, 0}, {0, 0}, {1, 1}},  // end to end
    };
    ag_ob* a = keep(line3(0, 0, 1, 0));
    for (const Case& c : cases) {
        ag_ob* b = keep(line3(c.b[0], c.b[1], c.b[2], c.b[3]));
        ag_ob* joined = nullptr;
        ASSERT_EQ(Ag_join_crv_crv(a, b, &joined), 0) << c.b[0] << c.b[1];
        keep(joined);
        double S[3], E[3];
        endPoint(joined, 0, S);
        endPoint(joined, 1, E);
        EXPECT_NEAR(S[0], c.start[0], 1e-12);
        EXPECT_NEAR(S[1], c.start[1], 1e-12);
        EXPECT_NEAR(E[0], c.end[0], 1e-12);
        EXPECT_NEAR(E[1], c.end[1], 1e-12);
        EXPECT_EQ(form(joined), 0);
    }
    // Two halves of a loop, each gap a little open: closed, and closed again is -6.
    ag_ob* lower = keep(line3(0, 0, 1, 0.0003));
    const double p[3] = {1, 0, 0}, q[3] = {0.0004, 0, 0}, r[3] = {0.5, 1, 0};
    ag_ob* upper = keep(ob(ag_crv_line_t2pt(0, 1, p, r, 3)));
    ag_ob* back = keep(ob(ag_crv_line_t2pt(0, 1, r, q, 3)));
    ag_ob* two = nullptr;
    ASSERT_EQ(Ag_join_crv_crv(upper, back, &two), 0);
    keep(two);
    ag_ob* loop = nullptr;
    ASSERT_EQ(Ag_join_crv_crv(lower, two, &loop), 0);
    keep(loop);
    EXPECT_EQ(form(loop), 1);
    ag_ob* again = nullptr;
    EXPECT_EQ(Ag_join_crv_crv(loop, a, &again), -6);
    EXPECT_EQ(Ag_join_crv_crv(a, a, &again), -3);
    EXPECT_EQ(Ag_join_crv_crv(a, nullptr, &again), -2);
    EXPECT_EQ(Ag_join_crv_crv(a, a, nullptr), -1);
}

TEST_F(agJoinTest, AChainListedOutOfOrderJoinsIntoOneCurve)
{
    for (bool crvsList : {false, true}) {
        ag_ob* pieces[3] = {line3(2, 0, 3.0004, 0), line3(0, 0, 1, 0), line3(1.0003, 0, 2.0002, 0)};
        ag_ob* list = nullptr;
        if (crvsList) {
            auto* crvs = reinterpret_cast<AG_CRVS_LIST*>(ag_create(AG_CRVS_LIST_ID));
            for (ag_ob* p : pieces)
                ag_crvl_app_crv(crvs, p);
            list = ob(crvs);
        } else {
            list = ob(newList({pieces[0], pieces[1], pieces[2]}));
        }
        ASSERT_EQ(Ag_join_list(&list), 0) << crvsList;
        ASSERT_NE(list, nullptr);
        keep(list);
        ASSERT_EQ(ag_id_object(list), AG_CURVE_ID);
        double S[3], E[3];
        endPoint(list, 0, S);
        endPoint(list, 1, E);
        EXPECT_NEAR(std::fabs(E[0] - S[0]), 3.0004, 1e-9);
        EXPECT_EQ(form(list), 0);
    }
    // Two apart stay a list; one element is too few.
    ag_ob* apart = ob(newList({line3(0, 0, 1, 0), line3(5, 0, 6, 0)}));
    EXPECT_EQ(Ag_join_list(&apart), 1);
    keep(apart);
    EXPECT_EQ(ag_count(apart), 2);
    ag_ob* single = keep(ob(newList({line3(0, 0, 1, 0)})));
    ag_ob* keepSingle = single;
    EXPECT_EQ(Ag_join_list(&single), -3);
    EXPECT_EQ(single, keepSingle);
    ag_ob* notList = keep(line3(0, 0, 1, 0));
    EXPECT_EQ(Ag_join_list(&notList), -2);
    EXPECT_EQ(Ag_join_list(nullptr), -1);
    // A list of several converts through the join.
    ag_ob* chain = keep(ob(newList({line3(1, 0, 2, 0), line3(0, 0, 1, 0)})));
    ag_ob* curve = nullptr;
    ASSERT_EQ(Ag_convert_to_crv(chain, &curve), 0);
    keep(curve);
    EXPECT_EQ(ag_count(chain), 2) << "the caller's list is left alone";
    ag_ob* notChain = nullptr;
    EXPECT_EQ(Ag_convert_to_crv(apart, &notChain), -3);
}

TEST_F(agJoinTest, TheDispatchTable)
{
    const double o[3] = {0, 0, 0}, ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0};
    ag_ob* srfA = keep(ob(agTestPlanePatch(o, ex, ey)));
    ag_ob* srfB = keep(ob(agTestPlanePatch(o, ex, ey)));
    ag_ob* face = keep(ob(agTestPlaneFace(o, ex, ey)));
    ag_ob* curve = keep(line3(0, 0, 1, 0));
    ag_ob* out = nullptr;
    EXPECT_EQ(Ag_join(srfA, srfB, &out), -5);
    EXPECT_EQ(Ag_join(curve, face, &out), -3);
    EXPECT_EQ(Ag_join(face, curve, &out), -3);
    EXPECT_EQ(Ag_join(curve, nullptr, &out), -2);
    EXPECT_EQ(Ag_join(curve, curve, nullptr), -1);
    EXPECT_EQ(out, nullptr);
}

TEST_F(agJoinTest, TedgesConvertRunningWithThemAndSingularOnesDoNot)
{
    // Every tedge of a cube face and its twin, and one whose edge is turned round (revedge 1):
    // the curve starts where the tedge's pedge starts on its face.
    AG_SHELL* cube = keep(agTestCubeShell());
    AG_TEDGE* first = cube->face0->ob->te0;
    ag_curve* turned = first->edge ? first->edge : first->twin->edge;
    ASSERT_NE(turned, nullptr);
    std::vector<AG_TEDGE*> tedges;
    AG_TEDGE* te = first;
    do {
        tedges.push_back(te);
        if (te->twin)
            tedges.push_back(te->twin);
        te = te->next;
    } while (te != first);
    const auto startsRight = [&](AG_TEDGE* t) {
        ag_ob* curve = nullptr;
        ASSERT_EQ(Ag_convert_to_crv(ob(t), &curve), 0);
        keep(curve);
        double pd[2], uv[2], P[3], S[3];
        ASSERT_EQ(ag_domain(ob(t->pedge), pd), 0);
        ASSERT_GE(ag_eval1_0(pd[0], ob(t->pedge), uv), 0);
        ASSERT_GE(ag_eval2_0(uv[0], uv[1], ob(t->owner->owner->srf), P), 0);
        endPoint(curve, 0, S);
        EXPECT_LT(ag_v_dist(P, S, 3), 1e-9) << t->revedge;
    };
    for (AG_TEDGE* t : tedges)
        startsRight(t);
    AG_TEDGE* holder = first->edge ? first : first->twin;
    ag_crv_rev_dir(turned);
    holder->revedge = 1 - holder->revedge;
    if (holder->twin)
        holder->twin->revedge = 1 - holder->twin->revedge;
    startsRight(holder);
    if (holder->twin)
        startsRight(holder->twin);
    // A singular (edgeless, twinless) tedge gives no curve.
    AG_TEDGE* singular = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0.0, 0, -1, 1,
                                   line2(0, 1, 0, 0, 0, 1), 0.0, nullptr);
    keep(singular);
    ag_ob* none = nullptr;
    EXPECT_EQ(Ag_convert_to_crv(ob(singular), &none), -3);
    EXPECT_EQ(none, nullptr);
}

TEST_F(agJoinTest, ABoundaryConvertsAsOneLoopAndPassesOverASeam)
{
    const double o[3] = {0, 0, 0}, ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0};
    AG_FACE* square = keep(agTestPlaneFace(o, ex, ey));
    ag_ob* loop = nullptr;
    ASSERT_EQ(Ag_convert_to_crv(ob(square->ob), &loop), 0);
    keep(loop);
    EXPECT_EQ(form(loop), 1);
    EXPECT_EQ(reinterpret_cast<ag_curve*>(loop)->nbs, 4);

    // The cylinder's natural boundary: two circles and the seam run along twice.
    ag_surface* cyl = agTestTurned({{1, 0, 1}, {1, 2, 1}}, 1, {0, 1}, AG_CYLINDER);
    cyl->formu = 1; // the circle closes in u
    AG_FACE* face = keep(ag_face_srf(cyl));
    int seams = 0;
    AG_TEDGE* te = face->ob->te0;
    do {
        seams += te->twin && te->twin->owner == face->ob ? 1 : 0;
        te = te->next;
    } while (te != face->ob->te0);
    ASSERT_EQ(seams, 2) << face->ob->te0->revedge << cyl->formu << cyl->formv;
    EXPECT_EQ(ag_check(ob(face)), 0) << "a sound face; only its boundary makes no one curve";
    ag_ob* circles = nullptr;
    const int status = Ag_convert_to_crv(ob(face->ob), &circles);
    if (circles)
        keep(circles);
    // The seam passed over leaves two circles one above the other, which make no single curve
    // (run along with the seam, the loop would have closed).
    EXPECT_EQ(status, -9);
}

TEST_F(agJoinTest, ABoundaryAcrossACylindersSeamRunsRoundWithoutTheSeamTedges)
{
    // A rational cylinder of radius 1 (u the circle on [0, 4], a quarter turn a unit; v the height
    // on [0, 1], z = 2 v) and a face on it across the seam: u in [3, 4] and in [0, 1], v in
    // [0.25, 0.75]. Its loop runs up the seam on the side u = 4 and at once back down on the side
    // u = 0 - the two seam tedges are twins of each other - and round the rest of the face. Without
    // the seam the loop is the face's border: two half circles and two lines of length 1, all in
    // one closed curve that crosses the seam twice.
    ag_surface* cyl = agTestTurned({{1, 0, 1}, {1, 2, 1}}, 1, {0, 1}, AG_CYLINDER);
    ASSERT_NE(cyl, nullptr);
    cyl->formu = 1;
    const double sides[8][4] = {{3, .25, 4, .25}, {4, .25, 4, .75}, {0, .75, 0, .25}, {0, .25, 1, .25},
                                {1, .25, 1, .75}, {1, .75, 0, .75}, {4, .75, 3, .75}, {3, .75, 3, .25}};
    AG_TEDGE* tedges[8] = {};
    for (int k = 0; k < 8; ++k) {
        const double* s = sides[k];
        ag_curve* pedge = line2(0, 1, s[0], s[1], s[2], s[3]);
        int status = -1;
        ag_curve* edge = ag_crv_srf_xyz_uv(cyl, pedge, 1e-9, &status);
        ASSERT_NE(edge, nullptr) << k;
        tedges[k] = ag_bld_te(tedges[0], nullptr, nullptr, edge, 0.0, 0, -1, 1, pedge, 0.0, nullptr);
    }
    // The way down the seam gives its edge to the way up and runs against it.
    AG_TEDGE* up = tedges[1];
    AG_TEDGE* down = tedges[2];
    ag_db_crv(&down->edge);
    ag_db_crv(&down->pedge);
    down->pedge = line2(-1, 0, 0, .75, 0, .25);
    down->revedge = 1;
    down->twin = up;
    up->twin = down;
    AG_FACE* face = keep(ag_bld_face(nullptr, nullptr, nullptr, cyl, 0, 0,
                                     ag_bld_bnd(nullptr, nullptr, nullptr, 0, tedges[0])));
    // Wherever the loop starts - on a seam tedge too - the curve starts at the first tedge kept.
    for (int first = 0; first < 8; ++first) {
        face->ob->te0 = tedges[first];
        const double* s = sides[first == 1 || first == 2 ? 3 : first];
        double start[3];
        ASSERT_GE(ag_eval2_0(s[0], s[1], ob(cyl), start), 0);
        ag_ob* border = nullptr;
        ASSERT_EQ(Ag_convert_to_crv(ob(face->ob), &border), 0) << first;
        keep(border);
        EXPECT_EQ(form(border), 1) << first;
        double S[3];
        endPoint(border, 0, S);
        EXPECT_LT(ag_v_dist(S, start, 3), 1e-12) << first;
        int failed = 0;
        // With either seam tedge the curve would turn back on itself along the seam, 1 longer.
        EXPECT_NEAR(ag_len_crv(reinterpret_cast<ag_curve*>(border), 1e-9, &failed), 2 * M_PI + 2, 1e-7) << first;
        EXPECT_EQ(failed, 0);
    }
    // The face itself is untouched: the seam keeps its twins.
    EXPECT_EQ(up->twin, down);
    EXPECT_NE(up->edge, nullptr);
}

TEST_F(agJoinTest, FacesAndShellsConvertAsCopies)
{
    const double o[3] = {0, 0, 0}, ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0};
    ag_ob* srf = keep(ob(agTestPlanePatch(o, ex, ey)));
    ag_ob* face = nullptr;
    ASSERT_EQ(Ag_convert_to_face(srf, &face), 0);
    keep(face);
    EXPECT_NE(reinterpret_cast<AG_FACE*>(face)->srf, reinterpret_cast<ag_surface*>(srf));
    ag_ob* shell = nullptr;
    ASSERT_EQ(Ag_convert_to_sh(face, &shell), 0);
    keep(shell);
    ag_ob* back = nullptr;
    ASSERT_EQ(Ag_convert_to_face(shell, &back), 0);
    keep(back);
    AG_SHELL* cube = keep(agTestCubeShell());
    ag_ob* none = nullptr;
    EXPECT_EQ(Ag_convert_to_face(ob(cube), &none), -7);
    ag_ob* cubeCopy = nullptr;
    ASSERT_EQ(Ag_convert_to_sh(ob(cube), &cubeCopy), 0);
    keep(cubeCopy);
    ag_ob* curve = keep(line3(0, 0, 1, 0));
    EXPECT_EQ(Ag_convert_to_face(curve, &none), -3);
    EXPECT_EQ(Ag_convert_to_sh(curve, &none), -3);
    EXPECT_EQ(Ag_convert_to_sh(nullptr, &none), -2);
    EXPECT_EQ(Ag_convert_to_face(srf, nullptr), -1);
}

} // namespace
