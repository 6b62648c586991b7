// The viewer's overlays: ids, z order, opacity preparation, moves and what they invalidate, image
// swaps, the frame-rate overlay, the coordinates switch and the enclosing tile under rotation.

#include "TpCanvasViewBase.h"
#include "TpMemoryLayerStackView.h"

#include "TpServiceLink.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

// Every damage the viewer asks its view for.
class OverlayDamageView final : public TpCanvasViewBase {
public:
    void damageRegion(const ilTile& pixels, bool displayNow) override { damages.push_back({pixels, displayNow}); }
    struct Damage {
        ilTile tile;
        bool now;
    };
    std::vector<Damage> damages;
};

namespace {
aw::Reference<ilSPMemoryImg> solid(int width, int height, std::uint32_t pixel)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
    std::fill(p, p + static_cast<std::size_t>(width) * height, pixel);
    return image;
}

std::uint32_t firstPixel(ilSPMemoryImg* image) { return *static_cast<std::uint32_t*>(image->getDataPtr()); }

bool sameTile(const ilTile& a, const ilTile& b)
{
    return a.x == b.x && a.y == b.y && a.nx == b.nx && a.ny == b.ny;
}

} // namespace

class TpLSVBaseOverlayTest : public testing::Test {
protected:
    TpLSVBaseOverlayTest()
    {
        ViewerParms parms;
        parms.viewerImage = solid(64, 48, 0);
        parms.screenImage = solid(200, 100, 0);
        parms.view = &view;
        viewer = new TpMemoryLayerStackView(-1, parms);
        viewer->ref();
    }
    ~TpLSVBaseOverlayTest() override { viewer->unref(); }

    OverlayDamageView view;
    TpMemoryLayerStackView* viewer;
};

TEST_F(TpLSVBaseOverlayTest, OverlaysTakeRisingZAndDistinctIdsThatRemovalZeroes)
{
    auto image = solid(4, 4, 0xFFFFFFFFu);
    unsigned first = viewer->addManipOverlay(image.get(), 0, 0, false, 1.0f, false);
    unsigned second = viewer->addManipOverlay(image.get(), 0, 0, false, 1.0f, false);
    int x, y, z;
    float opacity;
    ilTile bounds;
    ASSERT_TRUE(viewer->getManipOverlayInformation(first, nullptr, x, y, bounds, opacity, z));
    EXPECT_EQ(z, INT_MIN);
    ASSERT_TRUE(viewer->getManipOverlayInformation(second, nullptr, x, y, bounds, opacity, z));
    EXPECT_EQ(z, INT_MIN + 1);
    EXPECT_EQ(viewer->addManipOverlay(nullptr, 0, 0, true, 1.0f, true), 0u);

    EXPECT_TRUE(viewer->removeManipOverlay(first, false, false));
    EXPECT_EQ(first, 0u);
    EXPECT_FALSE(viewer->removeManipOverlay(first, false, false));
    unsigned copyOfSecond = second;
    EXPECT_TRUE(viewer->removeManipOverlay(second, false, false));
    EXPECT_FALSE(viewer->removeManipOverlay(copyOfSecond, false, false)) << "a removed id names nothing";

    std::set<unsigned> ids;
    for (int i = 0; i < 1000; ++i)
        ids.insert(viewer->addManipOverlay(image.get(), i, 0, false, 1.0f, false));
    EXPECT_EQ(ids.size(), 1000u);
    EXPECT_EQ(ids.count(0u), 0u);
    EXPECT_EQ(ids.count(copyOfSecond), 0u) << "ids are never reused";
}

TEST_F(TpLSVBaseOverlayTest, OpacityIsPreparedFromAQuarterUpAndHiddenBelow)
{
    auto white = solid(3, 3, 0xFFFFFFFFu);
    const struct {
        float opacity;
        bool drawn;
        bool same;
        std::uint32_t alpha;
    } cases[] = {
        {0.5f, true, false, 142},
        {0.1f, false, false, 0},
        {1.0f, true, true, 255},
        {0.13333334f, true, false, 60},
        {0.99f, true, false, 252},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        aw::Reference<ilSPMemoryImg> prepared = preprocessOpacity(white.get(), c.opacity);
        ASSERT_EQ(prepared.get() != nullptr, c.drawn);
        if (!prepared)
            continue;
        EXPECT_EQ(prepared.get() == white.get(), c.same);
        const std::uint32_t p = firstPixel(prepared.get());
        EXPECT_EQ(p >> 24, c.alpha);
        EXPECT_EQ(p & 0xFFu, c.alpha) << "premultiplied: colour scaled with alpha";
    }
    EXPECT_EQ(firstPixel(white.get()), 0xFFFFFFFFu) << "the overlay's own image is untouched";
}

