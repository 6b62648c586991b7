/*
 * Checks the byte stream form of a spline and its printed form. splineBytes assembles streams by
 * hand, so the writer is compared with bytes it did not produce and the reader can be fed damaged
 * ones. Splines built with array belong to the base fixture and are freed in its TearDown, while
 * objects from ag_read or ag_create belong to the test, which deletes them itself. The round trips
 * go from write to read and back to write, comparing objects in one test and bytes in another.
 */
#include "agSpline.h"

#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineFixture.h"
#include "agStream.h"
#include "agTestStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

class agSplineStreamTest : public agSplineFixture {
protected:
    static ag_ob* ob(ag_spline* bs) { return reinterpret_cast<ag_ob*>(bs); }
    // Most significant byte first, whatever the byte order of the machine. The cast to unsigned
    // makes the shift of a negative value, such as form -1, bring in zero bits.
    static void putInt(std::vector<std::uint8_t>& out, std::int32_t v)
    {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> s));
    }
    static void putDouble(std::vector<std::uint8_t>& out, double v)
    {
        // The bits are copied and not converted, so NaN payloads, subnormals and the sign of zero
        // reach the stream unchanged.
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int s = 56; s >= 0; s -= 8)
            out.push_back(static_cast<std::uint8_t>(bits >> s));
    }
    // The bytes of a spline object: name, the six ints, runs, doubles, then the tail ints.
    static std::vector<std::uint8_t> splineBytes(const std::vector<std::int32_t>& head,
                                                 const std::vector<std::pair<std::int32_t, double>>& runs,
                                                 const std::vector<double>& points, std::int32_t boxCount)
    {
        std::vector<std::uint8_t> out;
        const char name[] = "AG_SPLINE";
        // sizeof counts the terminating zero, so the name takes 10 bytes. The cut offsets in the
        // damaged cases rely on this.
        out.insert(out.end(), name, name + sizeof name);
        // The order is dim, form, ctype, m, n, rat; the values are not checked here, so a test can
        // pass bad ones.
        for (std::int32_t v : head)
            putInt(out, v);
        for (const auto& [length, value] : runs) {
            putInt(out, length);
            putDouble(out, value);
        }
        for (double v : points)
            putDouble(out, v);
        // A count of 0 ends the object. Otherwise the count equals dim, and the min corner and
        // then the max corner must follow, which the caller appends.
        putInt(out, boxCount);
        return out;
    }
    // Reads from a copy of the bytes that dies on return; the object outlives it, and the caller
    // must delete it if it is not null.
    ag_ob* readBack(const std::vector<std::uint8_t>& bytes)
    {
        agTestMemoryStream stream{bytes, 0};
        return ag_read(&stream);
    }

    agTestMemoryHooks m_hooks;
};

TEST_F(agSplineStreamTest, LineIsWrittenByteForByte)
{
    ag_spline* line = array(1, 1, nullptr, nullptr, 2);
    agTestMemoryStream stream;
    ASSERT_EQ(ag_write(ob(line), &stream), 0);
    // 10 bytes of name, 24 for six ints, two runs of 12, four doubles of 8 and the box count of 4
    // make 94.
    EXPECT_EQ(stream.bytes.size(), 94u);
    EXPECT_EQ(stream.bytes, splineBytes({2, 0, 0, 1, 1, 0}, {{1, 0.0}, {1, 1.0}}, {0, 0, 1, 0}, 0));
}

TEST_F(agSplineStreamTest, WrittenSplinesReadBackEqual)
{
    // m 3 and n 4 need 7 control points. The rational rounds read 7 triples x, y, weight; the
    // plain round reads only the first 14 values, as pairs.
    const double P[21] = {0, 0, 1, 1, 2, 0.5, 2, -1, 1, 3, 3, 2, 4, 0, 1, 5, 1, 1, 6, 2, 1};
    for (int rat : {0, 1, -1}) {
        SCOPED_TRACE(rat);
        ag_spline* bs = array(3, 4, nullptr, P, 2, rat != 0);
        if (rat < 0)
            ag_bs_to_hom(bs);
        // Asking for the box before writing puts a box record in the stream, which is why the
        // object read back must have one too.
        ASSERT_NE(ag_box(ob(bs)), nullptr);
        agTestMemoryStream stream;
        ASSERT_EQ(ag_write(ob(bs), &stream), 0);
        ag_ob* back = ag_read(&stream);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(ag_compare(ob(bs), back), 0);
        EXPECT_EQ(ag_check(back), 0);
        EXPECT_NE(reinterpret_cast<ag_spline*>(back)->box, nullptr);
        ag_delete(&back);
    }
    // A spline too wide for a box to be read back is not written.
    std::vector<double> wide(2 * 17, 1.0);
    agTestMemoryStream stream;
    // The builder accepts dim 17, as keep and array expect no error; it is the write that refuses
    // it.
    EXPECT_EQ(ag_write(ob(array(1, 1, nullptr, wide.data(), 17)), &stream), -1);
}

