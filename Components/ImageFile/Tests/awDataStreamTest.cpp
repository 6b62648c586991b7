/*
 * Checks the byte layout, growth, error behaviour and zlib packing of awDataStream against literal
 * byte vectors. Writing tests begin with a null buffer of length 0 and let the stream grow it,
 * while reading tests go through streamOf, which fills an allocated buffer first. One position
 * serves both reads and writes, so a test that writes and then reads must call setPos(0) in
 * between. Failures are awUtil::Error exceptions, which thrown turns into text so that a message
 * can be compared like any other value.
 */
#include "TZD/awDataStream.h"

#include "awMemAllocator.h"
#include "awUtilError.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A reading stream that owns a copy of bytes.
awDataStream streamOf(const Bytes& bytes)
{
    // The spare byte keeps the request above zero for an empty vector. It is left out of the
    // length given to the stream, so a read at the end still runs out of range.
    auto* buffer = static_cast<unsigned char*>(awMemAllocator::alloc(static_cast<unsigned long>(bytes.size() + 1)));
    // data() of an empty vector may be null, and memcpy must not get a null pointer even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    return awDataStream(buffer, static_cast<int>(bytes.size()));
}

// Takes everything from the start up to the length, wherever the position stands, so it can be
// called straight after writing.
Bytes contents(const awDataStream& s)
{
    return Bytes(s.getData(), s.getData() + s.getLength());
}

// The message thrown by f, or "" when it threw nothing.
std::string thrown(const std::function<void()>& f)
{
    try {
        f();
    } catch (const awUtil::Error& e) {
        // The text is copied into the returned string before the exception object goes away.
        // Exceptions of other types pass through and fail the test.
        return e.message();
    }
    return "";
}

} // namespace

TEST(awDataStream, WritesBigEndianAndReadsItBack)
{
    awDataStream s(nullptr, 0);
    const std::uint32_t colours[2] = {0x11223344u, 0xAABBCCDDu};
    s.writeUInt32(0x01020304u).writeInt32(-2).writeShort(-3).writeChar('x').writeByte(0xFE).writeBool(true);
    s.writeColors(colours, 2).writeUTF("hi");
    // The fixed-size values take 4 + 4 + 2 + 1 + 1 + 1 = 13 bytes, the two colours 8 more, and the
    // string a two-byte count plus 2 characters, 25 in all. Negative numbers are two's complement:
    // -2 gives FF FF FF FE and -3 gives FF FD.
    const Bytes expected = {1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFD, 'x', 0xFE, 1,
                            0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0xCC, 0xDD, 0, 2, 'h', 'i'};
    EXPECT_EQ(contents(s), expected);

    // Writing left the position at the end, where the first read would throw.
    s.setPos(0);
    std::uint32_t u = 0, words[2] = {};
    std::int32_t i = 0;
    std::int16_t sh = 0;
    std::uint8_t c = 0, b = 0;
    bool flag = false;
    char* text = nullptr;
    // The reads must follow the order of the writes, since the stream holds no type marks. The
    // character goes through readByte because both are a single byte.
    s.readUInt32(u).readInt32(i).readShort(sh).readByte(c).readByte(b).readBool(flag).readColors(words, 2).readUTF(text);
    EXPECT_EQ(u, 0x01020304u);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(sh, -3);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(b, 0xFE);
    EXPECT_TRUE(flag);
    EXPECT_EQ(words[0], colours[0]);
    EXPECT_EQ(words[1], colours[1]);
    EXPECT_STREQ(text, "hi");
    // readUTF hands over an array made with new[], so the caller frees it with delete[].
    delete[] text;
    EXPECT_EQ(s.getPos(), s.getLength());

    // Any non-zero byte reads as true.
    awDataStream seven = streamOf({7});
    // The assignment yields flag itself, so it is cleared and then passed by reference. The true
    // seen below can't be left over from the earlier read.
    seven.readBool(flag = false);
    EXPECT_TRUE(flag);
}

