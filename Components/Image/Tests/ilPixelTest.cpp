/*
 * Pins down how a pixel keeps its channels in a 32-byte buffer of one element type and trades them
 * as doubles. setElem converts a double to the stored type and may grow the channel count, getElem
 * reads it back, and convert builds a pixel of another type or count from a source. The tests also
 * fix what happens with empty pixels, indexes out of range, data longer than the buffer, and
 * comparison.
 */
#include "ilPixel.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

TEST(ilPixel, DefaultIsFourZeroBytesAndEmptyKeepsItsType)
{
    const ilPixel p;
    EXPECT_EQ(p.getType(), ilUChar);
    EXPECT_EQ(p.getNumChans(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.getElem(i), 0.0);

    // Without an element type the requested three channels come to nothing, and the pixel is
    // empty.
    const ilPixel none(ilNoType, 3);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.getType(), ilNoType);
    const ilPixel zero(ilFloat, 0);
    EXPECT_TRUE(zero.isEmpty());
    EXPECT_EQ(zero.getType(), ilFloat);
    // An empty pixel has no channel to clamp the index to, so reads and extremes give 0.
    EXPECT_EQ(zero.getElem(0), 0.0);
    EXPECT_EQ(zero.minElem(), 0.0);
    EXPECT_EQ(zero.maxElem(), 0.0);
    const ilPixel copy(zero);
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(copy.getType(), ilFloat);
}

