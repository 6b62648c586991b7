/*
 * Builds, combines, applies and inverts affine matrices. The constant last column is not stored,
 * so the product and the point transforms add the translation row only where a position is carried
 * through. Translate and rotate put their step in front of what the matrix already does, so the
 * call made last acts first on a point. In 2D, a frame set from an origin and two axes maps frame
 * coordinates outwards, and its inverse maps them back.
 */
#include "awLinearAffineMatrix.h"

#include <cmath>
#include <utility>

namespace awLinear {

void AffineMatrix::identity() { *this = AffineMatrix(); }

AffineMatrix operator*(const AffineMatrix& a, const AffineMatrix& b)
{
    AffineMatrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            double v = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
            if (i == 3)
                v += b.m[3][j];  // a's translation is a point: b's translation applies to it
            r.m[i][j] = v;
        }
    }
    return r;
}

// The product is built in a local result and assigned when complete, so out may be the same object
// as either operand.
void AffineMatrix::preMult(AffineMatrix& out, const AffineMatrix& first) const { out = first * *this; }

// Only the last row changes, because the offset is first carried through the axis rows. With an x
// scale of 2 already in place, translate(3, 0, 0) adds 6 to m[3][0].
void AffineMatrix::translate(double x, double y, double z)
{
    for (int j = 0; j < 3; ++j)
        m[3][j] += x * m[0][j] + y * m[1][j] + z * m[2][j];
}

void AffineMatrix::rotate(double angle, const Normal& axis)
{
    const double s = std::sin(angle), c = std::cos(angle), t = 1.0 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    AffineMatrix r;
    // The rows are the images of the axes. For a quarter turn about z, c = 0 and s = 1, so row 0
    // becomes (0, 1, 0): x turns onto y. The axis must be valid, since an all-zero one would leave
    // c times the identity, a scale instead of a rotation.
    r.m[0][0] = x * x * t + c;
    r.m[0][1] = x * y * t + z * s;
    r.m[0][2] = x * z * t - y * s;
    r.m[1][0] = x * y * t - z * s;
    r.m[1][1] = y * y * t + c;
    r.m[1][2] = y * z * t + x * s;
    r.m[2][0] = x * z * t + y * s;
    r.m[2][1] = y * z * t - x * s;
    r.m[2][2] = z * z * t + c;
    *this = r * *this;
}

Point operator*(const Point& p, const AffineMatrix& m)
{
    Point r;
    double* out[3] = {&r.x, &r.y, &r.z};
    for (int j = 0; j < 3; ++j)
        *out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
    return r;
}

// Maps (0, 0) to origin and (1, 0) to origin + xAxis. The axes are stored as given, so their
// lengths act as scales and they need not be perpendicular.
void AffineMatrix2::setFrame(const Point2& origin, const Vector2& xAxis, const Vector2& yAxis)
{
    m[0][0] = xAxis.x;
    m[0][1] = xAxis.y;
    m[1][0] = yAxis.x;
    m[1][1] = yAxis.y;
    m[2][0] = origin.x;
    m[2][1] = origin.y;
}

bool AffineMatrix2::invert()
{
    // Gauss-Jordan on [axes | identity] with partial pivoting.
    double a[2][4] = {{m[0][0], m[0][1], 1, 0}, {m[1][0], m[1][1], 0, 1}};
    for (int col = 0; col < 2; ++col) {
        int pivot = col;
        // Rows can swap only in column 0; by column 1 no lower row is left to choose.
        if (col == 0 && std::fabs(a[1][0]) > std::fabs(a[0][0]))
            pivot = 1;
        // All elimination happens in a, so a failure here leaves m untouched. The limit is
        // absolute, so axes shorter than epsilonTol fail too.
        if (std::fabs(a[pivot][col]) < epsilonTol)
            return false;
        if (pivot != col)
            for (int k = 0; k < 4; ++k)
                std::swap(a[pivot][k], a[col][k]);
        // Copied first, because the loop divides a[col][col] itself and would change the divisor
        // part way.
        const double p = a[col][col];
        for (int k = 0; k < 4; ++k)
            a[col][k] /= p;
        const int other = 1 - col;
        const double f = a[other][col];
        for (int k = 0; k < 4; ++k)
            a[other][k] -= f * a[col][k];
    }
    // The old origin is saved because m[2] is overwritten below, and the new axes must be stored
    // first because the new translation is the old origin, negated, taken through them. With both
    // scales 2 and origin (4, 6), the axes become 0.5 and the translation (-2, -3).
    const double ox = m[2][0], oy = m[2][1];
    m[0][0] = a[0][2];
    m[0][1] = a[0][3];
    m[1][0] = a[1][2];
    m[1][1] = a[1][3];
    m[2][0] = -(ox * m[0][0] + oy * m[1][0]);
    m[2][1] = -(ox * m[0][1] + oy * m[1][1]);
    return true;
}

AffineMatrix2 AffineMatrix2::inverse() const
{
    AffineMatrix2 copy = *this;
    (void)copy.invert();  // a singular matrix comes back unchanged, as documented
    return copy;
}

Point2 operator*(const Point2& p, const AffineMatrix2& m)
{
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + m.m[2][0], p.x * m.m[0][1] + p.y * m.m[1][1] + m.m[2][1]};
}

}  // namespace awLinear
