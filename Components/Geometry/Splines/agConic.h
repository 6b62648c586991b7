#pragma once
// Conics, arcs and lines as B-splines: circular arcs and conic pieces as rational quadratics,
// rational cubic Bezier pieces, straight lines of degree 1, the recognition of a quadratic span as
// a conic with its circle data, the circle through three points, the meeting point of two rays and
// Romberg integration.

#include "agSpline.h"

// What ag_q_sp_pro learns of a quadratic span (points in real coordinates, weight last).
struct ag_conic_sp {
    int type; // LINE, PARABOLA, CIRCLE, ELLIPSE, HYPERBOLA or 0
    int dim;
    ag_spline* bs;
    ag_cnode* node;
    double N[3];
    double P0[4], P1[4], P2[4];
    double A[3], B[3]; // P0 - P1, P2 - P1
    double w0, w1, w2;
    double aa, ab, bb;
    double c2, c2p4ab; // squared chord, c2 + 4 ab
    double k, e;       // w0 w2 / (4 w1^2), 4k - 1
    double g, h, ge;   // aa bb - ab^2, k c2 + ab, g e
    double t0, t1;
    double ab2_aabb; // ab^2 - aa bb
};

// The circle through three points: 0 found; 1, 2 a degenerate side; 3 no plane; 4 the bisectors
// do not meet. The radius is 0 unless the answer is 0 or 4; the normal has 3 coordinates.
int ag_cir_CrN_3pt(const double* P1, const double* P2, const double* P3, int dim, double* centre, double* radius,
                   double* normal);
// The midpoint of the closest points of two rays (unit directions) into out; 1 when they meet
// within AG_tol_dist.
int ag_x_ray_ray(const double* P1, const double* U1, const double* P2, const double* U2, double* out, int dim);
// The type of the span at bs->node, the record filled; 0 for null.
int ag_q_sp_pro(ag_spline* bs, ag_conic_sp* record);
int ag_type_conic(ag_spline* bs);
// 1 and the centre (dim), radius and normal (3) when the current span is a circular arc, else 0.
int ag_pro_cir(ag_spline* bs, ag_conic_sp* record, double* centre, double* radius, double* normal);
// Chord frame of a one-span quadratic arc: 1, or 0 when degenerate.
int ag_carc_prl(ag_spline* bs, double* start, double* X, double* Y, double* chord, double* sagitta, double* normal);
// Circular arcs (ctype CIRCLE, at most a quarter turn per Bezier piece, interior double knots).
// error 0; 1 dim not 2 or 3; 2 degenerate (null); 3 a piece's vertex on the centre (still built).
ag_spline* ag_bs_carc_3pt(const double* P1, const double* P2, const double* P3, int dim, int* error);
ag_spline* ag_bs_carc_radius(const double* S, const double* E, const double* O, const double* N, double r, int dim,
                             int* error);
// A one-span rational quadratic Q0-Q1-Q2 with weights 1, w, 1; a negative ctype is decided by w.
ag_spline* ag_bs_conic_w1(const double* Q0, const double* Q1, const double* Q2, double w, const double* t0,
                          const double* t1, int dim, int ctype);
// The knot interval of a conic piece: the length of the two chords through its parameter-half point.
double ag_fn_conic_dt(const double* Q0, const double* Q1, const double* Q2, double w, int dim);
// A one-span rational cubic Bezier with weights 1, w1, w2, 1 on [t0, t1].
ag_spline* ag_bs_cub_rB(const double* P0, const double* P1, const double* P2, const double* P3, double w1, double w2,
                        double t0, double t1, int dim);
// Romberg integration of f over [a, b]: 0 and the integral, or 1 and 0 after 19 halvings.
int ag_integ_fn(double (*f)(double x, void* data), void* data, double a, double b, double tol, double* value);
// Straight lines of degree 1: from P over [0, |PQ|] (null when |PQ| < AG_tol_dist), as a curve, and
// over [t0, t1] as a curve (null when P and Q coincide within AG_tol_dist2 squared).
ag_spline* ag_bs_line_2pt(const double* P, const double* Q, int dim);
ag_curve* ag_crv_line_2pt(const double* P, const double* Q, int dim);
ag_curve* ag_crv_line_t2pt(double t0, double t1, const double* P, const double* Q, int dim);
