// Deformed reads of the in-memory image and the quad solvers.

#include "ilSPMemoryImg.h"

#include "CornerWarpSolver.h"
#include "PerspWarpSolver.h"
#include "ilSPMemoryImgTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Words = std::vector<std::uint32_t>;

// The quad covering a w by h image placed at (x, y): P0 lower left, P1 upper left, P2 upper
// right, P3 lower right.
Rect8f deformRect(float x, float y, float w, float h) { return {x, y, x, y + h, x + w, y + h, x + w, y}; }

// Reads img deformed onto quad into a bufW by bufH buffer of words prefilled with mark (a
// 1-channel read's bytes are widened to words).
Words deformRead(ilSPMemoryImg& img, const Rect8f& quad, int bufW, int bufH, int perspective = 0, double biasU = 1.0,
                 double biasV = 1.0, std::uint32_t mark = 0x5A5A5A5Au)
{
    // The target's element size follows the channel count: a 4-channel read writes one word per
    // pixel straight into buf, a 1-channel read one byte per pixel into bytes. Both are row by row
    // with no padding, so pixel (x, y) is at y * bufW + x in the result either way.
    const bool packed = img.getNumChans() == 4;
    Words buf(std::size_t(bufW) * bufH, packed ? mark : 0);
    // For a 1-channel image only the low byte of mark is kept, so an untouched pixel comes back as
    // mark & 0xFF (0x5A by default), not as the whole word. Callers that look for untouched pixels
    // must compare with that.
    std::vector<std::uint8_t> bytes(std::size_t(bufW) * bufH, static_cast<std::uint8_t>(mark));
    void* target = packed ? static_cast<void*>(buf.data()) : static_cast<void*>(bytes.data());
    // The status check sits in the helper, so every test using it also demands ilStatusOK, even
    // for quads that draw nothing.
    EXPECT_EQ(img.getDeformTile(quad, target, bufW, bufH, perspective, biasU, biasV), ilStatusOK);
    if (!packed)
        for (std::size_t i = 0; i < bytes.size(); ++i)
            buf[i] = bytes[i];
    return buf;
}

// Where the diagonals P0-P2 and P1-P3 cross: the image of the unit square's centre under
// any projective mapping onto the quad.
void deformDiagonalsCross(const Rect8f& q, double& x, double& y)
{
    const double d1x = double(q.x2) - q.x0, d1y = double(q.y2) - q.y0;
    const double d2x = double(q.x3) - q.x1, d2y = double(q.y3) - q.y1;
    // Solves P0 + t d1 = P1 + s d2 for t by crossing both sides with d2. For the trapezoid (10,10)
    // (30,90) (70,90) (90,10), d1 is (60, 80) and d2 is (60, -80), so t = -6400 / -9600 = 2/3 and
    // the crossing is (50, 63.3). Parallel diagonals would divide by zero, so pass only quads
    // whose diagonals cross.
    const double t = ((double(q.x1) - q.x0) * d2y - (double(q.y1) - q.y0) * d2x) / (d1x * d2y - d1y * d2x);
    x = q.x0 + t * d1x;
    y = q.y0 + t * d1y;
}

} // namespace

