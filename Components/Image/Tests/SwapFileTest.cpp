#include "SwapFile.h"

#include "PageStorageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void swapTestMakeBig(SwapFile& file)
{
    file.setRecordSize(kBigPageBytes);
    file.setPlanes(true);
    file.setCompress(true);
}

void swapTestMakeSmall(SwapFile& file)
{
    file.setRecordSize(kSmallPageBytes);
    file.setCompress(true);
}

int g_swapTestWriteCalls = 0;
int g_swapTestReadCalls = 0;

ssize_t swapTestFullDisk(int, const void*, std::size_t, off_t)
{
    ++g_swapTestWriteCalls;
    errno = ENOSPC;
    return -1;
}

// Stores part of the record, then finds the disk full.
ssize_t swapTestHalfThenFull(int fd, const void* data, std::size_t count, off_t offset)
{
    ++g_swapTestWriteCalls;
    if (count == kBigPageBytes)
        return ::pwrite(fd, data, count / 2, offset);
    errno = ENOSPC;
    return -1;
}

ssize_t swapTestBadSector(int, void*, std::size_t, off_t)
{
    ++g_swapTestReadCalls;
    errno = EIO;
    return -1;
}

std::vector<unsigned char> swapTestHalfOpaquePage()
{
    std::vector<unsigned char> page(kBigPageBytes, 0);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 64; ++x)
            page[static_cast<std::size_t>((y * 128 + x) * 4 + 3)] = 0xff; // 0xff000000 words
    return page;
}

// Passes writes on and notes the offset each one was asked for.
std::vector<long long> g_swapTestWriteOffsets;

ssize_t swapTestNoteOffset(int fd, const void* data, std::size_t count, off_t offset)
{
    g_swapTestWriteOffsets.push_back(static_cast<long long>(offset));
    return ::pwrite(fd, data, count, offset);
}

} // namespace

using SwapFileTest = PageStorageTest;

TEST_F(SwapFileTest, RunLengthCodeOfTheDocumentedExamples)
{
    // 129 x 7, 5 x 9, 1, 2, 3: a run of 128, a run of 1, a run of 5 and a literal of 3.
    std::vector<unsigned char> in(137, 7);
    std::fill(in.begin() + 129, in.begin() + 134, static_cast<unsigned char>(9));
    in[134] = 1;
    in[135] = 2;
    in[136] = 3;
    ASSERT_EQ(in.size(), 137u);
    std::vector<unsigned char> out(in.size());
    const int n = SwapFile::sEncodeRLE(in.data(), static_cast<int>(in.size()), out.data());
    const std::vector<unsigned char> expected = {0x80, 0x07, 0x01, 0x07, 0x05, 0x09, 0x83, 0x01, 0x02, 0x03};
    ASSERT_EQ(n, 10);
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + n), expected);
    std::vector<unsigned char> back(in.size());
    EXPECT_EQ(SwapFile::sDecodeRLE(out.data(), n, back.data(), static_cast<int>(back.size())), 137);
    EXPECT_EQ(back, in);

    // Left half opaque black, right half clear, coded as planes: 384 runs of 128 zero bytes for
    // the colour planes, then per row of the alpha plane a run of 64 x 255 and a run of 64 x 0.
    SwapFile big;
    swapTestMakeBig(big);
    const std::vector<unsigned char> page = swapTestHalfOpaquePage();
    ASSERT_EQ(big.encodeRLE(page.data(), kBigPageBytes), 1280);
    const unsigned char* coded = SwapFile::codedRecord();
    for (int i = 0; i < 384; ++i) {
        ASSERT_EQ(coded[2 * i], 0x80) << i;
        ASSERT_EQ(coded[2 * i + 1], 0x00) << i;
    }
    for (int row = 0; row < 128; ++row) {
        const unsigned char* packet = coded + 768 + 4 * row;
        ASSERT_EQ(packet[0], 64);
        ASSERT_EQ(packet[1], 0xff);
        ASSERT_EQ(packet[2], 64);
        ASSERT_EQ(packet[3], 0x00);
    }

    // Two alternating values cannot be coded: every group is a literal.
    std::vector<unsigned char> alternating(kSmallPageBytes);
    for (std::size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = i % 2 ? 0x55 : 0xaa;
    SwapFile small;
    swapTestMakeSmall(small);
    EXPECT_EQ(small.encodeRLE(alternating.data(), kSmallPageBytes), kSmallPageBytes);
}

