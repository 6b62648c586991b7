/*
 * Checks the base image class through small in-memory images: derived attributes, fills, tile
 * clipping and mapping, tile copies, page locking, reference counts and reading in other
 * coordinate spaces. Many tests first fill an image with a value computed from x, y and channel,
 * so an expected number can be worked out by hand from the position it was read at. Attributes
 * fall into two kinds, those set explicitly and those still derived from the rest, and several
 * tests turn on that difference. Image coordinates start at the lower left unless a test asks for
 * another space.
 */
#include "awReference.h"
#include "ilConstImg.h"
#include "ilImage.h"
#include "ilTestBufferImg.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Fills a test image's pixels with 10 * x + y + 100 * c, in its own type.
void paint(ilTestBufferImg& img)
{
    const int nx = img.getXsize(), ny = img.getYsize(), nc = img.getNumChans();
    ilPixel px(ilDouble, 1);
    // Interleaved and tightly packed: channel c of pixel (x, y) is at (y * nx + x) * nc + c, the
    // layout that cfg describes to setTile3D below.
    std::vector<double> values(size_t(nx) * ny * nc);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            for (int c = 0; c < nc; ++c)
                values[(size_t(y) * nx + x) * nc + c] = 10 * x + y + 100 * c;
    const ilConfig cfg(ilDouble, ilInterleaved, nc);
    // The image converts from double to its own type, and in a byte image values past 255 keep
    // their low byte: channel 3 of pixel (0, 0) is 300 and reads back as 44. A failed ASSERT here
    // returns from paint alone; the calling test goes on.
    ASSERT_EQ(img.setTile3D(0, 0, 0, nx, ny, 1, values.data(), &cfg), ilStatusOK);
}

} // namespace

TEST(ilImage, FirstResetDerivesModelFillAndRanges)
{
    // Nothing but size and channel count is given, so the model, fill and ranges read below are
    // derived: four channels give RGBA, and unsigned bytes give 0 to 255 and a zero fill.
    ilTestBufferImg img(8, 6, 4);
    EXPECT_EQ(img.getColorModel(), ilRGBA);
    EXPECT_EQ(img.getFill(), ilPixel(ilUChar, 4));
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(img.getMinValue(c), 0.0);
        EXPECT_EQ(img.getMaxValue(c), 255.0);
    }
    EXPECT_EQ(img.getValueMin(), 0.0);
    EXPECT_EQ(img.getValueMax(), 255.0);
    // With no page size set, a page is the whole image: 8 * 6 pixels of 4 one-byte channels, 192
    // bytes.
    EXPECT_EQ(img.getPageSizeX(), 8);
    EXPECT_EQ(img.getPageSizeC(), 4);
    EXPECT_EQ(img.getPageBytes(), 8 * 6 * 4);
    EXPECT_EQ(img.getClassNum(), 1);
    // The result is a depth in the class chain, not a yes or no: ilImage is met at 2 and ilLink,
    // further up, at 3.
    EXPECT_EQ(img.derivesFrom(&ilImage::classList), 2);
    EXPECT_EQ(img.derivesFrom(&ilLink::classList), 3);
    EXPECT_STREQ(img.getClassName(), "ilTestBufferImg");

    ilTestBufferImg shorts(2, 2, 1, ilShort);
    EXPECT_EQ(shorts.getColorModel(), ilMinBlack);
    EXPECT_EQ(shorts.getFill().getElem(0), -32768.0); // the default fill is the type's minimum
    EXPECT_EQ(shorts.getValueMin(), -32768.0);
    // Two channels match no grey or RGB model, so the image falls back to multispectral.
    ilTestBufferImg chars(2, 2, 2, ilChar);
    EXPECT_EQ(chars.getColorModel(), ilMultiSpectral);
    EXPECT_EQ(chars.getMinValue(), -128.0);
    EXPECT_EQ(chars.getMaxValue(), 127.0);
}

TEST(ilImage, SettingTheSameFillDoesNotAlter)
{
    ilTestBufferImg img(4, 4, 4);
    const ilPixel fill = img.getFill();
    // The mask has to start out empty, otherwise the checks after each setFill would say nothing
    // about that call.
    ASSERT_EQ(img.getAlteredMask(), 0u);
    EXPECT_EQ(img.setFill(fill), ilStatusOK);
    EXPECT_EQ(img.getAlteredMask(), 0u);

    const std::uint8_t red[4] = {255, 0, 0, 255};
    // The same call with a different value does alter the image, so setFill compares the new fill
    // with the old one before it marks anything.
    EXPECT_EQ(img.setFill(ilPixel(ilUChar, 4, red)), ilStatusOK);
    EXPECT_NE(img.getAlteredMask(), 0u);
    EXPECT_EQ(img.getFill(), ilPixel(ilUChar, 4, red));
}