TEST(ilPixel, SetElemStoresLowBitsOfTruncatedValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Integer types truncate first, then keep the low bits. 300 is 0x12c, and its low byte 0x2c is
    // 44; 40000 as a short is 40000 - 65536 = -25536. 3e9 does not fit 32 signed bits, so for
    // ilUShort it becomes 0x80000000, whose low 16 bits are 0. ilULong goes through 64 bits, which
    // keeps 3e9 but not 1e20. A bit is set when the truncated value is not zero, so 0.5 clears it.
    const struct {
        const char* name;
        ilType type;
        double in;
        double out;
    } cases[] = {
        {"uchar 300 wraps", ilUChar, 300.0, 44},
        {"uchar 1.9 truncates", ilUChar, 1.9, 1},
        {"uchar -1.9 is -1", ilUChar, -1.9, 255},
        {"uchar NaN is the indefinite integer", ilUChar, nan, 0},
        {"char -1 reads unsigned", ilChar, -1.0, 255},
        {"ushort -1.5", ilUShort, -1.5, 65535},
        {"short 40000 wraps", ilShort, 40000.0, -25536},
        {"ushort 3e9 out of int32", ilUShort, 3e9, 0},
        {"ulong -1", ilULong, -1.0, 4294967295.0},
        {"ulong 3e9 through 64 bits", ilULong, 3e9, 3000000000.0},
        {"ulong 1e20 out of int64", ilULong, 1e20, 0},
        {"long 3e9 out of range", ilLong, 3e9, -2147483648.0},
        {"long -2147483648.9", ilLong, -2147483648.9, -2147483648.0},
        {"long NaN", ilLong, nan, -2147483648.0},
        {"long 2147483647.5", ilLong, 2147483647.5, 2147483647.0},
        {"bit 0.5 clears", ilBit, 0.5, 0},
        {"bit 2 sets", ilBit, 2.0, 1},
        {"bit -1 sets", ilBit, -1.0, 1},
        {"float rounds", ilFloat, 0.1, double(0.1f)},
        {"float just above max rounds to max", ilFloat, 3.4028235e38, FLT_MAX},
        {"float overflow is infinity", ilFloat, 1e39, INFINITY},
        {"float negative overflow", ilFloat, -1e300, -INFINITY},
        {"double as is", ilDouble, 1e300, 1e300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ilPixel p(c.type, 1);
        p.setElem(c.in, 0);
        EXPECT_EQ(p.getElem(0), c.out);
    }
    // NaN has its own check because it never compares equal, not even to itself, so the table's
    // EXPECT_EQ would fail.
    ilPixel f(ilFloat, 1);
    f.setElem(nan, 0);
    EXPECT_TRUE(std::isnan(f.getElem(0)));
}

TEST(ilPixel, ElementsReadByType)
{
    const std::uint8_t ff = 0xff;
    // ilChar reads as unsigned, unlike ilShort and ilLong below: 0xff gives 255, not -1.
    EXPECT_EQ(ilPixel(ilChar, 1, &ff).getElem(0), 255.0);
    const std::uint8_t bits = 0xa0; // 1010 0000: elements 0 and 2 set, most significant bit first
    const ilPixel b(ilBit, 4, &bits);
    EXPECT_EQ(b.getElem(0), 1.0);
    EXPECT_EQ(b.getElem(1), 0.0);
    EXPECT_EQ(b.getElem(2), 1.0);
    EXPECT_EQ(b.getElem(3), 0.0);
    const std::int16_t s[2] = {-5, 7};
    EXPECT_EQ(ilPixel(ilShort, 2, s).getElem(0), -5.0);
    const std::uint32_t u = 0xffffffffu;
    EXPECT_EQ(ilPixel(ilULong, 1, &u).getElem(0), 4294967295.0);
    // The same 32 bits as the line above, now read as signed.
    EXPECT_EQ(ilPixel(ilLong, 1, &u).getElem(0), -1.0);
}

TEST(ilPixel, ChannelIndexesAreClampedOrIgnored)
{
    const std::uint8_t v[4] = {10, 20, 30, 40};
    const ilPixel p(ilUChar, 4, v);
    // Reads clamp the index to the channels present: 10 becomes 3 and -2 becomes 0.
    EXPECT_EQ(p.getElem(10), 40.0);
    EXPECT_EQ(p.getElem(-2), 10.0);
    EXPECT_EQ(p.minElem(), 10.0);
    EXPECT_EQ(p.maxElem(), 40.0);

    ilPixel one(ilUChar, 1);
    // Writing past the last channel grows the pixel: index 3 makes four channels, and the skipped
    // ones, 1 and 2, read as 0.
    one.setElem(5.0, 3);
    EXPECT_EQ(one.getNumChans(), 4);
    EXPECT_EQ(one.getElem(1), 0.0);
    EXPECT_EQ(one.getElem(2), 0.0);
    EXPECT_EQ(one.getElem(3), 5.0);
    // A negative index is clamped for reads but ignored for writes, so channel 0 is not
    // overwritten.
    one.setElem(9.0, -1);
    EXPECT_EQ(one.getNumChans(), 4);

    ilPixel empty(ilNoType, 0);
    empty.setElem(2.5, 0);
    // A write to a pixel without a type makes it a double pixel, which is why 2.5 keeps its
    // fraction.
    EXPECT_EQ(empty.getType(), ilDouble);
    EXPECT_EQ(empty.getNumChans(), 1);
    EXPECT_EQ(empty.getElem(0), 2.5);
}

// An index past what the 32-byte buffer holds for the type is ignored instead of growing the
// channel count beyond the buffer.
TEST(ilPixel, SetElemBeyondTheBufferIsIgnored)
{
    // Each capacity is 32 bytes divided by the element size: 256 bits, 32 chars, 16 shorts, 8
    // longs or floats, 4 doubles.
    const struct {
        ilType type;
        int capacity;
    } cases[] = {{ilBit, 256},  {ilUChar, 32}, {ilChar, 32},  {ilUShort, 16}, {ilShort, 16},
                 {ilULong, 8}, {ilLong, 8},   {ilFloat, 8},  {ilDouble, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ilPixel::sCapacity(c.type), c.capacity);
        ilPixel p(c.type, 1);
        // The capacity itself is the first index that no longer fits; the last valid one, tried
        // below, grows the pixel to its full size.
        p.setElem(1.0, c.capacity);
        p.setElem(1.0, 100000);
        EXPECT_EQ(p.getNumChans(), 1);
        p.setElem(1.0, c.capacity - 1);
        EXPECT_EQ(p.getNumChans(), c.capacity);
        EXPECT_EQ(p.getElem(c.capacity - 1), 1.0);
        // Longer data is cut to the buffer.
        EXPECT_EQ(ilPixel(c.type, c.capacity + 5).getNumChans(), c.capacity);
    }
    ilPixel none(ilNoType, 0);
    none.setElem(1.0, 4); // a double pixel holds 4 channels
    // The refused write must leave the type alone too, not turn the pixel into an empty double
    // one.
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.getType(), ilNoType);
}

