#include "TpFileReplacement.h"

#include "awLog.h"
#include "awLogWriter.h"
#include "awTestChildProcess.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::size_t replacementBaseLength(const std::string& path) { return path.size() - path.rfind('/') - 1; }

// The names in folder, sorted; empty when it cannot be read.
std::vector<std::string> replacementTestEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(TpFileReplacement, ReplacesTheFileALinkNamesAndKeepsTheLink)
{
    awTest::TempFolder dir;
    const std::string real = dir / "real.tif";
    const std::string link = dir / "link.tif";
    ASSERT_TRUE(awTest::writeFile(real, "old"));
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);

    const std::string target = TpFileReplacement::sResolveTarget(link);
    char resolved[PATH_MAX];
    ASSERT_TRUE(::realpath(real.c_str(), resolved));
    EXPECT_EQ(target, resolved);
    const std::string temporary = TpFileReplacement::sMakeTemporary(target);
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(temporary.substr(temporary.size() - 4), ".tif");
    ASSERT_TRUE(awTest::writeFile(temporary, "new"));
    ASSERT_TRUE(TpFileReplacement::sReplace(temporary, target));

    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(awTest::readFile(link), "new");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.tif", "real.tif"}));

    // A name near the folder's limit (ending in two-byte characters) still gets a temporary file
    // beside it.
    std::string longTarget;
    for (int i = 0; i < 25; ++i)
        longTarget += "\xC3\xA9";
    longTarget = dir / (std::string(196, 'a') + longTarget + ".tif");
    ASSERT_EQ(replacementBaseLength(longTarget), 250u);
    const std::string longTemporary = TpFileReplacement::sMakeTemporary(longTarget);
    ASSERT_FALSE(longTemporary.empty());
    EXPECT_EQ(longTemporary.substr(longTemporary.size() - 4), ".tif");
    ASSERT_TRUE(awTest::writeFile(longTemporary, "long"));
    ASSERT_TRUE(TpFileReplacement::sReplace(longTemporary, longTarget));
    EXPECT_EQ(awTest::readFile(longTarget), "long");

    // Two temporary files for one target never share a name.
    const std::string first = TpFileReplacement::sMakeTemporary(target);
    const std::string second = TpFileReplacement::sMakeTemporary(target);
    EXPECT_NE(first, second);
    ::unlink(first.c_str());
    ::unlink(second.c_str());
}

TEST(TpFileReplacement, NewFilesGetTheModeTheMaskAllows)
{
    awTest::TempFolder dir;
    const std::string target = dir / "new.png";
    const mode_t previous = ::umask(027);
    const std::string temporary = TpFileReplacement::sMakeTemporary(target);
    ASSERT_TRUE(awTest::writeFile(temporary, "new"));
    const bool replaced = TpFileReplacement::sReplace(temporary, target);
    ::umask(previous);
    ASSERT_TRUE(replaced);
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(TpFileReplacement, ReplacedFileKeepsItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged process may give a file to another user";
    awTest::TempFolder dir;
    const std::string target = dir / "theirs.tif";
    ASSERT_TRUE(awTest::writeFile(target, "old"));
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    const std::string temporary = TpFileReplacement::sMakeTemporary(target);
    ASSERT_TRUE(awTest::writeFile(temporary, "new"));
    ASSERT_TRUE(TpFileReplacement::sReplace(temporary, target));
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(awTest::readFile(target), "new");
}

namespace {

// Counts the lines of the category log.
class CountingLogWriter final : public awLogWriter {
public:
    void log(const char*, const char*, std::va_list) override { ++lines; }
    void wlog(const char*, const wchar_t*, std::va_list) override { ++lines; }
    int lines = 0;
};

} // namespace

TEST(TpFileReplacement, FolderThatRefusesNewFilesFallsBackToACopy)
{
    awTest::TempFolder dir;
    awTest::TempFolder caches;
    ASSERT_EQ(::chmod(caches.path().c_str(), 0777), 0);
    awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
    const std::string folder = dir / "shared";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string target = folder + "/drawing.tif";
    ASSERT_TRUE(awTest::writeFile(target, "old"));
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);

    // As another user: the folder takes no new file, but the file itself may be written.
    const awTest::ChildOutcome outcome = awTest::runInChild(
        [&] {
            CountingLogWriter writer;
            awLog::setLogWriter(&writer);
            awLog::enable();
            awLog::enableCategory("save");
            const std::string temporary = TpFileReplacement::sMakeTemporary(target);
            if (temporary.empty() || temporary.rfind(caches.path(), 0) != 0)
                return 1;
            if (!awTest::writeFile(temporary, "new") || !TpFileReplacement::sReplace(temporary, target))
                return 2;
            if (awTest::exists(temporary))
                return 3;
            return writer.lines == 1 ? 0 : 4;
        },
        awTest::ChildLimits{-1, true});
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(awTest::readFile(target), "new");
    // The copy of the old bytes is gone with the temporary file.
    EXPECT_EQ(replacementTestEntries(caches / "Velloquine Pro"), std::vector<std::string>{});
}

