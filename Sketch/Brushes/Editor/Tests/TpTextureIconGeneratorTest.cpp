// The icons of captured textures and shapes: one icon composed from a texture (stretched to the
// frame, cut to the mask, over the frame) or a shape filled with the brush colour; the ten files
// of a texture, and the scales left out when their pictures are missing.

#include "BrushEditorTestSupport.h"

#include "TpColor.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>

using brusheditortest::EditorFolders;
using brusheditortest::narrow;
using brusheditortest::wide;

namespace {

using Pixel = std::array<int, 4>;

aw::Reference<ilSPMemoryImg> iconTestImage(int w, int h, const std::function<Pixel(int, int)>& at)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved));
    std::vector<unsigned char> bytes(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel p = at(x, y);
            for (int c = 0; c < 4; ++c)
                bytes[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + std::size_t(c)] = static_cast<unsigned char>(p[c]);
        }
    EXPECT_EQ(image->setTile3D(0, 0, 0, w, h, 1, bytes.data()), ilStatusOK);
    return image;
}

// The pixel, each channel within 2 of a full or empty byte snapped to it (the painter's
// multiplications round 255 x 255 down a little).
Pixel iconPixelAt(ilSPMemoryImg* image, int x, int y)
{
    unsigned char p[4] = {0, 0, 0, 0};
    EXPECT_EQ(image->getTile3D(x, y, 0, 1, 1, 1, p), ilStatusOK);
    Pixel out;
    for (int c = 0; c < 4; ++c)
        out[c] = p[c] >= 253 ? 255 : (p[c] <= 2 ? 0 : p[c]);
    return out;
}

const Pixel kBlue = {0, 0, 255, 255};
const Pixel kRed = {255, 0, 0, 255};
const Pixel kGreen = {0, 255, 0, 255};

} // namespace

// Red where the shape's first channel is full and the mask opaque; the frame elsewhere.
TEST(TpTextureIconGenerator, AShapeIconIsTheColourCutToShapeAndMask)
{
    // The shape covers the left half (grey, as shape textures are kept), the mask the top half.
    const auto shape = iconTestImage(8, 8, [](int x, int) { return x < 4 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255}; });
    const auto mask = iconTestImage(16, 16, [](int, int y) { return y < 8 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 0}; });
    const auto frame = iconTestImage(16, 16, [](int, int) { return kBlue; });
    const auto icon = TpTextureIconGenerator::generateShapeIcon(shape.get(), frame.get(), mask.get(),
                                                                TpColor::GetPacked(PaintColor{1, 0, 0, 1}));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->getWidth(), 16);
    EXPECT_EQ(icon->getNumChans(), 4);
    EXPECT_EQ(iconPixelAt(icon.get(), 2, 2), kRed) << "shape and mask";
    EXPECT_EQ(iconPixelAt(icon.get(), 12, 2), kBlue) << "outside the shape";
    EXPECT_EQ(iconPixelAt(icon.get(), 2, 12), kBlue) << "outside the mask";
    EXPECT_EQ(iconPixelAt(icon.get(), 12, 12), kBlue);
    // Without a frame nothing lies under the cut colour.
    const auto bare = TpTextureIconGenerator::generateShapeIcon(shape.get(), frame.get(), mask.get(), 0xFF0000FFu);
    EXPECT_EQ(iconPixelAt(bare.get(), 2, 2), kRed);
}

// A texture smaller or larger than the frame is stretched over all of it, halves kept apart.
TEST(TpTextureIconGenerator, ATextureFillsTheFrameWhateverItsSize)
{
    const auto mask = iconTestImage(16, 16, [](int, int) { return Pixel{255, 255, 255, 255}; });
    const auto frame = iconTestImage(16, 16, [](int, int) { return kBlue; });
    for (int side : {4, 16, 64}) {
        SCOPED_TRACE(side);
        const auto texture = iconTestImage(side, side, [side](int x, int) { return x < side / 2 ? kRed : kGreen; });
        const auto icon = TpTextureIconGenerator::generateTextureIcon(texture.get(), frame.get(), mask.get());
        ASSERT_TRUE(icon);
        for (int y : {0, 7, 15}) {
            EXPECT_EQ(iconPixelAt(icon.get(), 0, y), kRed);
            EXPECT_EQ(iconPixelAt(icon.get(), 7, y), kRed);
            EXPECT_EQ(iconPixelAt(icon.get(), 8, y), kGreen);
            EXPECT_EQ(iconPixelAt(icon.get(), 15, y), kGreen);
        }
    }
    // Where the mask is clear the frame shows.
    const auto half = iconTestImage(16, 16, [](int x, int) { return x < 8 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 0}; });
    const auto texture = iconTestImage(4, 4, [](int, int) { return kGreen; });
    const auto icon = TpTextureIconGenerator::generateTextureIcon(texture.get(), frame.get(), half.get());
    EXPECT_EQ(iconPixelAt(icon.get(), 3, 3), kGreen);
    EXPECT_EQ(iconPixelAt(icon.get(), 12, 3), kBlue);
}

