/*
 * Measures, projects and intersects lines by vector algebra. Parameters count in multiples of a
 * line's own vector and are not clamped, so a result may lie beyond the two points that made the
 * line. Near-parallel or zero-length input is caught before each division.
 */
#include "awLinearLine.h"

#include <cmath>

namespace awLinear {

double distance(const Point& p, const Line& line)
{
    const Vector w = p - line.point;
    const Vector d = line.direction.asVector();
    // Removing the part of w along the line leaves the perpendicular. An invalid, all-zero
    // direction removes nothing, which gives the distance to line.point.
    return (w - dot(w, d) * d).length();
}

double projectParam(const Point& p, const ParamLine& line)
{
    if (line.vector.length() < epsilonTol)
        return 0.0;
    return dot(p - line.origin, line.vector) / line.vector.length2();
}

Point2 project(const Point2& p, const ParamLine2& line, double& t)
{
    t = line.vector.length() < epsilonTol ? 0.0 : dot(p - line.origin, line.vector) / line.vector.length2();
    return line.eval(t);
}

Point intersect(const Line& a, const Line& b, bool& found, double tolerance)
{
    const Vector ad = a.direction.asVector();
    const Vector bd = b.direction.asVector();
    const Vector n = cross(ad, bd);
    if (n.length2() < tolerance) {
        found = false;
        return a.point;
    }
    found = true;
    // The plane that holds a and the common perpendicular of a and b; b meets it at its point
    // nearest to a.
    const Plane plane(a.point, Normal(cross(n, ad)));
    // This is the sine of the angle between the lines, so it shrinks as they near parallel, and
    // the check keeps a tiny divisor out.
    const double k = dot(plane.normal, bd);
    if (std::fabs(k) < tolerance)
        return b.point;
    const Vector bp(b.point.x, b.point.y, b.point.z);
    const double w = -(dot(plane.normal, bp) + plane.calculateD()) / k;
    return b.point + w * bd;
}

bool intersect(const ParamLine2& a, const ParamLine2& b, double& s, double& t, bool& within)
{
    const double det = a.vector.x * b.vector.y - a.vector.y * b.vector.x;
    if (std::fabs(det) < epsilonTol) {
        s = t = 0.0;
        within = false;
        return false;
    }
    const Vector2 w = a.origin - b.origin;
    // Solves a.origin + s * a.vector = b.origin + t * b.vector. For a from (0, 0) to (4, 0) and b
    // from (1, -1) to (1, 1), det = 8, s = 0.25 and t = 0.5.
    s = (b.vector.x * w.y - b.vector.y * w.x) / det;
    t = (a.vector.x * w.y - a.vector.y * w.x) / det;
    within = s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0;
    return true;
}

}  // namespace awLinear
