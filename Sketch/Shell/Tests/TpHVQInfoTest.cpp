/*
 * Checks what the product's info object tells its client while the user's data folder is
 * redirected to a temporary one. The configuration folder appears only when its path is asked for,
 * and reports are switched off by a variable's presence, whatever its text.
 */
#include "TpHVQInfo.h"

#include "TpVersionManager.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <string>

TEST(TpHVQInfo, TellsTheClientTheProductAndMakesItsDataFolder)
{
    awTest::TempFolder dir;
    awTest::ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
    TpVersionManager::makeMeTheOne();
    const TpHVQInfo info;
    EXPECT_EQ(info.getProductName(), awString::IString(L"Velloquine Pro"));
    EXPECT_EQ(info.getRegistryVersion(), awString::IString(L"6.0"));
    EXPECT_EQ(info.getBuildVersion(), awString::IString(L"201403120846-431101"));
    EXPECT_EQ(info.getLocaleID(), 1033);
    EXPECT_EQ(info.getResourcePath().length(), 0u);
    EXPECT_EQ(info.getBinPath(), TpVersionManager::programFolder());
    const std::string data = dir.path() + "/Varnholt/Velloquine Pro/6.0";
    // Creating the object and calling the getters above must leave the disk alone;
    // getConfigurePath below both names the folder and makes it.
    EXPECT_FALSE(awTest::exists(data));
    EXPECT_EQ(info.getConfigurePath(), awString::IString(data.c_str(), awString::eUTF8));
    EXPECT_TRUE(awTest::exists(data));
}

TEST(TpHVQInfo, ReportsAreOffWhenTheVariableIsSetEvenEmpty)
{
    const TpHVQInfo info;
    {
        awTest::ScopedEnv off("QVX_TURN_OFF_HVQ", nullptr);
        EXPECT_FALSE(info.ingoreSendReport());
    }
    awTest::ScopedEnv off("QVX_TURN_OFF_HVQ", "");
    EXPECT_TRUE(info.ingoreSendReport());
}

TEST(TpHVQInfo, AProcessThatDidNotEnableItNeitherStartsNorFinishes)
{
    awTest::TempFolder dir;
    awTest::ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
    TpVersionManager::makeMeTheOne();
    TpHVQInfo::startErrorReport();
    TpHVQInfo::finishErrorReport();
    // An empty folder shows that both calls returned without writing, and that finishing after a
    // start that did nothing is allowed.
    EXPECT_TRUE(dir.entries().empty());
}
