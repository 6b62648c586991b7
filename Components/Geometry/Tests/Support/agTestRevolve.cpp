/*
 * Builds surfaces of revolution as tensor products of a profile and a rational circle about the z
 * axis. UnitCircle supplies the circle's points, weights and knots; revolve multiplies them with
 * the profile and hands the net to agTestMakeSurface. The profile functions return points to pass
 * to revolve, together with matching knots.
 */
#include "agTestRevolve.h"

#include "agTestSurfaces.h"

#include <cmath>
#include <cstddef>

namespace agTestRevolve {

const std::vector<double> kLine = {0, 1};
const std::vector<double> kHalfCircle = {0, 0, 1, 1, 2, 2};
const double kS = std::sqrt(0.5);

// Even points lie on the circle and odd ones are the corners where neighbouring tangents meet, at
// distance 1 / c. With k = 4 the first corner is (1, 1) with weight sqrt(1/2). k must be at least
// 3, since for k = 2 the half sweep is 90 degrees and c vanishes.
UnitCircle::UnitCircle(int k)
{
    const double step = 2.0 * M_PI / k;
    const double c = std::cos(0.5 * step);
    for (int i = 0; i <= 2 * k; ++i) {
        const double a = 0.5 * step * i;
        const double scale = i % 2 ? 1.0 / c : 1.0;
        x.push_back(scale * std::cos(a));
        y.push_back(scale * std::sin(a));
        w.push_back(i % 2 ? c : 1.0);
    }
    for (int i = 0; i <= k; ++i) {
        knots.push_back(i);
        knots.push_back(i);
    }
}

ag_surface* revolve(const std::vector<ProfilePoint>& profile, int mp, const std::vector<double>& pk, int stype,
                    bool transposed, int k)
{
    const UnitCircle c(k);
    bool ratProfile = false;
    for (const ProfilePoint& p : profile)
        ratProfile = ratProfile || p.w != 1.0;
    std::vector<double> points;
    const std::size_t nc = c.x.size(), np = profile.size();
    const std::size_t rows = transposed ? nc : np, columns = transposed ? np : nc;
    // Rows run along v and columns along u, so transposing swaps which of the two indices walks
    // the circle.
    for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t col = 0; col < columns; ++col) {
            const std::size_t i = transposed ? row : col; // circle index
            const ProfilePoint& p = profile[transposed ? col : row];
            // Coordinates are not multiplied by the weight; the weight is the product of the
            // profile's and the circle's.
            points.insert(points.end(), {p.r * c.x[i], p.r * c.y[i], p.z, p.w * c.w[i]});
        }
    const int ratCircle = 1, ratP = ratProfile ? 1 : 0;
    ag_surface* s = transposed ? agTestMakeSurface(3, mp, 2, pk, c.knots, points, ratP, ratCircle)
                               : agTestMakeSurface(3, 2, mp, c.knots, pk, points, ratCircle, ratP);
    if (s)
        s->stype = stype;
    return s;
}

std::vector<ProfilePoint> sphereProfile(double R)
{
    // The radius is 0 at both ends, so each end row collapses to a pole.
    return {{0, -R, 1}, {R, -R, kS}, {R, 0, 1}, {R, R, kS}, {0, R, 1}};
}

std::vector<ProfilePoint> torusProfile(double R, double r)
{
    std::vector<ProfilePoint> p;
    const UnitCircle c(4);
    for (std::size_t i = 0; i < c.x.size(); ++i)
        p.push_back({R + r * c.x[i], r * c.y[i], c.w[i]});
    return p;
}

} // namespace agTestRevolve
