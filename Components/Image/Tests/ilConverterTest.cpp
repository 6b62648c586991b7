/*
 * Checks ilConverter, which describes a pixel buffer or a constant value and moves pixels when one
 * converter is assigned to another. The assignment writes into the left side's memory, limited to
 * where the two boxes meet, less any clip or excluded box, and matches channels by their number in
 * the image. Small hand-worked cases fix the rules for values, channel lists, constants, mirrors
 * and transposition. A random test then compares thousands of layouts with RefBuffer, which works
 * out element positions on its own. The last test covers boxes whose strides exceed 32 or even 64
 * bits.
 */
#include "ilConverter.h"
#include "ilPixel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The bit type must stay first: the random test picks from index 1 on when it wants a type other
// than bits.
const ilType kAllTypes[9] = {ilBit, ilUChar, ilChar, ilUShort, ilShort, ilULong, ilLong, ilFloat, ilDouble};

// Converts one element of srcType (its bytes in src) to dstType and reads it back as a double
// the way ilPixel reads elements.
double convertOne(ilType srcType, const void* src, ilType dstType)
{
    // Eight bytes hold the widest element, a double.
    std::uint8_t in[8] = {}, out[8] = {};
    std::memcpy(in, src, static_cast<size_t>(std::max(ilDataSize(srcType, 1), 1)));
    ilConverter s(in, srcType, ilInterleaved, 1, nullptr, 1, 1, 1, 0, 0, 0, 0);
    ilConverter d(out, dstType, ilInterleaved, 1, nullptr, 1, 1, 1, 0, 0, 0, 0);
    // This assignment is the conversion itself: it reads the memory behind s and writes the memory
    // behind d. Both boxes are the single pixel at the origin, so exactly one element moves.
    d = s;
    return ilPixel(dstType, 1, out).getElem(0);
}

// The bytes of value v stored in type t (v must be representable).
std::vector<std::uint8_t> bytesOf(ilType t, double v)
{
    std::vector<std::uint8_t> b(8, 0);
    switch (t) {
    // A lone bit element sits in the top bit of its byte, since bits are packed from the most
    // significant end.
    case ilBit: b[0] = v != 0 ? 0x80 : 0; break;
    case ilFloat: { const float f = float(v); std::memcpy(b.data(), &f, 4); break; }
    case ilDouble: std::memcpy(b.data(), &v, 8); break;
    default: { ilPixel p(t, 1); p.setElem(v, 0); std::memcpy(b.data(), p.getData(), size_t(ilDataSize(t, 1))); }
    }
    return b;
}

} // namespace

