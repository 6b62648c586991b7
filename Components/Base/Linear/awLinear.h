#pragma once
// The small geometry library of the application layers: points, vectors, unit normals, lines,
// planes, affine matrices and 2D boxes with the distance, projection, intersection and angle
// functions that the canvas tools, the canvas view and the drawing guides need.
//
// Every type is a plain value record. Doubles throughout unless the type name ends in Flt.
// Points are row vectors: p * M = p.x * row0 + p.y * row1 (+ p.z * row2) + translation, and a
// product A * B applies A first, then B. Angles are in radians unless a name says degrees.
// No function takes a lock; values are used by one thread at a time.

#include "awLinearVector.h"
#include "awLinearLine.h"
#include "awLinearAffineMatrix.h"
#include "awLinearRange2d.h"