// Corners alone can't tell a projective mapping from a bilinear one, since both hit all four. The
// centre can: for the trapezoid a bilinear mapping puts (0.5, 0.5) at the corners' mean, (50, 50),
// a projective one at the diagonals' crossing, (50, 63.3).
TEST(PerspectiveWarpSolver, MapsTheCornersToTheUnitSquare)
{
    const struct { const char* name; Rect8f quad; } quads[] = {
        {"trapezoid", {10, 10, 30, 90, 70, 90, 90, 10}},
        {"general", {5, 7, 12, 60, 80, 75, 66, -4}},
        {"turned square", {50, 0, 0, 50, 50, 100, 100, 50}},
        {"parallelogram", {0, 0, 20, 40, 120, 40, 100, 0}},
    };
    for (const auto& q : quads) {
        SCOPED_TRACE(q.name);
        // The 200 by 100 size must not show in the results, which are fractions of the quad.
        // init() runs before isSingular() and before any lookup.
        PerspectiveWarpSolver solver(q.quad, 200.0f, 100.0f, 1.0, 1.0);
        solver.init();
        ASSERT_FALSE(solver.isSingular());
        const float corners[4][2] = {{q.quad.x0, q.quad.y0}, {q.quad.x1, q.quad.y1}, {q.quad.x2, q.quad.y2}, {q.quad.x3, q.quad.y3}};
        // In the order P0 to P3: u grows from P0 towards P3 and v from P0 towards P1.
        const float unit[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int k = 0; k < 4; ++k) {
            // getUnitUVForXY takes a position and overwrites it with the result, so each lookup
            // needs its own copy of the corner.
            float u = corners[k][0], v = corners[k][1];
            ASSERT_TRUE(solver.getUnitUVForXY(u, v));
            EXPECT_NEAR(u, unit[k][0], 1e-4) << "P" << k;
            EXPECT_NEAR(v, unit[k][1], 1e-4) << "P" << k;
        }
        double cx = 0, cy = 0;
        deformDiagonalsCross(q.quad, cx, cy);
        float u = float(cx), v = float(cy);
        ASSERT_TRUE(solver.getUnitUVForXY(u, v));
        EXPECT_NEAR(u, 0.5, 1e-4);
        EXPECT_NEAR(v, 0.5, 1e-4);
    }
    // A parallelogram's mapping is affine: no perspective terms.
    PerspectiveWarpSolver flat({0, 0, 20, 40, 120, 40, 100, 0}, 10.0f, 10.0f, 1.0, 1.0);
    flat.init();
    // Compared exactly, not within a tolerance: P0 - P1 + P2 - P3 is 0 - 20 + 120 - 100 = 0 in x
    // and 0 - 40 + 40 - 0 = 0 in y, with no rounding, so the two terms must be true zeros.
    EXPECT_EQ(flat.getCoefficients()[2], 0.0f);
    EXPECT_EQ(flat.getCoefficients()[5], 0.0f);
}

TEST(PerspectiveWarpSolver, MarksWildValuesAndRefusesSingularQuads)
{
    PerspectiveWarpSolver solver(deformRect(0, 0, 10, 10), 10.0f, 20.0f, 1.0, 1.0);
    solver.init();
    // u of 20 is beyond the width, v of -20 below -0.5 times the height: both pushed past it.
    float u = 200.0f, v = -200.0f;
    ASSERT_TRUE(solver.getUnitUVForXY(u, v));
    // The marked value is the size plus one: 10 + 1 for u and 20 + 1 for v, even though v lay on
    // the negative side. The call still returns true, so a caller has to recognise such values by
    // their range.
    EXPECT_EQ(u, 11.0f);
    EXPECT_EQ(v, 21.0f);

    // Each entry fails in its own way. The flat parallelogram has P0 - P1 + P2 - P3 = 0 and looks
    // affine, the other flat quad does not, and the fourth still has an area although three of its
    // corners are in line. NAN makes ordinary comparisons false, so a test of the form "too small"
    // alone would let it through.
    const struct { const char* name; Rect8f quad; } singular[] = {
        {"one point", {5, 5, 5, 5, 5, 5, 5, 5}},
        {"flat parallelogram", {0, 0, 0, 4, 0, 6, 0, 2}},
        {"flat, not a parallelogram", {0, 0, 1, 0, 5, 0, 2, 0}},
        {"P0, P1 and P3 in a line", {0, 0, 0, 10, 10, 10, 0, 5}},
        {"not a number", {NAN, 0, 0, 10, 10, 10, 10, 0}},
    };
    for (const auto& q : singular) {
        SCOPED_TRACE(q.name);
        PerspectiveWarpSolver s(q.quad, 10.0f, 10.0f, 1.0, 1.0);
        s.init();
        EXPECT_TRUE(s.isSingular());
        // A refused lookup must leave its arguments alone: they still hold the position, not a
        // half-computed result.
        float x = 3.0f, y = 4.0f;
        EXPECT_FALSE(s.getUnitUVForXY(x, y));
        EXPECT_EQ(x, 3.0f);
        EXPECT_EQ(y, 4.0f);
    }
}

