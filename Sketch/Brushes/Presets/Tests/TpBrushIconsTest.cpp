/*
 * Checks how brush icons and brush textures are named, found, loaded and saved, using real picture
 * files in temporary folders. Each test writes small square pictures, points a manager at a stock
 * folder and a preferences folder, and then asks the manager for files or images. The pictures
 * differ in side length, so a loaded width tells which file was used or whether it was scaled. The
 * resolution mode is global, so the test that raises it must also put it back.
 */
#include "TpBrushPresetIconManager.h"
#include "TpCustomBrushManager.h"

#include "awImageFileManager.h"
#include "awOSFileUtils.h"
#include "awResourceManager.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <list>
#include <string>
#include <vector>

namespace {

using awString::IString;
using P = awBrushPreset;

std::string iconText(const IString& s) { return s.asUTF8(); }

// Paths come from std::string, so their bytes are read as UTF-8 to keep names outside ASCII
// intact.
IString wide(const std::string& s) { return IString(s.c_str(), awString::eUTF8); }

// A square picture of side pixels saved as the file at path in the given format.
bool writePicture(const std::string& path, int side, const char* type = "png")
{
    // The pixels are never filled in, since the tests look at names and sizes and not at colours.
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(side, side, 1, 4), ilUChar, ilInterleaved));
    return awImageFileManager::makeMeTheOne()->saveFlattenedImageToFile(*image, awOS::Filename(wide(path)),
                                                                        awString::CString(type), nullptr);
}

// The folders are declared before the manager, so they are destroyed after it and exist for as
// long as it does.
struct IconFolders {
    awTest::TempFolder common;
    awTest::TempFolder preferences;
    TpBrushPresetIconManager icons;
    IconFolders()
    {
        icons.setCommonIconsDirectory(wide(common.path()));
        icons.setPreferenceFolder(wide(preferences.path()));
    }
    std::string user(const char* name) const { return preferences / (std::string("BrushPresetIcons/") + name); }
};

} // namespace

TEST(TpBrushPresetIconManager, NamesByMediaTypeCommandAndTexture)
{
    struct Case { int media; std::uint32_t cmdId; const char* base; };
    // The command id matters only within some media types: 21 gives different names for 105 and
    // 130, while type 2 with the same 105 gives the plain palette_brush. Types 24 and -1 have no
    // icon.
    const Case cases[] = {
        {21, 105, "palette_Bristle_round_brush"}, {21, 130, "palette_Web_Brush"}, {20, 157, "palette_Smudge_Soft_flat_brush"},
        {2, 105, "palette_brush"},                {19, 0, "palette_ferlo_multilinerSP"}, {24, 0, ""}, {-1, 0, ""},
    };
    for (const Case& c : cases) {
        P preset;
        preset.mediaType = static_cast<P::eMediaType>(c.media);
        preset.cmdId = c.cmdId;
        // The output starts with old text, so a type without an icon has to clear it and not just
        // leave it alone.
        IString base(L"stale");
        TpBrushPresetIconManager::getBaseNameForMediaType(preset, base);
        EXPECT_EQ(iconText(base), c.base) << c.media << "/" << c.cmdId;
        IString normal, over, press;
        TpBrushPresetIconManager::getIconNamesForMediaType(preset, normal, over, press);
        // An empty base must stay empty. Adding the ending anyway would give \".png\", a name that
        // looks usable.
        EXPECT_EQ(iconText(normal), c.base[0] ? std::string(c.base) + ".png" : "");
        EXPECT_EQ(iconText(press), c.base[0] ? std::string(c.base) + "_press.png" : "");
    }
    IString normal, over, press;
    // Folder and extension are dropped before the ending is added: folder/Soft Round Brush.tif
    // becomes Soft Round Brush and then Soft Round Brush_MM.png.
    TpBrushPresetIconManager::getMMIconNameForTextureBrush(IString(L"folder/Soft Round Brush.tif"), normal, over, press);
    EXPECT_EQ(iconText(normal), "Soft Round Brush_MM.png");
    EXPECT_EQ(iconText(over), "Soft Round Brush_MM_over.png");
    TpBrushPresetIconManager::getMMIconNamesForMediaType(8, normal, over, press);
    EXPECT_EQ(iconText(normal), "feltTip_MM.png");
    // The palette prefix is matched without regard to case.
    EXPECT_TRUE(TpBrushPresetIconManager::isResourceIconName(IString(L"PALETTE_x.png")));
    EXPECT_FALSE(TpBrushPresetIconManager::isValidIconSize(64, 64));
    EXPECT_TRUE(TpBrushPresetIconManager::isValidIconSize(72, 72));
}

