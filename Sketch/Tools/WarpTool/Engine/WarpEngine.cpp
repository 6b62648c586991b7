/*
 * Turns a quad of four straight sides into a grid of vertices with texture coordinates, and maps
 * between points of the quad and coordinates of the content. Changing the quad, the sample tile or
 * the interaction state only marks the grid dirty; rebuildDirtyGrid does the work later, and both
 * bias methods call it before they read the grid. A build samples the sides, blends the interior
 * from them, then applies perspective and finally bias, each step reading the arrays the one
 * before left. Lookups scan the cells row by row, solve for the position inside the cell found and
 * blend that cell's corners in the other space. Bias points handed out are remembered in a table
 * that all engines share.
 */
#include "WarpEngine.h"

#include "CornerWarpSolver.h"
#include "PaintManager.h"
#include "PerspWarpSolver.h"
#include "ilAWTiledImage.h"
#include "ilSIDImage.h"

#include "awOSStopWatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

using awLinear::Point2;
using awLinear::Point2Flt;
using awLinear::PointFlt;

namespace {

// The sign tells on which side of a the vector b lies, and zero means they are parallel; the cell
// and orientation tests rest on that sign.
double meshCross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// z of the cross product of (a - o) and (b - o).
double meshCrossAt(const Point2Flt& a, const Point2Flt& o, const Point2Flt& b, const Point2Flt& ob)
{
    // Each vector brings its own origin, and the callers pass the same point for o and ob. The
    // floats are widened before subtracting, so nearby vertices far from the origin keep their
    // difference.
    return meshCross(double(a.x) - o.x, double(a.y) - o.y, double(b.x) - ob.x, double(b.y) - ob.y);
}

bool meshFinite(const PointFlt& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Segments for an edge of length: the fine count, or while a grip is dragged about L / 128 (at
// least 50) but never more than the fine count. Computed in double and capped before any
// conversion, so a side dragged to any length stays bounded.
int meshSegments(double length, bool interaction)
{
    // A side of 1000 pixels gets 250 fine segments. While a grip is dragged it gets trunc(7.8125 +
    // 0.5) = 8, raised to 50. A side of 100 pixels has only 25 fine segments, so it keeps 25 in
    // both modes.
    const double cap = WarpEngine::kMaxSegments;
    double segments = std::min(std::trunc(length / WarpEngine::kGridStep), cap);
    if (interaction)
        segments = std::min(std::max(std::min(std::trunc(length * 0.0078125 + 0.5), cap), 50.0), segments);
    // Written as a negated test so that a NaN length also ends at one segment. A side shorter than
    // the grid step truncates to 0 and is raised here too, which keeps the later divisions by the
    // segment count valid.
    if (!(segments >= 1.0))
        segments = 1.0;
    return static_cast<int>(segments);
}

// The integer bounds of a box of vertices, in double so that a quad far beyond the canvas
// limits fails the size check instead of overflowing an int; false when no canvas could hold it.
bool meshValidBounds(double minX, double minY, double maxX, double maxY, ilTile& bounds)
{
    // Rounding goes outwards so the tile covers fractional vertices: x from -0.5 to 10.2 gives x0
    // = -1 and a width of 11 - (-1) = 12.
    const double x0 = std::floor(minX), y0 = std::floor(minY);
    const double width = std::ceil(maxX) - x0, height = std::ceil(maxY) - y0;
    const double limit = 2147483647.0;
    // The range test must come before isValidSize, because converting a double outside the int
    // range is undefined. The negated form also rejects NaN, for which every comparison is false.
    // On failure bounds is left as it was.
    if (!(std::fabs(x0) < limit && std::fabs(y0) < limit && width < limit && height < limit) ||
        !PaintCore.isValidSize(static_cast<int>(width), static_cast<int>(height)))
        return false;
    bounds = ilTile(static_cast<int>(x0), static_cast<int>(y0), 0, static_cast<int>(width), static_cast<int>(height), 1);
    return true;
}

// The bilinear blend of four corners at (s, t), written as its Coons form.
Point2Flt meshBlend(double s, double t, const Point2Flt& p00, const Point2Flt& p10, const Point2Flt& p01,
                    const Point2Flt& p11)
{
    // Blending left with right and bottom with top gives the bilinear value twice, so the corner
    // blend is taken off once. With a00 = a01 = 0, a10 = a11 = 10 and s = t = 0.5 this is 5 + 5 -
    // 5 = 5.
    const auto axis = [&](double a00, double a10, double a01, double a11) {
        const double left = a00 + t * (a01 - a00), right = a10 + t * (a11 - a10);
        const double bottom = a00 + s * (a10 - a00), top = a01 + s * (a11 - a01);
        return (1.0 - s) * left + s * right + (1.0 - t) * bottom + t * top -
               ((1.0 - s) * (1.0 - t) * a00 + s * (1.0 - t) * a10 + (1.0 - s) * t * a01 + s * t * a11);
    };
    return Point2Flt(static_cast<float>(axis(p00.x, p10.x, p01.x, p11.x)),
                     static_cast<float>(axis(p00.y, p10.y, p01.y, p11.y)));
}

// The power curve that maps the bias coordinate b to 0.5; identity for b at 0.5 or outside (0, 1).
float meshBiased(float value, float bias)
{
    // A bias of 0.25 gives k = 0.5, and 0.25 to the power 0.5 is 0.5. The values 0 and 1 stay
    // where they are, so the content's edges do not move. The strict limits keep log10 away from
    // 0.
    if (bias > 0.0f && bias < 0.5f) {
        const double k = std::log10(0.5) / std::log10(double(bias));
        return static_cast<float>(std::pow(double(value), k));
    }
    // The same curve mirrored, so that it acts from the far end: a bias of 0.75 gives k = 0.5 and
    // 1 - 0.25^0.5 = 0.5.
    if (bias > 0.5f && bias < 1.0f) {
        const double k = std::log10(0.5) / std::log10(1.0 - double(bias));
        return static_cast<float>(1.0 - std::pow(1.0 - double(value), k));
    }
    return value;
}


// The texture coordinates of the bias points handed out (getBiasPosition), with the quad they
// were found on. A warp state keeps the bias as that point; finding its coordinate again through
// the grid's cells gives one a hair off (the point was rounded to floats, the cells are bilinear
// pieces of the map), and a bias a hair off bakes a slightly different warp. setBias takes the
// remembered coordinate back when the point and the quad are the very ones, so an undone and
// redone warp bakes the same bytes. The last kWarpBiasMemoSize points; main thread only.
struct WarpBiasMemo {
    // In the order getBoundaryPoints fills them: (0, 1), (0, 0), (1, 0), (1, 1). Both users must
    // pass the corners in that order or nothing matches.
    PointFlt corners[4];
    PointFlt point;
    float u = 0.0f, v = 0.0f;
    // False marks a slot not filled yet, whose zeroed contents must not match a real quad.
    bool used = false;
};
constexpr std::size_t kWarpBiasMemoSize = 64;
// A ring at file scope, so an entry outlives the engine that wrote it and can serve a later one.
std::array<WarpBiasMemo, kWarpBiasMemoSize> s_warpBiasMemos;
// The slot written next; once the ring is full this is the oldest entry, and the newest sits just
// before it.
std::size_t s_warpBiasMemoNext = 0;

// Exact equality on purpose: a tolerance would let a slightly different point take over a
// remembered bias. z takes no part.
bool warpBiasSamePoint(const PointFlt& a, const PointFlt& b) { return a.x == b.x && a.y == b.y; }

// The remembered u and v are not compared, so several entries can match the same quad and point;
// the callers settle which one counts.
bool warpBiasMemoMatches(const WarpBiasMemo& m, const PointFlt (&corners)[4], const PointFlt& point)
{
    if (!m.used || !warpBiasSamePoint(m.point, point))
        return false;
    for (int i = 0; i < 4; ++i)
        if (!warpBiasSamePoint(m.corners[i], corners[i]))
            return false;
    return true;
}
} // namespace

WarpEngine::WarpEngine() { setResampleFilter(eNearest, 4, 4); }

WarpEngine::~WarpEngine() = default;

bool WarpEngine::getBoundaryPoints(PointFlt& p01, PointFlt& p00, PointFlt& p10, PointFlt& p11)
{
    if (m_boundary.size() != 4)
        return false;
    const auto toPoint = [](const Point2& p) { return PointFlt(float(p.x), float(p.y), 0.0f); };
    p00 = toPoint(m_boundary[0].origin);
    p01 = toPoint(m_boundary[0].eval(1.0));
    p10 = toPoint(m_boundary[2].origin);
    p11 = toPoint(m_boundary[2].eval(1.0));
    return true;
}

void WarpEngine::setBoundaryPoints(const PointFlt& p01, const PointFlt& p00, const PointFlt& p10, const PointFlt& p11)
{
    const auto toPoint = [](const PointFlt& p) { return Point2(p.x, p.y); };
    if (m_boundary.size() < 4)
        m_boundary.resize(4);
    // Opposite sides run the same way, 0 and 2 towards v = 1, 1 and 3 towards u = 1. Equal steps
    // on a pair therefore belong to the same row or column; reversing one line would twist the
    // grid.
    m_boundary[0] = awLinear::ParamLine2(toPoint(p00), toPoint(p01));
    m_boundary[1] = awLinear::ParamLine2(toPoint(p00), toPoint(p10));
    m_boundary[2] = awLinear::ParamLine2(toPoint(p10), toPoint(p11));
    m_boundary[3] = awLinear::ParamLine2(toPoint(p01), toPoint(p11));
    m_gridDirty = true;
}

void WarpEngine::setSampleTile(const ilTile& tile)
{
    m_sampleTile = tile;
    m_gridDirty = true;
}

ilSIDImage* WarpEngine::getSampleImage() { return m_sample.get(); }

void WarpEngine::setSampleImage(ilSIDImage* image)
{
    m_sample = image;
    m_renderedInto = nullptr;
    m_outputDirty = true;
}

void WarpEngine::setInInteraction(bool on)
{
    // Leaving early when nothing changes spares a needless rebuild on repeated calls.
    if (on == m_inInteraction)
        return;
    m_inInteraction = on;
    // The mode decides how many segments a side gets, so the grid has to be made again at the
    // other density.
    m_gridDirty = true;
}

void WarpEngine::setResampleFilter(EResampleFilterType type, int width, int height)
{
    // The size is stored before anything is created, so _ensureCreateResampleFilter can apply it
    // if no filter comes out of this call.
    m_filterWidth = width;
    m_filterHeight = height;
    // A held filter of the same type is only resized, which any other holder of that reference
    // sees as well.
    if (m_filter && type == m_filterType) {
        m_filter->setFilterSize(width, height);
    } else {
        m_filter = nullptr;
        m_filterType = type;
        m_filter = createResampleFilter(type, ResampleFilter::eClampToEdge);
        if (m_filter)
            m_filter->setFilterSize(width, height);
    }
    m_outputDirty = true;
}

aw::Reference<ResampleFilter> WarpEngine::_ensureCreateResampleFilter()
{
    // Tries again with the stored type and size when no filter is held; the result can still be
    // null if the creation yields none.
    if (!m_filter) {
        m_filter = createResampleFilter(m_filterType, ResampleFilter::eClampToEdge);
        if (m_filter)
            m_filter->setFilterSize(m_filterWidth, m_filterHeight);
    }
    return m_filter;
}

void WarpEngine::clearGrid()
{
    m_points.clear();
    m_uv.clear();
    m_uvUnbiased.clear();
    m_rows = m_columns = 0;
    m_bounds = ilTile();
}

bool WarpEngine::tessellateEdges(int segmentsU, int segmentsV)
{
    // Emptying the grid first means that each early return below leaves zero rows and columns,
    // which the lookups take as having no grid.
    clearGrid();
    if (m_boundary.size() != 4)
        return false;
    PointFlt corners[4];
    getBoundaryPoints(corners[0], corners[1], corners[2], corners[3]);
    for (const PointFlt& c : corners)
        if (!meshFinite(c))
            return false;
    // The bilinear grid lies within its corners' box and holds the corners, so the grid's bounds
    // are known before a vertex is made: a quad too large for a canvas allocates nothing.
    double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const PointFlt& c : corners) {
        minX = std::min(minX, double(c.x));
        maxX = std::max(maxX, double(c.x));
        minY = std::min(minY, double(c.y));
        maxY = std::max(maxY, double(c.y));
    }
    if (!meshValidBounds(minX, minY, maxX, maxY, m_bounds))
        return false;

    // The longer of two opposite sides sets the count for both, so cells on the longer side do not
    // stretch beyond the step. Sides of 400 and 200 pixels along u give 100 segments and 101
    // columns when not dragging.
    const double lengthU = std::max(m_boundary[1].vector.length(), m_boundary[3].vector.length());
    const double lengthV = std::max(m_boundary[0].vector.length(), m_boundary[2].vector.length());
    // Counts asked for by the caller are capped too, which keeps the array sizes below bounded.
    const int su = segmentsU > 0 ? std::min(segmentsU, kMaxSegments) : meshSegments(lengthU, m_inInteraction);
    const int sv = segmentsV > 0 ? std::min(segmentsV, kMaxSegments) : meshSegments(lengthV, m_inInteraction);
    m_columns = su + 1;
    m_rows = sv + 1;
    const std::size_t count = std::size_t(m_rows) * std::size_t(m_columns);
    m_points.assign(count, Point2Flt());
    m_uv.assign(count, Point2Flt());
    m_uvUnbiased.assign(count, Point2Flt());

    const auto at = [this](int row, int column) { return std::size_t(row) * std::size_t(m_columns) + std::size_t(column); };
    // Dividing i by n makes the last sample exactly 1.0, so a side ends on its corner without
    // accumulated steps.
    const auto sample = [](const awLinear::ParamLine2& line, int i, int n) {
        const Point2 p = line.eval(double(i) / double(n));
        return Point2Flt(static_cast<float>(p.x), static_cast<float>(p.y));
    };
    for (int i = 0; i <= su; ++i) {
        m_points[at(0, i)] = sample(m_boundary[1], i, su);
        m_points[at(m_rows - 1, i)] = sample(m_boundary[3], i, su);
    }
    // The corners are written a second time here; both sides meeting at a corner were built from
    // the same point, so the values agree.
    for (int k = 0; k <= sv; ++k) {
        m_points[at(k, 0)] = sample(m_boundary[0], k, sv);
        m_points[at(k, m_columns - 1)] = sample(m_boundary[2], k, sv);
    }

    // Boundary texture coordinates by arc length along each side (running sums in float).
    const auto arcLengths = [&](auto index, int n, std::vector<float>& out) {
        out.assign(std::size_t(n) + 1, 0.0f);
        for (int i = 1; i <= n; ++i)
            out[std::size_t(i)] = out[std::size_t(i) - 1] + awLinear::distance(m_points[index(i - 1)], m_points[index(i)]);
    };
    // A side whose ends coincide has a total length of 0 and yields 0 instead of dividing by zero.
    const auto fraction = [](const std::vector<float>& s, int i) {
        const float total = s.back();
        return total > 0.0f ? s[std::size_t(i)] / total : 0.0f;
    };
    std::vector<float> s0, s1, s2, s3;
    arcLengths([&](int k) { return at(k, 0); }, sv, s0);
    arcLengths([&](int k) { return at(k, m_columns - 1); }, sv, s2);
    arcLengths([&](int i) { return at(0, i); }, su, s1);
    arcLengths([&](int i) { return at(m_rows - 1, i); }, su, s3);
    // The ends are skipped because two sides share each corner; the corners get exact 0 and 1
    // values further down, free of rounding and of the zero-length case.
    for (int k = 1; k < sv; ++k) {
        m_uv[at(k, 0)] = Point2Flt(0.0f, fraction(s0, k));
        m_uv[at(k, m_columns - 1)] = Point2Flt(1.0f, fraction(s2, k));
    }
    for (int i = 1; i < su; ++i) {
        m_uv[at(0, i)] = Point2Flt(fraction(s1, i), 0.0f);
        m_uv[at(m_rows - 1, i)] = Point2Flt(fraction(s3, i), 1.0f);
    }
    m_uv[at(0, 0)] = Point2Flt(0.0f, 0.0f);
    m_uv[at(0, m_columns - 1)] = Point2Flt(1.0f, 0.0f);
    m_uv[at(m_rows - 1, 0)] = Point2Flt(0.0f, 1.0f);
    m_uv[at(m_rows - 1, m_columns - 1)] = Point2Flt(1.0f, 1.0f);
    return true;
}

void WarpEngine::generateGrid(int segmentsU, int segmentsV)
{
    if (!tessellateEdges(segmentsU, segmentsV))
        return;
    const int n = m_rows, c = m_columns;
    const auto at = [c](int row, int column) { return std::size_t(row) * std::size_t(c) + std::size_t(column); };
    const double nm = n - 1, cm = c - 1;
    // Coons patch: the blend of the two facing rows plus that of the two facing columns, less the
    // corners, which were counted twice. In a 3 x 3 grid over a square 8 wide, the middle x is (4
    // + 4) / 2 + (0 + 8) / 2 - 16 / 4 = 4. The divisors are at least 1, since each side has at
    // least one segment.
    const auto coons = [&](std::vector<Point2Flt>& p, int i, int j) {
        const auto axis = [&](float Point2Flt::*m) {
            const double edges = ((nm - i) * double(p[at(0, j)].*m) + i * double(p[at(n - 1, j)].*m)) / nm +
                                 ((cm - j) * double(p[at(i, 0)].*m) + j * double(p[at(i, c - 1)].*m)) / cm;
            const double corners = ((nm - i) * (cm - j) * double(p[at(0, 0)].*m) + i * (cm - j) * double(p[at(n - 1, 0)].*m) +
                                    (nm - i) * j * double(p[at(0, c - 1)].*m) + i * j * double(p[at(n - 1, c - 1)].*m)) /
                                   (nm * cm);
            return static_cast<float>(edges - corners);
        };
        return Point2Flt(axis(&Point2Flt::x), axis(&Point2Flt::y));
    };
    // Boundary vertices reproduce themselves, so the interior is written in place.
    for (int i = 1; i < n - 1; ++i)
        for (int j = 1; j < c - 1; ++j) {
            m_points[at(i, j)] = coons(m_points, i, j);
            m_uv[at(i, j)] = coons(m_uv, i, j);
        }
    // Copied before perspective and bias, so the unbiased set is complete even when
    // applyPerspective returns early or skips vertices.
    m_uvUnbiased = m_uv;

    // The bounds are taken again from the float vertices, which may have been rounded slightly
    // past the box of the corners.
    float minX = m_points[0].x, maxX = minX, minY = m_points[0].y, maxY = minY;
    for (const Point2Flt& p : m_points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (!meshValidBounds(minX, minY, maxX, maxY, m_bounds)) {
        clearGrid();
        return;
    }
    // Perspective has to come first: applyBias derives m_uv from m_uvUnbiased, which
    // applyPerspective updates. In the other order the bias would be overwritten.
    applyPerspective();
    applyBias();
}

bool WarpEngine::isPerspectiveTransform() const
{
    if (m_boundary.size() != 4)
        return false;
    // The corners go round the quad as a = (0, 1), b = (0, 0), c = (1, 0), d = (1, 1), so v1 to v4
    // are its sides in turn and w1 and w2 its diagonals.
    const Point2 a = m_boundary[0].eval(1.0), b = m_boundary[0].origin, c = m_boundary[2].origin,
                 d = m_boundary[2].eval(1.0);
    const auto cross = [](const awLinear::Vector2& p, const awLinear::Vector2& q) { return p.x * q.y - p.y * q.x; };
    const awLinear::Vector2 v1 = b - a, v2 = c - b, v3 = d - c, v4 = a - d, w1 = c - a, w2 = d - b;
    const double c12 = cross(v1, v2), c24 = cross(v2, v4);
    // Rejects a quad that is flat at b and whose sides bc and da are parallel as well, before the
    // sign tests work on values near zero.
    if (c12 * c12 < awLinear::epsilonTol && c24 * c24 < awLinear::epsilonTol)
        return false;
    // b and d must lie on opposite sides of the diagonal ac. For the unit square the two products
    // are 1 and -1, so the test passes; a product of 0 means a corner on the diagonal and is
    // refused.
    if (cross(v1, w1) * cross(v3, w1) >= 0.0)
        return false;
    // The same test for a and c about the diagonal bd. A dented or self-crossing quad fails one of
    // the two.
    return cross(v2, w2) * cross(v4, w2) < 0.0;
}

void WarpEngine::applyPerspective()
{
    // A quad that is not convex keeps the arc-length coordinates from generateGrid.
    if (m_rows < 2 || m_columns < 2 || !isPerspectiveTransform())
        return;
    const int n = m_rows, c = m_columns;
    const auto at = [c](int row, int column) { return std::size_t(row) * std::size_t(c) + std::size_t(column); };
    // The solver is given the width and height of the bounds, so the corners are moved to have the
    // bounds' corner as their origin.
    const auto local = [&](const Point2Flt& p) {
        return Point2(double(p.x) - m_bounds.x, double(p.y) - m_bounds.y);
    };
    const Point2 q00 = local(m_points[at(0, 0)]), q01 = local(m_points[at(n - 1, 0)]),
                 q11 = local(m_points[at(n - 1, c - 1)]), q10 = local(m_points[at(0, c - 1)]);
    // Corners in the order (0, 0), (0, 1), (1, 1), (1, 0), the same one computePoint uses for its
    // solver.
    const Rect8f quad{float(q00.x), float(q00.y), float(q01.x), float(q01.y),
                      float(q11.x), float(q11.y), float(q10.x), float(q10.y)};
    PerspectiveWarpSolver solver(quad, float(m_bounds.nx), float(m_bounds.ny), 1.0, 1.0);
    solver.init();
    if (solver.isSingular())
        return;
    const awLinear::ParamLine2 sideU0(q00, q01), sideU1(q10, q11), sideV0(q00, q10), sideV1(q01, q11);
    for (std::size_t k = 0; k < m_uv.size(); ++k) {
        const double u = m_uv[k].x, v = m_uv[k].y;
        // The two lines join facing sides at the vertex's present v and u, so their crossing is
        // the place in the quad that these coordinates stand for.
        const awLinear::ParamLine2 alongU(sideU0.eval(v), sideU1.eval(v)), alongV(sideV0.eval(u), sideV1.eval(u));
        double s = 0.0, t = 0.0;
        bool within = false;
        if (!awLinear::intersect(alongU, alongV, s, t, within))
            continue;
        const Point2 p = alongU.eval(s);
        float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
        // x and y go in as a position and come back as unit coordinates. A vertex without a
        // crossing or a solution keeps its earlier coordinates.
        if (!solver.getUnitUVForXY(x, y))
            continue;
        // Rounding can push a boundary vertex just past 0 or 1, and meshBiased would then raise a
        // negative number to a fractional power, giving NaN.
        m_uv[k] = Point2Flt(std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f));
        // Needed because applyBias starts from this array and would otherwise discard the
        // perspective result.
        m_uvUnbiased[k] = m_uv[k];
    }
}

void WarpEngine::applyBias()
{
    if (m_uvUnbiased.empty())
        return;
    m_uv.resize(m_uvUnbiased.size());
    // Reading the unbiased set each time keeps repeated calls from stacking one bias on another.
    for (std::size_t k = 0; k < m_uvUnbiased.size(); ++k)
        m_uv[k] = Point2Flt(meshBiased(m_uvUnbiased[k].x, m_biasU), meshBiased(m_uvUnbiased[k].y, m_biasV));
}

bool WarpEngine::rebuildDirtyGrid()
{
    if (!m_gridDirty)
        return false;
    awOS::StopWatch watch;
    watch.start();
    generateGrid(0, 0);
    std::printf("generateGrip time cost: %f. \n", watch.stop());
    // Cleared even when the quad gave no grid, so a bad quad is not tried again until something
    // marks the grid dirty.
    m_gridDirty = false;
    return true;
}

// --- Point and texture mapping

bool WarpEngine::isInVertexCell(const Point2Flt& q, const Point2Flt& p00, const Point2Flt& p10, const Point2Flt& p01,
                                const Point2Flt& p11)
{
    // Around the cell: a = p00, b = p10, d = p11, c = p01.
    const double z1 = meshCrossAt(p00, p01, q, p01), z2 = meshCrossAt(p11, p10, q, p10);
    if (z1 * z2 < 0.0)
        return false;
    const double z3 = meshCrossAt(p10, p00, q, p00), z4 = meshCrossAt(p01, p11, q, p11);
    return z3 * z4 >= 0.0;
}

void WarpEngine::clostestMeshGrid(float u, float v, bool unbiased, Point2Flt& t00, Point2Flt& t10, Point2Flt& t01,
                                  Point2Flt& t11, int& column, int& row) const
{
    const std::vector<Point2Flt>& uv = uvSet(unbiased);
    const auto at = [this](int r, int c) { return std::size_t(r) * std::size_t(m_columns) + std::size_t(c); };
    const auto distance = [&](const Point2Flt& t) { return std::fabs(u - t.x) + std::fabs(v - t.y); };
    float best = 0.0f;
    bool found = false;
    column = row = 0;
    for (int r = 0; r + 1 < m_rows; ++r)
        for (int c = 0; c + 1 < m_columns; ++c) {
            const float sum = distance(uv[at(r, c)]) + distance(uv[at(r, c + 1)]) + distance(uv[at(r + 1, c)]) +
                              distance(uv[at(r + 1, c + 1)]);
            // The strict comparison keeps the first cell in row order when two are equally near.
            if (!found || sum < best) {
                best = sum;
                found = true;
                column = c;
                row = r;
            }
        }
    // Without a single cell the corner outputs stay untouched and column and row are 0;
    // getPointFromUV rules this out by checking the grid size first.
    if (!found)
        return;
    t00 = uv[at(row, column)];
    t10 = uv[at(row, column + 1)];
    t01 = uv[at(row + 1, column)];
    t11 = uv[at(row + 1, column + 1)];
}

bool WarpEngine::getPointFromUV(float u, float v, Point2Flt& point, bool unbiased) const
{
    const std::vector<Point2Flt>& uv = uvSet(unbiased);
    if (uv.empty() || m_rows < 2 || m_columns < 2)
        return false;
    const auto at = [this](int r, int c) { return std::size_t(r) * std::size_t(m_columns) + std::size_t(c); };
    const Point2Flt q(u, v);
    for (int r = 0; r + 1 < m_rows; ++r)
        for (int c = 0; c + 1 < m_columns; ++c) {
            const Point2Flt &t00 = uv[at(r, c)], &t10 = uv[at(r, c + 1)], &t01 = uv[at(r + 1, c)],
                            &t11 = uv[at(r + 1, c + 1)];
            // Neighbouring cells share their edges, so a point on one is claimed by the first cell
            // in row order, which makes the answer repeatable.
            if (isInVertexCell(q, t00, t10, t01, t11)) {
                computePoint(u, v, t00, t10, t01, t11, c, r, point);
                return true;
            }
        }
    Point2Flt t00, t10, t01, t11;
    int column = 0, row = 0;
    // Reached for coordinates no cell holds, for instance because of rounding. It means the method
    // succeeds whenever there is a grid.
    clostestMeshGrid(u, v, unbiased, t00, t10, t01, t11, column, row);
    computePoint(u, v, t00, t10, t01, t11, column, row, point);
    return true;
}

void WarpEngine::computePoint(float u, float v, const Point2Flt& t00, const Point2Flt& t10, const Point2Flt& t01,
                              const Point2Flt& t11, int column, int row, Point2Flt& point) const
{
    // The solver's corners P0 .. P3 are unit (0, 0), (0, 1), (1, 1), (1, 0).
    CornerWarpSolver solver({t00.x, t00.y, t01.x, t01.y, t11.x, t11.y, t10.x, t10.y}, 1.0f, 1.0f, 1.0, 1.0);
    float s = u, t = v;
    if (!solver.getUnitUVForXY(s, t)) {
        s = u;
        t = v;
    }
    const auto at = [this](int r, int c) { return std::size_t(r) * std::size_t(m_columns) + std::size_t(c); };
    // The position found within the texture cell is applied to the same cell's vertices; s = t =
    // 0.5 gives the mean of the four.
    point = meshBlend(s, t, m_points[at(row, column)], m_points[at(row, column + 1)], m_points[at(row + 1, column)],
                      m_points[at(row + 1, column + 1)]);
}

bool WarpEngine::getUVFromPoint(const Point2& point, float& u, float& v, bool unbiased) const
{
    if (m_rows < 2 || m_columns < 2 || m_points.empty())
        return false;
    const auto at = [this](int r, int c) { return std::size_t(r) * std::size_t(m_columns) + std::size_t(c); };
    const Point2Flt q(static_cast<float>(point.x), static_cast<float>(point.y));
    for (int r = 0; r + 1 < m_rows; ++r)
        for (int c = 0; c + 1 < m_columns; ++c) {
            const Point2Flt &p00 = m_points[at(r, c)], &p10 = m_points[at(r, c + 1)], &p01 = m_points[at(r + 1, c)],
                            &p11 = m_points[at(r + 1, c + 1)];
            if (isInVertexCell(q, p00, p10, p01, p11)) {
                computeUV(q, p00, p10, p01, p11, c, r, unbiased, u, v);
                return true;
            }
        }
    // u and v are not written in this case, so a caller has to set them beforehand if it reads
    // them after a failure.
    return false;
}

void WarpEngine::computeUV(const Point2Flt& point, const Point2Flt& p00, const Point2Flt& p10, const Point2Flt& p01,
                           const Point2Flt& p11, int column, int row, bool unbiased, float& u, float& v) const
{
    float s = point.x, t = point.y;
    // The sign gives the cell's orientation: p00 = (0, 0), p10 = (1, 0), p01 = (0, 1) gives 1, and
    // moving p10 to (-1, 0) gives -1. A quad flipped by dragging one side past the other has such
    // negative cells.
    const double z = meshCrossAt(p10, p00, p01, p00);
    if (z > 0.0) {
        CornerWarpSolver solver({p00.x, p00.y, p01.x, p01.y, p11.x, p11.y, p10.x, p10.y}, 1.0f, 1.0f, 1.0, 1.0);
        if (!solver.getUnitUVForXY(s, t)) {
            s = point.x;
            t = point.y;
        }
    } else {
        // A mirrored cell: solved with its columns swapped, s turned back afterwards.
        CornerWarpSolver solver({p10.x, p10.y, p11.x, p11.y, p01.x, p01.y, p00.x, p00.y}, 1.0f, 1.0f, 1.0, 1.0);
        if (solver.getUnitUVForXY(s, t)) {
            // With the columns swapped s counts from the p10 side, so 0.2 there means 0.8 from
            // p00.
            s = 1.0f - s;
        } else {
            s = point.x;
            t = point.y;
        }
    }
    const std::vector<Point2Flt>& uv = uvSet(unbiased);
    const auto at = [this](int r, int c) { return std::size_t(r) * std::size_t(m_columns) + std::size_t(c); };
    const Point2Flt blended = meshBlend(s, t, uv[at(row, column)], uv[at(row, column + 1)], uv[at(row + 1, column)],
                                        uv[at(row + 1, column + 1)]);
    u = std::clamp(blended.x, 0.0f, 1.0f);
    v = std::clamp(blended.y, 0.0f, 1.0f);
}

bool WarpEngine::getBiasPosition(PointFlt& point)
{
    rebuildDirtyGrid();
    Point2Flt p;
    // The unbiased set is searched because the bias is itself an unbiased coordinate; in the
    // biased set the same place carries 0.5.
    if (!getPointFromUV(m_biasU, m_biasV, p, true))
        return false;
    point = PointFlt(p.x, p.y, 0.0f);
    PointFlt corners[4];
    if (getBoundaryPoints(corners[0], corners[1], corners[2], corners[3])) {
        // An identical entry is not stored again, so asking repeatedly does not push older points
        // out of the ring.
        for (const WarpBiasMemo& m : s_warpBiasMemos)
            if (warpBiasMemoMatches(m, corners, point) && m.u == m_biasU && m.v == m_biasV)
                return true;
        WarpBiasMemo& m = s_warpBiasMemos[s_warpBiasMemoNext];
        s_warpBiasMemoNext = (s_warpBiasMemoNext + 1) % kWarpBiasMemoSize;
        std::copy(corners, corners + 4, m.corners);
        m.point = point;
        m.u = m_biasU, m.v = m_biasV;
        m.used = true;
    }
    return true;
}

bool WarpEngine::setBias(const PointFlt& point, float& u, float& v, bool applyNow)
{
    u = v = 0.0f;
    // Remembered because a rebuild makes the last render stale even if the bias turns out not to
    // change.
    const bool rebuilt = rebuildDirtyGrid();
    bool remembered = false;
    PointFlt corners[4];
    if (m_rows >= 2 && m_columns >= 2 && getBoundaryPoints(corners[0], corners[1], corners[2], corners[3]))
        for (std::size_t k = 0; k < kWarpBiasMemoSize && !remembered; ++k) {
            // The newest first: the same point on the same quad may have shown another bias.
            const WarpBiasMemo& m = s_warpBiasMemos[(s_warpBiasMemoNext + kWarpBiasMemoSize - 1 - k) % kWarpBiasMemoSize];
            if (warpBiasMemoMatches(m, corners, point)) {
                u = m.u, v = m.v;
                remembered = true;
            }
        }
    // Only a point not handed out before, or already pushed out of the ring, is looked up through
    // the cells, again in the unbiased set.
    if (!remembered && !getUVFromPoint(Point2(point.x, point.y), u, v, true))
        return false;
    // Within the tolerance the stored bias is kept as it is, so tiny differences neither
    // accumulate nor cause a new render.
    if (std::fabs(u - m_biasU) <= awLinear::epsilonTolFlt && std::fabs(v - m_biasV) <= awLinear::epsilonTolFlt) {
        if (rebuilt)
            m_outputDirty = true;
        return true;
    }
    m_biasU = u;
    m_biasV = v;
    m_outputDirty = true;
    // A bias change leaves the vertices alone, so recomputing the texture coordinates is enough
    // here; the other branch puts off the work to the next full rebuild, which ends with
    // applyBias.
    if (applyNow)
        applyBias();
    else
        m_gridDirty = true;
    return true;
}
