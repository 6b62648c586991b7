#pragma once
// The middle control point of an arc piece about a centre.

// The meeting point V of the circle's tangents at A and B (centre M, 3-D) and the weight
// (|A - M| + |B - M|) / 2 / |V - M|. status 0; error 1141 through ag_error and status 1 (weight 1)
// when V falls on the centre; outputs unchanged when the points are collinear or coincide.
void ag_pt_elp_vtx_3d(const double* A, const double* B, const double* M, double* V, double* weight, int* status);