TEST(TpBrushPresetIconManager, UserIconsAreListedOncePerIcon)
{
    IconFolders f;
    // Of these five pictures one is an icon of its own. The _over, _press and @2x files belong to
    // Sample, and the palette_ prefix marks a resource icon, so neither kind gets an entry.
    for (const char* name : {"Sample.png", "Sample_over.png", "Sample_press.png", "Sample@2x.png", "palette_x.png"})
        ASSERT_TRUE(writePicture(f.user(name), 40));
    ASSERT_TRUE(awTest::writeFile(f.user("notes.txt"), "not a picture"));
    std::list<awOS::Filename> files;
    ASSERT_TRUE(f.icons.getUserIconFiles(files, true));
    // This has to be an ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(iconText(files.front().basename()), "Sample.png");
}

TEST(TpBrushPresetIconManager, SeedingNeedsAllThreeSampleImages)
{
    IconFolders f;
    ASSERT_TRUE(writePicture(f.common / "Sample.png", 40));
    ASSERT_TRUE(writePicture(f.common / "Sample_over.png", 40));
    std::list<awOS::Filename> files;
    // The sample set lacks its _press image, so nothing is copied. An empty list is still a
    // success, not an error.
    EXPECT_TRUE(f.icons.getUserIconFiles(files, true));
    EXPECT_TRUE(files.empty());
    EXPECT_FALSE(f.icons.copyToUserIconFiles(IString(L"Sample")));

    ASSERT_TRUE(writePicture(f.common / "Sample_press.png", 40));
    // The same call now finds all three images in the common folder, copies them to the user
    // folder and lists the one icon they form.
    EXPECT_TRUE(f.icons.getUserIconFiles(files, true));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(awOS::doesFileExist(awOS::Filename(wide(f.user("Sample_press.png")))));
}

TEST(TpBrushPresetIconManager, OnlyIconSizesLoadAndHighResolutionDoublesAPlainIcon)
{
    IconFolders f;
    ASSERT_TRUE(writePicture(f.user("big.png"), 64));
    ASSERT_TRUE(writePicture(f.user("plain.png"), 40));
    // The file exists and is a valid picture, but a side of 64 is not an icon size.
    EXPECT_FALSE(f.icons.loadImage(IString(L"big.png")));
    EXPECT_FALSE(f.icons.loadImage(IString(L"missing.png")));
    EXPECT_FALSE(f.icons.loadImage(IString()));
    aw::Reference<ilSPMemoryImg> plain = f.icons.loadImage(IString(L"plain.png"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getWidth(), 40);
    EXPECT_EQ(f.icons.imageExists(IString(L"plain.png")), plain.get()) << "kept for the next ask";

    // The global pointer is used on the next line, so the manager has to be made first.
    awResourceManager::makeMeTheOne();
    awResourceManager::_theOne->setHDMode(eHighResolution);
    aw::Reference<ilSPMemoryImg> doubled = f.icons.loadImage(IString(L"plain.png"));
    // The mode goes back before the ASSERT below. A failed ASSERT leaves the test at once, and
    // later tests would then run in high resolution.
    awResourceManager::_theOne->setHDMode(eNormalResolution);
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->getWidth(), 80);
    EXPECT_EQ(doubled->getHeight(), 80);

    // The texture icon folder takes generated icons; the writer's answer comes back.
    EXPECT_TRUE(f.icons.saveTextureIcon(plain.get(), IString(L"made.png")));
    EXPECT_TRUE(awOS::doesFileExist(awOS::Filename(wide(f.preferences / "BrushTextureIcons/made.png"))));
    // A name that leads out of the icon folder is refused.
    EXPECT_FALSE(f.icons.saveTextureIcon(plain.get(), IString(L"../outside.png")));
    // A folder with the file's name makes the write fail. mkdir does not create parent folders, so
    // BrushTextureIcons must already be there from the save above.
    ASSERT_EQ(::mkdir((f.preferences / "BrushTextureIcons/taken.png").c_str(), 0700), 0);
    EXPECT_FALSE(f.icons.saveTextureIcon(plain.get(), IString(L"taken.png")));
}