TEST_F(agSplineStreamTest, DamagedStreamsReadAsNothing)
{
    // With m 3 and n 2 the chain has n + 2m - 1 = 7 knots, which these runs fill as 3 + 1 + 3, and
    // m + n = 5 points of dim 2 give the 10 doubles.
    const std::vector<std::pair<std::int32_t, double>> runs{{3, 0.0}, {1, 1.0}, {3, 2.0}};
    const std::vector<double> points(10, 0.5);
    const std::vector<std::uint8_t> sound = splineBytes({2, 0, 0, 3, 2, 0}, runs, points, 0);
    // The undamaged stream must read first; otherwise the refusals below could come from a mistake
    // shared by all the cases.
    ag_ob* ok = readBack(sound);
    ASSERT_NE(ok, nullptr);
    ag_delete(&ok);

    // The first cut falls inside the value of the second run, the second inside the seventh point
    // double. Runs of 4 and 3 still add up to 7, so only the length above m is wrong there, while
    // 3 + 2 + 3 = 8 overruns the chain with each run within m. The huge counts must be refused as
    // well, where sums and products of m and n can overflow an int.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"cut inside the runs", std::vector<std::uint8_t>(sound.begin(), sound.begin() + 10 + 24 + 20)},
        {"cut inside the points", std::vector<std::uint8_t>(sound.begin(), sound.end() - 30)},
        {"run longer than m", splineBytes({2, 0, 0, 3, 2, 0}, {{4, 0.0}, {3, 2.0}}, points, 0)},
        {"runs past the chain", splineBytes({2, 0, 0, 3, 2, 0}, {{3, 0.0}, {2, 1.0}, {3, 2.0}}, points, 0)},
        {"m 0", splineBytes({2, 0, 0, 0, 2, 0}, runs, points, 0)},
        {"m 33", splineBytes({2, 0, 0, 33, 2, 0}, runs, points, 0)},
        {"dim 17", splineBytes({17, 0, 0, 3, 2, 0}, runs, points, 0)},
        {"n 2^31 - 1", splineBytes({2, 0, 0, 3, 2147483647, 0}, runs, points, 0)},
        {"m and n 2^30", splineBytes({2, 0, 0, 1 << 30, 1 << 30, 0}, runs, points, 0)},
        {"rat 2", splineBytes({2, 0, 0, 3, 2, 2}, runs, points, 0)},
        {"form 3", splineBytes({2, 3, 0, 3, 2, 0}, runs, points, 0)},
        {"box count 1 with dim 2", splineBytes({2, 0, 0, 3, 2, 0}, runs, points, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readBack(c.bytes), nullptr);
    }
}

