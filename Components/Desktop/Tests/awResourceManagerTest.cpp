/*
 * Checks how a folder-backed resource manager turns names into pictures, texts, localized strings
 * and paths, and what it answers when nothing matches. The fixture gives each of its tests a
 * manager of its own, so a mode or language set in one does not reach the next. The name test
 * calls the renaming function alone, while the singleton test works on a process-wide pointer and
 * has to put it back. Expected values mirror the files in the test resource folder, so the two
 * must change together.
 */
#include "awFolderResourceManager.h"
#include "awResourceManager.h"

#include <gtest/gtest.h>

#include "awDesktopTestUtil.h"

using awString::IString;
using awDesktopTest::utf8;

namespace resourceManagerTest {


class awResourceManagerTest : public ::testing::Test {
protected:
    awResourceManagerTest() : m_manager(utf8(awDesktopTest::resources())) { m_manager.setLanguages({"en"}); }
    awFolderResourceManager m_manager;
};

}  // namespace resourceManagerTest
using namespace resourceManagerTest;

TEST(awResourceManagerName, HighResolutionNamesGainAt2x)
{
    const struct { EHDMode mode; const wchar_t* name; const wchar_t* expected; } cases[] = {
        {eNormalResolution, L"pen.png", L"pen.png"},
        {eHighResolution, L"pen.png", L"pen@2x.png"},
        {eHighResolution, L"icons/pen.png", L"icons/pen@2x.png"},
        {eHighResolution, L"pen", L"pen@2x."},
        {eHighResolution, L"archive.tar.gz", L"archive.tar@2x.gz"},
        {static_cast<EHDMode>(7), L"pen.png", L"pen.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(IString(c.name).asUTF8());
        IString name(c.name);
        updateImageName(c.mode, name);
        EXPECT_EQ(name, IString(c.expected));
    }
}

TEST_F(awResourceManagerTest, PicturesLoadAsInMemoryImagesWithRowsBottomFirst)
{
    const aw::Reference<ilSPMemoryImg> pen = m_manager.loadImage(IString(L"pen.png"));
    // ASSERT stops the test here on null, since every later step dereferences the picture. The
    // size checks do the same for the read of 24 bytes: 3 x 2 pixels of 4 channels.
    ASSERT_TRUE(pen);
    ASSERT_EQ(pen->resetCheck(), ilStatusOK);
    ASSERT_EQ(pen->getXsize(), 3);
    ASSERT_EQ(pen->getYsize(), 2);
    EXPECT_EQ(pen->getNumChans(), 4);
    EXPECT_EQ(pen->getDataType(), ilUChar);
    EXPECT_EQ(pen->getOrder(), ilInterleaved);
    EXPECT_EQ(pen->getCoordSpace(), ilLowerLeftOrigin);
    // Row 0 is the picture's bottom row: white, black, half-transparent grey; the top row is
    // red, green, blue. The grey (128, 128, 128) at alpha 128 is stored premultiplied.
    const auto* p = static_cast<const std::uint8_t*>(pen->getDataPtr());
    // Each row takes 12 bytes with no padding, so the top row starts at byte 12. The grey is 128 *
    // 128 / 255, about 64.
    const std::vector<int> expected = {255, 255, 255, 255, 0, 0, 0, 255, 64, 64, 64, 128,
                                       255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    EXPECT_EQ(std::vector<int>(p, p + 24), expected);
    EXPECT_EQ(pen->ForceAlphaValid(), 0);
}

TEST_F(awResourceManagerTest, HighResolutionLooksUpAt2xAndFallsBack)
{
    // The last column tells whether an @2x file was found, not which mode was asked for:
    // only1x.png gives false in high resolution. The brush rows run high then normal on one
    // manager, so a picture kept from the first mode would show up as 2 x 2 instead of 1 x 1.
    const struct { EHDMode mode; const wchar_t* name; int width, height; bool high; } cases[] = {
        {eNormalResolution, L"pen.png", 3, 2, false},
        {eHighResolution, L"pen.png", 6, 4, true},
        {eHighResolution, L"only1x.png", 2, 2, false},     // no variant shipped: the normal picture
        {eHighResolution, L"icons/brush.png", 2, 2, true},
        {eNormalResolution, L"icons/brush.png", 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(IString(c.name).asUTF8());
        m_manager.setHDMode(c.mode);
        EXPECT_EQ(m_manager.mode(), c.mode);
        const aw::Reference<ilSPMemoryImg> picture = m_manager.loadImage(IString(c.name));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->getXsize(), c.width);
        EXPECT_EQ(picture->getYsize(), c.height);
        // Starts as the opposite of the expected value, so a call that never writes the flag fails
        // the check.
        bool high = !c.high;
        EXPECT_NE(m_manager.resolveImagePath(IString(c.name), &high).length(), 0u);
        EXPECT_EQ(high, c.high);
    }
}

TEST_F(awResourceManagerTest, MissingOrDamagedPicturesAreNull)
{
    for (EHDMode mode : {eNormalResolution, eHighResolution}) {
        m_manager.setHDMode(mode);
        // Besides absent and undecodable files, this covers the empty name, a path that climbs out
        // with ".." and an absolute path.
        for (const wchar_t* name : {L"missing.png", L"broken.png", L"utf8.txt", L"", L"../Desktop/resources/pen.png",
                                    L"/etc/hostname"}) {
            SCOPED_TRACE(IString(name).asUTF8());
            EXPECT_FALSE(m_manager.loadImage(IString(name)));
        }
    }
    EXPECT_EQ(m_manager.getImageFullPath(IString(L"missing.png")).length(), 0u);
    // The loop leaves the manager in high resolution, yet the plain path is expected: this call
    // does not apply the @2x lookup.
    EXPECT_EQ(m_manager.getImageFullPath(IString(L"pen.png")), utf8(awDesktopTest::resources() + "/pen.png"));
}

TEST_F(awResourceManagerTest, TextResourcesLoadAsUTF8OrMacOSRoman)
{
    EXPECT_EQ(m_manager.loadText(IString(L"utf8.txt")), IString(L"Gr\u00fc\u00dfe \u2013 \u00bd \u2713\n"));
    // The bytes are not valid UTF-8: the second reading, Mac OS Roman, takes them.
    EXPECT_EQ(m_manager.loadText(IString(L"roman.txt")), IString(L"caf\u00e9 \u2022 \u201cquoted\u201d\n"));
    EXPECT_EQ(m_manager.loadText(IString(L"missing.txt")).length(), 0u);
}

TEST_F(awResourceManagerTest, LocalizedStringsFollowLanguageTableAndDefault)
{
    EXPECT_EQ(m_manager.localizedString(IString(L"Greeting")), IString(L"Hello \"you\"\n"));
    // Languages are tried in order, and English still answers though this list omits it.
    m_manager.setLanguages({"de_CH", "de"});
    EXPECT_EQ(m_manager.localizedString(IString(L"Cancel")), IString(L"Abbrechen"));
    EXPECT_EQ(m_manager.localizedString(IString(L"Greeting")), IString(L"Gr\u00fc\u00df dich"));
    EXPECT_EQ(m_manager.localizedString(IString(L"EnglishOnly")), IString(L"English"));  // falls through to en
    EXPECT_EQ(m_manager.localizedString(IString(L"Unknown key")), IString(L"Unknown key"));
    EXPECT_EQ(m_manager.localizedStringWithDefaultValue(IString(L"Unknown"), IString(L"Fallback")), IString(L"Fallback"));
    // The default is used just when the lookup fails; a translated key wins over it.
    EXPECT_EQ(m_manager.localizedStringWithDefaultValue(IString(L"Cancel"), IString(L"Fallback")), IString(L"Abbrechen"));
    EXPECT_EQ(m_manager.localizedStringFromTable(IString(L"Layers"), IString(L"Panes")), IString(L"Ebenen"));
    // Cancel is translated in the default table, but a lookup in a named table does not go on to
    // that one and returns the key.
    EXPECT_EQ(m_manager.localizedStringFromTable(IString(L"Cancel"), IString(L"Panes")), IString(L"Cancel"));
    EXPECT_EQ(m_manager.localizedStringFromTableWithDefaultValue(IString(L"X"), IString(L"NoSuchTable"), IString(L"D")),
              IString(L"D"));
}

TEST_F(awResourceManagerTest, PathForResourceFindsFilesInSubfoldersOnly)
{
    EXPECT_EQ(m_manager.pathForResource(IString(L"index"), IString(L"html"), IString(L"Help")),
              utf8(awDesktopTest::resources() + "/Help/index.html"));
    // An empty subfolder does not search Help, though the next check shows that language folders
    // are searched.
    EXPECT_EQ(m_manager.pathForResource(IString(L"index"), IString(L"html"), IString()).length(), 0u);
    EXPECT_EQ(m_manager.pathForResource(IString(L"Localizable"), IString(L"strings"), IString()),
              utf8(awDesktopTest::resources() + "/en.lproj/Localizable.strings"));
    EXPECT_EQ(m_manager.pathForResource(IString(L"pen"), IString(L"png"), IString(L"../resources")).length(), 0u);
}

TEST(awResourceManagerSingleton, MakeMeTheOneAnswersThePlatformManagerOnceInstalled)
{
    awResourceManager::_theOne = nullptr;
    awResourceManager::makeMeTheOne();
    ASSERT_NE(awResourceManager::_theOne, nullptr);
    EXPECT_NE(dynamic_cast<awFolderResourceManager*>(awResourceManager::_theOne), nullptr);
    awResourceManager* portable = awResourceManager::_theOne;
    awResourceManager::makeMeTheOne();
    EXPECT_EQ(awResourceManager::_theOne, portable);  // made once

    // Lives on the stack, so the static pointers to it must be cleared before the test ends. The
    // folder need not exist because just the address is compared.
    awFolderResourceManager platform(IString(L"/nonexistent"));
    awResourceManager::installPlatformManager(&platform);
    // An installed platform manager replaces the portable one even though that was already made.
    awResourceManager::makeMeTheOne();
    EXPECT_EQ(awResourceManager::_theOne, &platform);
    awResourceManager::installPlatformManager(nullptr);
    awResourceManager::_theOne = nullptr;

    // The default folder is "resources" beside this test program.
    const std::string folder = awFolderResourceManager::defaultFolder().asUTF8();
    // "/resources" has 10 characters, so a path of 25 is compared from position 15.
    EXPECT_EQ(folder.substr(folder.size() - 10), "/resources");
}