TEST_F(TpLSVBaseOverlayTest, MovingInvalidatesTheGrownUnionOnlyWhenItMatches)
{
    auto image = solid(10, 10, 0xFFFFFFFFu);
    const unsigned id = viewer->addManipOverlay(image.get(), 20, 30, false, 1.0f, false);
    view.damages.clear();
    EXPECT_FALSE(viewer->setManipOverlayOffset(id, 20, 30, false));
    EXPECT_TRUE(view.damages.empty());
    EXPECT_TRUE(viewer->setManipOverlayOffset(id, 20, 30, true));
    ASSERT_EQ(view.damages.size(), 1u);
    EXPECT_TRUE(sameTile(view.damages[0].tile, ilTile(18, 28, 0, 14, 14, 1)));
    EXPECT_TRUE(view.damages[0].now);

    view.damages.clear();
    EXPECT_TRUE(viewer->setManipOverlayOffset(image.get(), 25, 30, false));
    EXPECT_TRUE(view.damages.empty()) << "without force the move waits for the next paint";
    EXPECT_TRUE(viewer->setManipOverlayOffset(image.get(), 30, 30, true));
    ASSERT_EQ(view.damages.size(), 1u);
    EXPECT_TRUE(sameTile(view.damages[0].tile, ilTile(23, 28, 0, 19, 14, 1)));
    EXPECT_FALSE(viewer->setManipOverlayOffset(12345u, 0, 0, true));
}

TEST_F(TpLSVBaseOverlayTest, ASwapDropsThePreparedImageAndTheOpacityStillApplies)
{
    auto first = solid(2, 2, 0xFFFFFFFFu);
    auto second = solid(2, 2, 0xFF0000FFu);
    const unsigned id = viewer->addManipOverlay(first.get(), 0, 0, false, 1.0f, false);
    ASSERT_TRUE(viewer->setManipOverlayOpacity(id, 0.5f, false));
    EXPECT_FALSE(viewer->setManipOverlayOpacity(id, 0.5f, false)) << "unchanged";
    ilSPMemoryImg* shown = nullptr;
    int x, y, z;
    float opacity;
    ilTile bounds;
    ASSERT_TRUE(viewer->getManipOverlay(0, shown, x, y, bounds, opacity, z));
    EXPECT_NE(shown, first.get());
    EXPECT_EQ(opacity, 1.0f) << "the prepared image carries the opacity";

    ASSERT_TRUE(viewer->swapManipOverlayImages(id, second.get(), false));
    ASSERT_TRUE(viewer->getManipOverlay(0, shown, x, y, bounds, opacity, z));
    EXPECT_EQ(shown, second.get());
    EXPECT_EQ(opacity, 0.5f);
    EXPECT_TRUE(viewer->isAManipOverlay(second.get()));
    EXPECT_FALSE(viewer->isAManipOverlay(first.get()));
    EXPECT_FALSE(viewer->swapManipOverlayImages(id, nullptr, false));
    EXPECT_FALSE(viewer->swapManipOverlayImages(first.get(), second.get(), false));

    // Painted, the stored opacity still applies (over the clear canvas of an engine-less viewer).
    ilTile area;
    viewer->removeAllManipOverlays();
    viewer->addManipOverlay(first.get(), 0, 0, false, 0.5f, false);
    viewer->PaintHandler(area, false, false);
    const std::uint32_t p = firstPixel(viewer->screen());
    EXPECT_EQ(p, 0x8E8E8E8Eu);
}