TEST(TpTextureIconGenerator, TheDoubleScaleNameTakesAtTwoXBeforeItsSuffix)
{
    const std::pair<const wchar_t*, const char*> names[] = {
        {L"a.png", "a@2x.png"}, {L"a.b.png", "a.b@2x.png"}, {L"plain", "plain"}, {L"", ""}};
    for (const auto& [name, scaled] : names) {
        EXPECT_EQ(narrow(TpTextureIconGenerator::scaledName(awString::IString(name), 2)), scaled);
        EXPECT_EQ(narrow(TpTextureIconGenerator::scaledName(awString::IString(name), 1)), narrow(awString::IString(name)));
    }
}

namespace {

// A texture kept under name in the user's textures.
void keepIconTestTexture(const std::string& name)
{
    const auto texture = iconTestImage(24, 24, [](int x, int) { return x < 12 ? kRed : kGreen; });
    ASSERT_TRUE(TpCustomBrushManager::sInstance().saveBrushTexture(texture.get(), wide(name)));
}

int doubled(const std::vector<std::string>& files)
{
    int n = 0;
    for (const std::string& f : files)
        n += f.find("@2x") != std::string::npos ? 1 : 0;
    return n;
}

} // namespace

// The ten files of a texture and of a shape; none for a texture that is not there.
TEST(TpTextureIconGenerator, TenIconsOfATexture)
{
    EditorFolders folders;
    ASSERT_TRUE(TpTextureIconGenerator::theOne().hasScale(1));
    ASSERT_TRUE(TpTextureIconGenerator::theOne().hasScale(2));
    TpTextureIconGenerator::theOne().generateTextureIcons(wide("missing.tif"));
    EXPECT_TRUE(EditorFolders::files(folders.textureIcons()).empty());

    keepIconTestTexture("paper.tif");
    TpTextureIconGenerator::theOne().generateTextureIcons(wide("paper.tif"));
    std::vector<std::string> files = EditorFolders::files(folders.textureIcons());
    EXPECT_EQ(files.size(), 10u);
    EXPECT_EQ(doubled(files), 5);

    // The icons are the frames' size, and load as icons.
    awString::IString normal, over, press;
    TpBrushPresetIconManager::getIconNameForTextureBrush(wide("paper.tif"), normal, over, press);
    const aw::Reference<ilSPMemoryImg> icon = TpBrushPresetIconManager::sInstance().loadImage(normal);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->getWidth(), TpTextureIconFrames::kSide);

    keepIconTestTexture("tip.tif");
    TpTextureIconGenerator::theOne().generateShapeIcons(wide("tip.tif"), PaintColor{0, 0, 1, 1});
    EXPECT_EQ(EditorFolders::files(folders.textureIcons()).size(), 20u);
}

// A scale whose background, another frame or its mask is missing makes no icons.
TEST(TpTextureIconGenerator, AScaleMissingAPictureIsLeftOut)
{
    for (const char* missing : {"palette_customTexture_background@2x.png", "palette_customTexture_mask@2x.png",
                                "TextureMM_over@2x.png"}) {
        SCOPED_TRACE(missing);
        EditorFolders folders;
        std::filesystem::remove(folders.resources + "/" + missing);
        TpTextureIconGenerator::theOne().reload();
        EXPECT_TRUE(TpTextureIconGenerator::theOne().hasScale(1));
        EXPECT_FALSE(TpTextureIconGenerator::theOne().hasScale(2));
        keepIconTestTexture("paper.tif");
        TpTextureIconGenerator::theOne().generateTextureIcons(wide("paper.tif"));
        const std::vector<std::string> files = EditorFolders::files(folders.textureIcons());
        EXPECT_EQ(files.size(), 5u);
        EXPECT_EQ(doubled(files), 0);
    }
}