TEST(awDataStream, GrowsByDoublingFrom4096)
{
    awDataStream s(nullptr, 0);
    EXPECT_EQ(s.getCapacity(), 0);
    const Bytes block(3000, 0x5A);
    // The lengths are 3000, 6000, 9000, 12000 and 15000. 6000 passes 4096 and needs 8192, 9000
    // passes that and needs 16384, and the last two blocks still fit.
    const int expected[] = {4096, 8192, 16384, 16384, 16384};
    for (int capacity : expected) {
        s.writeBuffer(block.data(), static_cast<int>(block.size()));
        EXPECT_EQ(s.getCapacity(), capacity) << "after " << s.getLength() << " bytes";
    }
    // reset keeps the buffer for the next record.
    s.reset();
    EXPECT_EQ(s.getLength(), 0);
    EXPECT_EQ(s.getPos(), 0);
    EXPECT_EQ(s.getCapacity(), 16384);
}

TEST(awDataStream, PatchesAFieldInPlace)
{
    awDataStream s(nullptr, 0);
    s.writeUInt32(0).writeUInt32(0xAAAAAAAAu);
    s.setPos(100); // past the length: ignored
    EXPECT_EQ(s.getPos(), 8);
    s.setPos(-1);
    EXPECT_EQ(s.getPos(), 8);
    s.setPos(0);
    // Writing inside the existing data replaces bytes 0 to 3 and leaves the length at 8. This lets
    // a size field be filled in once the size is known.
    s.writeUInt32(8);
    // A position equal to the length is the end of the data, where writing can go on.
    s.setPos(8);
    EXPECT_EQ(s.getLength(), 8);
    EXPECT_EQ(contents(s), (Bytes{0, 0, 0, 8, 0xAA, 0xAA, 0xAA, 0xAA}));
}

TEST(awDataStream, Strings)
{
    awDataStream s(nullptr, 0);
    s.writeUTF("");
    EXPECT_EQ(contents(s), (Bytes{0, 0}));
    s.setPos(0);
    char* text = nullptr;
    s.readUTF(text);
    // Even an empty string comes back as an allocated array holding just the terminator, so the
    // caller has something to free.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    delete[] text;

    // The count is a signed 16-bit number: 32767 bytes fit, 32768 do not.
    const std::string longest(32767, 'a');
    awDataStream fits(nullptr, 0);
    EXPECT_EQ(thrown([&] { fits.writeUTF(longest.c_str()); }), "");
    // Two bytes of count and 32767 of text.
    EXPECT_EQ(fits.getLength(), 32769);
    const std::string tooLong(32768, 'a');
    awDataStream over(nullptr, 0);
    EXPECT_NE(thrown([&] { over.writeUTF(tooLong.c_str()); }), "");
    // The size is checked before the count is written, so a refused string leaves no half record
    // behind.
    EXPECT_EQ(over.getLength(), 0);
}