TEST(ilImage, UnsetFillFollowsTheImage)
{
    {
        SCOPED_TRACE("one channel 7 of the image's type widens to 7, 7, 7");
        ilTestBufferImg img(2, 2, 3);
        const std::uint8_t seven = 7;
        // setFillUnmarked stores a fill without marking it as set, so getFill still fits it to the
        // image's type and channel count. A fill given through setFill is not fitted, as the last
        // block shows.
        img.setFillUnmarked(ilPixel(ilUChar, 1, &seven));
        const std::uint8_t expected[3] = {7, 7, 7};
        EXPECT_EQ(img.getFill(), ilPixel(ilUChar, 3, expected));
    }
    {
        SCOPED_TRACE("another type is rebuilt by value");
        ilTestBufferImg img(2, 2, 3);
        const float f = 2.75f;
        img.setFillUnmarked(ilPixel(ilFloat, 1, &f));
        // The conversion to bytes truncates: 2.75 becomes 2, not 3, and that one value is then
        // repeated over the three channels.
        const std::uint8_t expected[3] = {2, 2, 2};
        EXPECT_EQ(img.getFill(), ilPixel(ilUChar, 3, expected));
    }
    {
        SCOPED_TRACE("an explicit fill is kept as given");
        ilTestBufferImg img(2, 2, 3);
        const std::uint8_t seven = 7;
        img.setFill(ilPixel(ilUChar, 1, &seven));
        // The pixel keeps its single channel although the image has three, so code that reads a
        // fill can't assume its channel count matches the image's.
        EXPECT_EQ(img.getFill(), ilPixel(ilUChar, 1, &seven));
    }
}

TEST(ilImage, ColourModelAgainstChannelCount)
{
    // The channel count was not set by a setter, so it gives way to the colour model: asking for
    // RGBA raises it from 3 to 4.
    ilTestBufferImg img(2, 2, 3);
    ASSERT_EQ(img.getNumChans(), 3);
    EXPECT_EQ(img.setColorModel(ilRGBA), ilStatusOK);
    EXPECT_EQ(img.getNumChans(), 4);
    EXPECT_EQ(img.resetCheck(), ilStatusOK);

    ilTestBufferImg fixed(2, 2, 2);
    // Once set explicitly, the count stays at 3. setColorModel still returns OK, and the mismatch
    // only comes out at the next resetCheck, so a setter's status does not prove that the
    // combination is valid.
    EXPECT_EQ(fixed.setNumChans(3), ilStatusOK);
    EXPECT_EQ(fixed.setColorModel(ilRGBA), ilStatusOK);
    EXPECT_EQ(fixed.getNumChans(), 3);
    EXPECT_EQ(fixed.resetCheck(), ilStatusBadColorModel);
    EXPECT_EQ(fixed.resetCheck(), ilStatusBadColorModel); // the error stays
    std::uint8_t buf[12];
    // Reading pixels reports the same error instead of filling the buffer. The 12 bytes are 2 * 2
    // pixels of 3 channels.
    EXPECT_EQ(fixed.getTile3D(0, 0, 0, 2, 2, 1, buf), ilStatusBadColorModel);

    // Multispectral takes any count.
    ilTestBufferImg any(2, 2, 4);
    any.setNumChans(4);
    any.setColorModel(ilMultiSpectral);
    EXPECT_EQ(any.resetCheck(), ilStatusOK);
}

TEST(ilImage, SettersMarkSetAndRefuseWhatIsNotAllowed)
{
    ilTestBufferImg img(100, 50, 1);
    // Resetting first settles the derived attributes, so the empty altered mask checked below
    // speaks for setSize alone.
    img.resetCheck();
    EXPECT_EQ(img.setSize(100, 50), ilStatusOK); // unchanged values: only marked set
    EXPECT_EQ(img.getAlteredMask(), 0u);
    EXPECT_EQ(img.getSetMask() & (ilAttrXsize | ilAttrYsize), ilAttrXsize | ilAttrYsize);
    EXPECT_EQ(img.setSize(30, 20), ilStatusOK);
    EXPECT_EQ(img.getXsize(), 30);
    EXPECT_EQ(img.getYsize(), 20);

    // A kind that allows only what every image allows.
    class Fixed : public ilTestBufferImg {
    public:
        // m_allowed is the set of attributes the setters may change. Size and data type are left
        // out, so their setters return ilStatusNotAllowed and the old values stay.
        Fixed() : ilTestBufferImg(4, 4, 1) { m_allowed = ilAttrContents | ilAttrGeneric | ilAttrFill; }
    } fixed;
    EXPECT_EQ(fixed.setDataType(ilFloat), ilStatusNotAllowed);
    EXPECT_EQ(fixed.setSize(8, 8), ilStatusNotAllowed);
    EXPECT_EQ(fixed.getDataType(), ilUChar);
    EXPECT_EQ(fixed.getXsize(), 4);
    EXPECT_EQ(fixed.setInput(&img, 1), ilStatusBadIndex);
    EXPECT_EQ(fixed.setInput(&img, -1), ilStatusBadIndex);
    // Input 0 is the one index tried that is accepted. img is declared before fixed and so is
    // destroyed after it, which matters because it is now fixed's input.
    EXPECT_EQ(fixed.setInput(&img, 0), ilStatusOK);
    EXPECT_EQ(fixed.getNumInputs(), 1);
}