// Floating values go to the narrow integers by way of a 32-bit integer whose low bits are kept:
// -1.9 becomes -1 and then 255, and 300 is 0x12c, whose low byte is 44. A value that 32 bits
// cannot hold becomes -2147483648, whose low 16 bits are 0, which is why 1e10 gives 0 as a ushort.
// Unsigned long goes through 64 bits instead, so 3e9 survives there.
TEST(ilConverter, ValueConversionTable)
{
    // NaN serves only as an input. As an expected result it would fail EXPECT_EQ, because it is
    // not equal to itself.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        ilType from;
        double value;
        ilType to;
        double expected;
    } cases[] = {
        {"float 1.9 to uchar truncates", ilFloat, 1.9, ilUChar, 1},
        {"float -1.9 to uchar: -1, low byte", ilFloat, -1.9, ilUChar, 255},
        {"float 256 to uchar wraps", ilFloat, 256.0, ilUChar, 0},
        {"float 300 to char", ilFloat, 300.0, ilChar, 44},
        {"float 256 to bit: low byte is 0", ilFloat, 256.0, ilBit, 0},
        {"float 1.5 to bit", ilFloat, 1.5, ilBit, 1},
        {"ushort 0x1234 to uchar", ilUShort, 0x1234, ilUChar, 0x34},
        {"ushort 0x100 to bit: low byte is 0", ilUShort, 0x100, ilBit, 0},
        {"uchar 0x10 to bit", ilUChar, 0x10, ilBit, 1},
        {"short -2 to ulong sign-extends", ilShort, -2, ilULong, 4294967294.0},
        {"short -2 to ushort", ilShort, -2, ilUShort, 65534},
        {"short -2 to long", ilShort, -2, ilLong, -2},
        {"short -2 to float", ilShort, -2, ilFloat, -2},
        {"ulong max to double", ilULong, 4294967295.0, ilDouble, 4294967295.0},
        {"ulong max to float rounds", ilULong, 4294967295.0, ilFloat, 4294967296.0},
        {"ulong 0x12345678 to short", ilULong, 0x12345678, ilShort, 0x5678},
        {"long 70000 to ushort", ilLong, 70000, ilUShort, 4464},
        {"long -1 to uchar", ilLong, -1, ilUChar, 255},
        {"long -1 to ulong", ilLong, -1, ilULong, 4294967295.0},
        {"char 0xff reads unsigned into short", ilChar, -1, ilShort, 255},
        {"char 0xff into float", ilChar, -1, ilFloat, 255},
        {"bit 1 to double", ilBit, 1, ilDouble, 1},
        {"bit 1 to uchar", ilBit, 1, ilUChar, 1},
        {"uchar 255 to float unscaled", ilUChar, 255, ilFloat, 255},
        {"float 1.0 to uchar unscaled", ilFloat, 1.0, ilUChar, 1},
        {"float 3e9 to long: out of range", ilFloat, 3e9, ilLong, -2147483648.0},
        {"float 3e9 to ulong through 64 bits", ilFloat, 3e9, ilULong, 3000000000.0},
        {"float -1 to ulong", ilFloat, -1.0, ilULong, 4294967295.0},
        {"double 1e20 to ulong: out of int64", ilDouble, 1e20, ilULong, 0},
        {"double NaN to long", ilDouble, nan, ilLong, -2147483648.0},
        {"double NaN to ulong", ilDouble, nan, ilULong, 0},
        {"double NaN to uchar", ilDouble, nan, ilUChar, 0},
        {"double 1e10 to ushort", ilDouble, 1e10, ilUShort, 0},
        {"double -70000 to short", ilDouble, -70000, ilShort, -4464},
        {"double 2.5 to short", ilDouble, 2.5, ilShort, 2},
        {"double 1e300 to float", ilDouble, 1e300, ilFloat, INFINITY},
        {"double -1e300 to float", ilDouble, -1e300, ilFloat, -INFINITY},
        {"double 0.1 to float rounds", ilDouble, 0.1, ilFloat, double(0.1f)},
        {"float to double exact", ilFloat, 0.1f, ilDouble, double(0.1f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto in = bytesOf(c.from, c.value);
        // The comparison is exact, so a row whose result is rounded, such as 0.1 to float, must
        // state the rounded value as its expectation.
        EXPECT_EQ(convertOne(c.from, in.data(), c.to), c.expected);
    }
}

// 0 and 1 are the only values that a bit can hold, so they are the ones that survive all 81 pairs
// unchanged.
TEST(ilConverter, EveryTypePairCarriesZeroAndOne)
{
    for (ilType from : kAllTypes) {
        for (ilType to : kAllTypes) {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            for (double v : {0.0, 1.0}) {
                const auto in = bytesOf(from, v);
                EXPECT_EQ(convertOne(from, in.data(), to), v);
            }
        }
    }
}

TEST(ilConverter, InterleavedBytesIntoSeparateFloatsUnscaled)
{
    std::vector<std::uint8_t> rgba(3 * 2 * 4);
    // The largest value is 23 * 11 = 253, so no byte wraps and the 24 values differ, which lets a
    // misplaced element show.
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>(i * 11);
    std::vector<float> planes(rgba.size(), -1.0f);
    ilConverter src(rgba.data(), ilUChar, ilInterleaved, 4, nullptr, 3, 2, 1, 0, 0, 0, 0);
    ilConverter dst(planes.data(), ilFloat, ilSeparate, 4, nullptr, 3, 2, 1, 0, 0, 0, 0);
    dst = src;
    // In the separate order a channel is a plane of 3 * 2 = 6 elements, so channel 2 of pixel 1 is
    // read at 2 * 6 + 1 = 13; its interleaved source is at 1 * 4 + 2 = 6.
    for (int c = 0; c < 4; ++c)
        for (int p = 0; p < 6; ++p)
            EXPECT_EQ(planes[size_t(c * 6 + p)], float(rgba[size_t(p * 4 + c)])) << c << "," << p;
}

TEST(ilConverter, BitsArePackedMostSignificantFirst)
{
    const std::uint8_t values[10] = {1, 0, 1, 1, 0, 0, 0, 1, 1, 0};
    // The second byte starts with its bits set, so that clearing the six bits after the tenth
    // element would be noticed.
    std::uint8_t bits[2] = {0, 0xff};
    ilConverter src(const_cast<std::uint8_t*>(values), ilUChar, ilSeparate, 1, nullptr, 10, 1, 1, 0, 0, 0, 0);
    ilConverter dst(bits, ilBit, ilSeparate, 1, nullptr, 10, 1, 1, 0, 0, 0, 0);
    dst = src;
    EXPECT_EQ(bits[0], 0xb1); // 1011 0001
    EXPECT_EQ(bits[1], 0xbf); // 10 then the untouched 11 1111
}

TEST(ilConverter, ChannelListsAndOffsets)
{
    // 2 by 1 pixels of 4 channels: pixel p channel c holds 10 * p + c.
    std::uint8_t src[8];
    for (int p = 0; p < 2; ++p)
        for (int c = 0; c < 4; ++c)
            src[p * 4 + c] = static_cast<std::uint8_t>(10 * p + c);
    // The first three blocks read from this source; the last builds its own, because there the
    // list is on the source side.
    ilConverter source(src, ilUChar, ilInterleaved, 4, nullptr, 2, 1, 1, 0, 0, 0, 0);

    {
        SCOPED_TRACE("list (3) takes only channel 3");
        // A destination list says which image channel each slot of the buffer receives. Slot 0
        // takes channel 3 here, not channel 0.
        const int list[1] = {3};
        std::uint8_t out[2] = {99, 99};
        ilConverter d(out, ilUChar, ilInterleaved, 1, list, 2, 1, 1, 0, 0, 0, 0);
        d = source;
        EXPECT_EQ(out[0], 3);
        EXPECT_EQ(out[1], 13);
    }
    {
        SCOPED_TRACE("a negative entry and a channel the source lacks stay unchanged");
        // The source has channels 0 to 3, so neither -1 nor 7 finds a match. Those slots keep
        // their 99 while slot 0 takes channel 2.
        const int list[3] = {2, -1, 7};
        std::uint8_t out[6] = {99, 99, 99, 99, 99, 99};
        ilConverter d(out, ilUChar, ilInterleaved, 3, list, 2, 1, 1, 0, 0, 0, 0);
        d = source;
        EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{2, 99, 99, 12, 99, 99}));
    }
    {
        SCOPED_TRACE("offset 1 reads channels 1 and 2");
        std::uint16_t out[4] = {};
        // Without a list, slot i stands for image channel i + offset, here channels 1 and 2.
        ilConverter d(out, ilUShort, ilSequential, 2, nullptr, 2, 1, 1, 0, 0, 0, 1);
        d = source;
        // Sequential: the row of channel 1, then the row of channel 2.
        EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{1, 11, 2, 12}));
    }
    {
        SCOPED_TRACE("a source list names where each image channel is");
        const int srcList[2] = {3, 0};
        std::uint8_t two[4] = {30, 0, 31, 1}; // pixel 0: image ch 3 = 30, ch 0 = 0
        ilConverter s(two, ilUChar, ilInterleaved, 2, srcList, 2, 1, 1, 0, 0, 0, 0);
        std::uint8_t out[8];
        std::memset(out, 99, sizeof out);
        // This destination wants channels 0 to 3 and the source has only 0 and 3, so the two in
        // between keep their 99.
        ilConverter d(out, ilUChar, ilInterleaved, 4, nullptr, 2, 1, 1, 0, 0, 0, 0);
        d = s;
        EXPECT_EQ(std::vector<int>(out, out + 8), (std::vector<int>{0, 99, 99, 30, 1, 99, 99, 31}));
    }
}

