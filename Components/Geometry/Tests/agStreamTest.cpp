/*
 * Checks how objects are written to, read from and printed through replaceable stream hooks. Most
 * tests build a byte sequence by hand or with the writer, put it in a memory stream, read it back,
 * and compare the object or the null result. The byte layout comes first, since the later tests
 * build their input on it: a class name ended by a zero byte, then big-endian payload. Damaged
 * input, failed allocations and excessive nesting must each give null with every allocated block
 * freed again. Each test runs between class registration and kernel cleanup, with the fixture's
 * hooks alive throughout.
 */
#include "agStream.h"

#include "agBox.h"
#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agTestClasses.h"
#include "agTestStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

class agStreamTest : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    void TearDown() override { ag_cleanup(); }

    // The length plus one copies the terminating zero as well, which is what ends a class name in
    // the stream.
    static void append(Bytes& bytes, const char* text) { bytes.insert(bytes.end(), text, text + std::strlen(text) + 1); }
    static void appendInt(Bytes& bytes, std::int32_t value)
    {
        // The highest byte goes first, with shifts 24, 16, 8 and 0. Converting to unsigned first
        // keeps the bit pattern of negative counts, so -1 becomes four 0xFF bytes.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
    }
    // Encodes through the library's own writer, so these bytes are only as right as
    // ag_fwrite_doubles, whose layout IntsAndDoublesAreBigEndian pins down.
    static void appendDoubles(Bytes& bytes, std::initializer_list<double> values)
    {
        agTestMemoryStream stream;
        for (double v : values)
            ag_fwrite_doubles(&v, 1, &stream);
        bytes.insert(bytes.end(), stream.bytes.begin(), stream.bytes.end());
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so ag_cleanup still
    // runs with it in place.
    agTestMemoryHooks m_hooks;
};

TEST_F(agStreamTest, IntsAndDoublesAreBigEndian)
{
    agTestMemoryStream stream;
    const std::int32_t ints[2] = {1, -2};
    EXPECT_EQ(ag_fwrite_ints(ints, 2, &stream), 2);
    const double one = 1.0;
    EXPECT_EQ(ag_fwrite_doubles(&one, 1, &stream), 1);
    // Four bytes for each int and eight for the double: -2 is FF FF FF FE in two's complement, and
    // 1.0 is 3F F0 followed by six zeros.
    EXPECT_EQ(stream.bytes, (Bytes{0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    std::int32_t back[2];
    double d = 0;
    // No rewind is needed after writing: the memory stream appends at the end of its bytes but
    // reads from a separate position, still at 0 here.
    EXPECT_EQ(ag_fread_ints(back, 2, &stream), 2);
    EXPECT_EQ(ag_fread_doubles(&d, 1, &stream), 1);
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[1], -2);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(ag_fread_ints(back, 1, &stream), 0); // at the end
    EXPECT_EQ(ag_fread_ints(back, 0, &stream), 0);
}

TEST_F(agStreamTest, HookInstallersReportTheCurrentHook)
{
    // Passing null only asks: the hook in use is returned and stays installed, which the second
    // call confirms by returning the same pointer.
    const ag_fread_func current = ag_init_fread(nullptr);
    EXPECT_NE(current, nullptr);
    EXPECT_EQ(ag_init_fread(nullptr), current);
    EXPECT_NE(ag_init_fwrite(nullptr), nullptr);
    EXPECT_NE(ag_init_prstr(nullptr), nullptr);
}

TEST_F(agStreamTest, WritesAndReadsAnAbstractObject)
{
    agTestMemoryStream stream;
    ag_ob* object = ag_create(AG_POB1_ID);
    EXPECT_EQ(ag_write(object, &stream), 0);
    // An abstract object has no payload, so its whole stream form is the seven letters of the name
    // and the zero byte.
    EXPECT_EQ(stream.bytes, (Bytes{'A', 'G', '_', 'P', 'O', 'B', '1', 0}));
    ag_ob* back = ag_read(&stream);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ag_id_object(back), AG_POB1_ID);
    ag_delete(&back);
    ag_delete(&object);
    EXPECT_EQ(ag_write(nullptr, &stream), -1);
    ag_ob unknown{40};
    EXPECT_EQ(ag_write(&unknown, &stream), -1);
    EXPECT_EQ(ag_read(nullptr), nullptr);
}

TEST_F(agStreamTest, RoundTripsAnObjectWithItsBox)
{
    const double p0[3] = {1, 2, 3}, p1[3] = {-4, 5, 0.25};
    ag_ob* segment = reinterpret_cast<ag_ob*>(agTestMakeSegment(3, p0, p1, 0.5, 2.0));
    // Asking for the box before the write is what puts one in the stream. Its corners follow from
    // the end points: the smallest x is min(1, -4) = -4 and the largest y is max(2, 5) = 5.
    ASSERT_NE(ag_box(segment), nullptr);
    agTestMemoryStream stream;
    ASSERT_EQ(ag_write(segment, &stream), 0);
    ag_ob* back = ag_read(&stream);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ag_compare(segment, back), 0);
    const ag_mmbox* box = reinterpret_cast<agTestSegment*>(back)->box;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->min[0], -4.0);
    EXPECT_EQ(box->max[1], 5.0);
    // The reader must stop exactly at the end of the object; leftover bytes would mean that
    // reading and writing disagree about the layout.
    EXPECT_EQ(stream.position, stream.bytes.size());
    ag_delete(&back);
    ag_delete(&segment);
}