TEST(TpFileReplacement, AFailedCopyOverPutsTheOldBytesBack)
{
    awTest::TempFolder dir;
    awTest::TempFolder caches;
    awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
    const std::string target = dir / "drawing.tif";
    std::string oldBytes, newBytes;
    for (int i = 0; i < 3000; ++i)
        oldBytes.push_back(static_cast<char>(i * 7 + 1));
    for (int i = 0; i < 9000; ++i)
        newBytes.push_back(static_cast<char>(i * 13 + 5));
    ASSERT_TRUE(awTest::writeFile(target, oldBytes));
    // Written in the cache folder, as when the target's folder takes no new file.
    const std::string cache = TpFileReplacement::sCacheFolder();
    ASSERT_FALSE(cache.empty());
    const std::string temporary = cache + "/incoming.tif";
    ASSERT_TRUE(awTest::writeFile(temporary, newBytes));

    // The disk fills mid-copy: the old bytes (and their copy aside) fit under the limit, the new
    // ones do not.
    const awTest::ChildOutcome outcome =
        awTest::runInChild([&] { return TpFileReplacement::sReplace(temporary, target) ? 1 : 0; },
                           awTest::ChildLimits{4096, false});
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(awTest::readFile(target) == oldBytes) << "the old file was damaged";
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"drawing.tif"});
    // Only the caller's temporary is left, for the caller to remove.
    EXPECT_EQ(replacementTestEntries(cache), std::vector<std::string>{"incoming.tif"});
}

TEST(TpFileReplacement, TemporariesOfAKilledSaveGoWithTheNextSave)
{
    awTest::TempFolder dir;
    const std::string target = dir / "drawing.tif";
    ASSERT_TRUE(awTest::writeFile(target, "old"));
    // A save killed while writing its temporary file.
    const awTest::ChildOutcome killed = awTest::runInChild([&] {
        const std::string temporary = TpFileReplacement::sMakeTemporary(target);
        if (temporary.empty() || !awTest::writeFile(temporary, "half"))
            return 1;
        ::raise(SIGKILL);
        return 2;
    });
    ASSERT_EQ(killed.signal, SIGKILL);
    ASSERT_EQ(dir.entries().size(), 2u);
    // Another save of the same drawing still running keeps its temporary.
    const std::string running = TpFileReplacement::sMakeTemporary(target);
    ASSERT_FALSE(running.empty());
    const std::string next = TpFileReplacement::sMakeTemporary(target);
    ASSERT_FALSE(next.empty());
    std::vector<std::string> expected = {"drawing.tif", running.substr(running.rfind('/') + 1),
                                         next.substr(next.rfind('/') + 1)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.entries(), expected);
}

TEST(TpFileReplacement, AFolderIsNeverATarget)
{
    awTest::TempFolder dir;
    const std::string target = dir / "out.tif";
    ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
    EXPECT_EQ(TpFileReplacement::sMakeTemporary(target), "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.tif"});
}