TEST(ilImage, ClipAndMapTiles)
{
    ilTestBufferImg img(100, 100, 1);
    // clipTile changes its arguments in place, so values not reassigned carry over from one call
    // to the next. Here x runs from -5 up to 5, of which 0 to 4 lie inside: x becomes 0 and nx
    // becomes 5.
    int x = -5, y = 0, z = 0, nx = 10, ny = 10, nz = 1;
    EXPECT_EQ(img.clipTile(x, y, z, nx, ny, nz), ilStatusTileClipped);
    EXPECT_EQ(ilTile(x, y, z, nx, ny, nz), ilTile(0, 0, 0, 5, 10, 1));
    x = 10, y = 10, nx = 5, ny = 5;
    EXPECT_EQ(img.clipTile(x, y, z, nx, ny, nz), ilStatusOK);
    EXPECT_EQ(ilTile(x, y, z, nx, ny, nz), ilTile(10, 10, 0, 5, 5, 1));
    // y and ny are still 10 and 5 from the call before. The tile would end at 105 in an image 100
    // wide, which leaves 5 columns.
    x = 95, nx = 10;
    EXPECT_EQ(img.clipTile(x, y, z, nx, ny, nz), ilStatusTileClipped);
    EXPECT_EQ(nx, 5);
    // A tile reaching past the coordinate limits clips without overflow.
    x = INT_MAX - 5, nx = 100;
    EXPECT_EQ(img.clipTile(x, y, z, nx, ny, nz), ilStatusTileClipped);
    // A tile wholly outside is reported as clipped, not as an error, and its size may be zero or
    // negative. Callers have to test for nx <= 0 rather than for 0 or for a failing status.
    EXPECT_LE(nx, 0);
    // INT_MIN + INT_MAX is -1, so this tile ends just before the image begins. The start still
    // moves to 0, and the size shows that nothing is left.
    x = INT_MIN, nx = INT_MAX;
    EXPECT_EQ(img.clipTile(x, y, z, nx, ny, nz), ilStatusTileClipped);
    EXPECT_EQ(x, 0);
    EXPECT_LE(nx, 0);

    ilTestBufferImg wide(100, 50, 1);
    EXPECT_EQ(wide.getWidth(), 100);
    // Changing the coordinate space leaves the stored x and y sizes alone. Width and height swap
    // because the space is transposed, and getSize swaps x and y only when asked for a space that
    // is not.
    ASSERT_EQ(wide.setCoordSpace(ilUpperLeftTransposed), ilStatusOK);
    EXPECT_EQ(wide.getWidth(), 50);
    EXPECT_EQ(wide.getHeight(), 100);
    ilSize size;
    wide.getSize(size, ilLowerLeftOrigin);
    EXPECT_EQ(size, ilSize(50, 100, 1, 1));
    wide.getSize(size);
    EXPECT_EQ(size, ilSize(100, 50, 1, 1));

    ilTile t(10, 20, 0, 5, 5, 1);
    // The height has to be 50 before mapping, since the flip counts from the far edge: rows 20 to
    // 24 from one side start at 50 - 20 - 5 = 25 from the other. The x position does not change.
    img.setSize(100, 50);
    ilFlip flip;
    int transposed;
    img.mapTile(ilUpperLeftOrigin, t, flip, transposed);
    EXPECT_EQ(t, ilTile(10, 25, 0, 5, 5, 1));
    EXPECT_EQ(flip, ilYFlip);
}