TEST(ilConverter, ConstantSources)
{
    {
        SCOPED_TRACE("one channel fills all four");
        const std::uint8_t nine = 9;
        ilPixel value(ilUChar, 1, &nine);
        ilConverter c(value);
        std::uint8_t out[2 * 2 * 4] = {};
        ilConverter d(out, ilUChar, ilInterleaved, 4, nullptr, 2, 2, 1, 0, 0, 0, 0);
        d = c;
        for (std::uint8_t v : out)
            EXPECT_EQ(v, 9);
        EXPECT_EQ(value.getNumChans(), 1); // the caller's pixel is not widened
    }
    {
        SCOPED_TRACE("two channels repeat the last, in the destination's type");
        const std::uint8_t two[2] = {1, 2};
        ilPixel value(ilUChar, 2, two);
        ilConverter c(value);
        float out[4] = {};
        // Channels past the constant's last one take that last value: (1, 2) spreads to 1, 2, 2,
        // 2.
        ilConverter d(out, ilFloat, ilInterleaved, 4, nullptr, 1, 1, 1, 0, 0, 0, 0);
        d = c;
        EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{1, 2, 2, 2}));
    }
    {
        SCOPED_TRACE("a constant with a list fills only the listed channel");
        const std::uint8_t v = 5;
        ilPixel value(ilUChar, 1, &v);
        const int list[1] = {2};
        // The second argument is the box to leave out, none here, and the third is the channel
        // list. With a list the value is not spread over the other channels.
        ilConverter c(value, nullptr, list);
        std::uint8_t out[4] = {0, 0, 0, 0};
        ilConverter d(out, ilUChar, ilInterleaved, 4, nullptr, 1, 1, 1, 0, 0, 0, 0);
        d = c;
        EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 0, 5, 0}));
    }
    {
        SCOPED_TRACE("a constant of another type converts by value");
        // 300.7 is truncated to 300, and its low byte is 300 - 256 = 44, the same rule as for
        // buffer sources.
        const double v = 300.7;
        ilPixel value(ilDouble, 1, &v);
        ilConverter c(value);
        std::uint8_t out[3] = {};
        ilConverter d(out, ilUChar, ilSeparate, 1, nullptr, 3, 1, 1, 0, 0, 0, 0);
        d = c;
        EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{44, 44, 44}));
    }
}