namespace {

// The coder as it was written first, one byte per step, for the test below.
int swapTestReferenceCode(const unsigned char* data, int n, unsigned char* out)
{
    int start = 0, length = 0, o = 0;
    bool run = false;
    for (int i = 0; i < n; ++i) {
        if ((o > n / 2 && i < n / 2) || o + 128 >= n)
            return n;
        if (length == 0)
            start = i;
        ++length;
        if (!run) {
            if (length >= 2 && data[i] == data[i - 1]) {
                run = true;
                if (length >= 3) {
                    out[o++] = static_cast<unsigned char>(128 + length - 2);
                    std::memcpy(out + o, data + start, static_cast<std::size_t>(length - 2));
                    o += length - 2;
                    start = i - 1;
                    length = 2;
                }
            } else if (length == 127) {
                out[o++] = 128 + 127;
                std::memcpy(out + o, data + start, 127);
                o += 127;
                length = 0;
            }
        } else if (data[i] != data[i - 1]) {
            out[o++] = static_cast<unsigned char>(length - 1);
            out[o++] = data[start];
            start = i;
            length = 1;
            run = false;
        } else if (length == 129) {
            out[o++] = 128;
            out[o++] = data[start];
            start = i;
            length = 1;
        }
    }
    if (run) {
        out[o++] = static_cast<unsigned char>(length);
        out[o++] = data[start];
    } else if (length > 0) {
        out[o++] = static_cast<unsigned char>(128 + length);
        std::memcpy(out + o, data + start, static_cast<std::size_t>(length));
        o += length;
    }
    return o;
}

} // namespace

// The coder counts the bytes that continue a run several at a time: its code is the one-byte-a-
// step coder's, byte for byte, for runs of every length around the packet limits, runs that end
// within a word, literals between them, and data that gives up early or late.
TEST_F(SwapFileTest, RunLengthCodeKeepsItsBytesWhileCountingRunsByWords)
{
    std::mt19937 random(12345);
    const int lengths[] = {1, 2, 3, 7, 8, 9, 126, 127, 128, 129, 130, 255, 256, 257, 1000, 5000};
    for (int trial = 0; trial < 400; ++trial) {
        const int n = trial % 4 == 0 ? 16384 : 1 + static_cast<int>(random() % 9000);
        std::vector<unsigned char> in(static_cast<std::size_t>(n));
        // Runs of the listed lengths with literals of random length between them; some inputs end
        // in noise, which makes the coder give up.
        const int noiseFrom = trial % 3 == 0 ? n / 3 + static_cast<int>(random() % std::max(1, n / 2)) : n;
        int i = 0;
        unsigned char value = 0;
        while (i < n) {
            const int run = lengths[random() % std::size(lengths)];
            value = static_cast<unsigned char>(value + 1 + random() % 3);
            for (int k = 0; k < run && i < n; ++k, ++i)
                in[static_cast<std::size_t>(i)] = i > noiseFrom ? static_cast<unsigned char>(random()) : value;
            const int literal = static_cast<int>(random() % 140);
            for (int k = 0; k < literal && i < n; ++k)
                in[static_cast<std::size_t>(i++)] = static_cast<unsigned char>(k * 37 + trial);
        }
        std::vector<unsigned char> coded(in.size() + 256, 0), expected(in.size() + 256, 0);
        const int length = SwapFile::sEncodeRLE(in.data(), n, coded.data());
        const int expectedLength = swapTestReferenceCode(in.data(), n, expected.data());
        ASSERT_EQ(length, expectedLength) << "trial " << trial;
        if (length < n) {
            ASSERT_EQ(std::memcmp(coded.data(), expected.data(), static_cast<std::size_t>(length)), 0)
                << "trial " << trial;
            std::vector<unsigned char> back(in.size());
            ASSERT_EQ(SwapFile::sDecodeRLE(coded.data(), length, back.data(), n), n) << "trial " << trial;
            ASSERT_EQ(back, in) << "trial " << trial;
        }
    }
}

