#pragma once
// Parameter-space curves mapped through surfaces into model space: each span of a (u, v)
// B-spline is mapped through the surface (optionally offset along its normal) and fitted by the
// parameter-curve fit of agFitPcrv.h, the pieces joined into a curve. Without a surface a 2-D or
// planar 3-D B-spline is approximated by rational quadratic (conic) pieces by a fit of its own on
// the same dividing-plane idea. Each fit keeps its direction in its own state.

#include "agFitPcrv.h"
#include "agTypes.h"

struct ag_spline;
struct ag_surface;
struct ag_curve;

// The evaluator data of the mapping evaluators: the current (u, v) Bezier span, the surface and
// the offset distance along its unit normal.
struct ag_fit_uv_data {
    ag_spline* span;
    ag_surface* srf;
    double offset;
};

// The surface point of the span's (u, v) at t, u (v) clamped into the domain in an open (form 0)
// direction, and the tangent u' Su + v' Sv (unit when longer than AG_tol_dist).
void ag_fit_uv_eval(double t, void* data, double* point, double* tangent);
// The offset point S + offset N (N the unit normal) and the tangent u' Ou + v' Ov from the offset
// surface's partials (unit when longer than AG_tol_dist); (u, v) is not clamped.
void ag_fit_uv_eval_off(double t, void* data, double* point, double* tangent);

// The model-space image of a (u, v) B-spline (the first two coordinates are u and v) on srf,
// offset along the normal by offset, within tol (raised to AG_tol_dist: a smaller tolerance would
// never accept a piece). Without a surface a B-spline of dim 2 or 3 is approximated by conic
// pieces (a 3-D one in planes normal to z). The extreme points of the B-spline in u and in v are
// made knots of a copy (bs itself is not changed), so no mapped piece turns back in u or v.
// error: 0 none; 1 the extreme points could not be found; 2 a span could not be fitted, or nothing
// was produced (the result is then null; also for a dim outside 2 to 16, or above 3 without a
// surface). A null B-spline, or one whose form is negative, gives null with error 0.
ag_curve* ag_crv_fit_bs_uv(ag_spline* bs, ag_surface* srf, double tol, double offset, int* error);

// The conic fit of bs over [ta, tb] (tb < ta fits it backwards), in planes normal to normal (3-D;
// null: 2-D), within tol (raised to AG_tol_dist): a rational quadratic B-spline of conic pieces at
// double knots (a single knot in a straight piece) on [0, L], L the accumulated chord length,
// closed (form 1) when the ends lie within AG_tol_dist. error: 1 an end tangent has no length; 2 a
// half of a closed fit failed; 3 no middle point, or its control point could not be made; 4 the
// refinement reported an error. Null for errors 1 and 3 and for a closed span of no length.
ag_spline* ag_bs_fit_conic(const double* normal, ag_spline* bs, double ta, double tb, double tol, int* error);
// The middle point of the arc over [ta, tb] on the plane through its chord's midpoint normal to
// the chord (its curve parameter into *tm; arc's middle parameter the mean of its ends) and its
// type: 1 straight within tol, 2 a conic (the end tangent lines cross the plane on the middle
// point's side, beyond it), else 0. 1 on success; 0 with error 1 for a chord shorter than
// AG_tol_dist, 2 when there is no crossing.
int ag_conic_mid(const double* normal, const ag_pcrv* pc, double ta, double tb, double tol, ag_fit_arc* arc,
                 double* tm, int* error);
// Refines the conic piece at bs->node (curve parameters [a, b], middle tm): a straight piece with
// straight halves becomes a straight quadratic with one inner knot; a conic whose halves' middle
// points lie within tol of it stays; any other is split at its middle point (a double knot) and
// its halves refined. error 1 a failure in this step; 2 an error in a half's refinement; 4 no
// B-spline.
void ag_conic_refine(const double* normal, const ag_pcrv* pc, double a, double b, double tol, double tm,
                     ag_fit_arc* arc, ag_spline* bs, int* error);