TEST(ilImage, StridesByOrder)
{
    // The strides belong to a buffer of 5 by 7 pixels, not to the 4 by 4 image, which gives only
    // the channel count and the default order. Interleaved, a pixel is 3 elements, a row 5 * 3 =
    // 15 and a slice 15 * 7 = 105.
    ilTestBufferImg img(4, 4, 3);
    int xs, ys, zs, cs, cpp;
    img.getStrides3D(5, 7, xs, ys, zs, cs, cpp);
    EXPECT_EQ((std::vector<int>{xs, ys, zs, cs, cpp}), (std::vector<int>{3, 15, 105, 1, 3}));
    // Sequential order puts a row's channels one after another: neighbouring pixels are 1 apart,
    // channels 5 and rows again 15.
    img.getStrides3D(5, 7, xs, ys, zs, cs, cpp, ilSequential);
    EXPECT_EQ((std::vector<int>{xs, ys, zs, cs, cpp}), (std::vector<int>{1, 15, 105, 5, 3}));
    // Separate order keeps each channel in a plane of its own, so a row is 5 elements, a plane 5 *
    // 7 = 35, and there is one channel per pixel within it.
    img.getStrides3D(5, 7, xs, ys, zs, cs, cpp, ilSeparate);
    EXPECT_EQ((std::vector<int>{xs, ys, zs, cs, cpp}), (std::vector<int>{1, 5, 35, 1, 1}));
}

TEST(ilImage, TilesReadOutsidePixelsAsTheFill)
{
    ilTestBufferImg img(10, 10, 4);
    paint(img);
    const std::uint8_t fill[4] = {1, 2, 3, 4};
    img.setFill(ilPixel(ilUChar, 4, fill));
    std::uint8_t buf[4 * 4];
    // The tile covers x from -2 to 1. Its first two pixels are outside and take the fill, the
    // other two are image pixels 0 and 1, whose fourth channels 300 and 310 are stored as 44 and
    // 54.
    ASSERT_EQ(img.getTile3D(-2, 0, 0, 4, 1, 1, buf), ilStatusOK);
    EXPECT_EQ(std::vector<int>(buf, buf + 16),
              (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 0, 100, 200, 44, 10, 110, 210, 54}));
}

TEST(ilImage, CopyTile3DBetweenImages)
{
    ilTestBufferImg src(6, 4, 4);
    paint(src);
    {
        SCOPED_TRACE("same layout");
        ilTestBufferImg dst(6, 4, 4);
        // The first position is in the image called on, the second in the other one. Destination
        // (1, 1) takes source (2, 0), so (3, 2) takes (4, 1).
        ASSERT_EQ(dst.copyTile3D(1, 1, 0, 3, 2, 1, &src, 2, 0, 0), ilStatusOK);
        EXPECT_EQ(dst.at<std::uint8_t>(1, 1, 0), src.at<std::uint8_t>(2, 0, 0));
        EXPECT_EQ(dst.at<std::uint8_t>(3, 2, 3), src.at<std::uint8_t>(4, 1, 3));
        EXPECT_EQ(dst.at<std::uint8_t>(0, 0, 0), 0);
    }
    {
        SCOPED_TRACE("into a float image of another order: values, not scaled");
        ilTestBufferImg dst(6, 4, 4, ilFloat, ilSeparate);
        ASSERT_EQ(dst.copyTile3D(0, 0, 0, 6, 4, 1, &src, 0, 0, 0), ilStatusOK);
        EXPECT_EQ(dst.at<float>(5, 3, 2), 253.0f); // 10 * 5 + 3 + 200
        EXPECT_EQ(dst.at<float>(1, 0, 1), 110.0f);
    }
    {
        SCOPED_TRACE("from a float image into bytes: a reading in this image's type");
        ilTestBufferImg floats(6, 4, 4, ilFloat, ilSeparate);
        ASSERT_EQ(floats.copyTile3D(0, 0, 0, 6, 4, 1, &src, 0, 0, 0), ilStatusOK);
        ilTestBufferImg bytes(6, 4, 4);
        ASSERT_EQ(bytes.copyTile3D(0, 0, 0, 6, 4, 1, &floats, 0, 0, 0), ilStatusOK);
        EXPECT_EQ(bytes.at<std::uint8_t>(5, 3, 2), 253);
    }
    {
        SCOPED_TRACE("a channel list swaps red and blue");
        ilTestBufferImg dst(6, 4, 4);
        // Entry i names the source channel that goes into destination channel i: channel 0 takes 2
        // and channel 2 takes 0, while 1 and 3 stay where they are.
        const int bgra[4] = {2, 1, 0, 3};
        ASSERT_EQ(dst.copyTile3D(0, 0, 0, 6, 4, 1, &src, 0, 0, 0, bgra), ilStatusOK);
        EXPECT_EQ(dst.at<std::uint8_t>(2, 1, 0), src.at<std::uint8_t>(2, 1, 2));
        EXPECT_EQ(dst.at<std::uint8_t>(2, 1, 2), src.at<std::uint8_t>(2, 1, 0));
        EXPECT_EQ(dst.at<std::uint8_t>(2, 1, 3), src.at<std::uint8_t>(2, 1, 3));
    }
    {
        SCOPED_TRACE("into = 0 copies this image into the other");
        ilTestBufferImg dst(6, 4, 4);
        // With the last argument 0 the direction turns round, but the argument order does not: (0,
        // 0) is still in src, now read, and (4, 2) is in dst, now written.
        ASSERT_EQ(src.copyTile3D(0, 0, 0, 2, 2, 1, &dst, 4, 2, 0, nullptr, 0), ilStatusOK);
        EXPECT_EQ(dst.at<std::uint8_t>(4, 2, 1), src.at<std::uint8_t>(0, 0, 1));
        EXPECT_EQ(dst.at<std::uint8_t>(5, 3, 0), src.at<std::uint8_t>(1, 1, 0));
    }
    {
        SCOPED_TRACE("reading past the source's edge gives its fill");
        const std::uint8_t fill[4] = {9, 9, 9, 9};
        // This block comes last among those using src because it changes src's fill. Source
        // columns 3 to 5 land in destination columns 0 to 2, and from column 3 on the read is past
        // the edge.
        src.setFill(ilPixel(ilUChar, 4, fill));
        ilTestBufferImg dst(6, 4, 4);
        ASSERT_EQ(dst.copyTile3D(0, 0, 0, 6, 4, 1, &src, 3, 0, 0), ilStatusOK);
        EXPECT_EQ(dst.at<std::uint8_t>(2, 0, 0), src.at<std::uint8_t>(5, 0, 0));
        EXPECT_EQ(dst.at<std::uint8_t>(3, 0, 0), 9);
    }
    ilTestBufferImg dst(2, 2, 4);
    EXPECT_EQ(dst.copyTile3D(0, 0, 0, 2, 2, 1, nullptr, 0, 0, 0), ilStatusBadInput);
}

