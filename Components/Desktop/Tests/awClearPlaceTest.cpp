#include "awClearPlace.h"

#include <gtest/gtest.h>

// The first start's screen: menu bar, the strip below it, the pads at the top left, the lagoon
// at the bottom left, the brush pane at the left edge and the layer pane at the right.
TEST(awClearPlace, ClearOfWhatAPersonNeeds)
{
    const awRect work{0, 0, 1920, 1200};
    const awRect menuBar{0, 20, 1920, 24}, strip{470, 44, 976, 40}, pads{92, 60, 250, 95}, lagoon{0, 1000, 210, 200},
        brushPane{0, 180, 83, 385}, pane{1740, 527, 170, 160};
    const std::vector<awRect> screen{menuBar, strip, pads, lagoon, brushPane, pane};
    const awRect size{0, 0, 360, 330};
    auto at = [&size](int x, int y) { return awRect{x, y, size.width, size.height}; };
    const struct {
        const char* what;
        awRect ruled, pane;
        std::vector<awRect> keepClear;
        awRect wanted;
    } cases[] = {
        {"the rule's corner when it is clear", at(600, 300), pane, screen, at(600, 300)},
        {"left of a pane at the right, top edges level", at(260, 44), pane, screen, at(1740 - 8 - 360, 527)},
        {"right of a pane at the left", at(260, 44), awRect{100, 600, 170, 160}, {menuBar, strip, pads}, at(100 + 170 + 8, 600)},
        {"below the pane when neither side has room", at(260, 44), awRect{0, 100, 1920, 160}, {menuBar, awRect{0, 100, 1920, 160}}, at(0, 100 + 160 + 8)},
        {"above it when nothing else has", at(260, 600), awRect{0, 700, 1920, 160}, {menuBar, awRect{0, 700, 1920, 500}}, at(0, 700 - 8 - 330)},
        // Right of the pads, below the strip.
        {"without a pane: the nearest clear place to the rule's corner", at(260, 44), awRect{}, screen,
         at(344, 88)},
        {"nothing clear: the rule's corner on the work area", at(1800, -40), pane, {work}, at(1920 - 360, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const awRect got = awClearPlace::place(work, c.ruled, c.pane, c.keepClear);
        EXPECT_EQ(got, c.wanted) << got.x << "," << got.y << " " << got.width << "x" << got.height;
    }
}