TEST(ilConverter, ExcludedBoxIsLeftUntouched)
{
    const std::uint8_t v = 7;
    ilPixel value(ilUChar, 1, &v);
    {
        SCOPED_TRACE("only the part right of the image is written");
        // The box is in image coordinates, not in those of the buffer: it covers x 0 to 9, and the
        // buffer's column 5 is x = 10.
        const ilTile image(0, 0, 0, 10, 10, 1);
        ilConverter c(value, &image);
        std::uint8_t out[10 * 2] = {};
        ilConverter d(out, ilUChar, ilSeparate, 1, nullptr, 10, 2, 1, 5, 0, 0, 0); // x 5..14 straddles x = 10
        d = c;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ(out[y * 10 + x], 5 + x >= 10 ? 7 : 0) << x << "," << y;
    }
    {
        SCOPED_TRACE("a hole in the middle of a 4 by 4 by 4 box: all six sides are written");
        // The hole takes 8 of the 64 elements. What remains is not one box, so the fill has to
        // reach around the hole on each axis.
        const ilTile hole(1, 1, 1, 2, 2, 2);
        ilConverter c(value, &hole);
        std::uint8_t out[64] = {};
        ilConverter d(out, ilUChar, ilSeparate, 1, nullptr, 4, 4, 4, 0, 0, 0, 0);
        d = c;
        for (int z = 0; z < 4; ++z)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const bool inHole = x >= 1 && x < 3 && y >= 1 && y < 3 && z >= 1 && z < 3;
                    EXPECT_EQ(out[(z * 4 + y) * 4 + x], inHole ? 0 : 7) << x << "," << y << "," << z;
                }
    }
    {
        SCOPED_TRACE("a region inside the excluded box is not written");
        // The box runs from -100 to 899 on each axis and so contains the whole region: nothing
        // remains to write.
        const ilTile all(-100, -100, -100, 1000, 1000, 1000);
        ilConverter c(value, &all);
        std::uint8_t out[4] = {};
        ilConverter d(out, ilUChar, ilSeparate, 1, nullptr, 2, 2, 1, 0, 0, 0, 0);
        d = c;
        EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 0, 0, 0}));
    }
    {
        SCOPED_TRACE("a buffer source with an excluded box");
        std::uint8_t in[4] = {1, 2, 3, 4};
        ilConverter s(in, ilUChar, ilSeparate, 1, nullptr, 4, 1, 1, 0, 0, 0, 0);
        // A buffer source has no constructor argument for the excluded box, so the member is set
        // directly. It covers x 1 and 2, and those two outputs keep their 0.
        s.excluded = ilTile(1, 0, 0, 2, 1, 1);
        std::uint8_t out[4] = {};
        ilConverter d(out, ilUChar, ilSeparate, 1, nullptr, 4, 1, 1, 0, 0, 0, 0);
        d = s;
        EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{1, 0, 0, 4}));
    }
}

