/*
 * Checks two things about stored preferences: the order in which reset handlers are called, and
 * where the preference file is placed. For the first, recorders append each call to one shared
 * log, which is compared with the exact sequence expected. For the second, each test points
 * XDG_DATA_HOME or HOME into a temporary folder before calling setLocation, then compares the
 * resulting path and looks at the folders on disk.
 */
#include "awPersistentData.h"
#include "awPersistentDataIO.h"
#include "awPreferenceResetEventHandler.h"
#include "awUserPreferenceIO.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace awPersistentDataTestLocal {

using awString::IString;

std::string utf8(const IString& s)
{
    return std::string(s.asUTF8());
}

// Writes each call as name, phase and the type's number, such as "a data 15", so a single
// comparison covers which handlers ran, in what order and with which type. The log is borrowed and
// must outlive the recorder.
class Recorder : public awPreferenceResetEventHandler {
public:
    Recorder(const char* name, std::vector<std::string>* log) : m_name(name), m_log(log) {}
    void OnToResetData(awPersistentData::PrefResetType type) override
    {
        m_log->push_back(m_name + " data " + std::to_string(type));
    }
    void OnToUpdateUI(awPersistentData::PrefResetType type) override
    {
        m_log->push_back(m_name + " ui " + std::to_string(type));
    }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

TEST(awPersistentData, ResetResetsEveryHandlersDataBeforeAnyUserInterface)
{
    std::vector<std::string> log;
    Recorder a("a", &log), b("b", &log);
    awPersistentData::registerResetHandler(&a);
    awPersistentData::registerResetHandler(&b);
    awPersistentData::registerResetHandler(&a);   // twice: called twice
    // A null handler adds no entry: the log below has three calls per phase, for a, b and a.
    awPersistentData::registerResetHandler(nullptr);
    awPersistentData::reset(awPersistentData::eResetAllPreferences);
    EXPECT_EQ(log, std::vector<std::string>({"a data 15", "b data 15", "a data 15", "a ui 15", "b ui 15",
                                             "a ui 15"}));

    log.clear();
    // The earliest registration goes: a, b, a becomes b, a, which is why b comes first in the next
    // log.
    awPersistentData::revokeResetHandler(&a);     // one registration only
    awPersistentData::reset(awPersistentData::eResetBrushPalette);
    EXPECT_EQ(log, std::vector<std::string>({"b data 1", "a data 1", "b ui 1", "a ui 1"}));

    log.clear();
    {
        Recorder gone("gone", &log);
        awPersistentData::registerResetHandler(&gone);
    }   // revoked by its destruction
    awPersistentData::revokeResetHandler(&a);
    awPersistentData::revokeResetHandler(&b);
    awPersistentData::revokeResetHandler(&b);     // absent: nothing
    // With the list empty nothing may be logged; an entry from gone would mean a call through a
    // pointer to a destroyed object.
    awPersistentData::reset(awPersistentData::eResetWindowLayout);
    EXPECT_TRUE(log.empty());
}

class PersistentDataLocation : public ::testing::Test {
protected:
    awTest::TempFolder m_folder;
    // Initialised from m_folder, so it has to be declared after it.
    const std::string m_root = m_folder.path();
};

TEST_F(PersistentDataLocation, SetLocationMakesEveryMissingLevelInTheDataFolder)
{
    const std::string data = m_root + "/xdg/data";   // the data folder itself is missing too
    awTest::ScopedEnv xdg("XDG_DATA_HOME", data.c_str());
    awUserPreferenceIO io;
    ASSERT_TRUE(io.setLocation(awOS::Filename(IString(L"Maker/Product/6.0"))));
    EXPECT_EQ(utf8(io.testPath().path()), data + "/Maker/Product/6.0/userPreferences.xml");
    EXPECT_TRUE(std::filesystem::is_directory(data + "/Maker/Product/6.0"));

    // An existing folder is kept as it is.
    awTest::writeFile(data + "/Maker/Product/6.0/keep.txt", "x");
    awUserPreferenceIO again;
    EXPECT_TRUE(again.setLocation(awOS::Filename(IString(L"Maker/Product/6.0"))));
    EXPECT_TRUE(std::filesystem::exists(data + "/Maker/Product/6.0/keep.txt"));

    // Another file of the same format in the same folder.
    again.testSetFilename(awOS::Filename(IString(L"updateCheck.xml")));
    EXPECT_EQ(utf8(again.testPath().path()), data + "/Maker/Product/6.0/updateCheck.xml");
}

TEST_F(PersistentDataLocation, WithoutXdgDataHomeTheFolderIsBelowHome)
{
    // A relative value counts as unset, so the folder falls back to .local/share below HOME.
    awTest::ScopedEnv xdg("XDG_DATA_HOME", "relative/paths/are/ignored");
    awTest::ScopedEnv home("HOME", m_root.c_str());
    EXPECT_EQ(utf8(awPersistentDataIO::sUserDataFolder().path()), m_root + "/.local/share");
    awUserPreferenceIO io;
    ASSERT_TRUE(io.setLocation(awOS::Filename(IString(L"App"))));
    EXPECT_EQ(utf8(io.testPath().path()), m_root + "/.local/share/App/userPreferences.xml");
    EXPECT_TRUE(std::filesystem::is_directory(m_root + "/.local/share/App"));
}

TEST_F(PersistentDataLocation, AFolderThatCannotBeMadeAnswersFalseAndKeepsThePath)
{
    // A regular file stands where a parent folder is needed, so creating anything below it fails
    // whatever the user's permissions.
    awTest::writeFile(m_root + "/file", "x");
    awTest::ScopedEnv xdg("XDG_DATA_HOME", (m_root + "/file/below").c_str());
    awUserPreferenceIO io;
    EXPECT_FALSE(io.setLocation(awOS::Filename(IString(L"App"))));
    // Still the bare file name, with no folder in front.
    EXPECT_EQ(utf8(io.testPath().path()), "userPreferences.xml");
}

} // namespace awPersistentDataTestLocal
