#pragma once
// Lines and planes, with the distance, projection and intersection functions over them.

#include "awLinearVector.h"

namespace awLinear {

// A line through a point along a unit direction (invalid when made from two equal points).
struct Line {
    Point point;
    Normal direction;

    Line() = default;
    Line(const Point& p, const Normal& d) : point(p), direction(d) {}
    Line(const Point& first, const Point& second) : point(first), direction(second - first) {}
};

// origin + t * vector; the vector is not normalised, so t = 0 and t = 1 are the two points the
// line was made from.
struct ParamLine {
    Point origin;
    Vector vector;

    ParamLine() = default;
    ParamLine(const Point& first, const Point& second) : origin(first), vector(second - first) {}
};

struct ParamLine2 {
    Point2 origin;
    Vector2 vector;

    ParamLine2() = default;
    ParamLine2(const Point2& first, const Point2& second) : origin(first), vector(second - first) {}
    explicit operator Vector2() const { return vector; }
    Point2 eval(double t) const { return origin + t * vector; }
};

// The plane through a point with a unit normal: normal . p + D = 0.
struct Plane {
    Point point;
    Normal normal;

    Plane() = default;
    Plane(const Point& p, const Normal& n) : point(p), normal(n) {}
    double calculateD() const { return -(normal.x * point.x + normal.y * point.y + normal.z * point.z); }
};

// Distance from the point to the (infinite) line.
double distance(const Point& p, const Line& line);

// Parameter of the point's projection onto the line; 0 when the line's vector is shorter than
// epsilonTol.
double projectParam(const Point& p, const ParamLine& line);
// The same in 2D: stores the parameter in t and answers the projected point.
Point2 project(const Point2& p, const ParamLine2& line, double& t);

// The meeting point of two 3D lines. Parallel lines (squared length of the cross product of the
// directions below tolerance): found = false and a's point. Otherwise found = true and b's point
// closest to a (for crossing lines, the crossing).
Point intersect(const Line& a, const Line& b, bool& found, double tolerance);

// The crossing of two 2D parametric lines: s is the parameter on a, t on b, within tells whether
// both lie in [0, 1] (the segments cross). Answers false with s = t = 0 and within = false for
// parallel lines.
bool intersect(const ParamLine2& a, const ParamLine2& b, double& s, double& t, bool& within);

}  // namespace awLinear
