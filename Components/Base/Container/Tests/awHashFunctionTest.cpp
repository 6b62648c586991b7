#include "awHashFunction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// CAST-128 S-box entries used by the hand-computed cases below.
const std::uint32_t kS1_0 = 0x30fb40d4, kS1_2 = 0x6beccd2f;
const std::uint32_t kS2_0 = 0x1f201094, kS2_1 = 0xef0ba75b, kS2_3 = 0x393f4380;
const std::uint32_t kS3_0 = 0x8defc240, kS3_1 = 0x25fa5d9f, kS3_2 = 0xeb903dbf, kS3_4 = 0x47607fff;
const std::uint32_t kS4_1 = 0x1fb6e9de;
const std::uint32_t kS2_16 = 0xa0b52f7b, kS3_17 = 0x07647db9;

std::uint32_t hashOf(std::vector<std::uint32_t> const& w)
{
    return aw::hashfunction(w.data(), static_cast<int>(w.size()));
}

} // namespace

TEST(awHashFunction, NoWordsHashToZero)
{
    unsigned int w = 5;
    EXPECT_EQ(aw::hashfunction(&w, 0), 0u);
    EXPECT_EQ(aw::hashfunction(&w, -3), 0u);
    EXPECT_EQ(aw::hashfunction(static_cast<wchar_t const*>(nullptr), 0), 0u);
}

TEST(awHashFunction, OneWordSitsAtTheLastPosition)
{
    for (std::uint32_t w : {0u, 1u, 0x12345678u, 0xffffffffu}) {
        SCOPED_TRACE(w);
        EXPECT_EQ(hashOf({w}), w ^ kS3_0);
    }
}

TEST(awHashFunction, RemaindersFoldFromTheirBlockPosition)
{
    // Two words: positions 14 and 15 (group 3 entered at its third step), tables S2 and S3.
    {
        std::uint32_t x14 = 1u ^ kS2_0, x15 = 2u ^ kS3_1;
        EXPECT_EQ(hashOf({1, 2}), (0u - x14) + x15);
        EXPECT_EQ(hashOf({1, 2}), 0x06da4d08u);
    }
    // Three words: positions 13 to 15, tables S1, S2, S3; accumulator starts at 0.
    {
        std::uint32_t x13 = 0xdeadbeefu ^ kS1_0, x14 = 0u ^ kS2_1, x15 = 0xffffffffu ^ kS3_2;
        EXPECT_EQ(hashOf({0xdeadbeefu, 0u, 0xffffffffu}), ((0u ^ x13) - x14) + x15);
    }
    // Five words: position 11 closes group 2 alone (0 - x11), then all of group 3.
    {
        std::uint32_t x11 = 1u ^ kS2_0;
        std::uint32_t x12 = 2u ^ kS4_1, x13 = 3u ^ kS1_2, x14 = 4u ^ kS2_3, x15 = 5u ^ kS3_4;
        std::uint32_t expected = (0u - x11) ^ (((x12 ^ x13) - x14) + x15);
        EXPECT_EQ(hashOf({1, 2, 3, 4, 5}), expected);
        EXPECT_EQ(expected, 0x62a48e0du);
    }
}

TEST(awHashFunction, FullBlocksAndRemainders)
{
    std::vector<std::uint32_t> block(16);
    for (int i = 0; i < 16; ++i)
        block[i] = static_cast<std::uint32_t>(i) * 0x01010101u;
    EXPECT_EQ(hashOf(std::vector<std::uint32_t>(16, 0u)), 0x4ebde242u);
    EXPECT_EQ(hashOf(block), 0x4ca793aau);

    // A block of 16 and a remainder of two: the remainder uses its own indexes 16 and 17.
    std::vector<std::uint32_t> w(18);
    for (int i = 0; i < 18; ++i)
        w[i] = static_cast<std::uint32_t>(i) * 7u + 1u;
    std::vector<std::uint32_t> head(w.begin(), w.begin() + 16);
    std::uint32_t tail = (0u - (w[16] ^ kS2_16)) + (w[17] ^ kS3_17);
    EXPECT_EQ(hashOf(w), hashOf(head) ^ tail);
    EXPECT_EQ(hashOf(w), 0x2812ae7bu);

    // Beyond 256 words the table index wraps.
    std::vector<std::uint32_t> longer(300);
    for (int i = 0; i < 300; ++i)
        longer[i] = static_cast<std::uint32_t>(i) * 2654435761u;
    EXPECT_EQ(hashOf(longer), 0xbbc8caffu);
}

TEST(awHashFunction, WideCharactersHashLikeWords)
{
    const wchar_t text[] = L"crosshair cursor \u00e9\u4e2d";
    int n = static_cast<int>(sizeof text / sizeof text[0]) - 1;
    std::vector<unsigned int> words(text, text + n);
    EXPECT_EQ(aw::hashfunction(text, n), aw::hashfunction(words.data(), n));
    EXPECT_NE(aw::hashfunction(text, n), aw::hashfunction(text, n - 1));
}