TEST(TpCustomBrushManager, TexturesResolveToTheStockOneFirst)
{
    awTest::TempFolder stock;
    awTest::TempFolder preferences;
    TpCustomBrushManager textures;
    textures.setCommonTexturesDirectory(wide(stock.path()));
    textures.setPreferenceFolder(wide(preferences.path()));
    const std::string user = preferences / "BrushTextures";
    // The two Web.tif files have sides of 8 and 16, so the width read below shows which one was
    // chosen.
    ASSERT_TRUE(writePicture(stock / "Web.tif", 8, "tiff"));
    ASSERT_TRUE(writePicture(user + "/Web.tif", 16, "tiff"));
    ASSERT_TRUE(writePicture(user + "/Mine.tif", 12, "tiff"));

    awOS::Filename file;
    EXPECT_TRUE(textures.getBrushTextureFile(IString(L"Web.tif"), file));
    EXPECT_EQ(iconText(file.path()), stock / "Web.tif");
    aw::Reference<ilSPMemoryImg> web = textures.loadBrushTexture(IString(L"Web.tif"));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->getWidth(), 8);
    // Names from files made elsewhere: the same name in another case.
    aw::Reference<ilSPMemoryImg> mine = textures.loadBrushTexture(IString(L"mine.TIF"));
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->getWidth(), 12);
    // This path would lead back to the existing Mine.tif, yet it is refused: a texture is asked
    // for by name, not by a path with parent steps.
    EXPECT_FALSE(textures.loadBrushTexture(IString(L"../BrushTextures/Mine.tif")));
    EXPECT_FALSE(textures.loadBrushTexture(IString(L"none.tif")));

    // A copy from a missing source makes nothing.
    textures.copyBrushTexture(IString(L"none.tif"), IString(L"copy.tif"), wide(user), wide(stock.path()));
    EXPECT_FALSE(awOS::doesFileExist(awOS::Filename(wide(user + "/copy.tif"))));
    // The third argument is the folder that receives the copy and the fourth is the one it comes
    // from.
    textures.copyBrushTexture(IString(L"Web.tif"), IString(L"copy.tif"), wide(user), wide(stock.path()));
    EXPECT_TRUE(awOS::doesFileExist(awOS::Filename(wide(user + "/copy.tif"))));

    // Saving answers the writer: a folder in the stock file's place makes the write fail.
    EXPECT_TRUE(textures.saveBrushTexture(mine.get(), IString(L"New.tif")));
    EXPECT_TRUE(awOS::doesFileExist(awOS::Filename(wide(user + "/New.tif"))));
    ASSERT_EQ(::mkdir((stock / "Blocked.tif").c_str(), 0700), 0);
    EXPECT_FALSE(textures.saveBrushTexture(mine.get(), IString(L"Blocked.tif")));
    EXPECT_FALSE(textures.saveBrushTexture(nullptr, IString(L"x.tif")));
}