TEST(ilConverter, MirroredAndTransposedBuffers)
{
    // A 3 by 2 image, pixel (x, y) = 10 * y + x, one channel.
    std::uint8_t img[6] = {0, 1, 2, 10, 11, 12};
    ilConverter image(img, ilUChar, ilSeparate, 1, nullptr, 3, 2, 1, 0, 0, 0, 0);
    {
        SCOPED_TRACE("mirrored in y: the region's first row lands in the buffer's last row");
        std::uint8_t out[6] = {};
        ilConverter d(out, ilUChar, ilSeparate, 1, nullptr, 3, 2, 1, 0, 0, 0, 0);
        // The flip changes where image rows lie in the buffer, not the box: image row 0 is now
        // stored in buffer row 1.
        d.setFlip(ilYFlip, 0);
        d = image;
        EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{10, 11, 12, 0, 1, 2}));
    }
    {
        SCOPED_TRACE("mirrored in x, four interleaved channels both sides (merged runs)");
        std::uint8_t in[3 * 4], out[3 * 4] = {};
        // Distinct bytes tell a mirror by pixels from a mirror by bytes, which would also swap the
        // channels inside a pixel. With both sides mirrored over the same box the two mirrors
        // cancel, so the output equals the input.
        for (int i = 0; i < 12; ++i)
            in[i] = static_cast<std::uint8_t>(i);
        ilConverter s(in, ilUChar, ilInterleaved, 4, nullptr, 3, 1, 1, 0, 0, 0, 0);
        s.setFlip(ilXFlip, 0);
        ilConverter d(out, ilUChar, ilInterleaved, 4, nullptr, 3, 1, 1, 0, 0, 0, 0);
        d.setFlip(ilXFlip, 0);
        d = s;
        EXPECT_EQ(std::vector<int>(out, out + 12), std::vector<int>(in, in + 12));
        // Only the middle pixel: the same pixel in both buffers.
        std::uint8_t mid[12] = {};
        ilConverter d2(mid, ilUChar, ilInterleaved, 4, nullptr, 3, 1, 1, 0, 0, 0, 0);
        d2.setFlip(ilXFlip, 0);
        // The clip is given in image coordinates, and x = 1 is the middle of three pixels, which a
        // mirror in x leaves in place.
        d2.setClip(ilTile(1, 0, 0, 1, 1, 1));
        d2 = s;
        EXPECT_EQ(std::vector<int>(mid, mid + 12), (std::vector<int>{0, 0, 0, 0, 4, 5, 6, 7, 0, 0, 0, 0}));
    }
    {
        SCOPED_TRACE("transposed: the buffer's rows run along the image's columns");
        std::uint8_t out[6] = {};
        ilConverter d(out, ilUChar, ilSeparate, 1, nullptr, 3, 2, 1, 0, 0, 0, 0);
        // The box stays 3 by 2 in image terms, but a buffer row now runs down a column and holds 2
        // elements. Image pixel (2, 0) therefore lies at 2 * 2 + 0 = 4.
        d.setFlip(ilNoFlip, 1);
        d = image;
        // Buffer row r holds image column r.
        EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{0, 10, 1, 11, 2, 12}));
    }
    {
        SCOPED_TRACE("clip box limits the destination");
        std::uint8_t out[6] = {};
        ilConverter d(out, ilUChar, ilSeparate, 1, nullptr, 3, 2, 1, 0, 0, 0, 0);
        // The clip may reach past the buffer: its overlap with the 3 by 2 box is x 1 to 2 at y =
        // 1, which is elements 4 and 5.
        d.setClip(ilTile(1, 1, 0, 5, 5, 1));
        d = image;
        EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{0, 0, 0, 0, 11, 12}));
    }
    {
        SCOPED_TRACE("a type outside the nine converts nothing");
        std::uint8_t out[6] = {5, 5, 5, 5, 5, 5};
        ilConverter d(out, ilType(3), ilSeparate, 1, nullptr, 3, 2, 1, 0, 0, 0, 0);
        d = image;
        EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{5, 5, 5, 5, 5, 5}));
    }
}