// A copy between colour models used to hand itself back and forth without end; it is now
// refused, unless a channel list says which channel goes where.
TEST(ilImage, CopyBetweenColourModelsIsRefusedWithoutAChannelList)
{
    ilTestBufferImg rgba(4, 4, 4);
    ilTestBufferImg grey(4, 4, 1);
    paint(grey);
    EXPECT_EQ(rgba.copyTile3D(0, 0, 0, 4, 4, 1, &grey, 0, 0, 0), ilStatusNotSupported);
    EXPECT_EQ(grey.copyTile3D(0, 0, 0, 4, 4, 1, &rgba, 0, 0, 0), ilStatusNotSupported);
    EXPECT_EQ(rgba.copyTile3D(0, 0, 0, 4, 4, 1, &grey, 0, 0, 0, nullptr, 0), ilStatusNotSupported);

    // All four destination channels take source channel 0, alpha included, so the result is not
    // opaque unless the grey value is 255.
    const int allGrey[4] = {0, 0, 0, 0};
    ASSERT_EQ(rgba.copyTile3D(0, 0, 0, 4, 4, 1, &grey, 0, 0, 0, allGrey), ilStatusOK);
    EXPECT_EQ(rgba.at<std::uint8_t>(3, 2, 1), grey.at<std::uint8_t>(3, 2, 0));
    EXPECT_EQ(rgba.at<std::uint8_t>(3, 2, 3), grey.at<std::uint8_t>(3, 2, 0));

    EXPECT_TRUE(rgba.needColorConv(&grey));
    // A configuration that says how the channels are meant stops the conversion, either by naming
    // rgba's own model or, as the next one does, by a channel offset. A bare channel count says
    // neither, so conversion is still needed.
    const ilConfig rgbaCfg(ilUChar, ilInterleaved, 4, nullptr, 0, ilOwnSpace, ilRGBA);
    EXPECT_FALSE(rgba.needColorConv(&grey, 0, &rgbaCfg));
    const ilConfig offset(ilUChar, ilInterleaved, 1, nullptr, 2);
    EXPECT_FALSE(rgba.needColorConv(&grey, 0, &offset));
    const ilConfig noModel(ilUChar, ilInterleaved, 1);
    EXPECT_TRUE(rgba.needColorConv(&grey, 0, &noModel));
    EXPECT_EQ(rgba.getColorImg(ilMinBlack), &rgba);
}

