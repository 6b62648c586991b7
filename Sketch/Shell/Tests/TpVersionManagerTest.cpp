/*
 * Checks the texts and folder paths of the version manager against fixed expected strings. Each
 * test calls makeMeTheOne first, since it reads everything through the shared pointer _theOne. The
 * second test points the data folder at a temporary one, so its expected paths do not depend on
 * the user's own home.
 */
#include "TpAppVersion.h"
#include "TpVersionManager.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

TEST(TpVersionManager, ProductTexts)
{
    TpVersionManager::makeMeTheOne();
    ASSERT_TRUE(TpVersionManager::_theOne);
    const TpVersionManager& v = *TpVersionManager::_theOne;
    EXPECT_EQ(v.consoleVersionString(), awString::IString(L"\nVelloquine Pro 6.2.5.0000 2014 03 12 08 45 (Build 431101)\n"));
    EXPECT_EQ(TpAppVersion::currentVersion()->preferencePath(), awString::IString(L"Varnholt/Velloquine Pro/6.0"));
    EXPECT_EQ(v.productPath(), awString::IString(L"Varnholt/Velloquine Pro/6.0"));
    EXPECT_EQ(TpAppVersion::currentVersion(), TpAppVersion::currentVersion());
    EXPECT_EQ(v.cutIdentifier(), awString::IString(L"201403120846"));
    EXPECT_EQ(v.productVersionWithRevision(), awString::IString(L"6.2.5"));
    // Stops the test when the pointer is null, since the next line dereferences it.
    ASSERT_TRUE(v.autoUpdateNotification());
    EXPECT_FALSE(*v.autoUpdateNotification());
}

TEST(TpVersionManager, UserDataAndWebLinkFolders)
{
    awTest::TempFolder dir;
    awTest::ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
    TpVersionManager::makeMeTheOne();
    const TpVersionManager& v = *TpVersionManager::_theOne;
    // An empty relative path gives the data folder itself, with no separator added at the end.
    EXPECT_EQ(v.preferenceFullPath(L""), awString::IString(dir.path().c_str(), awString::eUTF8));
    EXPECT_EQ(v.preferenceFullPath(L"Varnholt/Velloquine Pro/6.0"),
              awString::IString((dir.path() + "/Varnholt/Velloquine Pro/6.0").c_str(), awString::eUTF8));
    // No "resources" folder beside the test program.
    EXPECT_EQ(v.webLinkPath().length(), 0);
}
