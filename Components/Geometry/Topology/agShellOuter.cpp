// Whether a closed shell's face normals point out of it or into it, by a ray through its faces.

#include "Intersection/agTedgeFace.h"
#include "Projection/agFaceClassify.h"
#include "agBox.h"
#include "agConic.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agShellQuery.h"
#include "agSurfaceAlgebra.h"
#include "agVector.h"

#include <cmath>

namespace {

// The face whose box centre lies nearest the point (the first of equals).
AG_FACE* shellOuterNearestFace(AG_SHELL* shell, const double* corner)
{
    AG_FACE* best = nullptr;
    double bestD = 0;
    AG_FACE* f = shell->face0;
    do {
        double lo[3], hi[3];
        ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(f));
        // Faces without a usable box are passed over.
        if (box && ag_box_get_corners(box, 3, lo, hi) == 0) {
            double c[3] = {0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2])};
            const double d = ag_v_dist2(c, corner, 3);
            if (!best || d < bestD) {
                best = f;
                bestD = d;
            }
        }
        f = f->next;
    } while (f && f != shell->face0);
    // With no usable box on any face the first face is the answer, so the result is never null for
    // a shell with faces.
    return best ? best : shell->face0;
}

// Casts one ray from face along its normal: the number of clean crossings, or -1 with *again the
// face to start the next ray from; -2 when no face of the ring gives an active point.
int shellOuterRay(AG_SHELL* shell, AG_FACE* start, double length, AG_FACE** again)
{
    AG_FACE* face = start;
    double u = 0, v = 0;
    int st = 0;
    while (!ag_uv_f_act(face, &u, &v, 100 * AG_tol_knot2, &st)) {
        face = face->next;
        if (face == start)
            return -2;
    }
    double P[3], N[3];
    if (ag_eval_srf_0_n(u, v, face->srf, P, N) < 0)
        return -2;
    // With flipnorm 1 the face's normal is opposite to its surface's, so the ray goes the other
    // way along N.
    const double w = face->flipnorm == 1 ? -length : length;
    double Q[3];
    for (int i = 0; i < 3; ++i)
        Q[i] = P[i] + w * N[i];
    ag_curve* line = ag_crv_line_2pt(P, Q, 3);
    AG_TEDGE* ray = line ? ag_bld_te(nullptr, nullptr, nullptr, line, 0.0, 0, -1, 0, nullptr, 0.0, nullptr) : nullptr;
    // The line is freed here only when no tedge was built on it; the later exits release just the
    // ray.
    if (!ray) {
        ag_db_crv(&line);
        return -2;
    }
    int hits = 0;
    AG_FACE* f = shell->face0;
    do {
        ag_tefxdp* list = nullptr;
        int xst = 0, err = 0;
        ag_x_te_face_eps(ray, f, 10 * AG_tol_dist, &list, &xst, &err);
        bool rejected = false;
        // A face that answers with a status, an error or no list adds no crossing and does not
        // reject the ray.
        if (xst == 0 && err == 0 && list) {
            ag_tefxdp* p = list;
            do {
                const ag_tefxd* d = p->tefxd0;
                if (d && d->side[0] <= 2 && d->side[1] <= 2 && !d->bte)
                    ++hits;
                else
                    rejected = true;
                p = p->next;
            } while (p != list && !rejected);
        }
        (void)ag_db_tefxdpl(&list);
        // The next ray starts from the face that was met. If that is the ray's own face, its ring
        // neighbour is taken, because the same start would give the same ray.
        if (rejected) {
            *again = f == face ? face->next : f;
            (void)ag_db_te(&ray);
            return -1;
        }
        f = f->next;
    } while (f && f != shell->face0);
    (void)ag_db_te(&ray);
    return hits;
}

} // namespace

void ag_sh_set_outer(AG_SHELL* shell)
{
    if (!shell)
        return;
    AG_FACE* face = shell->face0;
    if (!face) {
        shell->outer = 0;
        return;
    }
    do {
        if (ag_n_face_null_twin(face, 1)) {
            shell->outer = 0;
            return;
        }
        face = face->next;
    } while (face && face != shell->face0);
    // The test for open tedges comes first, so an open shell is reset to 0 even if it had a value.
    if (shell->outer != 0)
        return;
    double lo[3], hi[3];
    ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(shell));
    if (!box || ag_box_get_corners(box, 3, lo, hi) != 0)
        return;
    // Longer than any distance inside the box, so with a unit normal the ray ends outside it: a 3
    // x 4 x 12 box has diagonal 13 and gives 15.6.
    const double length = 1.2 * ag_v_dist(lo, hi, 3);
    AG_FACE* start = shellOuterNearestFace(shell, hi);
    for (int attempt = 0; attempt <= 20; ++attempt) {
        AG_FACE* again = nullptr;
        const int hits = shellOuterRay(shell, start, length, &again);
        // outer stays 0, so a later call tries again, whereas the 2 set after the last attempt is
        // kept.
        if (hits == -2)
            return;
        if (hits >= 0) {
            // The ray starts on a face, and that point can count as a crossing: on a convex shell
            // the outward ray then has 1 and the inward ray 2.
            shell->outer = (hits == 0 || hits % 2 == 1) ? 1 : -1;
            return;
        }
        start = again;
    }
    shell->outer = 2;
}