// Four-channel images label themselves with different colour models (a layer page RGBA, a
// scratch image ABGR) yet hold the same channels: such copies move the values unconverted.
TEST(ilImage, CopyBetweenColourModelsOfEqualChannelCountsCopiesValues)
{
    ilTestBufferImg rgba(4, 4, 4);
    ilTestBufferImg abgr(4, 4, 4);
    ASSERT_EQ(abgr.setColorModel(ilABGR), ilStatusOK);
    paint(abgr);
    // needColorConv still answers true for these two, so it alone does not decide whether a copy
    // is refused; with equal channel counts the copy goes ahead.
    ASSERT_TRUE(rgba.needColorConv(&abgr));
    ASSERT_EQ(rgba.copyTile3D(0, 0, 0, 4, 4, 1, &abgr, 0, 0, 0), ilStatusOK);
    ASSERT_EQ(abgr.copyTile3D(0, 0, 0, 2, 2, 1, &rgba, 2, 2, 0, nullptr, 0), ilStatusOK);
    // The second copy wrote only columns and rows 2 to 3 of rgba. Pixel (1, 3) is outside that
    // square and still shows the first copy, while (3, 2) holds what was abgr's (1, 0).
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(rgba.at<std::uint8_t>(1, 3, c), abgr.at<std::uint8_t>(1, 3, c));
        EXPECT_EQ(rgba.at<std::uint8_t>(3, 2, c), abgr.at<std::uint8_t>(1, 0, c)); // pushed out of abgr
    }
    // A configuration asking for another channel count still cannot be honoured.
    const ilConfig twoChans(ilUChar, ilInterleaved, 2, nullptr, 0, ilOwnSpace, ilNoModel);
    EXPECT_EQ(rgba.copyTileCfg(0, 0, 0, 4, 4, 1, &abgr, 0, 0, 0, &twoChans, 1), ilStatusNotSupported);
}

TEST(ilImage, GetPixel3D)
{
    ilTestBufferImg img(4, 4, 3, ilUShort);
    paint(img);
    // A pixel with no type and no channels takes on both from the image. With 16 bits nothing
    // wraps, so channel 2 reads 10 * 2 + 1 + 200 = 221.
    ilPixel px(ilNoType, 0);
    ASSERT_EQ(img.getPixel3D(2, 1, 0, px), ilStatusOK);
    EXPECT_EQ(px.getType(), ilUShort);
    ASSERT_EQ(px.getNumChans(), 3);
    EXPECT_EQ(px.getElem(0), 21.0);
    EXPECT_EQ(px.getElem(2), 221.0);

    // A pixel that already has a type and a count keeps them: the values are converted to float,
    // and only the first two of the three channels are read.
    ilPixel f(ilFloat, 2);
    ASSERT_EQ(img.getPixel3D(3, 3, 0, f), ilStatusOK);
    EXPECT_EQ(f.getElem(0), 33.0);
    EXPECT_EQ(f.getElem(1), 133.0);

    ilPixel outside(ilNoType, 0);
    ASSERT_EQ(img.getPixel3D(-1, 0, 0, outside), ilStatusOK);
    EXPECT_EQ(outside, img.getFill());
}

TEST(ilImage, DefaultPageLockingHandsOutCopies)
{
    ilTestBufferImg img(300, 200, 4);
    paint(img);
    // Pages of 128 by 128 cover the 300 by 200 image in 3 columns and 2 rows, the last ones only
    // partly filled.
    ASSERT_EQ(img.setPageSize(128, 128, 1, 4), ilStatusOK);

    // Starting from -1 shows that lockPage writes the status itself. A position outside the image
    // gives a null page with an OK status, so callers have to check both.
    ilStatus st = -1;
    EXPECT_EQ(img.lockPage(-1, 0, 0, 0, st), nullptr);
    EXPECT_EQ(st, ilStatusOK);
    EXPECT_EQ(img.lockPage(0, 0, 0, 4, st), nullptr);
    EXPECT_EQ(st, ilStatusOK);

    ilPage* page = img.lockPage(128, 0, 0, 0, st);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isValid());
    auto* bytes = static_cast<std::uint8_t*>(page->getData());
    // Page pixel (1, 2) is image pixel (129, 2): 10 * 129 + 2 = 1292, low byte 12.
    EXPECT_EQ(bytes[(2 * 128 + 1) * 4 + 0], std::uint8_t(1292));
    bytes[0] = 77; // a copy: the image does not change
    EXPECT_NE(img.at<std::uint8_t>(128, 0, 0), 77);
    img.unlockPage(page);

    // Columns 100 to 299 touch the pages at 0, 128 and 256, rows 100 to 159 those at 0 and 128,
    // hence 6 requests, with x running fastest. The caller owns the returned object and has to
    // delete it.
    std::unique_ptr<ilLockedTile> locked(img.lockTile3D(100, 100, 0, 200, 60, 1));
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->getStatus(), ilStatusOK);
    ASSERT_EQ(locked->getCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const ilLockRequest& r = locked->getRequests()[i];
        EXPECT_EQ(r.x, 128 * (i % 3));
        EXPECT_EQ(r.y, 128 * (i / 3));
        ASSERT_NE(r.page, nullptr);
        EXPECT_EQ(static_cast<std::uint8_t*>(r.page->getData())[0], std::uint8_t(10 * r.x + r.y));
    }
    // Outside the image: clipped to nothing.
    std::unique_ptr<ilLockedTile> none(img.lockTile3D(400, 0, 0, 10, 10, 1));
    // A tile with nothing inside still gives an object, with a count of 0, so a null check does
    // not tell whether there are pages to work on.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getCount(), 0);

    ilPgCB edge(&img, 256, 128, 0, 0);
    // The corner page is cut to what the image holds: 300 - 256 = 44 columns and 200 - 128 = 72
    // rows.
    EXPECT_EQ(edge.nx, 44);
    EXPECT_EQ(edge.ny, 72);
    EXPECT_EQ(edge.nc, 4);
}

