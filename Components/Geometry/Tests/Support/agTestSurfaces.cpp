/*
 * Builds B-spline surfaces from plain vectors of knots and points. agTestMakeSurface allocates the
 * node grid, writes the knots along both directions from its corner and then fills the control
 * points from node0. The two bicubic builders only compute knots and points for it.
 */
#include "agTestSurfaces.h"

#include "agKernel.h"

#include <cmath>
#include <cstddef>

namespace {

// Gives the grid line starting at first the knots, sharing one double between equal neighbours.
bool assignKnots(ag_snode* first, bool alongU, const std::vector<double>& values)
{
    double* last = nullptr;
    ag_snode* p = first;
    // Walks one grid line per knot. A grid with fewer lines than knots fails inside the loop; one
    // with more leaves p non-null and fails at the return.
    for (std::size_t i = 0; i < values.size(); ++i, p = alongU ? p->unext : p->vnext) {
        if (!p)
            return false;
        // Equality is exact, so 0, 0, 0, 1, 2, 2, 2 takes three doubles, and repeated knots can be
        // recognised by their shared pointer.
        if (!last || *last != values[i]) {
            last = ag_al_dbl(1);
            if (!last)
                return false;
            *last = values[i];
        }
        // Every node across the line gets the same pointer, not a copy of the value.
        for (ag_snode* q = p; q; q = alongU ? q->vnext : q->unext)
            (alongU ? q->u : q->v) = last;
    }
    return p == nullptr;
}

} // namespace

ag_surface* agTestMakeSurface(int dim, int mu, int mv, const std::vector<double>& uKnots,
                              const std::vector<double>& vKnots, const std::vector<double>& points, int ratu, int ratv,
                              int formu, int formv)
{
    // Inverts the knot count nu + 2 mu - 1: seven knots of degree 3 give 7 - 6 + 1 = 2 spans, and
    // so mu + nu = 5 control points.
    const int nu = static_cast<int>(uKnots.size()) - 2 * mu + 1;
    const int nv = static_cast<int>(vKnots.size()) - 2 * mv + 1;
    ag_surface* srf = ag_bld_srf(dim, 0, mu, mv, nu, nv, ratu, ratv, formu, formv);
    if (!srf)
        return nullptr;
    ag_snode* corner = ag_srf_corner(srf);
    if (!assignKnots(corner, true, uKnots) || !assignKnots(corner, false, vKnots)) {
        ag_db_srf(&srf);
        return nullptr;
    }
    const int w = ag_srf_point_len(srf);
    std::size_t at = 0;
    // Points start at node0, not at the corner: for degree 3 and two spans there are seven knot
    // lines but only five control points each way.
    ag_snode* row = srf->node0;
    for (int j = 0; j < mv + nv; ++j, row = row->vnext) {
        ag_snode* p = row;
        for (int i = 0; i < mu + nu; ++i, p = p->unext)
            for (int k = 0; k < w; ++k)
                p->Pw[k] = at < points.size() ? points[at++] : 0.0;
    }
    return srf;
}

ag_surface* agTestBicubicS1()
{
    const std::vector<double> knots = {0, 0, 0, 1, 2, 2, 2};
    const double z[5][5] = {{0, 1, 0, 2, 1}, {1, 3, 2, 0, 1}, {0, 2, 4, 1, 0}, {2, 0, 1, 3, 2}, {1, 1, 0, 2, 0}};
    std::vector<double> points;
    // j is the outer loop because points are taken row by row in v, while z is indexed [i][j]; the
    // second point is (1, 0, z[1][0]) = (1, 0, 1).
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            points.push_back(i);
            points.push_back(j);
            points.push_back(z[i][j]);
        }
    return agTestMakeSurface(3, 3, 3, knots, knots, points);
}

ag_surface* agTestWavyBicubic(int spans)
{
    // Two extra knots at each end give the threefold end knots of a clamped cubic: spans = 2
    // yields 0, 0, 0, 1, 2, 2, 2.
    std::vector<double> knots = {0, 0};
    for (int i = 0; i <= spans; ++i)
        knots.push_back(i);
    knots.push_back(spans);
    knots.push_back(spans);
    std::vector<double> points;
    const int n = spans + 3;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            points.push_back(i);
            points.push_back(j);
            points.push_back(std::sin(0.7 * i) * std::cos(0.3 * j) + 0.1 * i * j / n);
        }
    return agTestMakeSurface(3, 3, 3, knots, knots, points);
}
