#include "agTestAnalytic.h"

#include "agTestSurfaces.h"

#include <cmath>
#include <cstddef>

const std::vector<double> agTestHalfCircleKnots = {0, 0, 1, 1, 2, 2};
const std::vector<double> agTestFullCircleKnots = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};

ag_surface* agTestRevolve(const std::vector<agTestProfilePoint>& profile, int mp, const std::vector<double>& pk,
                          int stype, const agTestFrame& frame, bool transposed, int arcs)
{
    // The circle: 2 arcs + 1 control points at the corners of the arcs, knots doubled.
    const double step = 2.0 * M_PI / arcs, half = std::cos(0.5 * step);
    std::vector<double> cx, cy, cw, ck;
    for (int i = 0; i <= 2 * arcs; ++i) {
        const double a = 0.5 * step * i, scale = i % 2 ? 1.0 / half : 1.0;
        cx.push_back(scale * std::cos(a));
        cy.push_back(scale * std::sin(a));
        cw.push_back(i % 2 ? half : 1.0);
    }
    for (int i = 0; i <= arcs; ++i)
        ck.insert(ck.end(), {double(i), double(i)});
    double Y[3] = {frame.Z[1] * frame.X[2] - frame.Z[2] * frame.X[1], frame.Z[2] * frame.X[0] - frame.Z[0] * frame.X[2],
                   frame.Z[0] * frame.X[1] - frame.Z[1] * frame.X[0]};
    bool ratProfile = false;
    for (const agTestProfilePoint& p : profile)
        ratProfile = ratProfile || p.w != 1.0;
    const std::size_t nc = cx.size(), np = profile.size();
    const std::size_t rows = transposed ? nc : np, columns = transposed ? np : nc;
    std::vector<double> points;
    for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t col = 0; col < columns; ++col) {
            const std::size_t i = transposed ? row : col;
            const agTestProfilePoint& p = profile[transposed ? col : row];
            for (int k = 0; k < 3; ++k)
                points.push_back(frame.O[k] + p.r * (cx[i] * frame.X[k] + cy[i] * Y[k]) + p.z * frame.Z[k]);
            points.push_back(p.w * cw[i]);
        }
    const int ratP = ratProfile ? 1 : 0;
    ag_surface* s = transposed ? agTestMakeSurface(3, mp, 2, pk, ck, points, ratP, 1)
                               : agTestMakeSurface(3, 2, mp, ck, pk, points, 1, ratP);
    if (s) {
        s->stype = stype;
        // The sides where the profile meets the axis collapse.
        const int pole = (profile.front().r == 0.0 ? 1 : 0) | (profile.back().r == 0.0 ? 2 : 0);
        (transposed ? s->poleu : s->polev) = pole;
    }
    return s;
}

std::vector<agTestProfilePoint> agTestSphereProfile(double R)
{
    const double s = std::sqrt(0.5);
    return {{0, -R, 1}, {R, -R, s}, {R, 0, 1}, {R, R, s}, {0, R, 1}};
}

std::vector<agTestProfilePoint> agTestTorusProfile(double R, double r)
{
    const double s = std::sqrt(0.5);
    const double x[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1}, y[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
    std::vector<agTestProfilePoint> p;
    for (int i = 0; i < 9; ++i)
        p.push_back({R + r * x[i], r * y[i], i % 2 ? s : 1.0});
    return p;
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
