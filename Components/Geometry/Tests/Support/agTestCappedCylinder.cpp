#include "agTestCappedCylinder.h"

#include "Projection/agFaceShell.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agSpline.h"
#include "agSurface.h"
#include "agTestAnalytic.h"
#include "agTestTopology.h"

#include <vector>

namespace {

// The circle of the disc's parameter square [0, 1]^2 (centre (0.5, 0.5), radius 0.5) counter-
// clockwise with the cylinder rim's rational parameter shifted by shift: the same arcs, so its
// point at each parameter lies under the rim's point there. Closed exactly.
ag_curve* cappedCylinderDiscCircle(double shift)
{
    const agTestRevolve::UnitCircle c(4);
    std::vector<double> P, knots;
    for (std::size_t i = 0; i < c.x.size(); ++i)
        P.insert(P.end(), {0.5 + 0.5 * c.x[i], 0.5 + 0.5 * c.y[i], c.w[i]});
    P[P.size() - 3] = P[0];
    P[P.size() - 2] = P[1];
    for (double k : c.knots)
        knots.push_back(k + shift);
    int err = 0;
    const int n = static_cast<int>(c.x.size()) - 2;
    ag_spline* bs = ag_bs_array(2, n, knots.data(), 0, P.data(), 2, 1, &err);
    if (!bs)
        return nullptr;
    ag_curve* crv = ag_crv_bs(bs);
    ag_set_form_bs_invalid(bs);
    (void)ag_set_form_bs(bs);
    ag_set_form_crv_invalid(crv);
    (void)ag_set_form_crv(crv);
    return crv;
}

// The disc at height z below the rim tedge (normal up; flipnorm turns it down). The bottom rim
// runs counter-clockwise over [0, 4] (revedge 0); the top rim runs clockwise over [0, 4], so the
// disc's counter-clockwise circle runs against it over [-4, 0] (revedge 1).
AG_FACE* cappedCylinderDisc(double r, double z, AG_TEDGE* rim, bool top)
{
    const double o[3] = {-r, -r, z}, a[3] = {2 * r, 0, 0}, b[3] = {0, 2 * r, 0};
    ag_surface* plane = agTestPlanePatch(o, a, b);
    plane->stype = AG_PLANE;
    AG_TEDGE* te = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0.0, top ? 1 : 0, -1, 1,
                             cappedCylinderDiscCircle(top ? -4.0 : 0.0), 0.0, rim);
    AG_BOUNDARY* bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, te);
    return ag_bld_face(nullptr, nullptr, nullptr, plane, top ? 0 : 1, 0, bnd);
}

} // namespace

AG_FACE* agTestCylinderFace(double r, double h)
{
    ag_surface* cyl = agTestTurned({{r, 0, 1}, {r, h, 1}}, 1, {0, 1}, AG_CYLINDER);
    if (!cyl)
        return nullptr;
    cyl->formu = 1;
    return ag_face_srf(cyl);
}

AG_SHELL* agTestCappedCylinder(double r, double h)
{
    AG_FACE* wall = agTestCylinderFace(r, h);
    if (!wall)
        return nullptr;
    AG_TEDGE* bottomRim = wall->ob->te0;
    AG_TEDGE* topRim = bottomRim->next->next;
    AG_FACE* bottom = cappedCylinderDisc(r, 0.0, bottomRim, false);
    AG_FACE* top = cappedCylinderDisc(r, h, topRim, true);
    AG_FACE* faces[3] = {wall, bottom, top};
    for (int k = 0; k < 3; ++k) {
        faces[k]->next = faces[(k + 1) % 3];
        faces[k]->prev = faces[(k + 2) % 3];
    }
    return ag_bld_sh(nullptr, nullptr, nullptr, 0, wall);
}
