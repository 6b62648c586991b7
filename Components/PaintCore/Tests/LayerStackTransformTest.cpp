/*
 * Checks how LayerStackTransform maps points and tiles between canvas and view. Each test builds a
 * transform from plain numbers, maps forward, and in most point tests feeds the result into the
 * inverse, so an error in either direction shows. The forward map is scale times coordinate minus
 * offset, with a turn about the centre when there is a rotation. Tile tests cover what integers
 * add: rounding, clamping and the choice of when to scale.
 */
#include "LayerStackTransform.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

// Rotation is in degrees. RegenMatrix must come after the assignments, because the inverse scales,
// sines and cosines are derived there from the fields set here.
LayerStackTransform makeTransform(float ox, float oy, float sx, float sy, float cx, float cy, float rotation)
{
    LayerStackTransform t;
    t.offsetX = ox;
    t.offsetY = oy;
    t.scaleX = sx;
    t.scaleY = sy;
    t.centerX = cx;
    t.centerY = cy;
    t.rotation = rotation;
    t.RegenMatrix();
    return t;
}

} // namespace

TEST(LayerStackTransform, ScaleAndOffsetMapForwardAndBack)
{
    const LayerStackTransform t = makeTransform(10, 0, 2, 2, 0, 0, 0);
    float x = 5, y = 5;
    // The offset is subtracted after scaling: 2 * 5 - 10 = 0 in x and 2 * 5 - 0 = 10 in y. The
    // inverse adds it back before dividing: (0 + 10) / 2 = 5.
    t.XformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 10.0f);
    t.InvXformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    EXPECT_FLOAT_EQ(x, 5.0f);
    EXPECT_FLOAT_EQ(y, 5.0f);
}

TEST(LayerStackTransform, RotationTurnsAboutTheCentreUnlessSuppressed)
{
    const LayerStackTransform t = makeTransform(0, 0, 1, 1, 50, 50, 90);
    float x = 60, y = 50;
    // A positive angle turns +x towards +y: (60, 50) lies 10 right of the centre and lands 10
    // further along y, at (50, 60).
    t.XformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    EXPECT_NEAR(x, 50.0f, 1e-4f);
    EXPECT_NEAR(y, 60.0f, 1e-4f);
    t.InvXformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    EXPECT_NEAR(x, 60.0f, 1e-4f);
    EXPECT_NEAR(y, 50.0f, 1e-4f);

    float u = 60, v = 50;
    // The last argument leaves the rotation out, so with unit scale and no offset the point stays
    // put.
    t.XformCoords(u, v, LayerStackTransform::eScaleAlways, true);
    EXPECT_FLOAT_EQ(u, 60.0f);
    EXPECT_FLOAT_EQ(v, 50.0f);
}

TEST(LayerStackTransform, DerivedFieldsOfScalesAndRotation)
{
    const LayerStackTransform t = makeTransform(0, 0, 0, 4, 0, 0, 30);
    EXPECT_EQ(t.invScaleX, 0.0f);
    EXPECT_FLOAT_EQ(t.invScaleY, 0.25f);
    EXPECT_NEAR(t.sine, 0.5f, 1e-6f);
    EXPECT_NEAR(t.negSine, -0.5f, 1e-6f);
    // The neg pair belongs to the angle -30: the sine changes sign, the cosine does not.
    EXPECT_EQ(t.negCosine, t.cosine);

    // A zero scale has no inverse: every x maps back to 0.
    float x = 123, y = 8;
    t.InvXformCoords(x, y, LayerStackTransform::eScaleAlways, true);
    EXPECT_EQ(x, 0.0f);
}

TEST(LayerStackTransform, NearUnitScaleIsNotApplied)
{
    // 1.0000005 lies within the tolerance: no multiplication, so the big coordinate keeps its
    // exact value (a multiplication would move it by more than a float step).
    const LayerStackTransform t = makeTransform(0, 0, 1.0000005f, 1.0000005f, 0, 0, 0);
    EXPECT_TRUE(t.isUnitScale());
    float x = 16777216.0f, y = -8388608.0f;
    t.XformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    // Exact comparison matters: multiplying would give 16777224, four float steps away, which
    // EXPECT_FLOAT_EQ would still accept.
    EXPECT_EQ(x, 16777216.0f);
    EXPECT_EQ(y, -8388608.0f);
    // One axis outside the tolerance is enough, though y is exactly 1.
    EXPECT_FALSE(makeTransform(0, 0, 1.00001f, 1, 0, 0, 0).isUnitScale());
}

