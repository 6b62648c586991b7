/*
 * Checks encoding and decoding of the layered TIFF's text blocks, its attribute strings and the
 * canvas size limits, purely in memory. A valid block of two runs comes from the encoder, and the
 * tests either decode it as it is or patch bytes at fixed offsets to imitate older versions and
 * damage. Since the decoder compares the length field with the buffer size, a test that resizes a
 * block must also rewrite bytes 0 to 3, or the refusal would come from the length alone.
 */
#include "awLayeredTiffLayout.h"
#include "awLayeredPicture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace awLayeredTiffLayout;

namespace {

std::vector<std::uint8_t> twoRunBlock()
{
    awPictureText text;
    text.runs.resize(2);
    text.runs[0].text = "one";
    text.runs[1].text = "two";
    text.runs[1].size = 9.5f;
    text.pivotX = 5.0f;
    text.pivotY = 6.0f;
    return encodeTextBlock(text, -3, 0, 10, 20);
}

// Writes v little-endian over four existing bytes; at + 3 must lie inside b, since nothing is
// checked or grown here.
void putU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

TEST(awLayeredTiffLayout, TextBlockRoundTripAndOlderVersions)
{
    std::vector<std::uint8_t> bytes = twoRunBlock();
    // 20 header + 2 runs of 24 + 6 ("Arial") + 4 + 28 trailer.
    ASSERT_EQ(bytes.size(), 20u + (24 + 6 + 4) * 2 + 28);
    TextBlock block;
    ASSERT_TRUE(decodeTextBlock(bytes.data(), bytes.size(), block));
    EXPECT_EQ(block.version, 3);
    EXPECT_EQ(block.x, -3);
    ASSERT_EQ(block.runs.size(), 2u);
    EXPECT_EQ(block.texts[1], "two");
    EXPECT_EQ(block.runs[0].fontName, "Arial");
    EXPECT_EQ(block.runs[1].size, 9.5f);
    EXPECT_EQ(block.runs[0].color[0], 1.0f);
    EXPECT_EQ(block.pivotX, 15.0f); // the stack offset joins the pivot
    EXPECT_EQ(block.pivotY, 26.0f);

    // Version 1: no position, runs from byte 12, no trailer.
    std::vector<std::uint8_t> v1(bytes.begin(), bytes.end() - 28);
    // Dropping the eight position bytes moves the run count from byte 16 to byte 8, so the runs
    // start at 12. The block shrinks from 116 to 88 and then to 80 bytes.
    v1.erase(v1.begin() + 8, v1.begin() + 16);
    putU32(v1, 0, static_cast<std::uint32_t>(v1.size()));
    v1[6] = 1;
    // Decodes into the block already filled above: two runs rather than four, and x back at 0
    // instead of -3, show that earlier contents are replaced.
    ASSERT_TRUE(decodeTextBlock(v1.data(), v1.size(), block));
    EXPECT_EQ(block.runs.size(), 2u);
    EXPECT_FALSE(block.hasTrailer);
    EXPECT_EQ(block.x, 0);
}

TEST(awLayeredTiffLayout, TextBlocksLargerThanTheFirstBufferGrow)
{
    const std::string longText(200000, 'x');
    awPictureText text;
    text.runs.resize(1);
    text.runs[0].text = longText;
    const std::vector<std::uint8_t> bytes = encodeTextBlock(text, 0, 0, 0, 0);
    // Guards the premise: the block takes 20 + 24 + 6 + 200001 + 28 = 200079 bytes. Below 131072
    // the test could pass without any growth.
    ASSERT_GT(bytes.size(), 131072u);
    TextBlock block;
    ASSERT_TRUE(decodeTextBlock(bytes.data(), bytes.size(), block));
    EXPECT_EQ(block.texts[0], longText);
}

TEST(awLayeredTiffLayout, DamagedTextBlocksAreRefused)
{
    const std::vector<std::uint8_t> good = twoRunBlock();
    // A run has its font length at byte 16, the font from byte 20, then the text length. A font
    // length of 60 in the first run ends at 20 + 20 + 60 = 100, inside the 116-byte block but past
    // byte 88, where the trailer starts.
    const std::size_t run0 = 20;
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"length field", [](auto& b) { putU32(b, 0, static_cast<std::uint32_t>(b.size() + 1)); }},
        {"magic", [](auto& b) { b[4] = 0x02; }},
        {"version 0", [](auto& b) { b[6] = 0; }},
        {"font length past the end", [&](auto& b) { putU32(b, run0 + 16, 0xFFFFFFF0u); }},
        {"font length into the trailer", [&](auto& b) { putU32(b, run0 + 16, 60); }},
        {"text length past the end", [&](auto& b) { putU32(b, run0 + 20 + 6, 0xFFFFFFFFu); }},
        {"no room for the trailer",
         [](auto& b) {
             // Leaves 89 bytes: the runs end at 88, so one byte remains where the trailer needs
             // 28.
             b.resize(b.size() - 27);
             putU32(b, 0, static_cast<std::uint32_t>(b.size()));
         }},
        {"version 2 header cut",
         [](auto& b) {
             b.resize(19);
             b[6] = 2;
             putU32(b, 0, 19);
         }},
        {"version 1 header cut",
         [](auto& b) {
             b.resize(11);
             b[6] = 1;
             putU32(b, 0, 11);
         }},
        {"version 3 without its 48 bytes",
         [](auto& b) {
             b.resize(47);
             putU32(b, 0, 47);
             // With no runs announced, the missing byte of the 20-byte header plus 28-byte trailer
             // is the one reason left to refuse.
             putU32(b, 16, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        TextBlock block;
        EXPECT_FALSE(decodeTextBlock(bytes.data(), bytes.size(), block));
    }
    TextBlock block;
    EXPECT_FALSE(decodeTextBlock(nullptr, 0, block));

    // More runs announced than the block holds: those present are read.
    std::vector<std::uint8_t> bytes = good;
    putU32(bytes, 16, 1000);
    ASSERT_TRUE(decodeTextBlock(bytes.data(), bytes.size(), block));
    EXPECT_EQ(block.runs.size(), 2u);
    EXPECT_EQ(block.announcedRuns, 1000);
}

TEST(awLayeredTiffLayout, AttributeStringsAndTheirFields)
{
    EXPECT_EQ(layerAttributes(0.5f, 0, true, false, false, 1, 0), "0.500, 00000000, 1, 0, 0, 0, 1, 0, 0, 0");
    EXPECT_EQ(layerAttributes(1.0f, 0x80FF0010u, false, true, true, 165, 4), "1.000, 80ff0010, 0, 1, 1, 0, 165, 4, 0, 0");
    EXPECT_EQ(stackAttributes(3, 2, 0xFFFFFFFFu, true),
              "003, 002, ffffffff, 001, 000, 000, 000, 000, 000, 000, 000, 000, 000, 000, 000");
    EXPECT_EQ(colorLabelString(4), "4, 0, 0, 0, 0, 0, 0, 0");
    // The fields cover a hexadecimal colour, an empty field, which reads as 0, and a last field
    // without a comma after it.
    FieldReader r("0.250, 80ff0010, 1,,7");
    EXPECT_EQ(r.nextDouble(), 0.25);
    EXPECT_EQ(r.nextInt(true), 0x80ff0010);
    EXPECT_EQ(r.nextInt(), 1);
    EXPECT_EQ(r.nextInt(), 0);
    EXPECT_EQ(r.nextInt(), 7);
    EXPECT_EQ(r.nextInt(), 0); // past the end
    FieldReader none(nullptr);
    EXPECT_EQ(none.nextDouble(), 0.0);
}

TEST(awLayeredTiffLayout, CanvasLimits)
{
    const awPictureReadLimits limits;
    // 30000 by 1365 is 40,950,000 pixels and passes; one more row makes 40,980,000 and fails, so
    // the area is bounded as well as the side.
    EXPECT_TRUE(limits.acceptsCanvas(30000, 1365));
    EXPECT_TRUE(limits.acceptsCanvas(8193, 100));
    EXPECT_FALSE(limits.acceptsCanvas(30001, 1));
    EXPECT_FALSE(limits.acceptsCanvas(30000, 1366));
    EXPECT_FALSE(limits.acceptsCanvas(0, 10));
    // The shift is done in 64 bits because 2^31 does not fit a signed 32-bit int; a check that
    // narrowed the width first could see a negative number.
    EXPECT_FALSE(limits.acceptsCanvas(std::int64_t{1} << 31, 1));
}
