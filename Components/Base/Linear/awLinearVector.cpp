/*
 * Computes lengths, unit vectors, distances, angles and tolerance comparisons for the point and
 * vector types. Vectors too short to have a direction are caught before the division, and Normal
 * records that outcome in its valid flag, which the angle between normals checks first.
 */
#include "awLinearVector.h"

#include <algorithm>
#include <cmath>

namespace awLinear {

// The constexpr constructors make these constants ready before any dynamic initialisation, so
// statics elsewhere may read them.
const Tuple2 Tuple2::zero(0.0, 0.0);
const Point2 Point2::origin(0.0, 0.0);

double Vector2::length() const { return std::sqrt(x * x + y * y); }

bool Vector2::normalize()
{
    const double len = length();
    if (len < epsilonTol)
        return false;
    x /= len;
    y /= len;
    return true;
}

float Vector2Flt::length() const { return std::sqrt(x * x + y * y); }

bool Vector2Flt::normalize()
{
    const float len2 = x * x + y * y;
    // Written as a negated "greater than" so that a NaN length also ends up as the zero vector.
    if (!(len2 > epsilon2TolFlt)) {
        x = 0.0f;
        y = 0.0f;
        return false;
    }
    const float len = std::sqrt(len2);
    x /= len;
    y /= len;
    return true;
}

double Vector::length() const { return std::sqrt(x * x + y * y + z * z); }

Normal::Normal(double ax, double ay, double az)
{
    const double len2 = ax * ax + ay * ay + az * az;
    // When this fails, as it also does for NaN, the member defaults stand: all zero and not valid.
    if (len2 > epsilon2Tol) {
        const double len = std::sqrt(len2);
        x = ax / len;
        y = ay / len;
        z = az / len;
        valid = true;
    }
}

// Goes through the constructor so that valid is worked out afresh; a vector too short resets an
// earlier good normal to zero.
Normal& Normal::operator=(const Vector& v)
{
    *this = Normal(v.x, v.y, v.z);
    return *this;
}

Vector cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double distance(const Point& a, const Point& b) { return (a - b).length(); }
double distance(const Point2& a, const Point2& b) { return (a - b).length(); }

float distance(const PointFlt& a, const PointFlt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float distance(const Point2Flt& a, const Point2Flt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

bool angle(const Normal& a, const Normal& b, double& result)
{
    if (!a.valid || !b.valid) {
        result = kPi / 2.0;
        return false;
    }
    // Rounding can push the dot product of two unit vectors just past 1, where acos would give
    // NaN.
    result = std::acos(std::clamp(dot(a, b), -1.0, 1.0));
    return true;
}

float angle(const Vector2Flt& a, const Vector2Flt& b)
{
    Vector2Flt na = a, nb = b;
    na.normalize();
    nb.normalize();
    const float c = std::clamp(na.x * nb.x + na.y * nb.y, -1.0f, 1.0f);
    // The arc cosine covers only 0 to pi and cannot tell the direction of turn, so the cross
    // product's sign decides it. From (1, 0) to (0, -1), c = 0 gives pi/2 and the cross product -1
    // turns that into 3 pi/2. A vector too short to normalise makes c = 0, hence pi/2 before that
    // step.
    float result = std::acos(c);
    // A clockwise turn (negative cross product) is measured the long way round.
    if (a.x * b.y - a.y * b.x < -1e-6f)
        result = static_cast<float>(2.0 * kPi) - result;
    return result;
}

// The comparison is strict, so even identical points do not match at tolerance 0, and a NaN
// coordinate never matches.
bool equivalent(const PointFlt& a, const PointFlt& b, float tolerance)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance &&
           std::fabs(a.z - b.z) < tolerance;
}

bool equivalent(const Point2Flt& a, const Point2Flt& b, float tolerance)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

}  // namespace awLinear