TEST(CornerWarpSolver, InvertsTheBilinearMapping)
{
    // P0 - P3 + P2 - P1 is (10, 20) here, so the u v term is not zero and the inverse needs a
    // quadratic equation. Unlike the perspective solver, this one is used without an init() call.
    const Rect8f q{10, 10, 20, 80, 90, 95, 70, 5};
    CornerWarpSolver solver(q, 100.0f, 100.0f, 1.0, 1.0);
    // P(u, v) = P0 + u (P3 - P0) + v (P1 - P0) + u v (P0 - P3 + P2 - P1).
    const auto at = [&](double u, double v, float& x, float& y) {
        // At (0.5, 0.5) this gives x = 10 + 30 + 5 + 2.5 = 47.5, which is the mean of the four
        // corners, as a bilinear mapping must.
        x = float(q.x0 + u * (q.x3 - q.x0) + v * (q.x1 - q.x0) + u * v * (q.x0 - q.x3 + q.x2 - q.x1));
        y = float(q.y0 + u * (q.y3 - q.y0) + v * (q.y1 - q.y0) + u * v * (q.y0 - q.y3 + q.y2 - q.y1));
    };
    // The last two points lie outside the unit square. A quadratic can have two roots, so the
    // solver must pick the matching one there too, without clamping to 0..1.
    const double points[][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0.5, 0.5}, {0.25, 0.8}, {0.9, 0.1}, {-0.2, 0.5}, {0.5, 1.3}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        float x = 0, y = 0;
        at(p[0], p[1], x, y);
        ASSERT_TRUE(solver.getUnitUVForXY(x, y));
        EXPECT_NEAR(x, p[0], 1e-4);
        EXPECT_NEAR(y, p[1], 1e-4);
    }
    // A point of a quad whose sides are parallel along v: the linear case.
    CornerWarpSolver trapezoid({0, 0, 0, 10, 20, 10, 10, 0}, 10.0f, 10.0f, 1.0, 1.0);
    // For this quad y = 10 v and x = 10 u (1 + v). So y = 5 gives v = 0.5, and 7.5 = 15 u gives u
    // = 0.5. With no quadratic term left, a solver dividing by its coefficient would fail here.
    float x = 7.5f, y = 5.0f;
    ASSERT_TRUE(trapezoid.getUnitUVForXY(x, y));
    EXPECT_NEAR(x, 0.5, 1e-5);
    EXPECT_NEAR(y, 0.5, 1e-5);
    // Corners on one line map nothing.
    CornerWarpSolver flat({0, 0, 1, 0, 5, 0, 2, 0}, 10.0f, 10.0f, 1.0, 1.0);
    x = 1.0f;
    y = 1.0f;
    EXPECT_FALSE(flat.getUnitUVForXY(x, y));
    EXPECT_EQ(x, 1.0f);
}

TEST(ilSPMemoryImg, DeformedReadOfItsOwnRectangleReproducesTheImage)
{
    constexpr int kW = 7, kH = 5;
    // Values must fit a byte and differ from pixel to pixel: the largest is 6 * 30 + 4 = 184, and
    // y stays below 30, so a swapped or shifted pixel can't go unnoticed.
    auto grey = spTestImage<std::uint8_t>(kW, kH, [](int x, int y) { return x * 30 + y; });
    auto colour = spTestImage<std::uint32_t>(kW, kH, [](int x, int y) { return 0x80000000u | std::uint32_t(y * kW + x); });
    for (ilSPMemoryImg* img : {grey.get(), colour.get()})
        for (const int perspective : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "channels " << img->getNumChans() << " perspective " << perspective);
            spTestFilters(*img, eFilterPoint);
            // The quad is exactly as large as the buffer, so destination and source pixels match
            // one to one and both settings of perspective have to give the identity.
            const Words out = deformRead(*img, deformRect(0, 0, kW, kH), kW, kH, perspective);
            std::vector<std::uint8_t> px(std::size_t(kW) * kH * img->getNumChans());
            // The expected pixels come from the image's own storage, read as rows without padding,
            // so the comparison also covers the row order of the deformed read.
            std::memcpy(px.data(), img->getDataPtr(), px.size());
            for (int i = 0; i < kW * kH; ++i) {
                std::uint32_t want = px[std::size_t(i)];
                if (img->getNumChans() == 4)
                    std::memcpy(&want, px.data() + 4 * i, 4);
                ASSERT_EQ(out[std::size_t(i)], want) << i;
            }
        }
}

