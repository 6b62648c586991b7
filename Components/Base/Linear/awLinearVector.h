#pragma once
// Points, vectors and unit normals in 2D and 3D, in doubles and (names ending in Flt) floats.

#include "awLinearTolerance.h"

namespace awLinear {

// A pair of doubles; the shared base of Point2 and Vector2.
struct Tuple2 {
    double x = 0.0;
    double y = 0.0;

    constexpr Tuple2() = default;
    constexpr Tuple2(double ax, double ay) : x(ax), y(ay) {}
    void set(double ax, double ay) { x = ax; y = ay; }
    // Both components equal; a NaN component makes the tuples unequal.
    bool operator==(const Tuple2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Tuple2& o) const { return !(*this == o); }

    static const Tuple2 zero;
};

struct Vector2;

struct Point2 : Tuple2 {
    constexpr Point2() = default;
    constexpr Point2(double ax, double ay) : Tuple2(ax, ay) {}
    bool operator==(const Point2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point2& o) const { return !(*this == o); }

    static const Point2 origin;
};

struct Vector2 : Tuple2 {
    constexpr Vector2() = default;
    constexpr Vector2(double ax, double ay) : Tuple2(ax, ay) {}

    double length() const;
    double length2() const { return x * x + y * y; }
    // Scales to unit length and answers true; answers false and leaves the vector unchanged
    // when its length is below epsilonTol.
    bool normalize();
};

struct Point2Flt {
    float x = 0.0f;
    float y = 0.0f;
    constexpr Point2Flt() = default;
    constexpr Point2Flt(float ax, float ay) : x(ax), y(ay) {}
};

struct Vector2Flt {
    float x = 0.0f;
    float y = 0.0f;
    constexpr Vector2Flt() = default;
    constexpr Vector2Flt(float ax, float ay) : x(ax), y(ay) {}

    float length() const;
    // Scales to unit length and answers true; when the squared length is not above
    // epsilon2TolFlt, sets both components to 0 and answers false.
    bool normalize();
};

struct Vector;

struct Point {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    constexpr Point() = default;
    constexpr Point(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
    bool operator==(const Point& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Point& o) const { return !(*this == o); }
};

struct Vector {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    constexpr Vector() = default;
    constexpr Vector(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
    explicit constexpr Vector(const Vector2& v) : x(v.x), y(v.y), z(0.0) {}

    double length() const;
    double length2() const { return x * x + y * y + z * z; }
    bool operator==(const Vector& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct PointFlt {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    constexpr PointFlt() = default;
    constexpr PointFlt(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    PointFlt(int ax, int ay, int az)
        : x(static_cast<float>(ax)), y(static_cast<float>(ay)), z(static_cast<float>(az)) {}
};

// A unit vector, or all zero with valid false when made from a vector too short to normalise
// (squared length not above epsilon2Tol).
struct Normal {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool valid = false;

    Normal() = default;
    Normal(double ax, double ay, double az);
    explicit Normal(const Vector& v) : Normal(v.x, v.y, v.z) {}
    Normal& operator=(const Vector& v);
    Vector asVector() const { return Vector(x, y, z); }
};

// Arithmetic used by the lines, planes and matrices.
inline Vector operator-(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point operator+(const Point& p, const Vector& v) { return {p.x + v.x, p.y + v.y, p.z + v.z}; }
inline Vector operator+(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector operator-(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector operator*(double s, const Vector& v) { return {s * v.x, s * v.y, s * v.z}; }
inline Vector operator*(const Vector& v, double s) { return s * v; }
inline Vector2 operator-(const Point2& a, const Point2& b) { return {a.x - b.x, a.y - b.y}; }
inline Point2 operator+(const Point2& p, const Vector2& v) { return {p.x + v.x, p.y + v.y}; }
inline Vector2 operator*(double s, const Vector2& v) { return {s * v.x, s * v.y}; }
inline Vector2 operator*(const Vector2& v, double s) { return s * v; }

inline double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double dot(const Normal& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double dot(const Normal& a, const Normal& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }

Vector cross(const Vector& a, const Vector& b);

double distance(const Point& a, const Point& b);
double distance(const Point2& a, const Point2& b);
float distance(const PointFlt& a, const PointFlt& b);
float distance(const Point2Flt& a, const Point2Flt& b);

// Angle between two normals: false with angle = pi/2 when either is invalid; otherwise true with
// acos of their dot product clamped to [-1, 1].
bool angle(const Normal& a, const Normal& b, double& angle);
// The angle turned from a to b, in [0, 2 pi): counter-clockwise in a y-up frame.
float angle(const Vector2Flt& a, const Vector2Flt& b);

// Every coordinate differs by strictly less than the tolerance.
bool equivalent(const PointFlt& a, const PointFlt& b, float tolerance);
bool equivalent(const Point2Flt& a, const Point2Flt& b, float tolerance);

}  // namespace awLinear
