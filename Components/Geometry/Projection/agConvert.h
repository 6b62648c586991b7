#pragma once
// The conversion interface's curve side: any object that is a curve, or holds exactly one, as a
// new curve the caller owns (deleted with ag_delete), and two curve queries (the tangent at a
// parameter, the arc length from the start to a point). Results pass ag_check while the check
// status is on (always): one that fails is destroyed and -99 answered.

#include "agTypes.h"

// The tolerance within which the interface joins curve ends: writes 0.001, answers 0.
int Ag_get_object_tolerance(double* tolerance);
// 1: every result is checked.
int Ag_get_check_status();

// A new curve from a spline (a copy wrapped), a curve (a copy), a curve list of one curve, a tedge
// (its 3-D edge running with it), a boundary (its tedges' edges appended in loop order, seam and
// singular tedges passed over), a list of one element (that element's conversion) or of several
// (a copy joined by Ag_join_list into one object); each spline split where the curve is not
// tangent-continuous. 0, or -1 no out-parameter, -2 no object, -3 not convertible (a curve list
// whose count is not 1, a tedge without 3-D edge, a list not joining into one), -5 a boundary
// giving no curve, -6 a broken loop, -9 no form, -99 check failed. *curve null on failure.
int Ag_convert_to_crv(ag_ob* object, ag_ob** curve);

// The first derivative (dim doubles, not normalised) of the curve object at t: 0; -1 no output,
// -2 no object, -3 evaluation failed.
int Ag_evaluate_crv_tangent(ag_ob* object, double t, double* derivative);

// The arc length from the curve's start to *t when t is given, else to the curve point nearest P
// (0 within AG_tol_dist of the start, the whole length within it of the end), into *length (0 on
// entry). 0; -1 no length out, -2 no object, -3 not convertible to a curve, -4 no closest point,
// -5 the whole length not settled, -6 the partial length not settled (the length still written).
int Ag_get_crv_length_to_pt(ag_ob* object, const double* P, const double* t, double* length);