// Noise is stored raw without being coded first, but a page that the coder itself would code
// (run on the planes, without the quick look at samples) still is, whatever part of it is
// noise, unless it is noise just where the samples look; and every page, coded or raw, reads
// back byte for byte.
TEST_F(SwapFileTest, QuickLookForNoiseNeverStoresRawWhatTheCoderWouldCode)
{
    auto noise = [](std::uint32_t seed, bool opaque) {
        std::vector<unsigned char> page(kBigPageBytes);
        std::mt19937 random(seed);
        for (std::size_t i = 0; i < page.size(); ++i)
            page[i] = opaque && i % 4 == 3 ? 0xff : static_cast<unsigned char>(random());
        return page;
    };
    // Noise with rows [from, to) of the 128 x 128 page transparent.
    auto clearRows = [&](int from, int to) {
        std::vector<unsigned char> page = noise(7, false);
        std::fill(page.begin() + from * 512, page.begin() + to * 512, static_cast<unsigned char>(0));
        return page;
    };
    // Noise in the blue and green bytes only where the samples look, flat elsewhere.
    auto noiseUnderSamples = [&] {
        std::vector<unsigned char> page(kBigPageBytes, 0);
        const std::vector<unsigned char> source = noise(8, false);
        for (int pixel : {3584, 11776}) {
            for (int i = 0; i < 1024; ++i) {
                page[static_cast<std::size_t>(4 * (pixel + i))] = source[static_cast<std::size_t>(4 * (pixel + i))];
                page[static_cast<std::size_t>(4 * (pixel + i) + 1)] = source[static_cast<std::size_t>(4 * (pixel + i) + 1)];
            }
        }
        return page;
    };
    const struct {
        const char* name;
        std::vector<unsigned char> page;
        bool raw;
        bool asTheCoder;  // stored as the coder alone would store it
    } cases[] = {
        {"noise", noise(1, false), true, true},
        {"opaque noise (flat alpha)", noise(2, true), true, true},
        {"transparent", std::vector<unsigned char>(kBigPageBytes, 0), false, true},
        {"mostly transparent", pageStorageMakePage(PageKind::eMostlyTransparent, true, 3), false, true},
        {"half opaque", swapTestHalfOpaquePage(), false, true},
        {"noise, top three quarters transparent", clearRows(0, 96), false, true},
        {"noise, bottom three quarters transparent", clearRows(32, 128), false, true},
        {"noise, one transparent row", clearRows(40, 41), true, true},
        // The price of the quick look: flat everywhere else, yet stored raw.
        {"noise only under the samples", noiseUnderSamples(), true, false},
    };
    SwapFile big;
    swapTestMakeBig(big);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> planes(kBigPageBytes);
        for (int i = 0; i < kBigPageBytes; ++i)
            planes[static_cast<std::size_t>((i % 4) * (kBigPageBytes / 4) + i / 4)] = c.page[static_cast<std::size_t>(i)];
        std::vector<unsigned char> coder(kBigPageBytes);
        const int coderLength = SwapFile::sEncodeRLE(planes.data(), kBigPageBytes, coder.data());
        const int length = big.encodeRLE(c.page.data(), kBigPageBytes);
        if (c.asTheCoder) {
            EXPECT_EQ(length, coderLength);
        }
        EXPECT_EQ(length == kBigPageBytes, c.raw);

        SwapFileObject* object = big.GetSwapFileObj();
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(big.Write(object, c.page.data()), 0);
        EXPECT_EQ(object->m_storedLength, length);
        std::vector<unsigned char> back(kBigPageBytes);
        ASSERT_EQ(big.Read(object, back.data()), kBigPageBytes);
        EXPECT_EQ(back, c.page);
        big.ReleaseSwapFileObj(object);
    }
}

// A coded record of a 4-byte page is its planes (byte k of every pixel in plane k) run-length
// coded, and it reads back into the same pixels, whatever byte sits at each place of a pixel.
TEST_F(SwapFileTest, ACodedRecordHoldsThePlanesOfItsPage)
{
    std::mt19937 random(7);
    std::vector<unsigned char> page(kBigPageBytes, 0);
    // Rows 90 to 127 noise, the rest transparent: coding pays, and no two neighbouring bytes of
    // a pixel or of a plane are bound to agree.
    for (int i = 90 * 128 * 4; i < kBigPageBytes; ++i)
        page[static_cast<std::size_t>(i)] = static_cast<unsigned char>(random());
    std::vector<unsigned char> planes(kBigPageBytes);
    for (int i = 0; i < kBigPageBytes; ++i)
        planes[static_cast<std::size_t>((i % 4) * (kBigPageBytes / 4) + i / 4)] = page[static_cast<std::size_t>(i)];

    SwapFile big;
    swapTestMakeBig(big);
    SwapFileObject* object = big.GetSwapFileObj();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(big.Write(object, page.data()), 0);
    ASSERT_LT(object->m_storedLength, kBigPageBytes) << "the record is coded";
    std::vector<unsigned char> stored(static_cast<std::size_t>(object->m_storedLength));
    ASSERT_EQ(::pread(big.Init(), stored.data(), stored.size(), static_cast<off_t>(object->m_offset)),
              static_cast<ssize_t>(stored.size()));
    std::vector<unsigned char> decoded(kBigPageBytes);
    ASSERT_EQ(SwapFile::sDecodeRLE(stored.data(), object->m_storedLength, decoded.data(), kBigPageBytes),
              kBigPageBytes);
    EXPECT_EQ(decoded, planes);
    std::vector<unsigned char> back(kBigPageBytes);
    ASSERT_EQ(big.Read(object, back.data()), kBigPageBytes);
    EXPECT_EQ(back, page);
    big.ReleaseSwapFileObj(object);
}

