// The exchange folder: where it is, what is refused in its place, the names of its files and its
// removal, which follows no link.

#include "WQJUtil.h"

#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void wqjTouch(const std::string& path) { std::ofstream(path) << "x"; }

// "xxxxxxxx-xxxxxxxx-xxxxxxxx-xxxxxxxx" in lower-case hexadecimal, then the rest.
bool wqjHasUuidThen(const std::string& name, const std::string& rest)
{
    // The UUID part is 35 characters long: four groups of eight and three dashes.
    if (name.size() != 35 + rest.size() || name.substr(35) != rest)
        return false;
    for (std::size_t i = 0; i < 35; ++i) {
        const char c = name[i];
        // True at 8, 17 and 26, the places of the dashes.
        const bool dash = i % 9 == 8;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

class WQJUtilTest : public ::testing::Test {
protected:
    // WQJUtil remembers its folder between calls, so the one from an earlier test has to be
    // forgotten before this test asks for a folder under its own runtime folder.
    void SetUp() override { WQJUtil::sForgetFolder(); }
    // Runs while the runtime folder and its variable are still in place, as members are destroyed
    // after TearDown.
    void TearDown() override
    {
        (void)WQJUtil::cleanup();
        WQJUtil::sSetUnlinker(nullptr);
    }
    std::string exchange() const { return runtime / "QVX790407AITIFF"; }
    static std::string name(const awString::IString& path) { return fs::path(path.asUTF8()).filename().string(); }

    awTest::TempFolder runtime{"vqWQJRuntime"};
    // Declared after runtime, since it reads that folder's path while being constructed.
    awTest::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path().c_str()};
};

TEST_F(WQJUtilTest, NamesCarryANewUuidTheTagAndTheBaseName)
{
    const awString::IString first = WQJUtil::tmpFilenameExchanging(L"/home/me/art/drawing.tif");
    const awString::IString second = WQJUtil::tmpFilenameExchanging(L"/home/me/art/drawing.tif");
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(fs::path(first.asUTF8()).parent_path().string(), exchange());
    EXPECT_TRUE(wqjHasUuidThen(name(first), ".aicd_dcia.drawing.tiff")) << name(first);
    EXPECT_TRUE(wqjHasUuidThen(name(second), ".aicd_dcia.drawing.tiff")) << name(second);
    EXPECT_NE(name(first), name(second));
    // An empty source path still gives a name, with an underscore as its base.
    EXPECT_TRUE(wqjHasUuidThen(name(WQJUtil::tmpFilenameExchanging(awString::IString())), ".aicd_dcia._.tiff"));

    struct stat st;
    // lstat and not stat, so that a link in this place would be seen as a link and fail the check.
    ASSERT_EQ(::lstat(exchange().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(WQJUtil::hasWQJ());
    EXPECT_TRUE(WQJUtil::WQJBundlePath().isEmpty());
}

TEST_F(WQJUtilTest, WithoutARuntimeFolderTheCachesFolderHoldsIt)
{
    awTest::TempFolder caches("vqWQJCaches");
    awTest::ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", (caches.path() + "/deep/cache").c_str());
    const awString::IString file = WQJUtil::tmpFilenameExchanging(L"a.png");
    EXPECT_EQ(fs::path(file.asUTF8()).parent_path().string(), caches.path() + "/deep/cache/QVX790407AITIFF");
    // The first 35 characters are the UUID, new for each name. The source's own extension .png
    // gives way to .tiff.
    EXPECT_EQ(name(file).substr(35), ".aicd_dcia.a.tiff");
}

TEST_F(WQJUtilTest, AnythingButTheUsersOwnFolderInItsPlaceGivesNoName)
{
    awTest::TempFolder elsewhere("vqWQJTarget");
    wqjTouch(elsewhere / "precious");
    struct Case {
        const char* what;
        void (*plant)(const std::string& place, const std::string& target);
    } cases[] = {
        {"a plain file", [](const std::string& place, const std::string&) { wqjTouch(place); }},
        {"a link to a folder",
         [](const std::string& place, const std::string& target) { fs::create_directory_symlink(target, place); }},
        {"a dangling link", [](const std::string& place, const std::string& target) {
             // The target does not exist, so creating anything through this link would make the
             // entry none appear in the other folder, which is checked below.
             fs::create_symlink(target + "/none", place);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has to be judged afresh, not by what an earlier one left in memory.
        WQJUtil::sForgetFolder();
        // Removes a link itself and not what it points to, here and at the end of the loop.
        fs::remove(exchange());
        c.plant(exchange(), elsewhere.path());
        EXPECT_TRUE(WQJUtil::tmpFilenameExchanging(L"/x/drawing.tif").isEmpty());
        EXPECT_TRUE(WQJUtil::exchangeFolder().isEmpty());
        EXPECT_FALSE(WQJUtil::cleanup());
        EXPECT_TRUE(fs::exists(elsewhere / "precious"));
        EXPECT_FALSE(fs::exists(elsewhere.path() + "/none"));
        fs::remove(exchange());
    }
}

TEST_F(WQJUtilTest, AnOwnFolderOpenToOthersIsClosedAndUsed)
{
    ASSERT_EQ(::mkdir(exchange().c_str(), 0777), 0);
    // mkdir applies the process's umask, so chmod is needed to be sure that the folder starts open
    // to all.
    ASSERT_EQ(::chmod(exchange().c_str(), 0777), 0);
    EXPECT_FALSE(WQJUtil::tmpFilenameExchanging(L"d.tif").isEmpty());
    struct stat st;
    ASSERT_EQ(::lstat(exchange().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(WQJUtilTest, CleanupEmptiesNestedFoldersAndFollowsNoLink)
{
    awTest::TempFolder elsewhere("vqWQJKept");
    wqjTouch(elsewhere / "kept");
    EXPECT_FALSE(WQJUtil::cleanup()); // nothing found or made yet
    const std::string folder = WQJUtil::exchangeFolder().asUTF8();
    ASSERT_EQ(folder, exchange());
    fs::create_directories(folder + "/a/b/c");
    wqjTouch(folder + "/top.tiff");
    wqjTouch(folder + "/a/b/c/deep.tiff");
    fs::create_directory_symlink(elsewhere.path(), folder + "/a/linked");
    fs::create_symlink(elsewhere / "kept", folder + "/a/b/file-link");
    EXPECT_TRUE(WQJUtil::cleanup());
    // symlink_status does not follow links, so a link left in this place would also fail the
    // check.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_TRUE(fs::exists(elsewhere / "kept"));
    EXPECT_EQ(elsewhere.entries().size(), 1u);
    EXPECT_FALSE(WQJUtil::cleanup()); // forgotten
}

TEST_F(WQJUtilTest, CleanupIsFalseWhenADeletionFails)
{
    const std::string folder = WQJUtil::exchangeFolder().asUTF8();
    fs::create_directories(folder + "/a");
    wqjTouch(folder + "/a/stuck.tiff");
    wqjTouch(folder + "/gone.tiff");
    // Refuses one name the way the system call does, with -1 and errno set, and passes the rest on
    // to unlinkat. One failure makes the result false, yet the other file still has to be deleted.
    WQJUtil::sSetUnlinker([](int dir, const char* name, int flags) {
        if (std::strcmp(name, "stuck.tiff") == 0) {
            errno = EPERM;
            return -1;
        }
        return ::unlinkat(dir, name, flags);
    });
    EXPECT_FALSE(WQJUtil::cleanup());
    EXPECT_TRUE(fs::exists(folder + "/a/stuck.tiff"));
    EXPECT_FALSE(fs::exists(folder + "/gone.tiff"));
    WQJUtil::sSetUnlinker(nullptr);
    fs::remove_all(folder);
}

TEST_F(WQJUtilTest, AFolderReplacedByALinkBeforeCleanupIsNotFollowed)
{
    awTest::TempFolder elsewhere("vqWQJSwap");
    wqjTouch(elsewhere / "kept");
    const std::string folder = WQJUtil::exchangeFolder().asUTF8();
    // The folder is new and empty, so a plain remove works. WQJUtil still remembers its path, and
    // cleanup has to look at what is there now before deleting.
    fs::remove(folder);
    fs::create_directory_symlink(elsewhere.path(), folder);
    EXPECT_FALSE(WQJUtil::cleanup());
    EXPECT_TRUE(fs::exists(elsewhere / "kept"));
    // Takes away the link alone; the folder it points to goes with its own object.
    fs::remove(folder);
}
