#pragma once
// A 2 by 2 float matrix (m0 m1 / m2 m3), row by column: the extra transform of a stamp and the
// dab matrix that maps the unit disc onto a dab's pixel offsets, (u, v) -> (m0 u + m1 v,
// m2 u + m3 v). A plain record.

struct Matrix2D {
    float m0 = 1.0f, m1 = 0.0f, m2 = 0.0f, m3 = 1.0f;

    bool isIdentity() const { return m0 == 1.0f && m1 == 0.0f && m2 == 0.0f && m3 == 1.0f; }
    bool operator==(const Matrix2D& o) const { return m0 == o.m0 && m1 == o.m1 && m2 == o.m2 && m3 == o.m3; }
};
