#include "TpFileReplacement.h"

#include "awLog.h"
#include "awLogWriter.h"
#include "awTestChildProcess.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::size_t replacementBaseLength(const std::string& path) { return path.size() - path.rfind('/') - 1; }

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
}
