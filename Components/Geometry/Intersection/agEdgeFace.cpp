// The tangency class of two faces and the markers of the tedge-face contact records.

#include "Intersection/agEdgeFace.h"

#include "Intersection/agSurfacePairs.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSurfaceAnalytic.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>

const double ag_tefx_no_value[4] = {1e11, 1e11, 1e11, 1e11};
const std::int32_t ag_tefx_no_class[4] = {11111, 11111, 11111, 11111};

namespace {

// The squared diagonal of the face's box; 1 when the face has none (a scale-free test then).
double edgeFaceDiagonal2(AG_FACE* face)
{
    double lo[3], hi[3];
    if (ag_box_get(reinterpret_cast<ag_ob*>(face), lo, hi) != 0)
        return 1.0;
    const double d2 = ag_v_dist2(lo, hi, 3);
    // A box shrunk to a point gives 0, which would make ag_ff_tan divide by zero, so it counts as
    // 1 too.
    return d2 > 0.0 ? d2 : 1.0;
}

bool edgeFacePlanar(AG_FACE* face)
{
    const int kind = face->srf ? ag_get_srf_type(face->srf) : 0;
    return kind == AG_PLANE || kind == AG_PLNQUAD;
}

} // namespace

int ag_ff_tan(AG_FACE* faceA, const double* uvA, const double* nA, AG_FACE* faceB, const double* uvB,
              const double* nB)
{
    if (!faceA || !faceB || !nA || !nB)
        return AG_FF_CROSSING;
    double d = ag_v_dot(nA, nB, 3);
    // One flipped face reverses the sign and two flips cancel: d = -1 with a single flipnorm set
    // becomes 1, normals alike.
    if ((faceA->flipnorm != 0) != (faceB->flipnorm != 0))
        d = -d;
    double cross[3];
    ag_V_AxB(nA, nB, cross);
    const double c = ag_v_len2(cross, 3);
    // With unit normals c is the squared sine, so the bound is squared as well and no root is
    // taken; a smaller diagonal of 10 allows a sine of AG_tol_dist / 10.
    const double h = AG_tol_dist2 / std::min(edgeFaceDiagonal2(faceA), edgeFaceDiagonal2(faceB));
    if (c > h)
        return AG_FF_CROSSING;
    // Planes are classed by direction alone, so uvA and uvB may be null on this path.
    if (edgeFacePlanar(faceA) && edgeFacePlanar(faceB)) {
        if (d > AG_tol_parall)
            return AG_FF_COINCIDENT;
        if (d < -AG_tol_parall)
            return -AG_FF_COINCIDENT;
        return AG_FF_CROSSING;
    }
    const int r = d > 0.0 ? AG_FF_TANGENT : -AG_FF_TANGENT;
    if (!uvA || !uvB || !faceA->srf || !faceB->srf)
        return r;
    int err = 0;
    const int overlap = ag_xss_q_ov_pt(uvA, faceA->srf, uvB, faceB->srf, AG_tol_dist, &err);
    // A failed overlap test keeps the plain tangent class; on overlap the sign survives, -1
    // becoming -2.
    return overlap != 0 && err == 0 ? 2 * r : r;
}
