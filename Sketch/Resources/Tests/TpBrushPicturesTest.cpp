/*
 * Checks the brush pictures against the code that asks for them. The first test writes the
 * pictures to a temporary folder, points the texture, icon and resource managers at it, then walks
 * the stock library and loads what each brush names. Two of those managers are shared by the
 * process, so the test sets them up before the walk and puts them back at its end. The second test
 * compares drawn textures directly, without files.
 */
#include "TpBrushPictures.h"

#include "TpBrushPresetIconManager.h"
#include "TpBrushPresets.h"
#include "TpCustomBrushManager.h"
#include "awFolderResourceManager.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

namespace {
awString::IString picturePath(const std::string& s) { return awString::IString(s.c_str(), awString::eUTF8); }
} // namespace

// Every picture the factory library names is there, under its exact name, and loads through the
// managers that will ask for it.
TEST(TpBrushPictures, EveryPictureTheLibraryNamesLoads)
{
    awTest::TempFolder resources;
    ASSERT_FALSE(TpBrushPictures::writeAll(picturePath(resources.path())).failed());

    TpCustomBrushManager textures;
    textures.setCommonTexturesDirectory(picturePath(resources / "BrushPresetTextures"));
    awFolderResourceManager folder(picturePath(resources.path()));
    // The folder manager is local to this test, so the previous global is kept here and restored
    // in the last line.
    awResourceManager* before = awResourceManager::_theOne;
    awResourceManager::_theOne = &folder;
    // The brushes ask the process's icon manager.
    TpBrushPresetIconManager& icons = TpBrushPresetIconManager::sInstance();
    icons.setCommonIconsDirectory(picturePath(resources / "BrushPresetIcons"));

    TpBrushPresets library;
    library.initStockBrushes();
    int checked = 0;
    for (int g = 0; g < library.getGroupCount(); ++g) {
        for (int i = 0; i < library.getBrushCount(g); ++i) {
            const TpBrushPreset& brush = *library.getGroup(g)->getBrush(i);
            SCOPED_TRACE(brush.getName().asUTF8());
            // A brush with an empty texture name has no texture to load, so only its icons are
            // checked.
            if (!brush.getPreset().textureName.isEmpty()) {
                aw::Reference<ilSPMemoryImg> texture = textures.loadBrushTexture(brush.getPreset().textureName);
                ASSERT_TRUE(texture) << brush.getPreset().textureName.asUTF8();
                EXPECT_EQ(texture->getWidth(), 64);
            }
            // The call fills four names; the first three are loaded and measured.
            awString::IString normal, over, press, fourth;
            brush.getImageRes(normal, over, press, fourth);
            for (const awString::IString& name : {normal, over, press}) {
                aw::Reference<ilSPMemoryImg> icon = icons.loadImage(name);
                ASSERT_TRUE(icon) << name.asUTF8();
                EXPECT_EQ(icon->getWidth(), 40);
            }
            ++checked;
        }
    }
    // Shows that the loops really visited the library; the number has to follow when stock brushes
    // are added or removed.
    EXPECT_EQ(checked, 101);
    for (const char* name : {"modeIndicator_pencil.png", "modeIndicator_customBrush.png", "modeIndicator_outline.png",
                             "modeIndicator_outline@2x.png", "palette_Web_Brush@2x.png"})
        EXPECT_TRUE(folder.loadImage(picturePath(name))) << name;

    // A new user's icon folder is seeded with the sample icon.
    awTest::TempFolder preferences;
    // The folder starts empty, so the single file listed must come from the seeding.
    icons.setPreferenceFolder(picturePath(preferences.path()));
    std::list<awOS::Filename> files;
    ASSERT_TRUE(icons.getUserIconFiles(files, true));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::string(files.front().basename().asUTF8()), "Sample.png");
    // The icon manager outlives the test and must not keep pointing at the temporary folder.
    icons.setPreferenceFolder(awString::IString());
    awResourceManager::_theOne = before;
}

// Drawing must depend on the name alone: the same name twice gives identical pixels, another name
// gives different ones.
TEST(TpBrushPictures, EachNameHasItsOwnLookAndARebuildDrawsItAlike)
{
    const TpPicture web = TpBrushPictures::texture("Web.tif");
    EXPECT_EQ(web.pixels, TpBrushPictures::texture("Web.tif").pixels);
    EXPECT_NE(web.pixels, TpBrushPictures::texture("Fan Brush.tif").pixels);
    bool painted = false;
    // Looks at the low byte, not at alpha, so an opaque black texture (0xFF000000) would count as
    // unpainted.
    for (std::uint32_t p : web.pixels)
        painted = painted || (p & 0xFFu) != 0;
    EXPECT_TRUE(painted);
}