TEST(ilImage, DefaultsOfTheAbstractImage)
{
    ilTestBufferImg img(2, 2, 1);
    EXPECT_EQ(img.seekTile3D(0, 0, 0, 1, 1, 1, nullptr, nullptr, nullptr), ilStatusNotAllowed);
    EXPECT_EQ(img.hasPages(), 0);
    EXPECT_EQ(img.hwEval(0), 0);
    ilXYstruct<float> in{1.5f, 2.5f}, out;
    img.evalXY(out, in);
    EXPECT_EQ(out, in);

    // fillTile3D of the base is not supported.
    class Plain : public ilTestBufferImg {
    public:
        Plain() : ilTestBufferImg(2, 2, 1) {}
        ilStatus fillTile3D(int x, int y, int z, int nx, int ny, int nz, const void* v, const ilConfig* c,
                            const ilTile* k) override
        {
            // The qualified call goes straight to ilImage's version and past the one in
            // ilTestBufferImg, which could otherwise answer in its place.
            return ilImage::fillTile3D(x, y, z, nx, ny, nz, v, c, k);
        }
    } plain;
    EXPECT_EQ(plain.fillTile3D(0, 0, 0, 1, 1, 1, nullptr, nullptr, nullptr), ilStatusNotSupported);
}

TEST(ilImage, ReferenceCountDeletesAtZero)
{
    // Live images are compared with a starting count rather than with 0, so other images alive at
    // this point do not upset the test.
    const int before = ilTestBufferImg::sLive;
    auto* img = new ilTestBufferImg(2, 2, 1);
    // A new image starts with no holds, so two ref calls give exactly 2. The release that reaches
    // 0 deletes the object, and img must not be used after it.
    img->ref();
    img->ref();
    EXPECT_EQ(img->getRefCount(), 2);
    ilImage::sRelease(img);
    EXPECT_EQ(ilTestBufferImg::sLive, before + 1);
    ilImage::sRelease(img);
    EXPECT_EQ(ilTestBufferImg::sLive, before);
}

namespace {

// Takes two more holds on a and lets them go again. Kept out of line: once the releases are
// inlined into the caller, GCC's use-after-free check cannot see that they stop above 0.
[[gnu::noinline]] void holdTwiceMore(const aw::Reference<ilImage>& a)
{
    aw::Reference<ilImage> b = a;
    EXPECT_EQ(a->getRefCount(), 2);
    // A seed hold and a handle share the one count.
    ilTestBufferImg derived(2, 2, 1);
    // derived is destroyed before b, and each gives back its hold on the way out. The caller
    // checks that the count is 1 again.
    derived.SetSeedImage(a.get());
    EXPECT_EQ(a->getRefCount(), 3);
}

} // namespace

TEST(ilImage, HeldThroughAwReference)
{
    const int before = ilTestBufferImg::sLive;
    {
        // The handle takes the first hold on the new image, so no separate ref call is needed, and
        // the end of this block deletes it.
        aw::Reference<ilImage> a(new ilTestBufferImg(2, 2, 1));
        EXPECT_EQ(a->getRefCount(), 1);
        holdTwiceMore(a);
        EXPECT_EQ(a->getRefCount(), 1);
        EXPECT_EQ(ilTestBufferImg::sLive, before + 1);
    }
    EXPECT_EQ(ilTestBufferImg::sLive, before);
}