TEST_F(SwapFileTest, DecoderRejectsDamagedStreamsWithoutWritingPastItsRecord)
{
    constexpr int kCapacity = 16;
    const struct {
        const char* name;
        std::vector<unsigned char> coded;
        int result;
    } cases[] = {
        {"exact fit", {0x10, 0x01}, 16},
        {"literal fit", {0x82, 0x05, 0x06}, 2},
        {"control byte 0", {0x00, 0x01}, -1},
        {"run without its data byte", {0x05}, -1},
        {"literal cut short", {0x85, 0x01, 0x02}, -1},
        {"run past the record", {0x10, 0x01, 0x01, 0x02}, -1},
        {"one long run past the record", {0x80, 0x01}, -1},
        {"literal past the record", {0x8f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x82, 1, 2}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> out(kCapacity * 2, 0xee); // the second half guards the record
        EXPECT_EQ(SwapFile::sDecodeRLE(c.coded.data(), static_cast<int>(c.coded.size()), out.data(), kCapacity),
                  c.result);
        for (int i = kCapacity; i < 2 * kCapacity; ++i)
            ASSERT_EQ(out[static_cast<std::size_t>(i)], 0xee) << "written past the record at " << i;
    }
}

// Pages of every kind and both sizes go through the files and come back byte for byte, read in
// an order unlike the writing order so that the read-ahead buffer is both hit and missed.
TEST_F(SwapFileTest, ThousandRandomPagesRoundTrip)
{
    SwapFile big, small;
    swapTestMakeBig(big);
    swapTestMakeSmall(small);
    struct Stored {
        bool big;
        PageKind kind;
        std::uint32_t seed;
        SwapFileObject* object;
    };
    std::mt19937 random(20240611);
    std::vector<Stored> stored;
    for (int i = 0; i < 1000; ++i) {
        const bool isBig = random() % 2 == 0;
        const auto kind = static_cast<PageKind>(random() % 3);
        const std::uint32_t seed = random();
        SwapFile& file = isBig ? big : small;
        SwapFileObject* object = file.GetSwapFileObj();
        ASSERT_NE(object, nullptr);
        const std::vector<unsigned char> page = pageStorageMakePage(kind, isBig, seed);
        ASSERT_EQ(file.Write(object, page.data()), 0);
        if (kind == PageKind::eNoise)
            EXPECT_EQ(object->m_storedLength, object->m_size) << "noise is stored raw";
        else
            EXPECT_LT(object->m_storedLength, object->m_size / 4) << "empty and mostly empty pages code small";
        stored.push_back({isBig, kind, seed, object});
    }
    std::shuffle(stored.begin() + 100, stored.end(), random); // the first hundred stay in file order
    for (const Stored& s : stored) {
        SwapFile& file = s.big ? big : small;
        auto buffer = std::make_unique<unsigned char[]>(static_cast<std::size_t>(file.recordSize()));
        ASSERT_EQ(file.Read(s.object, buffer.get()), file.recordSize());
        const std::vector<unsigned char> expected = pageStorageMakePage(s.kind, s.big, s.seed);
        ASSERT_EQ(std::memcmp(buffer.get(), expected.data(), expected.size()), 0);
    }
    for (const Stored& s : stored)
        (s.big ? big : small).ReleaseSwapFileObj(s.object);
    EXPECT_EQ(big.liveObjects(), 0);
    EXPECT_EQ(small.liveObjects(), 0);
}

TEST_F(SwapFileTest, SpaceIsReclaimedWhenTheLastObjectIsReleased)
{
    SwapFile small;
    swapTestMakeSmall(small);
    const std::vector<unsigned char> noise = pageStorageMakePage(PageKind::eNoise, false, 1);
    SwapFileObject* first = small.GetSwapFileObj();
    EXPECT_EQ(first->m_offset, 0u);
    ASSERT_EQ(small.Write(first, noise.data()), 0);
    SwapFileObject* second = small.GetSwapFileObj();
    EXPECT_EQ(second->m_offset, static_cast<std::uint64_t>(kSmallPageBytes));
    ASSERT_EQ(small.Write(second, noise.data()), 0);

    small.ReleaseSwapFileObj(first);
    SwapFileObject* third = small.GetSwapFileObj();
    ASSERT_EQ(small.Write(third, noise.data()), 0);
    EXPECT_EQ(third->m_offset, 0u) << "the released record's space is reused";
    EXPECT_EQ(small.endOffset(), 2u * kSmallPageBytes);
    small.ReleaseSwapFileObj(third);
    small.ReleaseSwapFileObj(second);
    EXPECT_EQ(small.endOffset(), 0u);
    struct stat info;
    ASSERT_EQ(::fstat(small.descriptor(), &info), 0);
    EXPECT_EQ(info.st_size, 0) << "an empty swap file gives its disk space back";
    SwapFileObject* again = small.GetSwapFileObj();
    EXPECT_EQ(again->m_offset, 0u);
    small.ReleaseSwapFileObj(again);
    small.ReleaseSwapFileObj(nullptr); // nothing
    EXPECT_EQ(small.liveObjects(), 0);
}

// Released space is found by size: a record goes into the smallest free region that holds it,
// and what that region has beyond the record stays free for the next one.
TEST_F(SwapFileTest, ReleasedSpaceIsReusedBySize)
{
    SwapFile big;
    swapTestMakeBig(big);
    std::vector<SwapFileObject*> objects;
    const auto write = [&](PageKind kind, std::uint32_t seed) {
        SwapFileObject* object = big.GetSwapFileObj();
        const std::vector<unsigned char> page = pageStorageMakePage(kind, true, seed);
        EXPECT_EQ(big.Write(object, page.data()), 0);
        objects.push_back(object);
        return object;
    };
    SwapFileObject* raw = write(PageKind::eNoise, 1);               // 65536 bytes
    SwapFileObject* coded = write(PageKind::eMostlyTransparent, 2); // a few kilobytes
    write(PageKind::eNoise, 3);                                     // keeps the others off the end
    ASSERT_LT(coded->m_storedLength, 16384);
    const std::uint64_t rawAt = raw->m_offset, codedAt = coded->m_offset, end = big.endOffset();

    big.ReleaseSwapFileObj(raw);
    big.ReleaseSwapFileObj(coded);
    objects.erase(objects.begin(), objects.begin() + 2);
    EXPECT_GT(big.freeBytes(), 65536u);
    // A small record takes the small region, not the large one; a page of noise the large one.
    SwapFileObject* small = write(PageKind::eMostlyTransparent, 2); // the same length again
    EXPECT_EQ(small->m_offset, codedAt);
    SwapFileObject* large = write(PageKind::eNoise, 5);
    EXPECT_EQ(large->m_offset, rawAt);
    EXPECT_EQ(big.endOffset(), end) << "nothing was appended";
    // Both read back from their new places.
    std::vector<unsigned char> back(kBigPageBytes);
    ASSERT_EQ(big.Read(small, back.data()), kBigPageBytes);
    EXPECT_EQ(back, pageStorageMakePage(PageKind::eMostlyTransparent, true, 2));
    ASSERT_EQ(big.Read(large, back.data()), kBigPageBytes);
    EXPECT_EQ(back, pageStorageMakePage(PageKind::eNoise, true, 5));
    for (SwapFileObject* object : objects)
        big.ReleaseSwapFileObj(object);
    EXPECT_EQ(big.freeBytes(), 0u);
    EXPECT_EQ(big.endOffset(), 0u);
}

// Offsets are 64-bit all the way to the system call: a record placed past 4 GiB lands there, not
// at its offset modulo 2^32 on top of another record.
TEST_F(SwapFileTest, RecordsPastFourGigabytesKeepTheirOffset)
{
    SwapFile big;
    swapTestMakeBig(big);
    const int fd = big.Init();
    ASSERT_GE(fd, 0);
    SwapFileObject* object = big.GetSwapFileObj();
    const std::uint64_t original = object->m_offset;
    const std::uint64_t far = (std::uint64_t(5) << 30) + kBigPageBytes;
    object->m_offset = far;   // as if 81921 records came before it

    const std::vector<unsigned char> noise = pageStorageMakePage(PageKind::eNoise, true, 11);
    g_swapTestWriteOffsets.clear();
    SwapFile::IO io;
    io.pwriteFn = swapTestNoteOffset;
    SwapFile::sSetIO(io);
    testing::internal::CaptureStdout();
    const int written = big.Write(object, noise.data());
    const std::string out = testing::internal::GetCapturedStdout();
    SwapFile::sSetIO({});
    if (written == EFBIG || written == ENOSPC) {
        object->m_offset = original;
        big.ReleaseSwapFileObj(object);
        GTEST_SKIP() << "this file system cannot hold a file past 5 GiB: " << out;
    }
    ASSERT_EQ(written, 0) << out;
    ASSERT_FALSE(g_swapTestWriteOffsets.empty());
    EXPECT_EQ(g_swapTestWriteOffsets.back(), static_cast<long long>(far));
    struct stat info;
    ASSERT_EQ(::fstat(fd, &info), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), far + static_cast<std::uint64_t>(object->m_storedLength));
    EXPECT_EQ(big.endOffset(), far + static_cast<std::uint64_t>(object->m_storedLength));

    std::vector<unsigned char> back(kBigPageBytes);
    ASSERT_EQ(big.Read(object, back.data()), kBigPageBytes);
    EXPECT_EQ(back, noise);
    object->m_offset = original;
    big.ReleaseSwapFileObj(object);
    EXPECT_EQ(big.endOffset(), 0u);
}

