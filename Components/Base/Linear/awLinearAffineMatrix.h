#pragma once
// 3D and 2D affine matrices over row-vector points: p * M = p.x * row0 + p.y * row1 (+ p.z * row2)
// + translation, and A * B applies A first, then B.

#include "awLinearVector.h"

namespace awLinear {

// Four rows of three: the images of the x, y and z axes, then the translation.
struct AffineMatrix {
    double m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};

    AffineMatrix() = default;
    void identity();
    // out = m * this: m is applied first.
    void preMult(AffineMatrix& out, const AffineMatrix& m) const;
    // this = T * this: the translation (x, y, z) is applied before this matrix.
    void translate(double x, double y, double z);
    // this = R * this, R the right-handed rotation by angle (radians) about the unit axis.
    void rotate(double angle, const Normal& axis);
};

AffineMatrix operator*(const AffineMatrix& a, const AffineMatrix& b);
Point operator*(const Point& p, const AffineMatrix& m);

// Three rows of two: the x axis, the y axis, the origin.
struct AffineMatrix2 {
    double m[3][2] = {{1, 0}, {0, 1}, {0, 0}};

    AffineMatrix2() = default;
    void setFrame(const Point2& origin, const Vector2& xAxis, const Vector2& yAxis);
    // Inverts in place and answers true; answers false and leaves the matrix unchanged when the
    // axes are (nearly) collinear: a pivot below epsilonTol.
    bool invert();
    // An inverted copy; the copy is unchanged when the matrix is singular.
    AffineMatrix2 inverse() const;
};

Point2 operator*(const Point2& p, const AffineMatrix2& m);

}  // namespace awLinear
