#include "TpSketchWindowPlacement.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {
std::string text(const awRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height);
}
} // namespace

// A first start (nothing kept) takes the primary screen's work area; a kept frame comes back as it
// was while it lies on a screen, is reduced and moved onto the screen it mostly lies on, and is
// dropped for the first start's frame when its top band lies on no screen.
TEST(TpSketchWindowPlacement, KeptFramesComeBackOnAScreenElseTheWorkArea)
{
    // A 1920 x 1200 screen with a 30-pixel panel at its top; a second screen to its right.
    const awRect primary{0, 30, 1920, 1170}, second{1920, 0, 1280, 1024};
    const std::vector<awRect> screens{primary, second};
    const struct {
        const char* name;
        awRect kept;
        bool usable;
        awRect expected;
    } cases[] = {
        {"first start", {}, false, primary},
        {"kept on the primary screen", {100, 80, 1200, 900}, true, {100, 80, 1200, 900}},
        {"kept on the second screen", {2000, 40, 800, 600}, true, {2000, 40, 800, 600}},
        {"larger than its screen", {0, 30, 2500, 1600}, true, {0, 30, 1920, 1170}},
        {"hanging off the bottom right", {1500, 900, 800, 600}, true, {1120, 600, 800, 600}},
        {"under the top panel", {50, 10, 800, 600}, true, {50, 30, 800, 600}},
        {"on a screen removed since", {4000, 100, 800, 600}, false, primary},
        {"title band above every screen", {100, -500, 800, 520}, false, primary},
        {"too small to be a kept frame", {100, 100, 150, 100}, false, primary},
        {"far outside the int range's middle", {INT_MAX - 10, INT_MAX - 10, 800, 600}, false, primary},
        {"negative size", {100, 100, -800, 600}, false, primary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TpSketchWindowPlacement::sUsable(screens, c.kept), c.usable);
        const awRect frame = TpSketchWindowPlacement::sFrameAtStart(screens, c.kept);
        EXPECT_EQ(text(frame), text(c.expected));
    }
    // Without screens (a headless platform) the kept frame stands, or none.
    EXPECT_EQ(text(TpSketchWindowPlacement::sFrameAtStart({}, {10, 20, 300, 400})), "10,20 300x400");
    EXPECT_EQ(text(TpSketchWindowPlacement::sFrameAtStart({}, {})), "0,0 0x0");
}
