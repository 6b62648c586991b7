#pragma once
// A two-dimensional affine transform held as a 2 by 3 matrix (a, b, tx, c, d, ty): a point (x, y)
// maps to (a x + b y + tx, c x + d y + ty). Canvas and screen y both grow upwards, so a positive
// rotation turns counter-clockwise on the screen.
//
// The product and the three factories hand out one result object each that lives for the whole
// process and that the next call of the same operation overwrites: callers copy it at once
// (set). That keeps the tools' hot paths free of allocation and matches how they use it; it also
// makes these calls main-thread only.

#include "LayerStackTransform.h"

class TpXFormMatrix {
public:
    // The identity.
    TpXFormMatrix() = default;
    TpXFormMatrix(float a, float b, float tx, float c, float d, float ty) : m_a(a), m_b(b), m_tx(tx), m_c(c), m_d(d), m_ty(ty)
    {
    }

    // Back to the identity; returns this matrix.
    TpXFormMatrix& identity();
    void set(const TpXFormMatrix& m);
    // this * m: m applies first, then this. The shared product, which the next product overwrites.
    TpXFormMatrix& operator*(const TpXFormMatrix& m) const;
    // The point through the whole transform, in place.
    void xFormPoint(float& x, float& y) const;
    // The linear part only: (a x + b y, c x + d y).
    void xFormVector(float& x, float& y) const;
    // Exact comparison of the six values (a NaN never equals).
    bool equals(const TpXFormMatrix& m) const;
    bool isIdentity() const;

    // Shared results, each overwritten by the next call of the same factory.
    static TpXFormMatrix& translateMatrix(float dx, float dy);
    // A rotation by degrees about (px, py).
    static TpXFormMatrix& rotateMatrix(float px, float py, float degrees);
    // A scale about (px, py).
    static TpXFormMatrix& scaleMatrix(float px, float py, float sx, float sy);
    // The engine's transform for this matrix: offset (tx, ty), the lengths of the images of the
    // unit vectors as scales, the rotation in degrees about (0, 0). A mirrored or sheared matrix
    // comes out as positive scales and a rotation. Shared, overwritten by the next conversion.
    const LayerStackTransform& asLayerStackTransform() const;

    float a() const { return m_a; }
    float b() const { return m_b; }
    float tx() const { return m_tx; }
    float c() const { return m_c; }
    float d() const { return m_d; }
    float ty() const { return m_ty; }

private:
    float m_a = 1.0f, m_b = 0.0f, m_tx = 0.0f;
    float m_c = 0.0f, m_d = 1.0f, m_ty = 0.0f;
};