TEST_F(TpLSVBaseOverlayTest, ZOrderAndOverrideBoundsInvalidateWhatTheyChange)
{
    auto a = solid(4, 4, 0xFFFFFFFFu), b = solid(4, 4, 0xFFFFFFFFu);
    const unsigned ida = viewer->addManipOverlay(a.get(), 0, 0, false, 1.0f, false);
    viewer->addManipOverlay(b.get(), 0, 0, false, 1.0f, false);
    EXPECT_FALSE(viewer->setManipOverlayZPosition(ida, INT_MIN, true)) << "unchanged";
    EXPECT_TRUE(viewer->setManipOverlayZPosition(ida, 5, true));
    ilSPMemoryImg* top = nullptr;
    int x, y, z;
    float opacity;
    ilTile bounds;
    ASSERT_TRUE(viewer->getManipOverlay(1, top, x, y, bounds, opacity, z));
    EXPECT_EQ(top, a.get());
    view.damages.clear();
    EXPECT_TRUE(viewer->setManipOverlayOverrideBounds(ida, ilTile(10, 10, 0, 20, 20, 1), true));
    ASSERT_EQ(view.damages.size(), 1u);
    EXPECT_TRUE(sameTile(view.damages[0].tile, ilTile(0, 0, 0, 30, 30, 1)));
    EXPECT_FALSE(viewer->setManipOverlayOverrideBounds(0, ilTile(), true));
}

TEST_F(TpLSVBaseOverlayTest, TheFrameRateOverlayIsOneAtTheTopRightAndGoesWhenOff)
{
    const ilTile screen(0, 0, 0, 200, 100, 1);
    viewer->updateFPSImg(true, 30, screen);
    viewer->updateFPSImg(true, 30, screen);
    EXPECT_EQ(viewer->manipOverlayCount(), 1);
    viewer->updateFPSImg(true, 31, screen);
    EXPECT_EQ(viewer->manipOverlayCount(), 1);
    ilSPMemoryImg* fps = viewer->fpsImage();
    ASSERT_NE(fps, nullptr);
    int x, y, z;
    float opacity;
    ilTile bounds;
    ASSERT_TRUE(viewer->getManipOverlayInformation(fps, x, y, bounds, opacity, z));
    EXPECT_EQ(x + fps->getWidth(), 200);
    EXPECT_EQ(y + fps->getHeight(), 100);
    viewer->updateFPSImg(false, 0, screen);
    EXPECT_EQ(viewer->manipOverlayCount(), 0);
    EXPECT_EQ(viewer->fpsImage(), nullptr);
}

TEST_F(TpLSVBaseOverlayTest, TheCoordinatesSwitchRedrawsTheScreenOnAChange)
{
    viewer->showCoordsOverlay(false);
    EXPECT_TRUE(view.damages.empty());
    viewer->showCoordsOverlay(true);
    ASSERT_EQ(view.damages.size(), 1u);
    EXPECT_TRUE(sameTile(view.damages[0].tile, ilTile(0, 0, 0, 200, 100, 1)));
    EXPECT_TRUE(view.damages[0].now);
    EXPECT_TRUE(viewer->isCoordsOverlayShown());
    // No current canvas: the menu item has no viewer to switch.
    EXPECT_FALSE(TpServiceLink::sCanPerform(TpServiceLink::eCoordsOverlay));
}

TEST(TpLSVBaseEnclosingTile, RotationGrowsTheTileAndFloorsNegativeMinima)
{
    const struct {
        const char* name;
        float angle, cx, cy;
        bool inverse;
        ilTile expected;
    } cases[] = {
        {"no rotation", 0.0f, 0.0f, 0.0f, false, ilTile(0, 0, 0, 101, 51, 1)},
        {"30 degrees about the origin", 30.0f, 0.0f, 0.0f, false, ilTile(0, -50, 0, 112, 94, 1)},
        {"inverse turns the other way", 30.0f, 0.0f, 0.0f, true, ilTile(-25, 0, 0, 112, 94, 1)},
        {"about a centre", 90.0f, 50.7f, 25.2f, false, ilTile(25, -25, 0, 51, 101, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerStackTransform t;
        t.rotation = c.angle;
        t.centerX = c.cx;
        t.centerY = c.cy;
        ilTile tile(0, 0, 0, 100, 50, 1);
        TpLSVBase::getEnclosingTile(tile, t, c.inverse);
        EXPECT_EQ(tile.x, c.expected.x);
        EXPECT_EQ(tile.y, c.expected.y);
        EXPECT_EQ(tile.nx, c.expected.nx);
        EXPECT_EQ(tile.ny, c.expected.ny);
    }
}
