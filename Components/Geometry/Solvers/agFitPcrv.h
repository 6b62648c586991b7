#pragma once
// Fitting a curve known only through an evaluator (a point and a tangent for a parameter) by a
// rational cubic B-spline of Bezier pieces within a tolerance. Each piece runs between two points
// with their unit tangents and passes through the point where the true curve crosses a dividing
// plane through its chord's midpoint; a piece is split there until the true curve's midpoints of
// its halves lie on it within the tolerance.
//
// The direction of a fit (running from a larger to a smaller parameter negates every tangent) is
// part of the fit's own state, ag_pcrv, handed down with the evaluator: fits do not share state, so
// a fit may run on any thread as long as the objects it touches are its own.

struct ag_spline;

// A parameter curve's evaluator: the point (dim doubles, 3 for ag_bs_fit_pcrv) at t and, when
// tangent is not null, a tangent there (not necessarily unit).
typedef void (*ag_pcrv_fn)(double t, void* data, double* point, double* tangent);

// An evaluator, its data and the direction of the fit running over it.
struct ag_pcrv {
    ag_pcrv_fn fn;
    void* data;
    int reversed; // 1 when the fit runs from a larger to a smaller parameter
};

// The working description of one piece: its type (0 no simple shape, 1 straight, 2 planar arc
// whose end tangents meet, 3 twisted arc whose end tangents are skew), three points on the true
// curve with their unit tangents along the fit, and their positions in the fitted B-spline's
// parameter (accumulated chord length). The fields point at storage of the caller's; a child
// shares its parent's end and middle data.
struct ag_fit_arc {
    int type;
    double* P0;
    double* Pm;
    double* P1;
    double* T0;
    double* Tm;
    double* T1;
    double* t0;
    double* tm;
    double* t1;
};

// The fit of the curve over [a, b] (a > b fits it backwards, the result running from a towards b)
// within tol (raised to AG_tol_dist: a smaller tolerance would never accept a piece): a degree-3
// rational 3-D B-spline of Bezier pieces at triple knots on [0, L], L the accumulated chord length;
// closed (form 1) when the end points lie within AG_tol_dist. error: 0 none; 1 (2) the start (end)
// tangent has no length; 3 (4) the first (second) half of a closed fit failed; 5 the first piece
// failed; 6 the refinement reported an error, or a closed fit has no first half; 7 the middle
// tangent of a closed fit has no length; 8 start, middle and end coincide. Null for errors 1, 2, 7
// and 8 and when nothing could be built; a result may come with a non-zero code.
ag_spline* ag_bs_fit_pcrv(double a, double b, ag_pcrv_fn fn, void* data, double tol, int* error);

// The one-piece first fit over [a, b] with arc's ends (P0, T0, P1, T1) filled: the middle point
// where the curve crosses the dividing plane (the plane normal to the chord when that fails) into
// arc's Pm, Tm, its curve parameter into *tm, arc's parameters 0, L / 2, L, the type set; a rational
// cubic over [0, L]. Null when the chord is too short; error 1 the chord has no direction, 2 no
// middle point (both with null).
ag_spline* ag_bs_pcrv_init(double a, double b, const ag_pcrv* pc, double tol, double* tm, ag_fit_arc* arc,
                           int* error);
// Decides the piece at bs->node (its arc `type` = ptype, curve parameters [a, b], middle tm): finds
// the children's middle points (their curve parameters into *tml and *tmr) and shapes, then makes
// the piece an exact straight cubic (1), accepts it (1), or splits it into the two children's
// cubics at a triple knot (0). error 1 (2): the left (right) child has no middle point (0, nothing
// changed); 3: the piece could not be intersected with a child's test plane; 4: a node could not be
// allocated (0, nothing changed).
int ag_pcrv_ref(double a, double b, const ag_pcrv* pc, double tol, double tm, double* tml, double* tmr, int ptype,
                ag_fit_arc* left, ag_fit_arc* right, ag_spline* bs, int* error);
// The dividing plane of the chord P0-P1: its midpoint and unit normal (mode 0 the chord; mode 1
// the chord's part perpendicular to the apex A; other modes the normal of the plane through the
// midpoint and the apex points A and B; the chord when that normal is tiny or nearly
// perpendicular to it). 0 when the chord is shorter than AG_tol_mach (nothing written), else 1.
int ag_pln_quad_midchd(const double* P0, const double* A, const double* B, const double* P1, int mode, double* mid,
                       double* normal);
// Sets arc->type: mode + 1 when mode > 0 and the shape flag is set, else 1 when each of the middle
// point and the ends lies within tol of the other points' tangent lines, else 0.
void ag_qd_spsp_qtype_set(int mode, int shape, ag_fit_arc* arc, double tol);
// Where the curve crosses the plane (point, normal; dim doubles) in [ta, tb]: 1 with its parameter,
// point and tangent (turned round for a reversed fit), 0 when the plane's distance has one sign at
// both ends.
int ag_pcrv_x_pln(const ag_pcrv* pc, double ta, double tb, const double* point, const double* normal, int dim,
                  double* t, double* P, double* T);
