#pragma once
// Where a point stands against a trimmed face: the parity of a parameter point against the face's
// boundaries (a ray along growing v), a parameter point safely inside the face, and the signed
// distance of a surface point to the nearest trimming edge with a tolerance band.

#include "agTopology.h"

// The error number ag_act_pt_face reports through ag_error (module 904, level 2): sub-number 1 a
// tedge of no known definition code, 2 a surface normal that cannot be evaluated.
constexpr int AG_ACT_PT_FACE_ERR = 4336;

// 1 inside, 0 outside, negative on a boundary (within AG_tol_knot along the ray). A face without
// boundaries is all inside. *status 0, or 1 when a crossing count failed (the parity is formed from
// what was counted).
int ag_q_f_uv_act(AG_FACE* face, double u, double v, int* status);
int ag_bnd_active(double u, double v, AG_BOUNDARY* bnd, int* status);
// The parity of the one boundary holding first_te: 1 when (u, v) lies in the region it admits
// (inside an outer boundary, outside a hole), 0 otherwise, negative on it. *status only ever set
// to 1 (a failed crossing count).
int ag_q_uv_bnd(double u, double v, AG_TEDGE* first_te, int outer, int* status);

// A parameter point inside the face: 1 with it in (*u_out, *v_out), found on the first of 15 lines
// u = const and then 127 lines v = const (in bisection order over the outer boundary's box) whose
// widest inside stretch has a squared length of at least min_gap2; the point sits at 0.48 a + 0.52 b
// of that stretch [a, b]. 0 when none was found. *status 0, or 1 when a line walk failed.
int ag_uv_f_act(AG_FACE* face, double* u_out, double* v_out, double min_gap2, int* status);

// Classes of ag_act_pt_face.
enum : int {
    AG_ACT_NOT_EVALUABLE = -4, // the surface cannot be evaluated at (u, v)
    AG_ACT_OUT_NO_EDGE = -3,   // no edge near; outside by the parameter test
    AG_ACT_OUT_FAR = -2,       // nearest edge found; outside beyond tol
    AG_ACT_OUT_NEAR = -1,      // nearest edge found; outside within tol
    AG_ACT_IN_NEAR = 1,        // nearest edge found; inside within tol or on the edge
    AG_ACT_IN_FAR = 2,         // nearest edge found; inside beyond tol
    AG_ACT_IN_NO_EDGE = 3,     // no edge near; inside by the parameter test
    AG_ACT_ON_NO_EDGE = 4,     // no edge near; on a boundary by the parameter test
};

// The surface point at uv (2 doubles) against the face's trimming edges within tol: *cls as above;
// with an edge found, *distance the signed distance to it (positive inside; -1.0 or 1.0 beyond tol),
// *te_out the nearest tedge, *t_edge its 3-D edge parameter, *t_pedge its pedge parameter and
// edge_point (3 doubles) the foot on the edge; without one, *distance 1.0 (inside), -1.0 (outside)
// or 0.0 (on a boundary). Any output pointer may be null. *status 0; 1 decided on a boundary by the
// parameter test; 2 an edge evaluation failed on the way (that tedge passed over); 3 the parameter
// test failed.
void ag_act_pt_face(AG_FACE* face, const double* uv, double tol, int* cls, double* edge_point, AG_TEDGE** te_out,
                    double* t_edge, double* t_pedge, double* distance, int* status);
