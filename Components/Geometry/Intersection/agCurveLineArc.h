#pragma once
// Curve-curve intersection of two splines when one of them is a straight segment or a circular
// arc: closed forms instead of subdivision. Each solver works on the current splines (bs) of the
// header's curves, gathers its records in a header of its own, fills their derived flags and their
// from/to from a table of sampled distances along A, and inserts them one by one into the caller's
// header. Records speak of the header's A (s) and B (t); a solver handed the curves the other way
// round is given swap 1. *err (cleared on entry) becomes 1 when a solver fails (splines of
// different dimensions, a vanishing tangent at a record, a failed fallback); records found before a
// failure stay. Single-threaded: the splines' span cursors are moved and restored.

#include "agIntersect.h"

#include <cstdint>

// The kind of a spline for these solvers: 1 for a non-rational one-span degree-1 spline, else its
// ctype (3 a circular arc).
int ag_x_bs_kind(const ag_spline* bs);

// 1 when the pair (the current splines of crvA and crvB) had a line or an arc and was solved, 0
// when neither is one (nothing changed).
int ag_x_bs_bs_spec_eps(AG_XCC_HEADER* header, int* err);

// Line A (a spline of kind 1, parameters s over its knots) against the segment B0 (parameter tB0)
// to B1 (tB1): the crossing of the two lines when inside both, the four end pairs, and the ends of
// each segment projected onto the other; at most nine samples.
void ag_x_line_line_eps(ag_spline* lineA, const double* B0, double tB0, double tB1, const double* B1,
                        AG_XCC_HEADER* header, int swap, int* err);

// Any spline G against a line L, span by span: the span's meetings with the line through L, the
// span's ends on L and L's ends on the span. swap 1 when G is the header's curve B.
void ag_x_bs_line_eps(ag_spline* G, ag_spline* L, AG_XCC_HEADER* header, int swap, int* err);

// Any spline G against a circular-arc spline R, span pair by span pair: the span's meetings with
// the arc's circle and the ends of each span on the other. A span of R that is no circle after all
// is intersected with the span of G as a general pair (ag_x_crv_crv_eps on two one-span curves
// wrapped for the call; the spans' types and ring links are restored and the wrappers freed).
// swap 1 when G is the header's curve B.
void ag_x_bs_carc_eps(ag_spline* G, ag_spline* R, AG_XCC_HEADER* header, int swap, int* err);

// Times the arc solver fell back on the general intersection since start-up (for tests).
std::uint64_t ag_x_bs_carc_fallbacks();