TEST(ilSPMemoryImg, DeformedReadBendsByTheBias)
{
    constexpr int kW = 8, kH = 4;
    // Columns stay below 16, so each word holds its row and column apart: 19 is row 1, column 3.
    auto img = spTestImage<std::uint32_t>(kW, kH, [](int x, int y) { return std::uint32_t(y * 16 + x); });
    spTestFilters(*img, eFilterPoint);
    // Bias 2 in u: destination column c reads source column (c / 8)^2 * 8, rounded.
    const Words bent = deformRead(*img, deformRect(0, 0, kW, kH), kW, kH, 0, 2.0, 1.0);
    EXPECT_EQ(bent[4], 2u); // u = 0.5 reads a quarter of the width
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c) {
            // Column 6 shows the rounding: u = 0.75, squared 0.5625, times 8 is 4.5, and adding
            // 0.5 before the cut gives column 5. Halves go up.
            const double u = double(c) / kW;
            ASSERT_EQ(bent[std::size_t(r) * kW + c], std::uint32_t(r * 16 + int(u * u * kW + 0.5))) << c << "," << r;
        }
    const Words up = deformRead(*img, deformRect(0, 0, kW, kH), kW, kH, 0, 1.0, 2.0);
    // v = 2 / 4 = 0.5, squared 0.25, times 4 rows is row 1. The bias of u is 1 here, so column 3
    // stays column 3.
    EXPECT_EQ(up[std::size_t(2) * kW + 3], 1u * 16 + 3); // v = 0.5 reads row 1

    // Left of the quad u is negative: bending it would fold it back inside.
    constexpr std::uint32_t kMark = 0x5A5A5A5Au;
    // The quad starts at column 3, so destination column 1 has u = -2 / 8. Squared, that would be
    // 1/16 of the width, 0.5, rounded to source column 1: a pixel drawn outside the quad. Negative
    // values must therefore skip the bending.
    const Words shifted = deformRead(*img, deformRect(3, 0, kW, kH), kW + 3, kH, 0, 2.0, 1.0, kMark);
    EXPECT_EQ(shifted[0], kMark);
    EXPECT_EQ(shifted[1], kMark);
    // Column 2 is at position -1; adding 0.5 gives -0.5, which is cut towards zero to column 0.
    // Column 1 gives -1.5, cut to -1, and is left out.
    EXPECT_EQ(shifted[2], 0u); // a position down to -1.5 still rounds to column 0
    EXPECT_EQ(shifted[3], 0u);
    EXPECT_EQ(shifted[7], 2u);
}

// Bilinear reads: 1-channel images leave the last column and row of the mapped area as they
// were, 4-channel images blend them with transparent black.
TEST(ilSPMemoryImg, DeformedBilinearReadsAtTheLastColumnAndRow)
{
    constexpr int kW = 8, kH = 4;
    constexpr std::uint32_t kMark = 0x5A5A5A5Au;
    // Values run from 0xC0 to 0xDF: they fit a byte, can't equal the mark's 0x5A, and are bright
    // enough for a blend with black to show clearly.
    const auto v = [](int x, int y) { return std::uint32_t(0xC0 + x * 4 + y); };
    auto grey = spTestImage<std::uint8_t>(kW, kH, v);
    auto colour = spTestImage<std::uint32_t>(kW, kH, [&](int x, int y) { return v(x, y) * 0x01010101u; });
    for (ilSPMemoryImg* img : {grey.get(), colour.get()})
        spTestFilters(*img, eFilterBilinear);
    for (const float shift : {0.0f, -0.5f}) {
        SCOPED_TRACE(shift);
        // Shifted by half a pixel, column c reads source c + 0.5: fraction 127 of 255.
        const Rect8f quad = deformRect(shift, 0, kW, kH);
        const Words g = deformRead(*grey, quad, kW, kH, 0, 1.0, 1.0, kMark);
        const Words c = deformRead(*colour, quad, kW, kH, 0, 1.0, 1.0, kMark);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::size_t at = std::size_t(y) * kW + x;
                const bool lastX = x == kW - 1, lastY = y == kH - 1;
                // Only the right neighbour matters, because the quad isn't shifted in y: the
                // vertical fraction is 0 and the row below has no weight, not even for the last
                // row.
                const std::uint32_t right = lastX ? 0u : v(x + 1, y);
                // The weights 129 and 127 add up to 256, hence the shift by 8. Pixel (0, 0) gives
                // (192 * 129 + 196 * 127) >> 8 = 193; in the last column, with black on the right,
                // (220 * 129) >> 8 = 110.
                const std::uint32_t expected = shift == 0.0f ? v(x, y) : (v(x, y) * 129 + right * 127) >> 8;
                EXPECT_EQ(g[at], lastX || lastY ? (kMark & 0xFF) : expected) << x << "," << y;
                EXPECT_EQ(c[at], expected * 0x01010101u) << x << "," << y;
            }
    }
}