TEST_F(SwapFileTest, FileHasNoNameWhileOpen)
{
    SwapFile big;
    swapTestMakeBig(big);
    const int fd = big.Init();
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(big.isOpen());
    EXPECT_EQ(big.Init(), fd) << "opened once";
    const std::string path = big.path();
    EXPECT_EQ(path.rfind(m_caches.path() + "/SID", 0), 0u) << path;
    EXPECT_TRUE(m_caches.entries().empty()) << "a swap file name is visible";
    EXPECT_NE(::access(path.c_str(), F_OK), 0);

    // The file works without its name.
    SwapFileObject* object = big.GetSwapFileObj();
    const std::vector<unsigned char> page = pageStorageMakePage(PageKind::eNoise, true, 5);
    ASSERT_EQ(big.Write(object, page.data()), 0);
    std::vector<unsigned char> back(kBigPageBytes);
    ASSERT_EQ(big.Read(object, back.data()), kBigPageBytes);
    EXPECT_EQ(back, page);
    big.ReleaseSwapFileObj(object);
    EXPECT_TRUE(m_caches.entries().empty());
    big.Kill();
    EXPECT_FALSE(big.isOpen());
}

TEST_F(SwapFileTest, OpenFailureIsReportedAndWritesFail)
{
    // Folders below a plain file cannot be made, whoever runs the test: neither the caches
    // folder nor the temporary folder that would take its place.
    const std::string file = m_caches.path() + "/plain";
    std::FILE* plain = std::fopen(file.c_str(), "w");
    ASSERT_NE(plain, nullptr);
    std::fclose(plain);
    const awTest::ScopedEnv caches("XDG_CACHE_HOME", (file + "/caches").c_str());
    std::optional<awTest::ScopedEnv> tmp(std::in_place, "TMPDIR", (file + "/tmp").c_str());
    SwapFile small;
    swapTestMakeSmall(small);
    testing::internal::CaptureStdout();
    EXPECT_EQ(small.Init(), -1);
    EXPECT_EQ(small.Init(), -1);
    EXPECT_FALSE(small.isOpen());
    SwapFileObject* object = small.GetSwapFileObj();
    const std::vector<unsigned char> page = pageStorageMakePage(PageKind::eNoise, false, 2);
    EXPECT_NE(small.Write(object, page.data()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    tmp.reset();
    small.ReleaseSwapFileObj(object);
    const auto first = out.find("SwapFile::Open: (");
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("SwapFile::Open: (", first + 1), std::string::npos) << "the open failure is reported once";
}

// A full disk: the write gives up after a few attempts instead of retrying forever, reports it
// once, and a later write succeeds again once there is room.
TEST_F(SwapFileTest, FullDiskWriteGivesUpAndReportsOnce)
{
    SwapFile big;
    swapTestMakeBig(big);
    const std::vector<unsigned char> noise = pageStorageMakePage(PageKind::eNoise, true, 3);
    SwapFileObject* object = big.GetSwapFileObj();
    for (auto fn : {swapTestFullDisk, swapTestHalfThenFull}) {
        g_swapTestWriteCalls = 0;
        SwapFile::IO io;
        io.pwriteFn = fn;
        SwapFile::sSetIO(io);
        testing::internal::CaptureStdout();
        EXPECT_EQ(big.Write(object, noise.data()), ENOSPC);
        EXPECT_EQ(big.Write(object, noise.data()), ENOSPC);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_LE(g_swapTestWriteCalls, 4 * SwapFile::kWriteAttempts);
        EXPECT_EQ(object->m_storedLength, 0);
        const std::string message = "An error has been encountered while writing to\nan Image Swap File.";
        const auto first = out.find(message);
        EXPECT_NE(first, std::string::npos) << out;
        EXPECT_EQ(out.find(message, first + 1), std::string::npos) << "reported once";
        EXPECT_NE(out.find(std::strerror(ENOSPC)), std::string::npos);

        SwapFile::sSetIO({});
        EXPECT_EQ(big.Write(object, noise.data()), 0);
        std::vector<unsigned char> back(kBigPageBytes);
        EXPECT_EQ(big.Read(object, back.data()), kBigPageBytes);
        EXPECT_EQ(back, noise);
    }
    big.ReleaseSwapFileObj(object);
}

TEST_F(SwapFileTest, GoingDownWritesAnnounceThemselves)
{
    SwapFile small;
    swapTestMakeSmall(small);
    SwapFileObject* object = small.GetSwapFileObj();
    const std::vector<unsigned char> page = pageStorageMakePage(PageKind::eMostlyTransparent, false, 4);
    SmartImageFlags::GoingDown = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(small.Write(object, page.data()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SID: Paging Out 1\n");
    SmartImageFlags::GoingDown = 0;
    small.ReleaseSwapFileObj(object);
}

TEST_F(SwapFileTest, UnreadableRecordIsTriedTenTimesAndReported)
{
    SwapFile big;
    swapTestMakeBig(big);
    for (PageKind kind : {PageKind::eNoise, PageKind::eMostlyTransparent}) { // raw and coded records
        SwapFileObject* object = big.GetSwapFileObj();
        const std::vector<unsigned char> page = pageStorageMakePage(kind, true, 6);
        ASSERT_EQ(big.Write(object, page.data()), 0);
        big.Kill(); // also forgets the read-ahead buffer
        big.Init();
        g_swapTestReadCalls = 0;
        SwapFile::IO io;
        io.preadFn = swapTestBadSector;
        SwapFile::sSetIO(io);
        testing::internal::CaptureStdout();
        std::vector<unsigned char> back(kBigPageBytes);
        EXPECT_NE(big.Read(object, back.data()), kBigPageBytes);
        const std::string out = testing::internal::GetCapturedStdout();
        SwapFile::sSetIO({});
        EXPECT_EQ(g_swapTestReadCalls, SwapFile::kReadAttempts);
        std::size_t reports = 0;
        for (auto at = out.find("while reading from"); at != std::string::npos; at = out.find("while reading from", at + 1))
            ++reports;
        EXPECT_EQ(reports, static_cast<std::size_t>(SwapFile::kReadAttempts));
        EXPECT_NE(out.find("ObjectSize = 65536"), std::string::npos) << out;
        // Every report names the read's own failure, not a decoding error it never reached.
        std::size_t causes = 0;
        const std::string cause = std::string("The error is:\n") + std::strerror(EIO) + "\n";
        for (auto at = out.find(cause); at != std::string::npos; at = out.find(cause, at + 1))
            ++causes;
        EXPECT_EQ(causes, static_cast<std::size_t>(SwapFile::kReadAttempts)) << out;
        big.ReleaseSwapFileObj(object);
    }
}

// A coded record whose bytes were damaged in the file would decode past the page: the read
// fails instead, and the page buffer (exactly one record long) is never overrun.
TEST_F(SwapFileTest, DamagedRecordNeverWritesPastThePage)
{
    SwapFile big;
    swapTestMakeBig(big);
    SwapFileObject* object = big.GetSwapFileObj();
    const std::vector<unsigned char> page = pageStorageMakePage(PageKind::eMostlyTransparent, true, 7);
    ASSERT_EQ(big.Write(object, page.data()), 0);
    const int stored = object->m_storedLength;
    ASSERT_LT(stored, kBigPageBytes);
    ASSERT_GT(stored, 1024) << "the damage below must be able to decode past 65536 bytes";
    const struct {
        const char* name;
        unsigned char a, b;
    } damages[] = {{"runs of 128 all through", 0x80, 0x00}, {"control bytes 0", 0x00, 0x00}};
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<unsigned char> junk(static_cast<std::size_t>(stored));
        for (std::size_t i = 0; i < junk.size(); ++i)
            junk[i] = i % 2 ? d.b : d.a;
        ASSERT_EQ(::pwrite(big.descriptor(), junk.data(), junk.size(), static_cast<off_t>(object->m_offset)),
                  static_cast<ssize_t>(junk.size()));
        auto buffer = std::make_unique<unsigned char[]>(kBigPageBytes); // ASan catches any overrun
        testing::internal::CaptureStdout();
        const int got = big.Read(object, buffer.get());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(got, kBigPageBytes);
        // The file was read without error: the reports name the damage, not a character-set
        // error that no read produced.
        EXPECT_EQ(out.find(std::strerror(EILSEQ)), std::string::npos) << out;
        EXPECT_NE(out.find("The error is:\nThe record read back is damaged"), std::string::npos) << out;
    }
    big.ReleaseSwapFileObj(object);
}

// Coded records read back in either order come from a few reads of the file: read front to
// back, or back to front (a pass over pages in the reverse of the order they went out), each
// read of the buffer's worth serves the records after it, or before it.
TEST_F(SwapFileTest, ReadAheadServesRecordsReadInEitherOrder)
{
    SwapFile big;
    swapTestMakeBig(big);
    constexpr int kRecords = 1000;
    std::vector<SwapFileObject*> objects;
    std::vector<std::vector<unsigned char>> pages;
    for (int i = 0; i < kRecords; ++i) {
        pages.push_back(pageStorageMakePage(PageKind::eMostlyTransparent, true, 100 + static_cast<unsigned>(i)));
        objects.push_back(big.GetSwapFileObj());
        ASSERT_EQ(big.Write(objects.back(), pages.back().data()), 0);
    }
    std::uint64_t stored = 0;
    for (const SwapFileObject* o : objects)
        stored += static_cast<std::uint64_t>(o->m_capacity);
    // Enough records that they do not fit in one buffer's worth; read one by one they would
    // take a read each.
    ASSERT_GT(stored, static_cast<std::uint64_t>(SwapFile::kReadAheadBytes));
    const int fills = static_cast<int>(stored / SwapFile::kReadAheadBytes) + 3;
    // Another file's record read takes the buffer, so that each pass starts without it.
    SwapFile other;
    swapTestMakeBig(other);
    SwapFileObject* elsewhere = other.GetSwapFileObj();
    ASSERT_EQ(other.Write(elsewhere, pages[0].data()), 0);
    std::vector<unsigned char> back(kBigPageBytes);
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "back to front" : "front to back");
        ASSERT_EQ(other.Read(elsewhere, back.data()), kBigPageBytes);
        g_swapTestReadCalls = 0;
        SwapFile::IO io;
        io.preadFn = [](int fd, void* data, std::size_t count, off_t offset) -> ssize_t {
            ++g_swapTestReadCalls;
            return ::pread(fd, data, count, offset);
        };
        SwapFile::sSetIO(io);
        for (int k = 0; k < kRecords; ++k) {
            const int i = backwards ? kRecords - 1 - k : k;
            ASSERT_EQ(big.Read(objects[static_cast<std::size_t>(i)], back.data()), kBigPageBytes) << i;
            ASSERT_EQ(back, pages[static_cast<std::size_t>(i)]) << i;
        }
        SwapFile::sSetIO({});
        EXPECT_LE(g_swapTestReadCalls, fills);
    }
    for (SwapFileObject* o : objects)
        big.ReleaseSwapFileObj(o);
    other.ReleaseSwapFileObj(elsewhere);
}