namespace {

// An independent description of where an element lies: buffer-native columns u and rows v
// (a transposed buffer's rows run along the image's columns), mirrors applied on the image axes.
struct RefBuffer {
    ilType type;
    ilOrder order;
    int channels;
    std::vector<int> list; // empty: no list
    // The offset counts only while the list is empty, as imageChannel shows.
    int offset;
    // Position and extent are along the image axes even when the buffer is transposed; elem swaps
    // them when it works out widths and heights.
    ilTile box;
    ilFlip flip;
    int transposed;
    std::vector<std::uint8_t> bytes;

    int imageChannel(int i) const { return list.empty() ? i + offset : list[size_t(i)]; }
    // Finds the buffer slot that holds image channel k, or -1 if there is none. A random list can
    // name a channel twice, and then the first slot wins. Negative k is turned away first, since
    // two unused entries of -1 would otherwise match each other.
    int findChannel(int k) const
    {
        if (k < 0)
            return -1;
        for (int j = 0; j < channels; ++j)
            if (imageChannel(j) == k)
                return j;
        return -1;
    }
    // Turns an image position and a buffer slot into an element index, which for bits counts bits.
    // In a transposed 3 by 2 box at the origin with one channel, pixel (2, 0) has u = 0, v = 2 and
    // W = 2, so its index is 2 * 2 + 0 = 4.
    long elem(int px, int py, int pz, int ch) const
    {
        int lx = px - box.x, ly = py - box.y;
        const int lz = pz - box.z;
        // The mirrors come before the axes are swapped, because a flip names an image axis. Done
        // afterwards, an x mirror of a transposed buffer would turn its columns instead of its
        // rows.
        if (flip & ilXFlip)
            lx = box.nx - 1 - lx;
        if (flip & ilYFlip)
            ly = box.ny - 1 - ly;
        const int u = transposed ? ly : lx, v = transposed ? lx : ly;
        const int W = transposed ? box.ny : box.nx, H = transposed ? box.nx : box.ny, D = box.nz;
        // With a single channel the three formulas give the same index, so this choice moves no
        // element.
        const ilOrder o = channels < 2 ? ilSeparate : order;
        switch (o) {
        // The orders differ in where the channel enters: innermost when interleaved, between row
        // and column when sequential, and outermost, a whole volume apart, when separate.
        case ilInterleaved: return ((long(lz) * H + v) * W + u) * channels + ch;
        case ilSequential: return ((long(lz) * H + v) * channels + ch) * W + u;
        default: return long(ch) * W * H * D + (long(lz) * H + v) * W + u;
        }
    }
    // The converter works on bytes in place, so this object must outlive it and bytes must not be
    // resized in the meantime.
    ilConverter converter()
    {
        ilConverter c(bytes.data(), type, order, channels, list.empty() ? nullptr : list.data(), box.nx, box.ny,
                      box.nz, box.x, box.y, box.z, offset);
        c.setFlip(flip, transposed);
        return c;
    }
};

double readElem(const RefBuffer& b, long i)
{
    // Element 10 is in byte 1 and is shifted down by 7 - 2 = 5, the most significant bit being
    // element 0 of its byte.
    if (b.type == ilBit)
        return (b.bytes[size_t(i / 8)] >> (7 - i % 8)) & 1;
    ilPixel p(b.type, 1, b.bytes.data() + i * ilDataSize(b.type, 1));
    return p.getElem(0);
}

void writeElem(RefBuffer& b, long i, double v)
{
    if (b.type == ilBit) {
        // Only the one bit may change, as its seven neighbours are other elements or sentinel
        // bits: element 10 uses the mask 0x80 >> 2 = 0x20.
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (i % 8));
        b.bytes[size_t(i / 8)] = static_cast<std::uint8_t>(v != 0 ? b.bytes[size_t(i / 8)] | bit
                                                                  : b.bytes[size_t(i / 8)] & ~bit);
        return;
    }
    ilPixel p(b.type, 1);
    p.setElem(v, 0);
    std::memcpy(b.bytes.data() + i * ilDataSize(b.type, 1), p.getData(), size_t(ilDataSize(b.type, 1)));
}

} // namespace

