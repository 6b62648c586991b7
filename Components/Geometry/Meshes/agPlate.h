#pragma once
// AG_PLATE: a flat slab given by a rectangular frame of three corners, a thickness below the
// frame along its normal and closed outlines of straight and circular segments drawn in the
// frame's plane. A point (s, t) of an outline lies at P00 + s U / |U| + t V / |V| (U = P10 - P00,
// V = P01 - P00): s and t are lengths along the two axes.

#include "agTypes.h"

#include <cstdint>

struct ag_curve;

// One closed outline: n segment codes (1 straight, 2 circular arc) and the points segment by
// segment (a segment's start, and an arc's middle point too), the last segment ending at the
// first point.
struct AG_PLATE_BOUNDARY {
    int n;
    std::uint8_t* codes;
    double* points; // two doubles per point
};

struct AG_PLATE {
    std::int32_t type; // AG_PLATE_ID
    double P00[3];
    double P10[3];
    double P01[3];
    double shift; // the offset along the normal the corners carry, undone by every transform
    double thickness;
    int boundary_count;
    AG_PLATE_BOUNDARY** boundary; // entry 0 the outer outline
    ag_ob* nurbs_representation;  // owned; shown and transformed in the plate's place
};

// The points an outline holds: the sum of its codes, one more when its last code is 0; 0 without
// codes.
int ag_plate_boundary_points(const AG_PLATE_BOUNDARY* outline);

// Moves the three corners by -offset along the frame normal and adds offset to shift; -1 for a
// null plate or a frame without normal.
int ag_shift_plate(double offset, AG_PLATE* plate);

// A new 3-D curve tracing outline index from the corners as they stand, one piece per parameter
// interval [k, k + 1]; null for a bad index, a missing outline, a frame without normal or a
// straight piece that cannot be built.
ag_curve* ag_get_plate_boundary_curve(AG_PLATE* plate, int index);