TEST_F(agStreamTest, DefaultHooksUseStandardStreams)
{
    // The defaults are stdio on a FILE*: restore them for this test.
    const ag_fread_func read = ag_init_fread(&ag_stdio_fread);
    const ag_fwrite_func write = ag_init_fwrite(&ag_stdio_fwrite);
    char buffer[64] = {};
    std::FILE* file = fmemopen(buffer, sizeof buffer, "w+b");
    ASSERT_NE(file, nullptr);
    ag_ob* object = ag_create(AG_POB2_ID);
    EXPECT_EQ(ag_write(object, file), 0);
    // stdio may still hold the bytes in its own buffer, so they must be flushed before the array
    // is inspected.
    std::fflush(file);
    // Eight bytes take in the terminating zero after the seven letters.
    EXPECT_EQ(std::memcmp(buffer, "AG_POB2", 8), 0);
    // A stream opened for update needs a repositioning call between writing and reading, and the
    // read has to start at the first byte.
    std::rewind(file);
    ag_ob* back = ag_read(file);
    EXPECT_EQ(ag_id_object(back), AG_POB2_ID);
    ag_delete(&back);
    ag_delete(&object);
    std::fclose(file);
    ag_init_fread(read);
    ag_init_fwrite(write);
}

TEST_F(agStreamTest, RefusesDamagedStreams)
{
    // Builds a segment of dimension 2 followed by a box. The count and the number of corner values
    // are set separately so that they can contradict each other; a sound box would be count 2 with
    // 4 doubles, two corners of two coordinates.
    auto segmentWithBox = [](std::int32_t count, int cornerDoubles) {
        Bytes b;
        append(b, "AG_TEST_SEGMENT");
        appendInt(b, 2);
        appendDoubles(b, {0, 1, 0, 0, 1, 1}); // t0 t1 p0 p1
        appendInt(b, count);
        for (int i = 0; i < cornerDoubles; ++i)
            appendDoubles(b, {0.5});
        return b;
    };
    Bytes noZero = {'A', 'G', '_', 'P', 'O', 'B', '1'};
    Bytes longName(100, 'A');
    Bytes foo;
    append(foo, "AG_FOO");
    Bytes shell;
    append(shell, "AG_SHELL");
    appendInt(shell, 0);
    Bytes cutPayload;
    append(cutPayload, "AG_TEST_SEGMENT");
    appendInt(cutPayload, 2);
    // Dimension 2 calls for six doubles (t0, t1 and two points), so the payload stops halfway.
    appendDoubles(cutPayload, {0, 1, 0});
    Bytes badDimension;
    append(badDimension, "AG_TEST_SEGMENT");
    appendInt(badDimension, -7);

    // Counts 3 and 1 come with matching numbers of doubles, 6 and 2, so only the comparison with
    // the segment's dimension can refuse them.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"name without zero byte", noZero},
        {"100-byte name", longName},
        {"unknown class", foo},
        {"shell before shells exist", shell},
        {"payload cut short", cutPayload},
        {"negative dimension", badDimension},
        {"box count -1", segmentWithBox(-1, 4)},
        {"box count 2^31 - 1", segmentWithBox(2147483647, 4)},
        {"box count 3 for dimension 2", segmentWithBox(3, 6)},
        {"box count 1 for dimension 2", segmentWithBox(1, 2)},
        {"short corner", segmentWithBox(2, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh counter for each case, set up before the read, so that equal counts show this
        // one refusal released whatever it had allocated.
        agTestCountingAllocator counter;
        agTestMemoryStream stream{c.bytes, 0};
        EXPECT_EQ(ag_read(&stream), nullptr);
        EXPECT_EQ(counter.allocations(), counter.frees());
    }
    // Count 0 is an owner without a box.
    agTestMemoryStream withoutBox{segmentWithBox(0, 0), 0};
    ag_ob* object = ag_read(&withoutBox);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(reinterpret_cast<agTestSegment*>(object)->box, nullptr);
    ag_delete(&object);
}

TEST_F(agStreamTest, NamesUpTo98CharactersAreRead)
{
    // A class of the longest name the reader takes, in an id the kernel leaves free.
    static std::string name(98, 'A');
    // A copy of the abstract base's record, so the name can be changed without touching the
    // registered class.
    static ag_class_record record = *ag_get_class_record(AG_OB_ID);
    ag__class_table()[63] = &record;
    for (int length : {98, 99}) {
        SCOPED_TRACE(length);
        name.assign(static_cast<std::size_t>(length), 'A');
        // Assigning a longer string may move its storage, so the pointer is fetched again after
        // each change of length.
        record.name = name.c_str();
        agTestMemoryStream stream;
        // The abstract OB methods store their own id: write the framing by hand.
        stream.bytes.assign(name.begin(), name.end());
        stream.bytes.push_back(0);
        ag_ob* object = ag_read(&stream);
        EXPECT_EQ(object != nullptr, length == 98);
        ag_delete(&object);
    }
    ag_ob named{63};
    // The writer's bound lies one higher than the reader's: 99 characters are written and 100 are
    // refused.
    for (int length : {99, 100}) {
        name.assign(static_cast<std::size_t>(length), 'A');
        record.name = name.c_str();
        agTestMemoryStream stream;
        EXPECT_EQ(ag_write(&named, &stream), length == 99 ? 0 : -1) << length;
    }
    // The slot is emptied before TearDown, so ag_cleanup and later tests do not meet this record.
    ag__class_table()[63] = nullptr;
}

TEST_F(agStreamTest, BoxStreamForms)
{
    // The values count up from 0, so a coordinate shows its place in the stream: with count 16 the
    // lower corner takes 0 to 15 and the upper 16 to 31, hence max[15] is 31.
    auto boxBytes = [](std::int32_t count, int doubles) {
        Bytes b;
        appendInt(b, count);
        for (int i = 0; i < doubles; ++i)
            appendDoubles(b, {static_cast<double>(i)});
        return b;
    };
    // Count 17 brings all of its 34 doubles, so it is refused for its size alone, while 16 is
    // accepted below.
    const struct {
        const char* name;
        Bytes bytes;
    } refused[] = {
        {"no count", {0, 0}},   {"count 0", boxBytes(0, 0)}, {"count -1", boxBytes(-1, 2)},
        {"count 2^31 - 1", boxBytes(2147483647, 8)}, {"count 17", boxBytes(17, 34)},
        {"short corner", boxBytes(2, 3)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        agTestCountingAllocator counter;
        agTestMemoryStream stream{c.bytes, 0};
        EXPECT_EQ(ag_box_read(&stream), nullptr);
        EXPECT_EQ(counter.allocations(), counter.frees());
        EXPECT_LE(counter.allocations(), 3); // never the 32 GB a trusted count would ask for
    }
    agTestMemoryStream sixteen{boxBytes(16, 32), 0};
    ag_mmbox* box = ag_box_read(&sixteen);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->max[15], 31.0);
    ag_db_mmbox(&box, 16);
    EXPECT_EQ(ag_box_read(nullptr), nullptr);

    // What an owner reads: its own dimension or nothing.
    agTestMemoryStream own{boxBytes(2, 4), 0};
    EXPECT_EQ(ag_box_read_dim(&own, 2, &box), 0);
    ASSERT_NE(box, nullptr);
    ag_db_mmbox(&box, 2);
    agTestMemoryStream other{boxBytes(2, 4), 0};
    EXPECT_EQ(ag_box_read_dim(&other, 3, &box), -1);
    EXPECT_EQ(box, nullptr);
    // Count 0, which ag_box_read refuses, is a valid answer here: the status is 0 and the box
    // null. Callers must therefore tell failure by the status, not by the pointer.
    agTestMemoryStream empty{boxBytes(0, 0), 0};
    EXPECT_EQ(ag_box_read_dim(&empty, 3, &box), 0);
    EXPECT_EQ(box, nullptr);

    agTestMemoryStream written;
    EXPECT_EQ(ag_box_write(nullptr, 2, &written), 0);
    EXPECT_EQ(written.bytes, boxBytes(0, 0));
    EXPECT_EQ(ag_box_write(nullptr, 2, nullptr), -1);
}

TEST_F(agStreamTest, FailedAllocationFailsTheRead)
{
    Bytes pob1;
    append(pob1, "AG_POB1");
    const double p0[2] = {0, 0}, p1[2] = {1, 1};
    ag_ob* segment = reinterpret_cast<ag_ob*>(agTestMakeSegment(2, p0, p1));
    ASSERT_NE(ag_box(segment), nullptr);
    agTestMemoryStream withBox;
    ASSERT_EQ(ag_write(segment, &withBox), 0);
    ag_delete(&segment);
    ag_cleanup(); // no kept boxes: the read must allocate its box
    // The abstract object needs one block, so it fails only at 0. The segment needs four, so the
    // values 0 to 3 make each of its allocations fail in turn.
    for (int successes : {0, 1, 2, 3}) {
        SCOPED_TRACE(successes);
        agTestCountingAllocator counter;
        agTestCountingAllocator::failAfter(successes);
        agTestMemoryStream abstract{pob1, 0};
        ag_ob* object = ag_read(&abstract);
        EXPECT_EQ(object != nullptr, successes >= 1);
        ag_delete(&object);
        // The first read has used up part of the allowance, so it is set again for the second.
        agTestCountingAllocator::failAfter(successes);
        agTestMemoryStream stream{withBox.bytes, 0};
        EXPECT_EQ(ag_read(&stream), nullptr); // the object and its box need four blocks
        agTestCountingAllocator::failAfter(-1);
        EXPECT_EQ(counter.allocations(), counter.frees());
    }
}

TEST_F(agStreamTest, NestingIsLimited)
{
    // Each level but the last announces one nested object, and the last announces none; depth 3
    // gives the counts 1, 1, 0.
    auto nested = [](int depth) {
        Bytes b;
        for (int i = 0; i < depth - 1; ++i) {
            append(b, "AG_TEST_NEST");
            appendInt(b, 1);
        }
        append(b, "AG_TEST_NEST");
        appendInt(b, 0);
        return b;
    };
    agTestMemoryStream deepest{nested(AG_READ_MAX_DEPTH), 0};
    ag_ob* object = ag_read(&deepest);
    ASSERT_NE(object, nullptr);
    agTestMemoryStream copy;
    EXPECT_EQ(ag_write(object, &copy), 0);
    EXPECT_EQ(copy.bytes, deepest.bytes);
    ag_delete(&object);

    // One level over the limit tests the exact bound. The 100000 levels, about 1.7 MB of input,
    // show that the reader gives up at the limit instead of recursing through them all.
    for (int depth : {AG_READ_MAX_DEPTH + 1, 100000}) {
        SCOPED_TRACE(depth);
        agTestCountingAllocator counter;
        agTestMemoryStream tooDeep{nested(depth), 0};
        EXPECT_EQ(ag_read(&tooDeep), nullptr);
        EXPECT_EQ(counter.allocations(), counter.frees());
    }
    // The depth count is back at zero after a refusal.
    agTestMemoryStream again{nested(AG_READ_MAX_DEPTH), 0};
    object = ag_read(&again);
    EXPECT_NE(object, nullptr);
    ag_delete(&object);
}

TEST_F(agStreamTest, PrintWritesTheClassLine)
{
    ag_ob* object = ag_create(AG_POB1_ID);
    EXPECT_EQ(ag_print(object, 0), 0);
    EXPECT_EQ(m_hooks.takePrinted(), "CLASS: AG_POB1\n");
    EXPECT_EQ(ag_print(object, 1), 0);
    // The same text for both modes, as this object has no data of its own to add; the segment
    // below gains a second line in mode 1.
    EXPECT_EQ(m_hooks.takePrinted(), "CLASS: AG_POB1\n");
    EXPECT_EQ(ag_print(nullptr, 1), -1);
    ag_ob noClass{0};
    EXPECT_EQ(ag_print(&noClass, 1), -1);
    // takePrinted also empties the buffer, so an empty string here means that neither refused call
    // printed anything.
    EXPECT_EQ(m_hooks.takePrinted(), "");
    const double p[2] = {0, 0};
    ag_ob* segment = reinterpret_cast<ag_ob*>(agTestMakeSegment(2, p, p));
    EXPECT_EQ(ag_print(segment, 1), 0);
    EXPECT_EQ(m_hooks.takePrinted(), "CLASS: AG_TEST_SEGMENT\ndim 2, t 0 to 1\n");
    ag_delete(&segment);
    ag_delete(&object);
}

} // namespace
