// The dither of the blends: the counter's steps, the values handed to the kernels, and the
// sequence that successive dithering blends use in a fresh process.

#include "BlendDither.h"
#include "SoftPaintOps.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Runs body in a new process image (gtest's re-executing death-test mode), where the
// process-wide dither state starts as a program start leaves it. Failures inside are printed to
// standard error, which the parent shows, and reported through the exit status.
template <class Body>
void ditherInFreshProcess(Body body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::testing::TestPartResultArray failures;
            {
                ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
                body();
            }
            for (int k = 0; k < failures.size(); ++k) {
                const ::testing::TestPartResult& r = failures.GetTestPartResult(k);
                std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(), r.summary());
            }
            std::fflush(stdout);
            std::exit(failures.size() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The dither a (6, 7) blend used, read from its pixels. Over red values 4k (k = 0 to 63) with an
// opaque source of red 0 and no coverage, red becomes (v + k) >> 6: 1 for exactly v of them.
unsigned ditherOfNextBlend(SoftPaintOps& painter, ilSPMemoryImg* target, ilSPMemoryImg* source)
{
    std::vector<std::uint32_t> row(64);
    for (unsigned k = 0; k < 64; ++k)
        row[k] = 4 * k;
    EXPECT_EQ(target->setTile3D(0, 0, 0, 64, 1, 1, row.data()), 0);
    painter.blend_func(eBlendSrcAlpha, eBlendOneMinusSrcAlpha);
    EXPECT_EQ(painter.rect_copy(0, 0, 64, 1, source, 0, 0, nullptr, 1.0f, 1.0f), 0);
    EXPECT_EQ(target->getTile3D(0, 0, 0, 64, 1, 1, row.data()), 0);
    unsigned ones = 0;
    for (std::uint32_t p : row)
        ones += (p & 0xFFu) == 1 ? 1 : 0;
    return ones;
}

} // namespace

TEST(BlendDither, CounterSkipsValuesWhoseLowSixBitsAreZero)
{
    const struct {
        std::uint32_t counter;
        bool used;
        std::uint32_t next;
    } cases[] = {
        {0, false, 0},
        {0, true, 1},
        {62, true, 63},
        {63, true, 65},
        {127, true, 129},
        {5, false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counter << (c.used ? " used" : " unused"));
        BlendDitherCounter = c.counter;
        BlendDitherUsed = c.used;
        BlendDitherAdvance();
        EXPECT_EQ(BlendDitherCounter, c.next);
        EXPECT_FALSE(BlendDitherUsed);
    }
    // Six bits reversed for 32-bit destinations, eight for 8-bit ones.
    BlendDitherCounter = 1;
    EXPECT_EQ(BlendDither6(), 32u);
    EXPECT_EQ(BlendDither8(), 128u);
    BlendDitherCounter = 0x1C3; // low bits 1100 0011
    EXPECT_EQ(BlendDither6(), 0x30u);
    EXPECT_EQ(BlendDither8(), 0xC3u);
}

TEST(BlendDither, SuccessiveDitheringBlendsRunThroughTheVanDerCorputOrder)
{
    ditherInFreshProcess([] {
        EXPECT_EQ(BlendDitherCounter, 0u);
        EXPECT_FALSE(BlendDitherUsed);
        auto* target = new ilSPMemoryImg(ilSize(64, 1, 1, 4), ilUChar, ilInterleaved);
        auto* source = new ilSPMemoryImg(ilSize(64, 1, 1, 4), ilUChar, ilInterleaved);
        target->ref();
        source->ref();
        std::vector<std::uint32_t> opaqueBlack(64, 0xFF000000u);
        EXPECT_EQ(source->setTile3D(0, 0, 0, 64, 1, 1, opaqueBlack.data()), 0);
        SoftPaintOps painter(target);
        const unsigned expected[] = {0, 32, 16, 48, 8, 40};
        for (unsigned i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ditherOfNextBlend(painter, target, source), expected[i]);
            if (i == 2) {
                // A blend that does not dither takes the step the last one left, and leaves the
                // counter where it is for the next.
                painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
                EXPECT_EQ(painter.rect_copy(0, 0, 64, 1, source, 0, 0, nullptr, 1.0f, 1.0f), 0);
                EXPECT_EQ(BlendDitherCounter, 3u);
                EXPECT_EQ(painter.rect_copy(0, 0, 64, 1, source, 0, 0, nullptr, 1.0f, 1.0f), 0);
                EXPECT_EQ(BlendDitherCounter, 3u);
            }
        }
        ilImage::sRelease(target);
        ilImage::sRelease(source);
    });
}
