#pragma once
// Distances between lines given by a point and a unit direction.

// The distance between the lines A + s DA and B + t DB into *dist, their closest points into PA and
// PB. 1 when the lines count as parallel (each closest point then half-way along the projection of
// the other origin), else 0.
int ag_dist_ray_ray(const double* A, const double* DA, const double* B, const double* DB, double* dist, double* PA,
                    double* PB, int dim);