// Random layouts on both sides (types, orders, channel lists and offsets, boxes, mirrors,
// transposition), checked against the element positions worked out independently. Values stay
// in 0..127 (0 and 1 for bits), where every type pair converts exactly, so any misplaced or
// missed element shows; elements outside the transfer must keep their sentinel bytes. This
// covers the merged runs and the block copies as well as the element loops.
TEST(ilConverter, RandomLayoutsMatchTheReference)
{
    // The fixed seed makes a failing round come back when the test is run again. Adding, removing
    // or reordering a pick changes the cases that follow it.
    std::mt19937 rng(20240611);
    // Both bounds are included.
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const ilOrder orders[3] = {ilInterleaved, ilSequential, ilSeparate};
    // Counts the rounds with the same layout and type on both sides, to prove at the end that such
    // rounds were common.
    int blockCases = 0;
    for (int round = 0; round < 3000; ++round) {
        RefBuffer side[2];
        // Independent picks would seldom agree on order, channels and list, so a third of the
        // rounds copy them from the destination.
        const bool sameLayout = pick(0, 2) == 0; // favour the block-copy paths
        for (int s = 0; s < 2; ++s) {
            RefBuffer& b = side[s];
            if (s == 1 && sameLayout) {
                // Side 0 is the destination and is drawn first. The source takes over its order,
                // channels, list and offset, then may get another type and a box of its own.
                b = side[0];
                if (pick(0, 1))
                    b.type = kAllTypes[pick(1, 8)];
                b.box = ilTile(pick(-3, 3), pick(-3, 3), 0, pick(1, 6), pick(1, 5), pick(1, 2));
                // Equal boxes let the transfer cover whole buffers, while different ones leave
                // partial rows or no overlap at all.
                if (pick(0, 1))
                    b.box = side[0].box;
                // Only the source drops its mirror and transposition. The destination keeps what
                // it drew, so some of these rounds still differ in direction.
                b.flip = ilNoFlip;
                b.transposed = 0;
            } else {
                b.type = kAllTypes[pick(0, 8)];
                b.order = orders[pick(0, 2)];
                b.channels = pick(1, 4);
                b.offset = 0;
                b.list.clear();
                // Entries from -1 to 4 bring in unused slots, repeated channels and a channel 4
                // that a buffer without a list has only with four channels and offset 1.
                if (pick(0, 2) == 0)
                    for (int i = 0; i < b.channels; ++i)
                        b.list.push_back(pick(-1, 4));
                else
                    b.offset = pick(0, 1);
                b.box = ilTile(pick(-3, 3), pick(-3, 3), pick(0, 1), pick(1, 6), pick(1, 5), pick(1, 2));
                b.flip = pick(0, 2) == 0 ? ilFlip(pick(0, 3)) : ilNoFlip;
                b.transposed = pick(0, 3) == 0;
            }
            // The size depends on the type, box and channels, so the memory is allocated after
            // both branches have settled them.
            const long elems = long(b.box.nx) * b.box.ny * b.box.nz * b.channels;
            b.bytes.assign(size_t(std::max(ilDataSize(b.type, int(elems)), 1)), 0);
        }
        RefBuffer& dst = side[0];
        RefBuffer& src = side[1];
        // The next loop overwrites the elements, so this noise remains only in the spare bits
        // after the last element of a bit buffer, where a transfer that reads too far would pick
        // it up.
        for (auto& byte : src.bytes)
            byte = static_cast<std::uint8_t>(pick(0, 255));
        // Source values in the exact range.
        const long srcElems = long(src.box.nx) * src.box.ny * src.box.nz * src.channels;
        for (long i = 0; i < srcElems; ++i)
            writeElem(src, i, src.type == ilBit ? pick(0, 1) : pick(0, 127));
        for (auto& byte : dst.bytes)
            byte = 0xa5;

        // The copy is taken after the sentinel fill and before the transfer, so whatever the
        // reference loop does not write is expected to remain 0xa5.
        RefBuffer expected = dst;
        ilTile clip;
        const bool clipped = pick(0, 3) == 0;
        // Building a tile from two others gives their intersection, which is empty when the boxes
        // do not meet; then nothing may change.
        ilTile region(dst.box, src.box);
        if (clipped) {
            clip = ilTile(pick(-2, 3), pick(-2, 3), 0, pick(1, 5), pick(1, 5), 2);
            region = ilTile(region, clip);
        }
        if (!region.empty())
            for (int pz = region.z; pz < region.z + region.nz; ++pz)
                for (int py = region.y; py < region.y + region.ny; ++py)
                    for (int px = region.x; px < region.x + region.nx; ++px)
                        for (int i = 0; i < dst.channels; ++i) {
                            // The match goes through the image's channel number: destination slot
                            // to channel, then channel to source slot. If the source lacks the
                            // channel, the sentinel stays.
                            const int j = src.findChannel(dst.imageChannel(i));
                            if (j >= 0)
                                writeElem(expected, dst.elem(px, py, pz, i), readElem(src, src.elem(px, py, pz, j)));
                        }

        ilConverter d = dst.converter();
        ilConverter s = src.converter();
        if (clipped)
            d.setClip(clip);
        blockCases += sameLayout && dst.type == src.type ? 1 : 0;
        d = s;
        // Comparing whole buffers also catches writes outside the region, in unused slots and in
        // the spare bits of a bit buffer.
        if (dst.bytes != expected.bytes) {
            ADD_FAILURE() << "round " << round << ": dst type " << dst.type << " order " << dst.order << " c "
                          << dst.channels << " flip " << dst.flip << " t " << dst.transposed << "; src type "
                          << src.type << " order " << src.order << " c " << src.channels << " flip " << src.flip
                          << " t " << src.transposed;
            // One failing layout is enough to work from, and thousands more reports would bury it.
            break;
        }
    }
    // About 1000 rounds share a layout and a little over half of those also share the type, so
    // some 550 are expected. The low limit fails only if the picks stop producing such cases, or
    // if a mismatch ended the loop early.
    EXPECT_GT(blockCases, 100);
}

