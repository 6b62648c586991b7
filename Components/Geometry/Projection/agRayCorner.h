#pragma once
// Sorted insertion into a one-dimensional control-point list, and the inner corners of a control
// polygon from its two end rays.

#include "agPoint.h"

// Inserts x into the ascending list: a value below the first becomes the first, any other goes
// before the first later point at or above it (so an equal value goes after the head and before
// any other equal point); past the last it is appended. Nothing for a null list or when the point
// cannot be allocated.
void ag_cpl_ins(double x, AG_CP_LIST* list);
// As ag_cpl_ins, a null *list first receiving a new empty list of dimension 1.
void ag_cpl_bld_ins(double x, AG_CP_LIST** list);

// The corner of a quadratic: where the line from A along a meets the line back from B along b,
// when both distances along them exceed AG_tol_dist10 (1); else the midpoint of A and B (0).
int ag_tri_rayray(const double* A, const double* a, const double* B, const double* b, double* corner, int dim);
// The corners of a cubic from the closest points of the lines A + s a and B - t b (a, b unit,
// 3-D), accepted when s and t exceed AG_tol_dist10 and s / (s + t) lies strictly between 0.1 and
// 0.9: 1 when the two corners coincide within AG_tol_dist, else 2. Otherwise both corners are the
// midpoint of A and B (0).
int ag_quad_rayray(const double* A, const double* a, const double* B, const double* b, double* c1, double* c2);