TEST(ilPixel, EqualityNeedsTypeCountAndBytes)
{
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(ilPixel(ilUChar, 4, bytes), ilPixel(ilUChar, 4, bytes));
    // The bytes and the count agree here; the type alone makes the pixels differ.
    EXPECT_NE(ilPixel(ilUChar, 4, bytes), ilPixel(ilChar, 4, bytes));
    EXPECT_NE(ilPixel(ilUChar, 4, bytes), ilPixel(ilUChar, 3, bytes));
    EXPECT_NE(ilPixel(ilUChar, 4, bytes), ilPixel(ilUChar, 4));
    // Only the counted bytes matter.
    ilPixel a(ilUChar, 2, bytes);
    ilPixel b(ilUChar, 4, bytes);
    // Shortens b from its own buffer, so source and destination overlap, and the two bytes no
    // longer counted must not affect the comparison.
    b.set(ilUChar, 2, b.getData());
    EXPECT_EQ(a, b);
}

TEST(ilPixel, ConvertIsByValue)
{
    const std::uint8_t v255 = 255;
    const ilPixel grey(ilUChar, 1, &v255);

    ilPixel f;
    // A single source channel is repeated into all four, the last included, and 255 stays 255.0
    // instead of being scaled to 1.0.
    f.convert(grey, ilFloat, 4);
    EXPECT_EQ(f.getType(), ilFloat);
    ASSERT_EQ(f.getNumChans(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.getElem(i), 255.0);

    ilPixel self(grey);
    // Source and destination are the same object, so the grey value has to survive the change of
    // type and count.
    self.convert(self, ilUChar, 4);
    ASSERT_EQ(self.getNumChans(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(self.getElem(i), 255.0);

    const std::uint8_t v200 = 200;
    ilPixel s;
    // A count of 0 takes over the source's own count, here 1.
    s.convert(ilPixel(ilUChar, 1, &v200), ilShort, 0);
    EXPECT_EQ(s.getNumChans(), 1);
    EXPECT_EQ(s.getElem(0), 200.0);

    const std::uint8_t rgba[4] = {1, 2, 3, 4};
    // Entry i names the source channel for result channel i, and indexes out of range are clamped
    // as in getElem.
    const int list[3] = {3, -1, 9};
    ilPixel picked;
    picked.convert(ilPixel(ilUChar, 4, rgba), ilDouble, 3, list);
    EXPECT_EQ(picked.getElem(0), 4.0);
    EXPECT_EQ(picked.getElem(1), 1.0); // clamped from below
    EXPECT_EQ(picked.getElem(2), 4.0); // clamped to the last channel

    ilPixel fromEmpty;
    // An empty source still yields the requested number of channels, all 0.
    fromEmpty.convert(ilPixel(ilFloat, 0), ilUChar, 2);
    EXPECT_EQ(fromEmpty.getNumChans(), 2);
    EXPECT_EQ(fromEmpty.maxElem(), 0.0);

    ilPixel none;
    // A negative count, unlike 0, gives an empty pixel.
    none.convert(grey, ilUChar, -1);
    EXPECT_TRUE(none.isEmpty());
}
