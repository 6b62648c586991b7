/*
 * Checks that host callbacks are used when set and replaced by zero results when null, and that
 * packed pixels are scaled and offset channel by channel. The callback tests share the single
 * object that sGet returns, so each sets an entry, reads the result through a free function and
 * puts null back. The pixel test uses only local data.
 */
#include "ApplyScaleAndOffset.h"
#include "SidHostCallbacks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

int hostDebugLevel42() { return 42; }

} // namespace

TEST(SidHostCallbacks, EntriesAreNullUntilFilled)
{
    SidHostCallbacks& host = SidHostCallbacks::sGet();
    EXPECT_EQ(&host, &SidHostCallbacks::sGet());
    EXPECT_EQ(host.TotalPhysicalMemory, nullptr);
    EXPECT_EQ(host.AvailablePhysicalMemory, nullptr);
    EXPECT_EQ(host.GetSwapFileName, nullptr);
    EXPECT_EQ(host.CellDebug, nullptr);
    EXPECT_EQ(host.GetBackgroundColor, nullptr);
    EXPECT_EQ(SidCellDebugLevel(), 0);
    host.CellDebug = &hostDebugLevel42;
    EXPECT_EQ(SidCellDebugLevel(), 42);
    // The object outlives this test, and the null checks above would fail on a repeated run if the
    // entry stayed set.
    host.CellDebug = nullptr;
}

namespace {

const float* hostBackground(int stack)
{
    static const float colours[][4] = {{0.5f, 0.0f, 1.0f, 1.0f}, {2.0f, -1.0f, NAN, 0.999f}};
    // Only stack -2 gives the first colour, so the expected word also proves which stack number
    // was asked for.
    return stack == -2 ? colours[0] : stack == 0 ? colours[1] : nullptr;
}

const float* hostWildBackground(int) { return hostBackground(0); }
const float* hostNoBackground(int) { return nullptr; }

} // namespace

TEST(SidHostCallbacks, BackgroundWordOfTheCurrentStack)
{
    SidHostCallbacks& host = SidHostCallbacks::sGet();
    EXPECT_EQ(SidBackgroundWord(), 0u);
    host.GetBackgroundColor = &hostBackground;
    EXPECT_EQ(SidBackgroundWord(), 0xFFFF0080u); // red 127.5 rounds up, red in the low byte
    // Values outside 0 to 1 stay within their channel.
    host.GetBackgroundColor = &hostWildBackground;
    // Red 2.0 is held at 255, green -1.0 and blue NAN become 0, and alpha 0.999 * 255 = 254.7
    // rounds up to 255.
    EXPECT_EQ(SidBackgroundWord(), 0xFF0000FFu);
    host.GetBackgroundColor = &hostNoBackground;
    EXPECT_EQ(SidBackgroundWord(), 0u);
    host.GetBackgroundColor = nullptr;
}

TEST(ApplyScaleAndOffset, ScalesOffsetsAndLimitsEachChannel)
{
    // The offset is added after scaling, and the scaled value is cut, not rounded: 99.6 gives 99.
    // In "limited" 0xF0 + 0x20 = 0x110 stops at 0xFF without carrying into the next channel.
    const struct { const char* name; std::uint32_t in, scale, offset, expected; } cases[] = {
        {"identity", 0x80402010u, 0xFFFFFFFFu, 0, 0x80402010u},
        {"half red", 0x000000C8u, 0xFFFFFF7Fu, 0, 0x00000063u},  // 200 * 127 / 255 = 99
        {"offset only", 0x10203040u, 0xFFFFFFFFu, 0x01020304u, 0x11223344u},
        {"limited", 0xF0F0F0F0u, 0xFFFFFFFFu, 0x20202020u, 0xFFFFFFFFu},
        {"zero scale", 0xFFFFFFFFu, 0, 0x05000000u, 0x05000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned px[3] = {0xDEADBEEFu, c.in, 0xDEADBEEFu};
        ApplyScaleAndOffset(px + 1, 1, c.scale, c.offset);
        EXPECT_EQ(px[1], c.expected);
        EXPECT_EQ(px[0], 0xDEADBEEFu); // only the pixels given are touched
        EXPECT_EQ(px[2], 0xDEADBEEFu);
    }
    unsigned px = 0x10101010u;
    ApplyScaleAndOffset(&px, 0, 0, 0x10101010u);
    ApplyScaleAndOffset(&px, -3, 0, 0x10101010u);
    EXPECT_EQ(px, 0x10101010u);
}
