// The middle control point and weight of an arc piece about a centre.

#include "Projection/agArcVertex.h"

#include "agConic.h"
#include "agKernel.h"
#include "agVector.h"

// Builds a tangent at each end by crossing its radius with the plane normal, intersects the two
// tangent rays for V, and takes the mean radius over V's distance from M as the weight.
void ag_pt_elp_vtx_3d(const double* A, const double* B, const double* M, double* V, double* weight, int* status)
{
    if (status)
        *status = 0;
    double u[3], v[3], n[3], atB[3], atA[3];
    ag_V_AmB(B, M, u, 3);
    ag_V_AmB(A, M, v, 3);
    ag_V_AxB(u, v, n);
    if (!ag_V_norm(n, 3))
        return;
    ag_V_AxB(n, u, atB);
    ag_V_AxB(v, n, atA);
    if (!ag_V_norm(atB, 3) || !ag_V_norm(atA, 3))
        return;
    ag_x_ray_ray(A, atA, B, atB, V, 3);
    // A unit quarter arc has d = sqrt(2), hence weight 0.7071.
    const double d = ag_v_dist(V, M, 3);
    if (d < AG_tol_dist2) {
        int code = 0;
        ag_error(1141, 1, 904, 1, &code);
        *weight = 1.0;
        if (status)
            *status = 1;
        return;
    }
    *weight = (ag_v_dist(A, M, 3) + ag_v_dist(B, M, 3)) * 0.5 / d;
}