TEST(ilSPMemoryImg, DeformedBicubicReadsKeepAFrameAtTheEdges)
{
    constexpr int kW = 8, kH = 6;
    constexpr std::uint32_t kMark = 0x5A5A5A5Au, kColour = 0x80604020u;
    // The images are of one colour, so interpolation between their pixels can't change a value.
    // What is tested is which pixels get written.
    auto grey = spTestImage<std::uint8_t>(kW, kH, [](int, int) { return 0x77; });
    auto colour = spTestImage<std::uint32_t>(kW, kH, [](int, int) { return kColour; });
    for (ilSPMemoryImg* img : {grey.get(), colour.get()}) {
        SCOPED_TRACE(img->getNumChans());
        spTestFilters(*img, eFilterBicubic);
        const Words out = deformRead(*img, deformRect(0, 0, kW, kH), kW, kH, 0, 1.0, 1.0, kMark);
        const std::uint32_t inside = img->getNumChans() == 4 ? kColour : 0x77u;
        const std::uint32_t kept = img->getNumChans() == 4 ? kMark : (kMark & 0xFF);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // A bicubic sample at column x needs columns x - 1 to x + 2. With 8 columns that
                // leaves 1 to 5, with 6 rows 1 to 3; one pixel before and two after keep the mark.
                const bool frame = x < 1 || y < 1 || x > kW - 3 || y > kH - 3;
                EXPECT_EQ(out[std::size_t(y) * kW + x], frame ? kept : inside) << x << "," << y;
            }
    }
}

TEST(ilSPMemoryImg, DeformedPerspectiveReadCentresTheImage)
{
    constexpr int kW = 40, kH = 30;
    auto img = spTestImage<std::uint32_t>(kW, kH, [](int x, int y) { return std::uint32_t(y * 1000 + x); });
    spTestFilters(*img, eFilterPoint);
    // The diagonals cross near (50.9, 45.9), so pixel (51, 46) must show the image's centre,
    // column 20 and row 15. A bilinear mapping would have v near 0.63 there, about row 19, outside
    // the tolerance of 1.5.
    const Rect8f quad{10, 5, 25, 70, 75, 70, 95, 5};
    const Words out = deformRead(*img, quad, 100, 80, 1);
    double cx = 0, cy = 0;
    deformDiagonalsCross(quad, cx, cy);
    const std::uint32_t centre = out[std::size_t(std::lround(cy)) * 100 + std::size_t(std::lround(cx))];
    EXPECT_NEAR(double(centre % 1000), kW / 2.0, 1.5);
    EXPECT_NEAR(double(centre / 1000), kH / 2.0, 1.5);
    EXPECT_EQ(out[0], 0x5A5A5A5Au); // outside the quad
}

TEST(ilSPMemoryImg, CollapsedQuadsLeaveTheBufferAsItWas)
{
    // No pixel value can be mistaken for the mark: the grey ones run from 1 to 10 and the colour
    // ones have the top bit set.
    auto grey = spTestImage<std::uint8_t>(6, 5, [](int x, int y) { return x + y + 1; });
    auto colour = spTestImage<std::uint32_t>(6, 5, [](int x, int y) { return 0x80000000u | std::uint32_t(x + y + 1); });
    const struct { const char* name; Rect8f quad; } quads[] = {
        {"one point", {3, 3, 3, 3, 3, 3, 3, 3}},
        {"flat parallelogram", {0, 0, 0, 4, 0, 6, 0, 2}},
        {"flat, not a parallelogram", {0, 0, 1, 1, 5, 5, 2, 2}},
        {"not a number", {NAN, 0, 0, 5, 6, 5, 6, 0}},
    };
    constexpr std::uint32_t kMark = 0x5A5A5A5Au;
    for (ilSPMemoryImg* img : {grey.get(), colour.get()})
        for (const FilterMethod f : {eFilterPoint, eFilterBilinear, eFilterBicubic})
            for (const auto& q : quads)
                for (const int perspective : {0, 1}) {
                    SCOPED_TRACE(testing::Message() << q.name << " channels " << img->getNumChans() << " filter " << f
                                                    << " perspective " << perspective);
                    spTestFilters(*img, f);
                    // deformRead also expects ilStatusOK, so a collapsed quad counts as an empty
                    // drawing, not as an error, with every filter and either mapping.
                    const Words out = deformRead(*img, q.quad, 9, 7, perspective, 1.0, 1.0, kMark);
                    EXPECT_EQ(out, Words(out.size(), img->getNumChans() == 4 ? kMark : (kMark & 0xFF)));
                }
}