TEST(LayerStackTransform, XformTileRoundsHalvesAwayFromZeroAndFollowsTheStrategy)
{
    // The strategy governs only the scale; the offset still applies, so the skipped enlargement
    // gives 10 - 4 = 6. Sizes are scaled but never offset: with scale 3 and offset 1, x becomes 3
    // * 1 - 1 = 2 and nx becomes 3 * 2 = 6.
    const struct {
        const char* name;
        float offset, scale;
        LayerStackTransform::ScaleStrategy strategy;
        ilTile in, out;
    } cases[] = {
        {"halves away from zero", -2.5f, 1.0f, LayerStackTransform::eScaleAlways, {0, 0, 0, 3, 3, 1}, {3, 3, 0, 3, 3, 1}},
        {"negative half", 2.5f, 1.0f, LayerStackTransform::eScaleAlways, {0, 0, 0, 3, 3, 1}, {-3, -3, 0, 3, 3, 1}},
        {"reduce only leaves enlargements", 4.0f, 2.0f, LayerStackTransform::eScaleReduceOnly, {10, 20, 0, 30, 40, 1},
         {6, 16, 0, 30, 40, 1}},
        {"reduce only reduces", 0.0f, 0.5f, LayerStackTransform::eScaleReduceOnly, {10, 20, 0, 30, 40, 1},
         {5, 10, 0, 15, 20, 1}},
        {"never scales", 0.0f, 0.5f, LayerStackTransform::eScaleNever, {10, 20, 0, 30, 40, 1}, {10, 20, 0, 30, 40, 1}},
        {"always scales, z kept", 1.0f, 3.0f, LayerStackTransform::eScaleAlways, {1, 1, 7, 2, 2, 3}, {2, 2, 7, 6, 6, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LayerStackTransform t = makeTransform(c.offset, c.offset, c.scale, c.scale, 0, 0, 0);
        ilTile tile = c.in;
        t.XformTile(tile, c.strategy, false);
        EXPECT_EQ(tile, c.out);
    }
}

TEST(LayerStackTransform, XformTileSaturatesWildValues)
{
    // Subtracting these offsets gives 3e9 and -3e9, both beyond int range. The clamp is symmetric,
    // so the low end is -INT32_MAX, not INT32_MIN.
    const LayerStackTransform t = makeTransform(-3e9f, 3e9f, 1, 1, 0, 0, 0);
    ilTile tile(0, 0, 0, 10, 10, 1);
    t.XformTile(tile, LayerStackTransform::eScaleAlways, false);
    EXPECT_EQ(tile.x, INT32_MAX);
    EXPECT_EQ(tile.y, -INT32_MAX);
}

// A transform left with a centre at rotation 0 (its rotation brought back to 0 without the
// centre) maps a point where the display's matrix draws it, next to where the smallest rotation
// puts it, not a centre away; and back again.
TEST(LayerStackTransform, TheCentreDoesNotMoveAnUnturnedPoint)
{
    const struct {
        const char* name;
        float ox, oy, s, cx, cy;
    } cases[] = {
        {"centre at the view's middle", 0, 0, 1, 400, 300},
        {"offset and zoom", 35, -12, 2, 512, 384},
        {"negative centre", -8, 4, 0.5f, -60, -90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LayerStackTransform still = makeTransform(c.ox, c.oy, c.s, c.s, c.cx, c.cy, 0);
        // 0.001 degrees is about 1.7e-5 radians, so even a point 1600 pixels from the centre moves
        // only about 0.03, inside the 0.05 allowed below. A centre wrongly added or dropped would
        // show as 60 pixels or more.
        const LayerStackTransform barely = makeTransform(c.ox, c.oy, c.s, c.s, c.cx, c.cy, 0.001f);
        for (const auto& p : {std::pair{0.0f, 0.0f}, std::pair{123.0f, 45.0f}, std::pair{-70.0f, 900.0f}}) {
            float x = p.first, y = p.second;
            still.XformCoords(x, y, LayerStackTransform::eScaleAlways, false);
            EXPECT_FLOAT_EQ(x, c.s * p.first - c.ox);
            EXPECT_FLOAT_EQ(y, c.s * p.second - c.oy);
            float bx = p.first, by = p.second;
            barely.XformCoords(bx, by, LayerStackTransform::eScaleAlways, false);
            EXPECT_NEAR(x, bx, 0.05f);
            EXPECT_NEAR(y, by, 0.05f);
            // x and y still hold the forward result, so this must return the starting point.
            still.InvXformCoords(x, y, LayerStackTransform::eScaleAlways, false);
            EXPECT_NEAR(x, p.first, 1e-3f);
            EXPECT_NEAR(y, p.second, 1e-3f);
        }
    }
}
