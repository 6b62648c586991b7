#pragma once
// Services of the tedge-face contact records (ag_tefxdp, ag_tefxd in agTopology.h): the tangency
// class of two faces at a point of each, the code telling which curve defines a tedge's geometry,
// and the markers of values not yet computed.

#include "agTopology.h"

#include <cstdint>

// Markers of the contact records: a parameter, point or (u, v) not computed (1e11 each), and
// tangency classes not computed (11111 each).
extern const double ag_tefx_no_value[4];
extern const std::int32_t ag_tefx_no_class[4];

// Tangency classes of two faces (ag_ff_tan).
enum : int {
    AG_FF_CROSSING = 0,  // not tangent: the faces meet at an angle
    AG_FF_TANGENT = 1,   // tangent, face normals alike (-1: opposed)
    AG_FF_COINCIDENT = 2 // the faces run on each other there, or both are planar and parallel (-2: opposed)
};

// The tangency class of faceA at uvA with unit surface normal nA against faceB at uvB with nB
// (the face normals are the surface normals, negated where flipnorm is set): 0, +-1 or +-2 as
// above; 0 for a null face or normal. Two faces are tangent when the sine of the angle between
// their normals is within AG_tol_dist of the smaller face's box diagonal; tangent faces overlap
// when their surfaces do at the two points (ag_xss_q_ov_pt within AG_tol_dist).
int ag_ff_tan(AG_FACE* faceA, const double* uvA, const double* nA, AG_FACE* faceB, const double* uvB,
              const double* nB);

// Definition codes of a tedge (ag_def_tedge): which geometry the tedge's points come from.
enum : int {
    AG_TE_DEF_EDGE = 1,         // the 3-D edge (its e_tol is 0)
    AG_TE_DEF_PEDGE = 2,        // the tedge's own pedge on its face's surface (pe_tol 0)
    AG_TE_DEF_TWIN_PEDGE = 3,   // the twin's pedge on the twin's face's surface
    AG_TE_DEF_PROJ_OWN = 4,     // the 3-D edge projected onto the tedge's own surface
    AG_TE_DEF_PROJ_TWIN = 5,    // the 3-D edge projected onto the twin's surface
    AG_TE_DEF_INTERSECTION = 6, // the intersection of the two faces' surfaces (a crease)
};

// The definition code of the tedge, 1 to 6, tested in that order: the edge's owner has e_tol 0;
// the tedge's pedge has pe_tol 0; without a twin 4; the twin's pedge has pe_tol 0; the twin has no
// face 4; the tedge has no face 5; the faces meet in a crease (ag_gcon_of_te 0, which computes and
// stores the gcon of the pair) 6, else 4. A tedge without a 3-D edge skips the e_tol test.
int ag_def_tedge(AG_TEDGE* te);
