// The TZD pixel conversions alone: premultiplied engine colour to the stored straight colour and
// back, for every alpha, without a file.
#include "TZD/awTzdPixel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using Bytes4 = std::array<std::uint8_t, 4>; // R, G, B, A

std::string show(const Bytes4& p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
           std::to_string(p[3]);
}

Bytes4 readBack(std::uint32_t word)
{
    Bytes4 p{};
    awTzdPixel::engineBytes(word, p.data(), true);
    return p;
}

} // namespace

// Every premultiplied colour (colour <= alpha) of every partial alpha is stored as its straight
// colour rounded to the nearest level, and reads back unchanged however many times it goes
// through a save and an open.
TEST(awTzdPixel, EveryPremultipliedColourComesBackUnchanged)
{
    int failures = 0;
    const auto fail = [&](const std::string& what) {
        if (++failures <= 5)
            ADD_FAILURE() << what;
    };
    for (int a = 1; a <= 254; ++a)
        for (int p = 0; p <= a; ++p) {
            // A different value in each channel, each of them every value from 0 to a.
            const Bytes4 engine{static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(a - p),
                                static_cast<std::uint8_t>(p / 2), static_cast<std::uint8_t>(a)};
            const std::uint32_t word = awTzdPixel::storedWord(engine.data());
            if (static_cast<int>(word >> 24) != a)
                fail("alpha of " + show(engine) + " stored as " + std::to_string(word >> 24));
            // Straight colour within half a level of c x 255 / a: what other programs read.
            for (int c = 0; c < 3; ++c) {
                const int stored = static_cast<int>(word >> (16 - 8 * c) & 0xFF);
                if (std::abs(2 * stored * a - 2 * engine[static_cast<std::size_t>(c)] * 255) > a)
                    fail("channel " + std::to_string(c) + " of " + show(engine) + " stored as " +
                         std::to_string(stored));
            }
            if (readBack(word) != engine)
                fail(show(engine) + " reads back as " + show(readBack(word)));
            // Ten more saves and opens: the same word each time, the same pixel.
            Bytes4 cycled = engine;
            for (int i = 0; i < 10; ++i) {
                const std::uint32_t again = awTzdPixel::storedWord(cycled.data());
                if (again != word)
                    fail(show(engine) + " stored differently on cycle " + std::to_string(i + 2));
                cycled = readBack(again);
            }
            if (cycled != engine)
                fail(show(engine) + " becomes " + show(cycled) + " after ten more cycles");
        }
    EXPECT_EQ(failures, 0);
}

// Clear and opaque pixels store what they always did; colour above alpha (not premultiplied data)
// saturates; the bytes of a word are A, R, G, B from the top.
TEST(awTzdPixel, StoredWordsOfClearOpaqueAndOutOfRangePixels)
{
    const struct {
        Bytes4 engine;
        std::uint32_t word;
        Bytes4 back;
    } cases[] = {
        {{0, 0, 0, 0}, 0x00000000u, {0, 0, 0, 0}},
        {{10, 20, 30, 0}, 0x00000000u, {0, 0, 0, 0}}, // a clear pixel stores no colour
        {{12, 34, 56, 255}, 0xFF0C2238u, {12, 34, 56, 255}},
        {{255, 0, 128, 255}, 0xFFFF0080u, {255, 0, 128, 255}},
        {{64, 0, 0, 128}, 0x80800000u, {64, 0, 0, 128}},   // 127.5 rounds up
        {{127, 1, 0, 254}, 0xFE800100u, {127, 1, 0, 254}}, // 127.5 and 1.004
        {{1, 2, 3, 1}, 0x01FFFFFFu, {1, 1, 1, 1}},
        {{200, 100, 50, 100}, 0x64FFFF80u, {100, 100, 50, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.engine));
        EXPECT_EQ(awTzdPixel::storedWord(c.engine.data()), c.word);
        EXPECT_EQ(show(readBack(c.word)), show(c.back));
    }
}

// A stored straight colour, whoever wrote it, comes in as the nearest premultiplied level; the
// composite comes in as stored.
TEST(awTzdPixel, StoredColourReadsAsTheNearestPremultipliedLevel)
{
    int failures = 0;
    for (std::uint32_t a = 0; a <= 255; ++a)
        for (std::uint32_t s = 0; s <= 255; ++s) {
            const Bytes4 p = readBack(a << 24 | s << 16 | (255 - s) << 8 | s / 3);
            const std::uint32_t straight[3] = {s, 255 - s, s / 3};
            bool near = p[3] == a;
            for (std::size_t c = 0; c < 3; ++c)
                near = near && std::abs(2 * 255 * int(p[c]) - 2 * int(straight[c] * a)) <= 255;
            if (!near && ++failures <= 5)
                ADD_FAILURE() << "straight " << s << " at alpha " << a << " reads as " << show(p);
        }
    EXPECT_EQ(failures, 0);

    Bytes4 raw{};
    awTzdPixel::engineBytes(0x80FF4020u, raw.data(), false);
    EXPECT_EQ(show(raw), show({0xFF, 0x40, 0x20, 0x80}));
}
