/*
 * Checks how TpXFormMatrix maps points and vectors, multiplies, compares and converts to a
 * LayerStackTransform. Results of the factories and of products are mostly copied into a local
 * matrix with set before use, because operator* returns a reference to one shared result that the
 * next product overwrites. Rotations are compared within a tolerance, while scales and
 * translations by small whole numbers are exact in float and are compared for equality.
 */
#include "TpXFormMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
constexpr float kEps = 1e-5f;
const double kPi = std::acos(-1.0);
} // namespace

TEST(TpXFormMatrix, FactoriesMapPoints)
{
    float x = 1.0f, y = 0.0f;
    // A positive angle turns the x axis towards the y axis.
    TpXFormMatrix::rotateMatrix(0.0f, 0.0f, 90.0f).xFormPoint(x, y);
    EXPECT_NEAR(x, 0.0f, kEps);
    EXPECT_NEAR(y, 1.0f, kEps);

    // A rotation about another point keeps that point and turns the rest about it.
    TpXFormMatrix r;
    r.set(TpXFormMatrix::rotateMatrix(5.0f, 5.0f, 90.0f));
    x = 5.0f, y = 5.0f;
    r.xFormPoint(x, y);
    EXPECT_NEAR(x, 5.0f, kEps);
    EXPECT_NEAR(y, 5.0f, kEps);
    x = 6.0f, y = 5.0f;
    r.xFormPoint(x, y);
    EXPECT_NEAR(x, 5.0f, kEps);
    EXPECT_NEAR(y, 6.0f, kEps);

    TpXFormMatrix s;
    // Scaling about (10, 10) doubles the distance from that point: x = 11 is 1 away and lands at
    // 10 + 2 = 12.
    s.set(TpXFormMatrix::scaleMatrix(10.0f, 10.0f, 2.0f, 2.0f));
    x = 10.0f, y = 10.0f;
    s.xFormPoint(x, y);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 10.0f);
    x = 11.0f, y = 10.0f;
    s.xFormPoint(x, y);
    EXPECT_EQ(x, 12.0f);
    EXPECT_EQ(y, 10.0f);

    // The vector form ignores the translation.
    x = 1.0f, y = 1.0f;
    TpXFormMatrix::translateMatrix(7.0f, -3.0f).xFormVector(x, y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
}

TEST(TpXFormMatrix, ProductAppliesRightOperandFirstAndIsShared)
{
    TpXFormMatrix t, s;
    t.set(TpXFormMatrix::translateMatrix(3.0f, 4.0f));
    s.set(TpXFormMatrix::scaleMatrix(0.0f, 0.0f, 2.0f, 2.0f));

    TpXFormMatrix ts;
    // (1, 1) is doubled to (2, 2) and then moved by (3, 4), giving (5, 6). The other order would
    // give (8, 10).
    ts.set(t * s); // scale, then translate
    float x = 1.0f, y = 1.0f;
    ts.xFormPoint(x, y);
    EXPECT_EQ(x, 5.0f);
    EXPECT_EQ(y, 6.0f);

    // A product not copied at once is lost at the next one.
    const TpXFormMatrix& first = t * s;
    const TpXFormMatrix& second = s * t;
    EXPECT_EQ(&first, &second);
    // The reference named first now shows s * t, where the translation is scaled as well: 3 * 2 =
    // 6 instead of the 3 that t * s had.
    EXPECT_EQ(first.tx(), 6.0f);

    // Multiplying the shared product by itself reads both operands before writing.
    TpXFormMatrix& p = s * s;
    const TpXFormMatrix& pp = p * p;
    EXPECT_EQ(pp.a(), 16.0f);
}

TEST(TpXFormMatrix, IdentityAndExactEquality)
{
    TpXFormMatrix m;
    EXPECT_TRUE(m.isIdentity());
    // The smallest float above 1, so a comparison with any tolerance would wrongly accept the
    // first row.
    const float tiny = std::nextafter(1.0f, 2.0f);
    struct Row {
        TpXFormMatrix m;
        const char* what;
    } rows[] = {
        {TpXFormMatrix(tiny, 0, 0, 0, 1, 0), "a off by one ulp"},
        {TpXFormMatrix(1, 0, 1e-30f, 0, 1, 0), "tiny translation"},
        {TpXFormMatrix(1, 0, 0, 0, 1, std::numeric_limits<float>::quiet_NaN()), "NaN"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(row.m.isIdentity());
        // This has force in the NaN row: NaN differs from itself, so such a matrix does not even
        // equal itself.
        EXPECT_FALSE(row.m.equals(row.m) && std::isnan(row.m.ty()));
        TpXFormMatrix copy = row.m;
        // identity() must give a clean start from any content, NaN included.
        EXPECT_TRUE(copy.identity().isIdentity());
    }
}

TEST(TpXFormMatrix, ConvertsToLayerStackTransform)
{
    // The angle of 120 degrees has the same tangent as -60, so the conversion has to use the signs
    // of the elements to tell them apart.
    struct Row {
        double degrees;
        float sx, sy, tx, ty;
    } rows[] = {{30.0, 2.0f, 3.0f, 0.0f, 0.0f}, {-30.0, 2.0f, 3.0f, 0.0f, 0.0f}, {0.0, 0.5f, 0.25f, 7.0f, -9.0f}, {120.0, 1.0f, 1.0f, 1.0f, 2.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.degrees);
        const double th = row.degrees * kPi / 180.0;
        // Rotation times scale, built by hand: the first column has length sx and the second sy.
        // For 30 degrees and sx = 2 the first column is (1.732, 1), whose length is 2 again.
        const TpXFormMatrix m(float(row.sx * std::cos(th)), float(-row.sy * std::sin(th)), row.tx,
                              float(row.sx * std::sin(th)), float(row.sy * std::cos(th)), row.ty);
        const LayerStackTransform& t = m.asLayerStackTransform();
        EXPECT_NEAR(t.scaleX, row.sx, 1e-5);
        EXPECT_NEAR(t.scaleY, row.sy, 1e-5);
        EXPECT_NEAR(t.rotation, row.degrees, 1e-3);
        EXPECT_EQ(t.offsetX, row.tx);
        EXPECT_EQ(t.offsetY, row.ty);
        // The centre stays at zero because the offsets already carry the whole translation.
        EXPECT_EQ(t.centerX, 0.0f);
        EXPECT_EQ(t.centerY, 0.0f);
        EXPECT_NEAR(t.invScaleX, 1.0f / row.sx, 1e-5);
    }
    // A pure scale converts without a NaN rotation.
    const LayerStackTransform& s = TpXFormMatrix::scaleMatrix(10.0f, 10.0f, 0.4f, 0.4f).asLayerStackTransform();
    // Rounding can push a cosine recovered from the elements just above 1, and an arc cosine of
    // that would be NaN.
    EXPECT_EQ(s.rotation, 0.0f);
    EXPECT_NEAR(s.scaleX, 0.4f, 1e-6);
    // Scaling about 10 by 0.4 leaves a translation of 10 - 0.4 * 10 = 6.
    EXPECT_NEAR(s.offsetX, 6.0f, 1e-5);
}
