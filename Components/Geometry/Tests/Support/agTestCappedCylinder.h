#pragma once
// Closed shells with curved faces for the tedge-face tests and benchmarks: a rational cylinder as
// a face of its natural boundary (the seam tedges twins) and that cylinder closed by two plane
// discs whose circles are the cylinder's rims.

#include "agTopology.h"

// The cylinder of radius r about the z axis from z = 0 to h, four rational quarter arcs in u over
// [0, 4] (u = 0 on the x axis, counter-clockwise), the height in v over [0, 1], closed in u, as
// ag_face_srf makes it: tedges v = 0 (the bottom rim), u = 4 (the seam, owning its line), v = 1
// (the top rim) and u = 0 (the seam's twin). The normal points out of the cylinder.
AG_FACE* agTestCylinderFace(double r, double h);

// That cylinder and two discs (plane kind, stype 1) whose one tedge each runs round the rim as the
// twin of the cylinder's rim tedge: a closed shell of three faces with every normal outward,
// outer 0 (to be decided). The faces in the ring: cylinder, bottom disc, top disc.
AG_SHELL* agTestCappedCylinder(double r, double h);
