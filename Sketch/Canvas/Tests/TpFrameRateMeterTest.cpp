#include "TpFrameRateMeter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
struct FrameCase {
    const char* name;
    std::vector<double> frames; // times of the frames, seconds after start
    std::vector<unsigned> shown; // what each frame hands on
};
} // namespace

TEST(TpFrameRateMeter, HandsOnTheCountOfEachClosedSecondWithFrames)
{
    const FrameCase cases[] = {
        {"three frames, then one past the second", {0.1, 0.5, 1.0, 1.01}, {0, 0, 0, 3}},
        {"the closing frame is not counted in the next second", {1.5, 1.6, 2.6}, {0, 0, 1}},
        {"a second without frames hands nothing on", {3.0, 5.0}, {0, 0}},
        {"a frame at exactly one second still counts", {1.0, 2.0, 2.5}, {0, 1, 0}},
    };
    for (const FrameCase& c : cases) {
        TpFrameRateMeter meter;
        meter.start(100.0);
        std::vector<unsigned> shown;
        for (double at : c.frames)
            shown.push_back(meter.frameDrawn(100.0 + at));
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

TEST(TpFrameRateMeter, CountsNothingBeforeItStarts)
{
    TpFrameRateMeter meter;
    EXPECT_FALSE(meter.isRunning());
    for (double at : {0.0, 0.5, 2.0, 9.0})
        EXPECT_EQ(meter.frameDrawn(at), 0u);
}