TEST(ilImage, ReadingInAnotherCoordinateSpace)
{
    // 3 by 2, one channel: pixel (x, y) = 10 * x + y.
    ilTestBufferImg img(3, 2, 1);
    paint(img);
    {
        SCOPED_TRACE("upper left: the top row comes first");
        std::uint8_t buf[6] = {};
        const ilConfig cfg(ilUChar, ilInterleaved, 1, nullptr, 0, ilUpperLeftOrigin);
        ASSERT_EQ(img.getTile3D(0, 0, 0, 3, 2, 1, buf, &cfg), ilStatusOK);
        EXPECT_EQ(std::vector<int>(buf, buf + 6), (std::vector<int>{1, 11, 21, 0, 10, 20}));
    }
    {
        SCOPED_TRACE("lower left transposed: buffer rows are image columns");
        std::uint8_t buf[6] = {};
        const ilConfig cfg(ilUChar, ilInterleaved, 1, nullptr, 0, ilLowerLeftTransposed);
        // The tile is given in the configuration's space, so a 3 by 2 image is read as 2 wide and
        // 3 high. The first buffer row is image column 0, with values 0 and 1.
        ASSERT_EQ(img.getTile3D(0, 0, 0, 2, 3, 1, buf, &cfg), ilStatusOK);
        EXPECT_EQ(std::vector<int>(buf, buf + 6), (std::vector<int>{0, 1, 10, 11, 20, 21}));
    }
    {
        SCOPED_TRACE("upper right: both axes reversed, one pixel");
        ilPixel px(ilUChar, 1);
        const ilConfig cfg(ilUChar, ilInterleaved, 1, nullptr, 0, ilUpperRightOrigin);
        // The pixel's own storage serves as the buffer, so the configuration has to match its type
        // and channel count. Position (0, 0) from the upper right is image pixel (2, 1), value 21.
        ASSERT_EQ(img.getTile3D(0, 0, 0, 1, 1, 1, px.getData(), &cfg), ilStatusOK);
        EXPECT_EQ(px.getElem(0), 21.0);
    }
}

TEST(ilConfig, FromAnImageAndInverted)
{
    ilTestBufferImg img(2, 2, 3, ilUShort, ilSeparate);
    const ilConfig cfg(&img);
    EXPECT_EQ(cfg.type, ilUShort);
    EXPECT_EQ(cfg.order, ilSeparate);
    EXPECT_EQ(cfg.channels, 3);
    EXPECT_EQ(cfg.coordSpace, ilLowerLeftOrigin);
    EXPECT_EQ(cfg.colorModel, ilRGB);
    // A configuration made from a null image is allowed and has no type.
    const ilConfig none(nullptr);
    EXPECT_EQ(none.type, ilNoType);

    const int list[3] = {2, -1, 0};
    int map[4];
    // invert turns the list from buffer order into image order: image channel 0 is at buffer place
    // 2 and channel 2 at place 0, with -1 for channels the buffer lacks. The 3 returned equals the
    // configuration's channel count, although only two entries map.
    EXPECT_EQ(ilConfig(ilUChar, ilInterleaved, 3, list).invert(4, map), 3);
    EXPECT_EQ(std::vector<int>(map, map + 4), (std::vector<int>{2, -1, 0, -1}));
    // With no list, the offset shifts the channels: buffer channels 0 and 1 stand for image
    // channels 1 and 2.
    EXPECT_EQ(ilConfig(ilUChar, ilInterleaved, 2, nullptr, 1).invert(4, map), 2);
    EXPECT_EQ(std::vector<int>(map, map + 4), (std::vector<int>{-1, 0, 1, -1}));
}

// The default copy reads into a scratch buffer; only the part of the tile inside this image is
// written, so only that part is read, however large the tile asked for.
TEST(ilImage, DefaultCopyIntoReadsOnlyThePartInsideThisImage)
{
    const std::uint8_t rgba[4] = {5, 6, 7, 8};
    ilConstImg value(ilPixel(ilUChar, 4, rgba));
    ilTestBufferImg dst(4, 3, 4);
    ASSERT_EQ(dst.copyTile3D(-1000000000, -1000000000, 0, 2000000000, 2000000000, 1, &value, 0, 0, 0), ilStatusOK);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.at<std::uint8_t>(x, y, 2), 7) << x << "," << y;

    // The source's origin moves with the clip: this image's pixel (0, 0) takes other's (3, 2).
    ilTestBufferImg src(8, 8, 4);
    paint(src);
    ilTestBufferImg small(2, 2, 4);
    // The 5 by 4 tile starts at (-3, -2) and so ends exactly at small's far corner. Clipping drops
    // 3 columns and 2 rows, which puts source pixel (4, 3) at (1, 1).
    ASSERT_EQ(small.copyTile3D(-3, -2, 0, 5, 4, 1, &src, 0, 0, 0), ilStatusOK);
    EXPECT_EQ(small.at<std::uint8_t>(0, 0, 0), src.at<std::uint8_t>(3, 2, 0));
    EXPECT_EQ(small.at<std::uint8_t>(1, 1, 1), src.at<std::uint8_t>(4, 3, 1));
}
