// Distances between lines.

#include "Intersection/agRayDist.h"

#include "agKernel.h"
#include "agVector.h"

#include <cmath>

// Finds the points where the joining segment is perpendicular to both lines; the closed form needs
// DA and DB of unit length.
int ag_dist_ray_ray(const double* A, const double* DA, const double* B, const double* DB, double* dist, double* PA,
                    double* PB, int dim)
{
    const double c = ag_v_dot(DA, DB, dim);
    const double den = 1.0 - c * c;
    double tA = 0.0, tB = 0.0;
    int parallel = 0;
    if (std::abs(den) < AG_tol_machsqrt) {
        // With A = (0,0,0), B = (4,3,0) and both directions (1,0,0), tA = 2 and tB = -2: both
        // points get x = 2, distance 3.
        tA = 0.5 * ag_v_difdot(B, A, DA, dim);
        tB = 0.5 * ag_v_difdot(A, B, DB, dim);
        parallel = 1;
    } else {
        // (B - A).(DA - c DB) and (A - B).(DB - c DA), each over 1 - c^2.
        const double ba = ag_v_difdot(B, A, DA, dim), bb = ag_v_difdot(B, A, DB, dim);
        tA = (ba - c * bb) / den;
        tB = (-bb + c * ba) / den;
    }
    ag_V_ApbB(A, tA, DA, PA, dim);
    ag_V_ApbB(B, tB, DB, PB, dim);
    if (dist)
        *dist = ag_v_dist(PA, PB, dim);
    return parallel;
}
