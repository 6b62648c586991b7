/*
 * Tests the IL image reader, its tile writer and its two tile unpackers. Most tests build a file
 * with the iffTest helpers or ILwritetile, read it back through readAll, and compare the pixels or
 * the error code. Tiles hold alpha first (A B G R) while rows come back as B G R A, so the
 * expected bytes are reordered between the two. Tile boxes name their last column and row
 * inclusively.
 */
#include "IFF/ILImageFile.h"
#include "IFFTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <thread>

using namespace iffTest;

namespace {

// A failed open gives a null pointer, for which unique_ptr doesn't call its deleter; otherwise the
// file is closed even when an assertion leaves the test early.
struct ILCloser {
    void operator()(ILfile* f) const { ILclose(f); }
};
using ILptr = std::unique_ptr<ILfile, ILCloser>;

// Reads every row; returns the reader's code (0 when all rows came) and the rows, B G R A.
int readAll(const std::string& path, Bytes& pixels, int& width, int& height)
{
    ILptr image(ILopenRead(path.c_str()));
    // With no handle to ask, the reason for a failed open comes from the library's error state.
    if (!image)
        return FLerror();
    if (const int e = ILgetsize(image.get(), &width, &height))
        return e;
    // Zero-filled up front, so after a failing row the rest of the buffer is defined; if the size
    // can't be read, pixels is left as the caller passed it.
    pixels.assign(std::size_t(width) * std::size_t(height) * 4, 0);
    for (int y = 0; y < height; ++y)
        if (const int e = ILreadline(image.get(), pixels.data() + std::size_t(y) * std::size_t(width) * 4, nullptr))
            return e;
    return 0;
}

// Pixels in B G R A order with runs and noise, so every packet kind occurs.
Bytes testPixels(int w, int h)
{
    Bytes out(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &out[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            // A checkerboard of cells 7 wide and 5 high: x 0 to 6 in row 0 is flat, x 7 to 13 is
            // noise. Rows thus mix runs of equal bytes with changing ones.
            const bool flat = (x / 7 + y / 5) % 2 == 0;
            p[0] = flat ? 10 : std::uint8_t(x * 13 + y);
            p[1] = flat ? 20 : std::uint8_t(x * y);
            p[2] = flat ? 30 : std::uint8_t(x + y * 3);
            p[3] = flat ? 255 : std::uint8_t(128 + x);
        }
    return out;
}

// Both corners are inclusive, hence x2 + 1 as the end: columns 0 to 24 give 25 pixels, or 100
// bytes, a row.
Bytes cropTile(const Bytes& pixels, int imageWidth, int x1, int y1, int x2, int y2)
{
    Bytes out;
    for (int y = y1; y <= y2; ++y)
        out.insert(out.end(), pixels.begin() + (std::ptrdiff_t(y) * imageWidth + x1) * 4,
                   pixels.begin() + (std::ptrdiff_t(y) * imageWidth + x2 + 1) * 4);
    return out;
}

} // namespace

TEST(ILTileCodecs, PacketsDecodeAsCodedAndStopAtThePlanesEnd)
{
    ILtilegeometry g;
    g.width = 4;
    g.height = 1;
    g.stride = 4;
    // Grey with alpha: the alpha plane (a run of 4), then the grey plane 82 07 00 09. (A tile
    // exactly as long as its uncompressed size would count as stored.)
    g.channelMask = IL_SLOT_G | IL_SLOT_A;
    Bytes out(16, 0);
    // A count byte with the high bit set repeats the next byte (low bits + 1) times; without it,
    // that many literal bytes follow. So 83 FF is four times FF, 82 07 is three times 7, and 00 09
    // is a single 9.
    const Bytes rle = {0x83, 0xFF, 0x82, 0x07, 0x00, 0x09};
    ASSERT_EQ(ILunpackrle(rle.data(), std::int64_t(rle.size()), out.data(), g), 16);
    // Output pixels are A B G R, so grey lands at offset 2 of each four bytes and alpha at offset
    // 0.
    EXPECT_EQ((Bytes{out[2], out[6], out[10], out[14]}), (Bytes{7, 7, 7, 9}));
    EXPECT_EQ((Bytes{out[0], out[4], out[8], out[12]}), (Bytes{255, 255, 255, 255}));

    g.width = g.stride = 3;
    g.channelMask = IL_SLOT_G;
    // A run of 5 in a plane of 3 pixels must be refused, not clipped.
    const Bytes tooLong = {0x84, 0x01};
    // Cleared so that the code checked below can only come from this call.
    flerrno = 0;
    EXPECT_EQ(ILunpackrle(tooLong.data(), 2, out.data(), g), 0);
    EXPECT_EQ(FLerror(), IL_BADTILE);
    // Announces three literal bytes but only one follows.
    const Bytes truncated = {0x02, 0x01};
    EXPECT_EQ(ILunpackrle(truncated.data(), 2, out.data(), g), 0);

    // QRL: one literal of two B G R pixels, then an alpha run.
    g.width = g.stride = 2;
    g.channelMask = 15;
    // Here a packet counts whole B G R pixels: 01 takes two of them, six bytes. The alpha run 81
    // FF comes after the colour, unlike the plane order of the first stream, yet the output again
    // has alpha first.
    const Bytes qrl = {0x01, 1, 2, 3, 4, 5, 6, 0x81, 0xFF};
    // Earlier calls wrote into this buffer; clearing it keeps their bytes from passing for a
    // result.
    std::fill(out.begin(), out.end(), 0);
    ASSERT_EQ(ILunpackqrl(qrl.data(), std::int64_t(qrl.size()), out.data(), g), 8);
    EXPECT_EQ((Bytes(out.begin(), out.begin() + 8)), (Bytes{255, 1, 2, 3, 255, 4, 5, 6}));
    // Three literal pixels for a row of two.
    const Bytes qrlPastRow = {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(ILunpackqrl(qrlPastRow.data(), std::int64_t(qrlPastRow.size()), out.data(), g), 0);
}

TEST(ILImageFile, OneUncompressedTileReadsUnderEveryCompression)
{
    // A 100 x 50 RGBA tile of exactly 20000 bytes counts as stored whatever the header says.
    Bytes stored;
    for (int i = 0; i < 100 * 50; ++i) {
        // Blue and green hold the low and high byte of the pixel's index, so a pixel read from the
        // wrong place shows up.
        const Bytes px = {std::uint8_t(200), std::uint8_t(i), std::uint8_t(i >> 8), std::uint8_t(i * 3)};  // A B G R
        stored.insert(stored.end(), px.begin(), px.end());
    }
    ASSERT_EQ(stored.size(), 20000u);
    for (int compression = 0; compression <= 3; ++compression) {
        SCOPED_TRACE(compression);
        awTest::TempFolder dir;
        ASSERT_TRUE(writeIffBytes(dir / "t.iff", imageFile(tbhd(100, 50, IL_RGB | IL_ALPHA, compression), {tile(0, 0, 99, 49, stored)})));
        Bytes pixels;
        int w = 0, h = 0;
        ASSERT_EQ(readAll(dir / "t.iff", pixels, w, h), 0);
        ASSERT_EQ(w, 100);
        ASSERT_EQ(h, 50);
        // Pixel 777 is 3 * 256 + 9, so it must read B 9, G 3, R 27 (2331 modulo 256) and A 200.
        for (int i : {0, 1, 777, 4999})
            EXPECT_EQ((Bytes(pixels.begin() + i * 4, pixels.begin() + i * 4 + 4)),
                      (Bytes{std::uint8_t(i), std::uint8_t(i >> 8), std::uint8_t(i * 3), 200}))
                << i;
    }
}

TEST(ILImageFile, WrittenTilesReadBackUnderEveryCompression)
{
    // Two columns: 64-row tiles on the left, 32-row tiles on the right, so bands are 32 rows and
    // the left tiles' second halves come from the band buffer. One left tile is stored after the
    // tile below it.
    const int w = 40, h = 128;
    const Bytes pixels = testPixels(w, h);
    for (int compression = 0; compression <= 3; ++compression) {
        SCOPED_TRACE(compression);
        awTest::TempFolder dir;
        const std::string path = dir / "w.iff";
        ILheader header;
        header.width = w;
        header.height = h;
        header.flags = IL_RGB | IL_ALPHA;
        header.compression = std::uint32_t(compression);
        {
            // The handle lives only in this block, so the file is closed before readAll opens it.
            ILptr out(ILopenWrite(path.c_str(), header));
            ASSERT_TRUE(out);
            // A failed ASSERT_EQ in here returns from the lambda only; the remaining tiles are
            // still written.
            auto put = [&](int x1, int y1, int x2, int y2) {
                const Bytes t = cropTile(pixels, w, x1, y1, x2, y2);
                ASSERT_EQ(ILwritetile(out.get(), x1, y1, x2, y2, t.data()), 0);
            };
            // The lower left tile goes first, so file order differs from row order and the reader
            // has to find tiles by their boxes.
            put(0, 64, 24, 127);
            put(0, 0, 24, 63);
            for (int y = 0; y < h; y += 32)
                put(25, y, 39, y + 31);
        }
        Bytes back;
        int rw = 0, rh = 0;
        ASSERT_EQ(readAll(path, back, rw, rh), 0);
        EXPECT_EQ(back, pixels);
    }
}

// A pipe can't be rewound, so the lower tile, which arrives first, has to be held while the rows
// above it are delivered.
TEST(ILImageFile, TilesFromAPipeAreKeptUntilTheirBand)
{
    const int w = 8, h = 8;
    const Bytes pixels = testPixels(w, h);
    std::vector<Bytes> tiles;
    // Stored uncompressed (A B G R), lower tile first.
    for (int y1 : {4, 0}) {
        Bytes data;
        for (int y = y1; y < y1 + 4; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = &pixels[(std::size_t(y) * w + std::size_t(x)) * 4];
                data.insert(data.end(), {p[3], p[0], p[1], p[2]});
            }
        tiles.push_back(tile(0, y1, w - 1, y1 + 3, data));
    }
    awTest::TempFolder dir;
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for writing blocks until a reader opens it, so the writer needs its own
    // thread; in this one, the test would wait for itself.
    std::thread writer([&] { writeIffBytes(fifo, imageFile(tbhd(w, h, IL_RGB | IL_ALPHA, 0), tiles)); });
    Bytes back;
    int rw = 0, rh = 0;
    // EXPECT rather than ASSERT: returning before join would destroy a running thread object,
    // which ends the whole process.
    EXPECT_EQ(readAll(fifo, back, rw, rh), 0);
    writer.join();
    EXPECT_EQ(back, pixels);
}

TEST(ILImageFile, MissingChannelsAreFilled)
{
    struct Case {
        const char* what;
        std::uint32_t flags;
        Bytes stored;    // one pixel as stored
        Bytes expected;  // B G R A
    };
    const Case cases[] = {
        {"colour without alpha", IL_RGB, {1, 2, 3}, {1, 2, 3, 255}},
        {"grey without alpha", 0, {9}, {9, 9, 9, 255}},
        {"grey with alpha", IL_ALPHA, {100, 9}, {9, 9, 9, 100}},
        {"no colour data, alpha", IL_BLACK | IL_ALPHA, {}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        awTest::TempFolder dir;
        std::vector<Bytes> tiles;
        // The case without stored bytes gets no tile at all. Its flags say there is no colour
        // data, so the row must still be readable, and its alpha is 0, not the 255 used where the
        // alpha flag is missing.
        if (!c.stored.empty())
            tiles.push_back(tile(0, 0, 0, 0, c.stored));
        ASSERT_TRUE(writeIffBytes(dir / "f.iff", imageFile(tbhd(1, 1, c.flags, 0), tiles)));
        Bytes px;
        int w = 0, h = 0;
        ASSERT_EQ(readAll(dir / "f.iff", px, w, h), 0);
        EXPECT_EQ(px, c.expected);
    }
}

TEST(ILImageFile, DamagedFilesFailWithTheirCode)
{
    // One whole stored pixel, A B G R, for the cases whose damage lies elsewhere.
    const Bytes one = {255, 1, 2, 3};
    struct Case {
        const char* what;
        Bytes file;
        int code;
    };
    // Data lengths matter here. The unknown compression has 6 bytes for a 4-byte pixel, since an
    // exact fit would count as stored and need no unpacker. The box past the width has the 12
    // bytes its three columns call for, so only column 4 of a 4-wide image is wrong. In the short
    // tile, 85 asks for a run of 6 in a plane of 2.
    const Case cases[] = {
        {"unknown compression", imageFile(tbhd(1, 1, IL_RGB | IL_ALPHA, 7), {tile(0, 0, 0, 0, Bytes{0x00, 1, 2, 3, 4, 5})}),
         IL_NOUNPACKER},
        {"image form with 2-byte alignment", group("FORM", "CIMG", chunk("TBHD", tbhd(1, 1, 3, 0), 2), 2), IL_NOTIMAGE_ERR},
        {"no image form", group("FOR4", "ABCD", {}, 4), IL_NOTIMAGE},
        {"tile box past the width", imageFile(tbhd(4, 1, IL_RGB | IL_ALPHA, 0), {tile(2, 0, 4, 0, Bytes(12, 1))}), IL_BADTILE},
        {"tile box reversed", imageFile(tbhd(4, 1, IL_RGB | IL_ALPHA, 0), {tile(3, 0, 0, 0, Bytes(16, 1))}), IL_BADTILE},
        {"tile box below the image", imageFile(tbhd(1, 1, IL_RGB | IL_ALPHA, 0), {tile(0, 0, 0, 9, one)}), IL_BADTILE},
        {"40-byte header", imageFile(tbhd(1, 1, IL_RGB | IL_ALPHA, 0, 0, 40), {tile(0, 0, 0, 0, one)}), FL_BADSIZE},
        {"60000 x 60000", imageFile(tbhd(60000, 60000, IL_RGB | IL_ALPHA, 0), {tile(0, 0, 0, 0, one)}), FL_BADSIZE},
        {"zero width", imageFile(tbhd(0, 1, IL_RGB | IL_ALPHA, 0), {}), FL_BADSIZE},
        {"tile data too short", imageFile(tbhd(2, 1, IL_RGB | IL_ALPHA, 1), {tile(0, 0, 1, 0, Bytes{0x85, 1})}), IL_BADTILE},
        {"no tiles", imageFile(tbhd(2, 1, IL_RGB | IL_ALPHA, 0), {}), IL_NOMOREROWS},
        {"no header", group("FOR4", "CIMG", group("FOR4", "TBMP", {}, 4), 4), IL_NOHEADER},
        {"no tile group", group("FOR4", "CIMG", chunk("TBHD", tbhd(1, 1, 3, 0), 4), 4), IL_NOTILES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        awTest::TempFolder dir;
        ASSERT_TRUE(writeIffBytes(dir / "d.iff", c.file));
        Bytes px;
        int w = 0, h = 0;
        // EXPECT lets the remaining cases run after a mismatch.
        EXPECT_EQ(readAll(dir / "d.iff", px, w, h), c.code);
    }
    // A chunk whose size runs past the end of the file.
    awTest::TempFolder dir;
    const Bytes whole = imageFile(tbhd(4, 4, IL_RGB | IL_ALPHA, 0), {tile(0, 0, 3, 3, Bytes(64, 7))});
    ASSERT_GT(whole.size(), 20u);
    // The tile's 72 bytes need no padding, so the cut removes 20 of its 64 pixel bytes while every
    // size field still states the full length.
    const Bytes cut(whole.begin(), whole.end() - 20);
    ASSERT_TRUE(writeIffBytes(dir / "cut.iff", cut));
    Bytes px;
    int w = 0, h = 0;
    // Any failure will do; the code isn't fixed here.
    EXPECT_NE(readAll(dir / "cut.iff", px, w, h), 0);
}

TEST(ILImageFile, RowsAfterTheLastAreRefused)
{
    awTest::TempFolder dir;
    ASSERT_TRUE(writeIffBytes(dir / "f.iff", imageFile(tbhd(1, 2, IL_RGB | IL_ALPHA, 0),
                                                    {tile(0, 0, 0, 1, Bytes{255, 1, 2, 3, 255, 4, 5, 6})})));
    ILptr image(ILopenRead((dir / "f.iff").c_str()));
    ASSERT_TRUE(image);
    // One pixel wide, so a row is four bytes.
    std::uint8_t row[4];
    EXPECT_EQ(ILreadline(image.get(), row, nullptr), 0);
    EXPECT_EQ(ILreadline(image.get(), row, nullptr), 0);
    // The image has two rows; the third read must report the end rather than repeat a row or
    // succeed with old data.
    EXPECT_EQ(ILreadline(image.get(), row, nullptr), IL_NOMOREROWS);
}
