/*
 * Builds surfaces for tests from control points: a surface of revolution is made about the z axis
 * and its net then moved in place into a frame, while a bilinear patch is assembled directly from
 * its four corners. Both builders return null when the underlying construction does.
 */
#include "agTestAnalytic.h"

#include "agTestSurfaces.h"

ag_surface* agTestTurned(const std::vector<agTestRevolve::ProfilePoint>& profile, int mp, const std::vector<double>& pk,
                         int stype, const agTestFrame& frame, bool transposed)
{
    ag_surface* s = agTestRevolve::revolve(profile, mp, pk, stype, transposed);
    if (!s)
        return nullptr;
    // Y = Z x X completes a right-handed frame; Z = (0, 0, 1) and X = (1, 0, 0) give Y = (0, 1,
    // 0), so the default frame moves nothing.
    const double Y[3] = {frame.Z[1] * frame.X[2] - frame.Z[2] * frame.X[1],
                         frame.Z[2] * frame.X[0] - frame.Z[0] * frame.X[2],
                         frame.Z[0] * frame.X[1] - frame.Z[1] * frame.X[0]};
    // The points are real coordinates with their weights: moved as points.
    for (ag_snode* row = ag_srf_corner(s); row; row = row->vnext)
        for (ag_snode* p = row; p; p = p->unext) {
            if (!p->Pw)
                continue;
            // Copied first, because the loop overwrites Pw while later coordinates still need the
            // old values.
            const double x = p->Pw[0], y = p->Pw[1], z = p->Pw[2];
            for (int k = 0; k < 3; ++k)
                p->Pw[k] = frame.O[k] + x * frame.X[k] + y * Y[k] + z * frame.Z[k];
        }
    // Bit 1 marks a pole at the profile's start, bit 2 at its end, so radii 0, 1, 0 give 3; the
    // test is exact.
    const int pole = (profile.front().r == 0.0 ? 1 : 0) | (profile.back().r == 0.0 ? 2 : 0);
    (transposed ? s->poleu : s->polev) = pole;
    return s;
}

const std::vector<double>& agTestFullCircleKnots()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<double> knots = agTestRevolve::UnitCircle(4).knots;
    return knots;
}

ag_surface* agTestBilinear(const double* P00, const double* P10, const double* P01, const double* P11, int stype)
{
    std::vector<double> points;
    for (const double* P : {P00, P10, P01, P11})
        points.insert(points.end(), P, P + 3);
    ag_surface* s = agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, points);
    if (s)
        s->stype = stype;
    return s;
}