TEST(awDataStream, ShortReadsThrowAndKeepThePosition)
{
    unsigned char sink[16];
    std::uint32_t u = 0, words[2] = {};
    std::int32_t i = 0;
    std::int16_t sh = 0;
    std::uint8_t b = 0;
    bool flag = false;
    // Starts as a non-null pointer, so that finding null at the end proves readUTF cleared it.
    char* text = reinterpret_cast<char*>(sink);
    // Each input begins with a filler byte 9 and is read from position 1. A read that wrongly went
    // back to 0 would then differ from one that stayed where it was.
    const struct {
        const char* name;
        Bytes bytes;
        std::function<void(awDataStream&)> read;
        const char* message;
        // It is 3 where readUTF has already consumed its count. In "utf cut" the count asks for 3
        // bytes and 2 are left; in "utf negative count" FF FF reads as -1. With only one count
        // byte present, the inner readShort throws and the position stays at 1.
        int positionAfter; // where the position is left, from a start at 1
    } cases[] = {
        {"uint32", {9, 1, 2, 3}, [&](awDataStream& s) { s.readUInt32(u); }, "awDataStream::readUInt32, Out of range!", 1},
        {"int32", {9, 1, 2}, [&](awDataStream& s) { s.readInt32(i); }, "awDataStream::readInt32, Out of range!", 1},
        {"short", {9, 1}, [&](awDataStream& s) { s.readShort(sh); }, "awDataStream::readShort, Out of range!", 1},
        {"byte", {9}, [&](awDataStream& s) { s.readByte(b); }, "awDataStream::readByte, Out of range!", 1},
        {"bool", {9}, [&](awDataStream& s) { s.readBool(flag); }, "awDataStream::readBool, Out of range!", 1},
        {"buffer", {9, 1, 2}, [&](awDataStream& s) { s.readBuffer(sink, 3); }, "awDataStream::readBuffer, Out of range!", 1},
        {"colours", {9, 1, 2, 3, 4, 5}, [&](awDataStream& s) { s.readColors(words, 2); }, "awDataStream::readColors, Out of range!", 1},
        {"utf without its count", {9, 0}, [&](awDataStream& s) { s.readUTF(text); }, "awDataStream::readShort, Out of range!", 1},
        {"utf cut", {9, 0, 3, 'a', 'b'}, [&](awDataStream& s) { s.readUTF(text); }, "awDataStream::readUTF, Out of range!", 3},
        {"utf negative count", {9, 0xFF, 0xFF, 'a'}, [&](awDataStream& s) { s.readUTF(text); }, "awDataStream::readUTF, Out of range!", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        awDataStream s = streamOf(c.bytes);
        s.setPos(1);
        // Set again each time because a failed string read clears it. The check after the loop
        // therefore speaks for the last case.
        text = reinterpret_cast<char*>(sink);
        EXPECT_EQ(thrown([&] { c.read(s); }), c.message);
        EXPECT_EQ(s.getPos(), c.positionAfter);
    }
    EXPECT_EQ(text, nullptr); // a failed string read leaves the caller nothing to free
}

TEST(awDataStream, CompressesAndInflatesBack)
{
    awDataStream s(nullptr, 0);
    Bytes written;
    // The first term repeats every 256 bytes and the second changes every 512, so the data shrinks
    // well without being one constant run.
    for (int n = 0; n < 300000; ++n)
        written.push_back(static_cast<unsigned char>((n * 7) ^ (n >> 9)));
    s.writeBuffer(written.data(), static_cast<int>(written.size()));
    s.setPos(10); // the whole data goes, whatever the position
    ASSERT_TRUE(s.compress());
    EXPECT_EQ(s.getPos(), 0);
    EXPECT_LT(s.getLength(), static_cast<int>(written.size()));
    EXPECT_EQ(s.getData()[0], 0x78); // a zlib header
    ASSERT_TRUE(s.uncompress());
    EXPECT_EQ(contents(s), written);

    // An empty stream compresses too, and comes back empty.
    awDataStream empty(nullptr, 0);
    ASSERT_TRUE(empty.compress());
    ASSERT_TRUE(empty.uncompress());
    EXPECT_EQ(empty.getLength(), 0);
}

TEST(awDataStream, InflationFailuresKeepTheData)
{
    // Larger than the first output buffer, so that inflation grows it.
    const Bytes zeros(5u << 20, 0);
    // compress2 needs room for the worst case and then stores the real size in packedSize, to
    // which the vector is cut.
    uLongf packedSize = compressBound(static_cast<uLong>(zeros.size()));
    Bytes packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, zeros.data(), static_cast<uLong>(zeros.size()), 6), Z_OK);
    packed.resize(packedSize);

    // An empty limit sets no bound of the caller's. An inflated value of 0 means the resulting
    // length isn't checked, as for the cut stream. The bounded case allows 1 << 20 bytes while the
    // data inflates to 5 << 20, so it must fail.
    const struct {
        const char* name;
        Bytes bytes;
        awDataStream::InflateLimit limit;
        bool ok;
        std::size_t inflated;
    } cases[] = {
        {"not zlib", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, {}, false, 0},
        {"grown to the whole", packed, {}, true, zeros.size()},
        {"past the caller's bound", packed, [](const unsigned char*, std::int64_t) { return std::int64_t(1) << 20; },
         false, 0},
        // A cut stream is taken for what it gave; the reader checks what it needs.
        {"cut", Bytes(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2)), {}, true, 0},
        {"bytes after the end", [&] { Bytes b = packed; b.insert(b.end(), 64, 0xEE); return b; }(), {}, true,
         zeros.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        awDataStream s = streamOf(c.bytes);
        EXPECT_EQ(s.uncompress(c.limit), c.ok);
        if (!c.ok) {
            // A failed uncompress must leave the packed bytes as they were, so the caller can
            // still use them.
            EXPECT_EQ(contents(s), c.bytes);
        } else if (c.inflated) {
            EXPECT_EQ(static_cast<std::size_t>(s.getLength()), c.inflated);
        }
    }
}