TEST(ilSPMemoryImg, DeformedReadsStayInsideTheBuffer)
{
    auto grey = spTestImage<std::uint8_t>(9, 6, [](int x, int y) { return x * 29 + y * 7; });
    auto colour = spTestImage<std::uint32_t>(9, 6, [](int x, int y) { return 0x80000000u | std::uint32_t(x * 1031 + y); });
    // Besides the plain rectangle: a quad hanging over the buffer on all sides, one with a very
    // short left side, and two whose coordinates go far beyond the buffer. At 1e30 a position
    // doesn't fit an int, and its square doesn't fit a float, so range checks have to come before
    // any conversion.
    const Rect8f quads[] = {deformRect(0, 0, 9, 6), {-3, -2, 0, 9, 14, 11, 12, -1}, {2, 2, 2, 2.5f, 60, 40, 40, 3},
                            deformRect(-1e9f, -1e9f, 2e9f, 2e9f), {1e30f, 0, 0, 1e30f, -1e30f, 0, 0, -1e30f}};
    const int bufs[][2] = {{7, 5}, {1, 1}, {13, 3}};
    for (ilSPMemoryImg* img : {grey.get(), colour.get()})
        for (const FilterMethod f : {eFilterPoint, eFilterBilinear, eFilterBicubic})
            for (const auto& q : quads)
                for (const auto& b : bufs)
                    for (const double bias : {1.0, 2.0, 0.5})
                        for (const int perspective : {0, 1}) {
                            SCOPED_TRACE(testing::Message() << "channels " << img->getNumChans() << " filter " << f << " quad "
                                                            << q.x0 << "," << q.y0 << " buffer " << b[0] << "x" << b[1]);
                            spTestFilters(*img, f);
                            const std::size_t n = std::size_t(b[0]) * b[1] * img->getNumChans();
                            // 64 guard bytes lie on each side of the n bytes the read may write. A
                            // stray write further out than that would not be seen here.
                            std::vector<std::uint8_t> all(n + 128, 0xA5);
                            EXPECT_EQ(img->getDeformTile(q, all.data() + 64, b[0], b[1], perspective, bias, bias), ilStatusOK);
                            for (std::size_t i = 0; i < 64; ++i) {
                                ASSERT_EQ(all[i], 0xA5);
                                ASSERT_EQ(all[n + 64 + i], 0xA5);
                            }
                        }
}

TEST(ilSPMemoryImg, DeformedReadLeavesTheStatusAlone)
{
    auto img = spTestImage<std::uint32_t>(4, 4, [](int x, int) { return std::uint32_t(x + 1); });
    spTestFilters(*img, eFilterPoint);
    // The failure is only returned; unlike a scaled read, the deformed read doesn't store it in
    // the image.
    EXPECT_EQ(img->getDeformTile(deformRect(0, 0, 4, 4), nullptr, 4, 4, 0, 1.0, 1.0), ilStatusBadInput);
    EXPECT_EQ(img->getStatus(), ilStatusOK);
    // A status an earlier read left neither stops a deformed read nor is cleared by it.
    EXPECT_EQ(img->getScaleTile(0, 0, 4, 4, nullptr, 4, 4), ilStatusBadInput);
    Words out(16, 0);
    EXPECT_EQ(img->getDeformTile(deformRect(0, 0, 4, 4), out.data(), 4, 4, 0, 1.0, 1.0), ilStatusOK);
    // Pixel 5 is row 1, column 1, and holds x + 1 = 2: the read really drew although the image
    // still carries the earlier status.
    EXPECT_EQ(out[5], 2u);
    EXPECT_EQ(img->getStatus(), ilStatusBadInput);
    // A reset's status stops it.
    ilSPMemoryImg empty;
    EXPECT_EQ(empty.getDeformTile(deformRect(0, 0, 4, 4), out.data(), 4, 4, 0, 1.0, 1.0), ilStatusUndefinedImage);
    // Another filter value writes nothing.
    img->setMinFilter(static_cast<FilterMethod>(7));
    // Zeros serve as the mark because the image's pixels run from 1 to 4, so any write would show.
    out.assign(16, 0);
    EXPECT_EQ(img->getDeformTile(deformRect(0, 0, 4, 4), out.data(), 4, 4, 0, 1.0, 1.0), ilStatusOK);
    EXPECT_EQ(out, Words(16, 0));
}
