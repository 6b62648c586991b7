/*
 * Builds, combines and applies affine transforms, and converts them to the engine's layer stack
 * transform. Tools typically chain the factories through the product and then map points or
 * convert the result. Products, factories and the conversion each write to their own static
 * object, so a reference kept from one call changes with the next call of the same kind.
 */
#include "TpXFormMatrix.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr float kDegreesPerRadian = 57.29578f;
} // namespace

TpXFormMatrix& TpXFormMatrix::identity()
{
    *this = TpXFormMatrix();
    return *this;
}

void TpXFormMatrix::set(const TpXFormMatrix& m) { *this = m; }

TpXFormMatrix& TpXFormMatrix::operator*(const TpXFormMatrix& m) const
{
    static TpXFormMatrix s_product;
    // The translation column is m's translation sent through this matrix's linear part, plus this
    // translation. Scaling by 2 about the origin times a translation by (3, 0) gives tx = 2 * 3 +
    // 0 = 6.
    const TpXFormMatrix r(m_a * m.m_a + m_b * m.m_c, m_a * m.m_b + m_b * m.m_d, m_a * m.m_tx + m_b * m.m_ty + m_tx,
                          m_c * m.m_a + m_d * m.m_c, m_c * m.m_b + m_d * m.m_d, m_c * m.m_tx + m_d * m.m_ty + m_ty);
    s_product = r; // computed first: this or m may be the shared product itself
    return s_product;
}

void TpXFormMatrix::xFormPoint(float& x, float& y) const
{
    // Both results are computed before either is stored, because y still needs the old x.
    const float nx = m_a * x + m_b * y + m_tx;
    const float ny = m_c * x + m_d * y + m_ty;
    x = nx;
    y = ny;
}

void TpXFormMatrix::xFormVector(float& x, float& y) const
{
    const float nx = m_a * x + m_b * y;
    const float ny = m_c * x + m_d * y;
    x = nx;
    y = ny;
}

bool TpXFormMatrix::equals(const TpXFormMatrix& m) const
{
    return m_a == m.m_a && m_b == m.m_b && m_tx == m.m_tx && m_c == m.m_c && m_d == m.m_d && m_ty == m.m_ty;
}

bool TpXFormMatrix::isIdentity() const { return equals(TpXFormMatrix()); }

TpXFormMatrix& TpXFormMatrix::translateMatrix(float dx, float dy)
{
    static TpXFormMatrix s_translate;
    s_translate = TpXFormMatrix(1.0f, 0.0f, dx, 0.0f, 1.0f, dy);
    return s_translate;
}

TpXFormMatrix& TpXFormMatrix::rotateMatrix(float px, float py, float degrees)
{
    static TpXFormMatrix s_rotate;
    const double theta = double(degrees) * kPi / 180.0;
    const float c = static_cast<float>(std::cos(theta));
    const float s = static_cast<float>(std::sin(theta));
    // The translation is the pivot minus the rotated pivot, which keeps the pivot fixed. For 90
    // degrees about (10, 0), c is about 0 and s is 1, so the translation is (10, -10) and (10, 0)
    // maps to itself.
    s_rotate = TpXFormMatrix(c, -s, s * py - c * px + px, s, c, -s * px - c * py + py);
    return s_rotate;
}

TpXFormMatrix& TpXFormMatrix::scaleMatrix(float px, float py, float sx, float sy)
{
    static TpXFormMatrix s_scale;
    // The same pivot rule: with px 10 and sx 2, tx is -10, and x = 10 maps to 20 - 10 = 10.
    s_scale = TpXFormMatrix(sx, 0.0f, px - sx * px, 0.0f, sy, py - sy * py);
    return s_scale;
}

const LayerStackTransform& TpXFormMatrix::asLayerStackTransform() const
{
    static LayerStackTransform s_transform;
    LayerStackTransform& t = s_transform;
    t = LayerStackTransform();
    const float scaleY = std::sqrt(m_b * m_b + m_d * m_d);
    // Rounding can leave d / scale y a hair beyond 1 for a pure scale; acos would answer NaN.
    const float cosine = scaleY > 0.0f ? std::fmax(-1.0f, std::fmin(1.0f, m_d / scaleY)) : 1.0f;
    // acos answers only 0 to pi, so the direction of the turn is recovered from the sign of b
    // below.
    const float angle = std::acos(cosine);
    const float scaleX = std::sqrt(m_a * m_a + m_c * m_c);
    t.scaleX = scaleX;
    t.scaleY = scaleY;
    t.RegenMatrix();
    t.centerX = 0.0f;
    t.centerY = 0.0f;
    // A rotation stores -sin in b, so a positive b means a negative angle: -30 degrees gives b =
    // 0.5 and d = 0.866, acos gives 30, and the sign flips it back. The zero test avoids dividing
    // by an empty x scale.
    t.rotation = (scaleX != 0.0f && m_b / scaleX > 0.0f ? -angle : angle) * kDegreesPerRadian;
    t.RegenMatrix();
    t.offsetX = m_tx;
    t.offsetY = m_ty;
    return t;
}