// Streams that read, sound or not, must write the same bytes before and after the queries that
// fill caches (a compare asks the box of its first spline), and a copy read back must write them
// too: a box record marked invalid (first min coordinate above the first max) is filled on write.
TEST_F(agSplineStreamTest, ReadStreamsWriteTheSameBytesWhateverWasAsked)
{
    // Takes the stream by value and appends the corners, min before max, so the box count passed
    // to splineBytes must be half the number of corners.
    const auto withBox = [](std::vector<std::uint8_t> bytes, const std::vector<double>& corners) {
        for (double v : corners)
            putDouble(bytes, v);
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"sound line with its box marked invalid",
         withBox(splineBytes({2, 0, 0, 1, 1, 0}, {{1, 0.0}, {1, 1.0}}, {0, 0, 1, 0}, 2), {1.0, 7.0, -1.0, 7.0})},
        {"rational line with a NaN box",
         withBox(splineBytes({1, 0, 0, 1, 1, 1}, {{1, 0.0}, {1, 1.0}}, {0, 1, 2, 2}, 1), {std::nan(""), 0.0})},
        {"power basis with its box marked invalid (no box to fill it)",
         withBox(splineBytes({1, 0, AG_POWER, 1, 1, 0}, {{1, 0.0}, {1, 1.0}}, {0, 1}, 1), {1.0, -1.0})},
        // Found by fuzzing: ctype out of range, subnormal knot and points, box min above max.
        {"unsound degree-1 spline with a box of min above max",
         withBox(splineBytes({1, -1, std::bit_cast<std::int32_t>(0xfe000000u), 1, 1, 0},
                             {{1, std::bit_cast<double>(0x0000000006000000ull)}, {1, 1.0}},
                             {std::bit_cast<double>(0x0000004e458e0000ull), std::bit_cast<double>(0x0001fffffffffe00ull)}, 1),
                 {std::bit_cast<double>(0x0100000100000000ull), std::bit_cast<double>(0x0000000100000000ull)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ag_ob* object = readBack(c.bytes);
        ASSERT_NE(object, nullptr);
        agTestMemoryStream written;
        // This write comes before any compare and is the reference for the two later ones. It may
        // already differ from the input bytes, because an invalid box can be filled here, so the
        // input is not compared.
        ASSERT_EQ(ag_write(object, &written), 0);
        ag_ob* again = ag_read(&written);
        ASSERT_NE(again, nullptr);
        (void)ag_compare(object, object);
        (void)ag_compare(object, again);
        // One stream takes the copy and the other the original after the compares. Comparing bytes
        // also works for NaN, which would not equal itself as a double.
        agTestMemoryStream rewritten, current;
        ASSERT_EQ(ag_write(again, &rewritten), 0);
        ASSERT_EQ(ag_write(object, &current), 0);
        EXPECT_EQ(rewritten.bytes, written.bytes);
        EXPECT_EQ(current.bytes, written.bytes);
        ag_delete(&again);
        ag_delete(&object);
    }
}

} // namespace

namespace {

TEST_F(agSplineStreamTest, PrintLevels)
{
    // Created without a builder, so its form is still -2, and the test must delete it. Text
    // printed so far is dropped so that the next take holds only the output of ag_print.
    ag_ob* created = ag_create(AG_SPLINE_ID);
    (void)m_hooks.takePrinted();
    EXPECT_EQ(ag_print(created, 1), 0);
    const std::string one = m_hooks.takePrinted();
    EXPECT_NE(one.find("->form -2  (invalid)\n"), std::string::npos) << one;
    EXPECT_NE(one.find("B-spline type: 0 (nothing special)\n"), std::string::npos) << one;
    EXPECT_EQ(ag_print(created, 0), 0);
    EXPECT_EQ(m_hooks.takePrinted(), "CLASS: AG_SPLINE\n"); // the method itself adds nothing
    ag_delete(&created);

    ag_spline* bs = array(3, 4, nullptr, nullptr, 2);
    EXPECT_EQ(ag_print(ob(bs), 2), 0);
    const std::string two = m_hooks.takePrinted();
    // The multiplicities 3 + 1 + 1 + 1 + 3 add up to the 9 knots of m 3 and n 4.
    EXPECT_NE(two.find("knot vector (multiplicity) value\n(3) 0  (1) 1  (1) 2  (1) 3  (3) 4\n"), std::string::npos)
        << two;
    // Level 2 shows the first and last of the 7 points and counts the 5 between them. Without
    // given points the builder places point i at (i, 0), hence { 6, 0 } at the end.
    EXPECT_NE(two.find("\nControl points: { 0, 0 }, ... ( 5 control points ) ..., { 6, 0 }\n"), std::string::npos)
        << two;
    // Level 3 lists the points one by one, numbered from 0, so the seventh has number 6.
    EXPECT_EQ(ag_print(ob(bs), 3), 0);
    const std::string three = m_hooks.takePrinted();
    EXPECT_NE(three.find("  6: { 6, 0 }\n"), std::string::npos) << three;
}

} // namespace
