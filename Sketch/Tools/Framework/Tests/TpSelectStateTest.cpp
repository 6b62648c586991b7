/*
 * Checks the state of a selection: its outline points, the integer region round them, and the mode
 * and float flag that travel with them. Points are set first and the region is then worked out
 * from them, either on request or as part of a scale, rotation or matrix. Mappings that change
 * nothing, or find no points, leave the region alone. A clone must share no points with its
 * source.
 */
#include "TpSelectState.h"
#include "TpXFormMatrix.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
const LassoPt kTriangle[] = {{0.4f, 0.4f}, {10.6f, 0.4f}, {5.2f, 7.9f}};
}

// The origin drops the fraction toward zero, so -2.5 gives -2. Each size is the truncated span
// plus one: 10.6 - 0.4 = 10.2 gives 11, and a single point gives 1.
TEST(TpSelectState, BoundingRegionTruncatesTowardZero)
{
    TpSelectState s;
    s.setRegion(ilTile(0, 0, 3, 0, 0, 5));
    s.setPts(kTriangle, 3);
    s.calculateBoundingRegion();
    EXPECT_EQ(s.getRegion(), ilTile(0, 0, 3, 11, 8, 5)); // z and its size stay

    const LassoPt negative[] = {{-2.5f, -0.5f}, {-0.25f, 3.0f}};
    s.setPts(negative, 2);
    s.calculateBoundingRegion();
    EXPECT_EQ(s.getRegion(), ilTile(-2, 0, 3, 3, 4, 5));

    const LassoPt single[] = {{4.7f, 9.2f}};
    s.setPts(single, 1);
    s.calculateBoundingRegion();
    EXPECT_EQ(s.getRegion(), ilTile(4, 9, 3, 1, 1, 5));
}

TEST(TpSelectState, TransformsMovePointsAndRegion)
{
    TpSelectState s;
    s.setPts(kTriangle, 3);
    const ilTile stale(100, 100, 0, 1, 1, 1);

    // Unit factors and zero degrees change nothing, not even a stale region.
    s.setRegion(stale);
    s.scalePoints(3.0f, 3.0f, 1.0f, 1.0f);
    s.rotatePoints(3.0f, 3.0f, 0.0f);
    EXPECT_EQ(s.getRegion(), stale);
    int n = 0;
    EXPECT_EQ(s.getPts(n)[1].x, 10.6f);

    s.scalePoints(0.0f, 0.0f, 2.0f, 2.0f);
    EXPECT_EQ(s.getPts(n)[1].x, 21.2f);
    // The width comes from the span of the floats, 21.2 - 0.8 = 20.4, so it is 21; subtracting
    // truncated ends would give 22.
    EXPECT_EQ(s.getRegion(), ilTile(0, 0, 0, 21, 16, 1));

    s.applyMatrix(TpXFormMatrix::translateMatrix(-10.0f, 0.0f));
    EXPECT_EQ(s.getRegion(), ilTile(-9, 0, 0, 21, 16, 1));

    s.rotatePoints(0.0f, 0.0f, 180.0f);
    EXPECT_NEAR(s.getPts(n)[0].x, 9.2f, 1e-4);
    EXPECT_NEAR(s.getPts(n)[0].y, -0.8f, 1e-4);

    // Without points a mapping leaves the region as set.
    TpSelectState empty;
    empty.setRegion(stale);
    empty.applyMatrix(TpXFormMatrix::scaleMatrix(0, 0, 2, 2));
    empty.rotatePoints(0, 0, 45);
    EXPECT_EQ(empty.getRegion(), stale);
    EXPECT_EQ(empty.getPts(n), nullptr);
    EXPECT_EQ(n, 0);
}

TEST(TpSelectState, CloneCopiesEverythingIndependently)
{
    // A count of zero or less means no points, even with a valid pointer: -4 must read back as 0
    // and null.
    struct Row {
        const LassoPt* pts;
        int n;
    } rows[] = {{kTriangle, 3}, {nullptr, 0}, {kTriangle, -4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        TpSelectState s;
        s.setPts(row.pts, row.n);
        s.setRegion(ilTile(1, 2, 3, 4, 5, 6));
        s.setMode(4);
        s.setFloatAfterSelect(false);
        std::unique_ptr<TpSelectState> c(s.clone());
        int n = -1;
        const LassoPt* p = c->getPts(n);
        EXPECT_EQ(n, row.n > 0 ? row.n : 0);
        EXPECT_EQ(p == nullptr, row.n <= 0);
        EXPECT_EQ(c->getRegion(), ilTile(1, 2, 3, 4, 5, 6));
        EXPECT_EQ(c->getMode(), 4);
        EXPECT_FALSE(c->getFloatAfterSelect());
        if (row.n > 0) {
            int sn = 0;
            EXPECT_NE(p, s.getPts(sn));
            s.scalePoints(0, 0, 2, 2);
            EXPECT_EQ(c->getPts(n)[1].x, 10.6f);
        }
    }
}
