// Damaged texture files and exported brush files (the fuzz seeds of brush_export, whose first
// byte picks the reader): a texture that is not a picture, cut short, too large, zero wide or of
// another kind loads as nothing and makes no icons; grey and colour files without alpha load
// widened to four channels; a brush naming a damaged texture still becomes current, without one.
// A damaged brush file reads as no brush; a good one as one brush.

#include "BrushEditorTestSupport.h"

#include "RecordingStrokeCalls.h"

#include "TpBrush.h"
#include "TpBrushPresetEngine.h"
#include "TpBrushPresetGroup.h"
#include "TpBrushPresetIO.h"
#include "TpBrushPresets.h"

#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using brusheditortest::EditorFolders;
using brusheditortest::wide;

namespace {

enum class Loads { eNothing, eFourChannels, eEither };

std::string seedBytes(const std::string& name)
{
    std::ifstream in(std::string(TESTDATA_DIR) + "/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes.empty() ? bytes : bytes.substr(1); // the reader's byte
}

} // namespace

TEST(TpBrushTextureFile, DamagedTexturesLoadAsNothing)
{
    struct Case {
        const char* seed;
        Loads loads;
        int width, height;
        unsigned char first[4]; // the first pixel when it loads (checked when its alpha is not 0)
    };
    const Case cases[] = {
        {"rgba.tif", Loads::eFourChannels, 8, 8, {200, 40, 40, 255}},
        {"grey.tif", Loads::eFourChannels, 8, 8, {128, 128, 128, 255}},
        {"rgb.tif", Loads::eFourChannels, 8, 8, {10, 20, 30, 255}},
        {"grey-alpha.tif", Loads::eEither, 8, 8, {0, 0, 0, 0}},
        {"sixteen-bit.tif", Loads::eEither, 4, 4, {0, 0, 0, 0}},
        {"wider-than-a-texture.tif", Loads::eNothing, 0, 0, {}},
        {"size-bomb.tif", Loads::eNothing, 0, 0, {}},
        {"zero-width.tif", Loads::eNothing, 0, 0, {}},
        {"cut-short.tif", Loads::eNothing, 0, 0, {}},
        {"directory-past-the-end.tif", Loads::eNothing, 0, 0, {}},
        {"not-a-picture.tif", Loads::eNothing, 0, 0, {}},
        {"empty.tif", Loads::eNothing, 0, 0, {}},
    };
    brushtest::RecordingStrokeCalls engine;
    brusheditortest::addCustomBrush(40, L"seed.tif");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        EditorFolders folders;
        std::ofstream(folders.userTextures() + "/seed.tif", std::ios::binary) << seedBytes(c.seed);
        const aw::Reference<ilSPMemoryImg> texture = TpBrushEditorController::loadBrushTexture(wide("seed.tif"));
        if (c.loads == Loads::eNothing) {
            EXPECT_FALSE(texture);
        }
        if (c.loads == Loads::eFourChannels) {
            ASSERT_TRUE(texture);
        }
        if (texture) {
            EXPECT_EQ(texture->getNumChans(), 4);
            EXPECT_EQ(texture->getWidth(), c.width);
            EXPECT_EQ(texture->getHeight(), c.height);
            if (c.first[3] != 0) {
                unsigned char p[4] = {};
                ASSERT_EQ(texture->getTile3D(0, 0, 0, 1, 1, 1, p), ilStatusOK);
                EXPECT_EQ(std::vector<int>(p, p + 4), std::vector<int>(c.first, c.first + 4));
            }
        }
        TpTextureIconGenerator::theOne().generateTextureIcons(wide("seed.tif"));
        EXPECT_EQ(EditorFolders::files(folders.textureIcons()).size(), texture ? 10u : 0u);
        // The brush naming it becomes current: with the texture when it loads, else without.
        ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(40));
        EXPECT_EQ(engine.brush.GetBrushTexture() != nullptr, static_cast<bool>(texture));
        TpBrush::sResetSwitching();
    }
}

