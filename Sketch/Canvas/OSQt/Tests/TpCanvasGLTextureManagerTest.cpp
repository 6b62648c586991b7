// The canvas textures on a real context: renewing clears and keeps them, a seam pixel reaches
// both tiles, and the canvas drawn at zoom 1 reads back as its bytes.

#include "TpCanvasGLTextureManager.h"
#include "GLTestContext.h"

#include "awReference.h"
#include "awTestDisplay.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

namespace {
// Reads a whole 512 by 512 texture back, border texels included. With GL_UNSIGNED_INT_8_8_8_8_REV
// red is the low byte of each word, the layout patterned() writes, so texels and canvas pixels
// compare as plain integers. It needs a current context and leaves no texture bound.
std::vector<std::uint32_t> texels(unsigned name)
{
    std::vector<std::uint32_t> out(512u * 512u);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

// A canvas whose every pixel differs from its neighbours: opaque, premultiplied trivially.
aw::Reference<ilSPMemoryImg> patterned(int width, int height)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
    // Red steps by 7 per column and green by 5 per row, both modulo 256: pixel (509, 0) is
    // 0xFFFD00EB, from 3563 & 0xFF = 0xEB and 509 & 0xFF = 0xFD. Alpha stays 255, so no pixel can
    // equal a cleared texel.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p[y * width + x] = 0xFF000000u | static_cast<std::uint32_t>((x * 7) & 0xFF) |
                               static_cast<std::uint32_t>((y * 5) & 0xFF) << 8 |
                               static_cast<std::uint32_t>((x + y) & 0xFF) << 16;
    return image;
}

} // namespace

class TpCanvasGLTextures : public testing::Test {
protected:
    void SetUp() override
    {
        if (!gl.create(1020, 510))
            VQ_SKIP_WITHOUT_DISPLAY("no OpenGL 2.1 context");
    }
    // Runs before gl is destroyed, so the shared manager gives up its texture names while the
    // context that owns them is still current.
    void TearDown() override { manager().releaseTextures(); }
    static TpCanvasGLTextureManager& manager() { return TpCanvasGLTextureManager::instance(); }
    GLTestContext gl;
};

TEST_F(TpCanvasGLTextures, RenewingClearsEveryTextureAndKeepsTheirNames)
{
    ASSERT_EQ(manager().renewTextures(1020, 510, 1), 6);
    auto canvas = patterned(1020, 510);
    manager().updateTextureContents(0, 0, 1020, 510, canvas.get(), 0, 0);
    EXPECT_NE(texels(manager().textureName(0)), std::vector<std::uint32_t>(512u * 512u, 0u));
    const unsigned sixth = manager().textureName(5);

    ASSERT_EQ(manager().renewTextures(600, 600, 1), 4);
    EXPECT_EQ(manager().grid().made(), 6);
    // The smaller canvas needs four tiles, yet all six textures must read zero, the two spare ones
    // too: stale pixels there could come back when the canvas grows again.
    for (int tile = 0; tile < 6; ++tile) {
        SCOPED_TRACE(tile);
        EXPECT_EQ(texels(manager().textureName(tile)), std::vector<std::uint32_t>(512u * 512u, 0u));
    }
    ASSERT_EQ(manager().renewTextures(1020, 510, 1), 6);
    EXPECT_EQ(manager().textureName(5), sixth) << "the kept texture serves again";
    EXPECT_EQ(manager().renewTextures(100, 100, 256), -1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    manager().releaseTextures();
    EXPECT_EQ(glIsTexture(sixth), GL_FALSE);
    EXPECT_EQ(manager().grid().made(), 0);
}

TEST_F(TpCanvasGLTextures, ASeamPixelReadsBackInBothTiles)
{
    ASSERT_EQ(manager().renewTextures(1020, 510, 1), 6);
    auto canvas = patterned(1020, 510);
    const long before = manager().uploadCount();
    // Column 509 is the last inner column of tile 0, at texel 510 after a border of one texel, and
    // also the left border of tile 1, at texel 0. Canvas row 0 lies in texel row 1 for the same
    // reason. One pixel therefore costs two uploads.
    manager().updateTextureContents(509, 0, 1, 1, canvas.get(), 509, 0);
    EXPECT_EQ(manager().uploadCount() - before, 2);
    const std::uint32_t pixel = static_cast<std::uint32_t*>(canvas->getDataPtr())[509];
    EXPECT_EQ(texels(manager().textureName(0))[1 * 512 + 510], pixel);
    EXPECT_EQ(texels(manager().textureName(1))[1 * 512 + 0], pixel);
}

TEST_F(TpCanvasGLTextures, TheCanvasAtZoomOneReadsBackAsItsBytes)
{
    ASSERT_EQ(manager().renewTextures(1020, 510, 1), 6);
    auto canvas = patterned(1020, 510);
    manager().updateTextureContents(0, 0, 1020, 510, canvas.get(), 0, 0);
    glViewport(0, 0, 1020, 510);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1020, 0, 510, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    manager().drawTextures(0, 0, 1020, 510, false);
    const std::vector<std::uint32_t> screen = gl.readBack();
    const auto* expected = static_cast<const std::uint32_t*>(canvas->getDataPtr());
    int mismatches = 0;
    // Both buffers hold the bottom row first, so equal indices are the same pixel.
    for (std::size_t i = 0; i < screen.size(); ++i)
        mismatches += screen[i] != expected[i];
    EXPECT_EQ(mismatches, 0);
}
