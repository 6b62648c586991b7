/*
 * Builds two test configurations of a cylinder meeting a plane, one crossing in an ellipse and one
 * tangent along a line. Each constructor makes the surfaces, the shared edge and one parameter
 * curve per face, then calls link, which ties them together with face, boundary and tedge records.
 * The topology records only borrow the geometry; the destructor frees it through the class's own
 * pointers.
 */
#include "agTestCrease.h"

#include "agClass.h"
#include "agConic.h"
#include "agCurveObjects.h"
#include "agSpline.h"
#include "agSplineEval.h"
#include "agSurface.h"
#include "agTestAnalytic.h"
#include "agTestTopology.h"

#include <cmath>
#include <vector>

namespace {

ag_curve* creaseCurve(int m, int n, const std::vector<double>& knots, const std::vector<double>& P, int dim,
                      int rational)
{
    int err = 0;
    ag_spline* bs = ag_bs_array(m, n, knots.data(), 0, P.data(), dim, rational, &err);
    return bs ? ag_crv_bs(bs) : nullptr;
}

} // namespace

// lift goes into the edge's z alone; both pcurves still describe the unlifted ellipse, so the edge
// stands off the surfaces by a known distance.
agTestCrease::agTestCrease(double slope, double lift)
{
    cylinder = agTestTurned({{1, 0, 1}, {1, 3, 1}}, 1, {0, 1}, AG_CYLINDER);
    const double o[3] = {-2, -2, 1 - 2 * slope}, a[3] = {4, 0, 4 * slope}, b[3] = {0, 4, 0};
    plane = agTestPlanePatch(o, a, b);
    const agTestRevolve::UnitCircle c(4);
    const std::size_t count = c.x.size();
    std::vector<double> E, F, reversedKnots;
    for (std::size_t i = 0; i < count; ++i) {
        // Applying the plane's height to the control points, with weights unchanged, gives the
        // exact ellipse because the map is affine.
        E.insert(E.end(), {c.x[i], c.y[i], slope * c.x[i] + 1 + lift, c.w[i]});
        // Points are taken last to first and the knots below are negated in reverse, so the
        // plane's pcurve at -t matches the edge at t.
        const std::size_t j = count - 1 - i;
        F.insert(F.end(), {(c.x[j] + 2) / 4, (c.y[j] + 2) / 4, c.w[j]});
    }
    for (auto it = c.knots.rbegin(); it != c.knots.rend(); ++it)
        reversedKnots.push_back(-*it);
    // A spline of degree m with n spans takes n + 2m - 1 knots here, hence n + 3 for a quadratic:
    // ten knots mean 7 spans and 9 control points.
    const int spans = static_cast<int>(c.knots.size()) - 3;
    edge = creaseCurve(2, spans, c.knots, E, 3, 1);
    planePcurve = creaseCurve(2, spans, reversedKnots, F, 2, 1);
    // The cylinder's pcurve: (t, v(t)) sampled at 257 knots.
    constexpr int pieces = 256;
    std::vector<double> knots, G;
    for (int i = 0; i <= pieces; ++i) {
        const double t = 4.0 * i / pieces;
        double X[3];
        // Needs the edge built above, but uses only its x, so lift has no effect. At x = 1 with
        // slope 0.5, v is 1.5 / 3 = 0.5.
        ag_eval_crv_0(t, edge, X);
        knots.push_back(t);
        G.insert(G.end(), {t, (slope * X[0] + 1) / 3});
    }
    cylinderPcurve = creaseCurve(1, pieces, knots, G, 2, 0);
    link();
    te.revedge = 0;
    tw.revedge = 1;
}

// The line's ends have z 0.5 and 2.5. On the cylinder v is z / 3; on the plane u is (0 + 2) / 4 =
// 0.5 and v is (z + 1) / 5, so 0.3 and 0.7.
agTestCrease::agTestCrease(Tangent)
{
    cylinder = agTestTurned({{1, 0, 1}, {1, 3, 1}}, 1, {0, 1}, AG_CYLINDER);
    const double o[3] = {-2, 1, -1}, a[3] = {4, 0, 0}, b[3] = {0, 0, 5};
    plane = agTestPlanePatch(o, a, b);
    const double P[3] = {0, 1, 0.5}, Q[3] = {0, 1, 2.5};
    const double cp[2] = {1, 0.5 / 3}, cq[2] = {1, 2.5 / 3};
    const double pp[2] = {0.5, 1.5 / 5}, pq[2] = {0.5, 3.5 / 5};
    edge = ag_crv_line_t2pt(0, 1, P, Q, 3);
    cylinderPcurve = ag_crv_line_t2pt(0, 1, cp, cq, 2);
    planePcurve = ag_crv_line_t2pt(0, 1, pp, pq, 2);
    link();
}

// Copies the pointers as they stand, so it must follow the construction of all curves and
// surfaces.
void agTestCrease::link()
{
    cylinderFace.type = planeFace.type = AG_FACE_ID;
    cylinderFace.srf = cylinder;
    planeFace.srf = plane;
    cylinderFace.owner = planeFace.owner = &shell;
    cylinderLoop.type = planeLoop.type = AG_BOUNDARY_ID;
    cylinderLoop.owner = &cylinderFace;
    planeLoop.owner = &planeFace;
    cylinderLoop.te0 = &te;
    planeLoop.te0 = &tw;
    for (AG_TEDGE* x : {&te, &tw}) {
        x->type = AG_TEDGE_ID;
        // Each boundary has a single tedge, which closes the ring on itself.
        x->next = x->prev = x;
        x->e_tol = 1e-4;
        x->pe_tol = 1e-4;
        x->gcon = 0;
    }
    te.owner = &cylinderLoop;
    tw.owner = &planeLoop;
    te.edge = edge;
    te.pedge = cylinderPcurve;
    tw.pedge = planePcurve;
    te.twin = &tw;
    tw.twin = &te;
}

agTestCrease::~agTestCrease()
{
    ag_db_crv(&edge);
    ag_db_crv(&cylinderPcurve);
    ag_db_crv(&planePcurve);
    ag_db_srf(&cylinder);
    ag_db_srf(&plane);
}