TEST(TpBrushTextureFile, DamagedBrushFilesReadAsNoBrush)
{
    struct Case {
        const char* seed;
        bool reads;
        int brushes;
    };
    const Case cases[] = {
        {"brush.xml", true, 1},
        {"brush-without-texture.xml", true, 1},
        {"brush-name-markup.xml", true, 1},
        {"brush-texture-outside.xml", true, 1},
        {"brush-cut-short.xml", false, -1},
        {"brush-wrong-root.xml", false, -1},
    };
    EditorFolders folders;
    awTest::TempFolder files{"vqBrushFiles"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        std::ofstream(files / "brush.xml", std::ios::binary) << seedBytes(c.seed);
        TpBrushPresets library;
        EXPECT_EQ(TpBrushPresetIO(true).read(library, wide(files / "brush.xml")), c.reads);
        int brushes = 0;
        for (int g = 0; g < library.getGroupCount(); ++g)
            brushes += library.getGroup(g)->getBrushCount();
        if (c.brushes >= 0) {
            EXPECT_EQ(brushes, c.brushes);
        }
        // Nothing named by the file reaches outside the user's textures.
        EXPECT_FALSE(std::filesystem::exists(folders.userTextures() + "/../../etc/passwd"));
    }
}

// Every edit makes the brush current again: its texture is read from its file once, and again
// only when the file changed (or another file of that name took its place).
TEST(TpBrushTextureFile, AnUnchangedTextureIsReadOnce)
{
    EditorFolders folders;
    const std::string path = folders.userTextures() + "/seed.tif";
    std::ofstream(path, std::ios::binary) << seedBytes("rgba.tif");
    const std::uint64_t before = TpCustomBrushManager::textureFileReads();
    const aw::Reference<ilSPMemoryImg> first = TpBrushEditorController::loadBrushTexture(wide("seed.tif"));
    const aw::Reference<ilSPMemoryImg> second = TpBrushEditorController::loadBrushTexture(wide("seed.tif"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(TpCustomBrushManager::textureFileReads() - before, 1u);

    // Another picture written over it under the same name: read again.
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary) << seedBytes("grey.tif");
    const aw::Reference<ilSPMemoryImg> third = TpBrushEditorController::loadBrushTexture(wide("seed.tif"));
    ASSERT_TRUE(third);
    EXPECT_EQ(TpCustomBrushManager::textureFileReads() - before, 2u);
    unsigned char p[4] = {};
    ASSERT_EQ(third->getTile3D(0, 0, 0, 1, 1, 1, p), ilStatusOK);
    EXPECT_EQ(p[0], 128);
    // A texture saved under the name is read from its file next time.
    ASSERT_TRUE(TpCustomBrushManager::sInstance().saveBrushTexture(first.get(), wide("seed.tif")));
    const aw::Reference<ilSPMemoryImg> fourth = TpBrushEditorController::loadBrushTexture(wide("seed.tif"));
    ASSERT_TRUE(fourth);
    EXPECT_EQ(TpCustomBrushManager::textureFileReads() - before, 3u);
    ASSERT_EQ(fourth->getTile3D(0, 0, 0, 1, 1, 1, p), ilStatusOK);
    EXPECT_EQ(p[0], 200);
}

// The brush made current again after an edit paints with the engine object it had, not one
// built again (with its reductions) from the same texture; a changed file gives a new one.
TEST(TpBrushTextureFile, AnEditKeepsTheEnginesTexture)
{
    brushtest::RecordingStrokeCalls engine;
    EditorFolders folders;
    brusheditortest::addCustomBrush(40, L"seed.tif");
    const std::string path = folders.userTextures() + "/seed.tif";
    std::ofstream(path, std::ios::binary) << seedBytes("rgba.tif");
    ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(40));
    const aw::Reference<ImagePaintObj> first(engine.brush.GetBrushTexture());
    ASSERT_TRUE(first);
    TpBrushPresets::theOne()->getPresetById(40).maxRadius = 30.0f;
    ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(40));
    EXPECT_EQ(engine.brush.GetBrushTexture(), first.get());
    EXPECT_EQ(engine.brush.maxRadius, 30.0f);

    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary) << seedBytes("rgb.tif");
    ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(40));
    ASSERT_NE(engine.brush.GetBrushTexture(), nullptr);
    EXPECT_NE(engine.brush.GetBrushTexture()->image(0, 0), first->image(0, 0));
}