TEST_F(SwapFileTest, ReadAheadBufferServesOnlyItsOwnFile)
{
    SwapFile big, small;
    swapTestMakeBig(big);
    swapTestMakeSmall(small);
    const std::vector<unsigned char> bigPage = pageStorageMakePage(PageKind::eMostlyTransparent, true, 8);
    const std::vector<unsigned char> smallPage = pageStorageMakePage(PageKind::eMostlyTransparent, false, 9);
    SwapFileObject* b = big.GetSwapFileObj();
    SwapFileObject* s = small.GetSwapFileObj();
    ASSERT_EQ(b->m_offset, 0u);
    ASSERT_EQ(s->m_offset, 0u);
    ASSERT_EQ(big.Write(b, bigPage.data()), 0);
    ASSERT_EQ(small.Write(s, smallPage.data()), 0);
    std::vector<unsigned char> bigBack(kBigPageBytes), smallBack(kSmallPageBytes);
    ASSERT_EQ(big.Read(b, bigBack.data()), kBigPageBytes); // fills the buffer from the big file
    ASSERT_EQ(small.Read(s, smallBack.data()), kSmallPageBytes);
    EXPECT_EQ(smallBack, smallPage);
    EXPECT_EQ(bigBack, bigPage);

    // A record rewritten where the buffer holds an older one is read from the file.
    big.ReleaseSwapFileObj(b);
    SwapFileObject* again = big.GetSwapFileObj();
    ASSERT_EQ(again->m_offset, 0u);
    const std::vector<unsigned char> other = pageStorageMakePage(PageKind::eMostlyTransparent, true, 10);
    ASSERT_EQ(big.Write(again, other.data()), 0);
    ASSERT_EQ(big.Read(again, bigBack.data()), kBigPageBytes);
    EXPECT_EQ(bigBack, other);
    big.ReleaseSwapFileObj(again);
    small.ReleaseSwapFileObj(s);
}

// Descriptor 0 is a file like any other: a process started with standard input closed gets its
// swap file there.
TEST(SwapFileDescriptor, DescriptorZeroIsAnOpenFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const awTest::TempFolder caches("vqpages");
    const awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
    EXPECT_EXIT(
        {
            ::close(0);
            SwapFile small;
            swapTestMakeSmall(small);
            bool ok = small.Init() == 0 && small.isOpen();
            SwapFileObject* object = small.GetSwapFileObj();
            const std::vector<unsigned char> page = pageStorageMakePage(PageKind::eNoise, false, 12);
            std::vector<unsigned char> back(kSmallPageBytes);
            ok = ok && small.Write(object, page.data()) == 0 && small.Read(object, back.data()) == kSmallPageBytes &&
                 back == page && small.Init() == 0;
            small.ReleaseSwapFileObj(object);
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