// The strides of a buffer box are products of its extent: for a large box the plane's element
// count passes 2^31. Only the first row is touched here, so two real pixels suffice.
TEST(ilConverter, StridesOfALargeBoxDoNotOverflow)
{
    std::uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::uint8_t dst[8] = {};
    // The box has 40000 * 30000 * 4 = 4.8e9 elements, past the 2^31 that an int can count, though
    // only eight bytes are behind it.
    ilConverter from(src, ilUChar, ilInterleaved, 4, nullptr, 40000, 30000, 1, 0, 0, 0, 0);
    ilConverter to(dst, ilUChar, ilInterleaved, 4, nullptr, 40000, 30000, 1, 0, 0, 0, 0);
    EXPECT_EQ(from.yStride, 160000);
    // The clip is what keeps the transfer within the eight real bytes: 2 pixels of 4 channels.
    // Without it the assignment would run over the whole claimed box.
    to.setClip(ilTile(0, 0, 0, 2, 1, 1));
    to = from;
    EXPECT_EQ(std::vector<int>(dst, dst + 8), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    // A box from a damaged file: the strides wrap, and nothing is undefined in working them out.
    for (const ilOrder order : {ilInterleaved, ilSequential, ilSeparate}) {
        // 4 * 2000000000 cubed is 3.2e28, beyond 64 bits as well. The converter is built and
        // flipped but never assigned, since src cannot back a box of this size.
        ilConverter huge(src, ilDouble, order, 4, nullptr, 2000000000, 2000000000, 2000000000, 0, 0, 0, 0);
        huge.setFlip(ilXYFlip, 1);
        EXPECT_EQ(huge.channels, 4);
    }
}
