/*
 * Exercises file status, copying, deletion, existence checks, temporary names and directory
 * walking against the real file system. Tests that create files do so in a TempFolder of their
 * own, pass paths through fn(), and then read the disk back, so a wrong side effect shows even
 * when the returned error code looks right. Refusals and failures are checked by code and by
 * message, since several different failures share code 1. Environment variables that steer the
 * code under test are set through ScopedEnv before the call that reads them. ASSERT is used where
 * later steps would mean nothing after a failure, EXPECT elsewhere.
 */
#include "awOSDirectoryIterator.h"
#include "awOSFileStatus.h"
#include "awOSFileUtils.h"
#include "awTestChildProcess.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

awOS::Filename fn(const std::string& s)
{
    return awOS::Filename(awString::IString(s.c_str(), awString::eUTF8));
}

std::string text(const awOS::Filename& f)
{
    return f.path().asUTF8();
}

// Lists the entries in the order the iterator visits them, marking folders with a trailing "/" so
// that one string shows both name and kind. pruneName is matched as a suffix of the full path. A
// matching entry is still listed, because it is recorded before prune() is called; only its
// children are left out.
std::vector<std::string> walk(const std::string& root, const char* pruneName = nullptr)
{
    std::vector<std::string> seen;
    for (awOS::DirectoryIterator it{awString::IString(root.c_str(), awString::eUTF8)}; it.valid(); it.next()) {
        const std::string name = it.getName().asUTF8();
        seen.push_back(name + (it.onDirectory() ? "/" : ""));
        // The size test must come first: for a name shorter than the suffix the subtraction would
        // wrap round, and compare() would throw for a position past the end.
        if (pruneName && name.size() >= std::string(pruneName).size() &&
            name.compare(name.size() - std::string(pruneName).size(), std::string::npos, pruneName) == 0)
            it.prune();
    }
    return seen;
}

} // namespace

TEST(awOSFileStatus, StartsAndResetsEmpty)
{
    // Every field gets a value other than its empty one first, so the checks after reset() can't
    // pass merely because a field was never set.
    awOS::FileStatus s;
    s.setExists(true);
    s.setIsReadable(true);
    s.setIsWritable(true);
    s.setIsDirectory(true);
    s.setIsFile(true);
    s.setIsRemote(true);
    s.setSize(5'000'000'000LL);   // beyond 32 bits
    // Both dates exceed 2,147,483,647, the largest signed 32-bit value, so a narrower field would
    // change them.
    s.setCreationDate(4'000'000'000LL);
    s.setLastModification(4'100'000'000LL);
    s.setOwner(awString::CString("me"));
    s.setGroup(awString::CString("us"));
    EXPECT_EQ(s.size(), 5'000'000'000LL);
    EXPECT_EQ(s.lastModification(), 4'100'000'000LL);
    s.reset();
    EXPECT_FALSE(s.exists() || s.isReadable() || s.isWritable() || s.isDirectory() || s.isFile() || s.isRemote());
    EXPECT_EQ(s.size(), 0);
    EXPECT_EQ(s.creationDate(), 0);
    EXPECT_EQ(s.lastModification(), 0);
    EXPECT_EQ(s.owner().length(), 0u);
    EXPECT_EQ(s.group().length(), 0u);
}

TEST(awOSFileCopy, CopiesAndReplacesOnlyWhenAllowed)
{
    awTest::TempFolder dir;
    const std::string big(10000, 'z');
    awTest::writeFile(dir / "src", big);
    // With overwrite false the copy must still succeed, as the target does not exist yet.
    ASSERT_EQ(awOS::fileCopy(fn(dir / "src"), fn(dir / "new"), false).code(), 0);
    EXPECT_EQ(awTest::readFile(dir / "new"), big);

    // An empty source has nothing to write but must still produce a target. Existence is checked
    // separately so that the test does not rest on an empty read alone.
    awTest::writeFile(dir / "empty", "");
    ASSERT_EQ(awOS::fileCopy(fn(dir / "empty"), fn(dir / "empty2"), false).code(), 0);
    EXPECT_TRUE(awTest::exists(dir / "empty2"));
    EXPECT_EQ(awTest::readFile(dir / "empty2"), "");

    // Overwrite replaces the content and keeps the old file's permissions; the replacement a
    // killed copy over it left goes too.
    awTest::writeFile(dir / "old", "old");
    // The instance of the killed copy has ended: its lock file is there, and nobody holds its lock.
    awTest::TempFolder caches;
    // Must be set before the copy, which then finds the lock file planted below rather than one in
    // the user's real cache. caches is declared first and therefore outlives this variable.
    awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
    const std::string killedCopy = "0123456789abcdef";
    ASSERT_TRUE(std::filesystem::create_directories(caches / "Velloquine Pro/temporaries"));
    ASSERT_TRUE(awTest::writeFile(caches / ("Velloquine Pro/temporaries/" + killedCopy + ".lock"), ""));
    // The stale name carries the same 16 characters as the lock file:
    // ".old.vq0123456789abcdef-aB3xYz" belongs to "0123456789abcdef.lock". That shared part ties
    // the leftover to an ended instance, which is what allows the next copy over "old" to remove
    // it.
    const std::string stale = dir / (".old.vq" + killedCopy + "-aB3xYz");
    awTest::writeFile(stale, "half");
    ::chmod((dir / "old").c_str(), 0640);
    ASSERT_EQ(awOS::fileCopy(fn(dir / "src"), fn(dir / "old"), true).code(), 0);
    EXPECT_EQ(awTest::readFile(dir / "old"), big);
    EXPECT_FALSE(awTest::exists(stale));
    struct stat info;
    ASSERT_EQ(::stat((dir / "old").c_str(), &info), 0);
    // The mask drops the file type bits from st_mode. 0640 differs from the 0644 a new file gets
    // under the common umask 022, so a replacement with default permissions would be noticed.
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // Through a link, the linked file is replaced and the link stays a link.
    awTest::writeFile(dir / "real", "real");
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(awOS::fileCopy(fn(dir / "src"), fn(dir / "link"), true).code(), 0);
    EXPECT_EQ(awTest::readFile(dir / "real"), big);
    // lstat looks at the link itself; stat would follow it and describe "real", hiding a link that
    // had been replaced by a file.
    ASSERT_EQ(::lstat((dir / "link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    // No stray replacement files remain.
    int entries = 0;
    for (awOS::DirectoryIterator it{awString::IString(dir.path().c_str(), awString::eUTF8)}; it.valid(); it.next())
        ++entries;
    // The walk counts the root folder as one entry, then src, new, empty, empty2, old, real and
    // link.
    EXPECT_EQ(entries, 1 + 7);
}

TEST(awOSFileCopy, RefusalsLeaveTheTargetUnchanged)
{
    awTest::TempFolder dir;
    awTest::writeFile(dir / "doc", "document");
    awTest::writeFile(dir / "other", "other");
    // The same file under a second name: copying "doc" onto it has to be recognised by file
    // identity, as comparing paths would see two different files.
    ASSERT_EQ(::link((dir / "doc").c_str(), (dir / "hardlink").c_str()), 0);
    ::mkdir((dir / "folder").c_str(), 0777);
    // Nobody ever opens these FIFOs' other ends: a copy that opened one would wait for ever.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // The relative target is resolved from the link's own folder, so it reaches the FIFO beside
    // it.
    ASSERT_EQ(::symlink("pipe", (dir / "to-pipe").c_str()), 0);

    // Each row gives a copy, the expected code and exact message, and a file that must keep its
    // content. Where the target is a folder or FIFO, the source is the file read back, since
    // reading the FIFO would block. In these rows 5 means source and target are one file, 4 a
    // target that is no regular file, 3 an existing target without overwrite, 2 a missing source
    // and 1 a source that can't be opened.
    const struct {
        const char* from;
        const char* to;
        bool overwrite;
        int code;
        // Owns its text because the rows build it by concatenation; a pointer into such a
        // temporary would dangle once the table is initialised.
        std::string message;
        const char* untouched;
        const char* content;
    } cases[] = {
        {"doc", "doc", true, 5, "Can't copy " + (dir / "doc") + " to itself.", "doc", "document"},
        {"doc", "hardlink", true, 5, "Can't copy " + (dir / "doc") + " to itself.", "doc", "document"},
        {"other", "folder", true, 4, "Qualified destination file " + (dir / "folder") + " is a directory.",
         "other", "other"},
        {"other", "doc", false, 3,
         "File " + (dir / "doc") + " exists, and 'overwrite' flag is not specified.", "doc", "document"},
        {"missing", "doc", true, 2, "No such file or directory", "doc", "document"},
        {"other", "pipe", true, 4, "Destination " + (dir / "pipe") + " is a device or FIFO, not a regular file.",
         "other", "other"},
        {"other", "to-pipe", true, 4,
         "Destination " + (dir / "to-pipe") + " is a device or FIFO, not a regular file.", "other", "other"},
        {"pipe", "doc", true, 1, "Can't open " + (dir / "pipe") + " for reading", "doc", "document"},
    };
    // The rows share one folder and run in order, so a copy that wrongly succeeded could also
    // upset the rows after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        const awUtil::Error e = awOS::fileCopy(fn(dir / c.from), fn(dir / c.to), c.overwrite);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(std::string(e.message()), c.message);
        EXPECT_EQ(awTest::readFile(dir / c.untouched), c.content);
    }
    EXPECT_EQ(awTest::readFile(dir / "hardlink"), "document");
    // The refused folder target is still an empty folder: nothing was copied into it.
    struct stat folderInfo;
    ASSERT_EQ(::lstat((dir / "folder").c_str(), &folderInfo), 0);
    EXPECT_TRUE(S_ISDIR(folderInfo.st_mode));
    // rmdir succeeds only on an empty folder, so the result 0 is itself the proof that nothing was
    // left inside.
    EXPECT_EQ(::rmdir((dir / "folder").c_str()), 0);
}

TEST(awOSFileCopy, ReadAndWriteFailuresHaveTheirOwnMessages)
{
    awTest::TempFolder dir;
    awTest::writeFile(dir / "src", "data");

    // A folder is no file to read: refused before anything is made.
    ::mkdir((dir / "folder").c_str(), 0777);
    awUtil::Error e = awOS::fileCopy(fn(dir / "folder"), fn(dir / "out"), false);
    EXPECT_EQ(e.code(), 1);
    EXPECT_EQ(std::string(e.message()), "Can't open " + (dir / "folder") + " for reading");
    EXPECT_FALSE(awTest::exists(dir / "out"));

    // A device is never written, not even a full one.
    if (::access("/dev/full", W_OK) == 0) {
        e = awOS::fileCopy(fn(dir / "src"), fn("/dev/full"), true);
        EXPECT_EQ(e.code(), 4);
        EXPECT_EQ(std::string(e.message()), "Destination /dev/full is a device or FIFO, not a regular file.");
    }

    // Writing past the file-size limit.
    const awTest::ChildOutcome full = awTest::runInChild(
        [&] {
            // The child can report back only through its exit status, so code and message are
            // compared here and reduced to 0 for a match, 1 otherwise.
            const awUtil::Error w = awOS::fileCopy(fn(dir / "src"), fn(dir / "big"), false);
            return w.code() == 1 && std::string(w.message()) == "Error writing file " + (dir / "big") + "." ? 0 : 1;
        },
        awTest::ChildLimits{2, false});
    ASSERT_TRUE(full.ran);
    EXPECT_EQ(full.exitCode, 0);
    // A copy that fails while writing must take its partial target away with it.
    EXPECT_FALSE(awTest::exists(dir / "big"));

    // A target folder that does not exist.
    e = awOS::fileCopy(fn(dir / "src"), fn(dir / "nowhere/out"), false);
    EXPECT_EQ(e.code(), 1);
    EXPECT_EQ(std::string(e.message()), "Can't create " + (dir / "nowhere/out"));

    // A percent sign in a name is not expanded.
    awTest::writeFile(dir / "100%s", "p");
    // Copying the file onto itself is a simple way to get its name into an error message. Were the
    // message used as a format string, "%s" would be replaced or read a missing argument.
    e = awOS::fileCopy(fn(dir / "100%s"), fn(dir / "100%s"), true);
    EXPECT_EQ(std::string(e.message()), "Can't copy " + (dir / "100%s") + " to itself.");
}

TEST(awOSFileUtils, DeleteAndExistence)
{
    awTest::TempFolder dir;
    awTest::writeFile(dir / "f", "f");
    ::mkdir((dir / "d").c_str(), 0777);

    EXPECT_TRUE(awOS::doesFileExist(fn(dir / "f")));
    // Existence covers folders as well as files; telling them apart is the job of the directory
    // test below.
    EXPECT_TRUE(awOS::doesFileExist(fn(dir / "d")));
    EXPECT_FALSE(awOS::doesFileExist(fn(dir / "missing")));
    EXPECT_TRUE(awOS_DoesFileExistW(awString::IString((dir / "f").c_str(), awString::eUTF8).asWChar()));
    EXPECT_FALSE(awOS_DoesFileExistW(nullptr));

    // A folder test must not answer yes for a file.
    EXPECT_TRUE(awOS_DoesDirectoryExist((dir / "d").c_str()));
    // Doubled and trailing slashes must not change the answer.
    EXPECT_TRUE(awOS_DoesDirectoryExist((dir.path() + "//d/").c_str()));
    EXPECT_FALSE(awOS_DoesDirectoryExist((dir / "f").c_str()));
    EXPECT_FALSE(awOS_DoesDirectoryExist((dir / "missing").c_str()));

    EXPECT_EQ(awOS::fileDelete(fn(dir / "f")).code(), 0);
    EXPECT_FALSE(awOS::doesFileExist(fn(dir / "f")));
    // The second delete finds nothing, and the error carries the system's own text for a missing
    // file.
    const awUtil::Error e = awOS::fileDelete(fn(dir / "f"));
    EXPECT_EQ(e.code(), 1);
    EXPECT_EQ(std::string(e.message()), "No such file or directory");
}

TEST(awOSFileUtils, CopyFileToWReportsOnlyFailure)
{
    awTest::TempFolder dir;
    awTest::writeFile(dir / "a", "abc");
    const awString::IString a((dir / "a").c_str(), awString::eUTF8);
    const awString::IString b((dir / "b").c_str(), awString::eUTF8);
    const awString::IString missing((dir / "missing").c_str(), awString::eUTF8);
    EXPECT_EQ(awOS_CopyFileToW(a.asWChar(), b.asWChar()), 0);
    EXPECT_EQ(awTest::readFile(dir / "b"), "abc");
    // The wide-character call reduces every failure tested here to 1: fileCopy reports a missing
    // source as 2 and a copy onto itself as 5.
    EXPECT_EQ(awOS_CopyFileToW(missing.asWChar(), b.asWChar()), 1);
    EXPECT_EQ(awOS_CopyFileToW(a.asWChar(), a.asWChar()), 1);
    EXPECT_EQ(awTest::readFile(dir / "a"), "abc");
}

TEST(awOSFileUtils, TemporaryFolderFollowsTMPDIR)
{
    {
        awTest::ScopedEnv env("TMPDIR", nullptr);
        EXPECT_EQ(text(awOS::getTempDirectory()), "/tmp");
    }
    {
        // An empty variable counts as unset; taken literally it would give an empty folder name.
        awTest::ScopedEnv env("TMPDIR", "");
        EXPECT_EQ(text(awOS::getTempDirectory()), "/tmp");
    }
    {
        awTest::ScopedEnv env("TMPDIR", "/var/tmp/");
        EXPECT_EQ(text(awOS::getTempDirectory()), "/var/tmp");
    }
}

TEST(awOSFileUtils, TemporaryNamesAreMadeNotGuessed)
{
    awTest::TempFolder dir;
    awTest::ScopedEnv env("TMPDIR", dir.path().c_str());
    const std::string stem = dir / ("ASTMP." + std::to_string(::getpid()));

    const awOS::Filename rtf = awOS::createTmpFilename(awString::IString(L"rtf"), nullptr);
    const std::string name = text(rtf);
    // rfind with position 0 can match only at the start, so this is a prefix test. For process
    // 1234 the name must begin with "ASTMP.1234" inside the temporary folder.
    EXPECT_EQ(name.rfind(stem, 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".rtf");
    EXPECT_EQ(text(rtf.dirname() ), dir.path());
    // The name is taken: the file exists, empty, readable and writable by us alone.
    struct stat info;
    ASSERT_EQ(::lstat(name.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The first file still exists, so the same request must yield another name.
    const awOS::Filename second = awOS::createTmpFilename(awString::IString(L"rtf"), nullptr);
    EXPECT_NE(text(second), name);

    const awOS::Filename plain = awOS::createTmpFilename(awString::IString(), L"MINE");
    EXPECT_EQ(text(plain).rfind(dir / ("MINE." + std::to_string(::getpid())), 0), 0u);
    // The search starts just after "MINE.", skipping the dot that follows the prefix. Any later
    // dot would mean that an empty extension had still added its separator.
    EXPECT_EQ(text(plain).find('.', (dir / "MINE.").size()), std::string::npos);

    const awOS::Filename folder = awOS::createTmpDirectory();
    EXPECT_EQ(text(folder).rfind(stem, 0), 0u);
    ASSERT_EQ(::lstat(text(folder).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));

    // Names that would climb out of the temporary folder are not made.
    ::mkdir((dir / "inner").c_str(), 0700);
    // Moving the temporary folder one level down means that "../escape" would land in dir, where
    // the walk below can see it.
    awTest::ScopedEnv inner("TMPDIR", (dir / "inner").c_str());
    EXPECT_TRUE(awOS::createTmpFilename(awString::IString(L"rtf"), L"../escape").isEmpty());
    // The extension can climb too: the first ".." undoes the made-up name, the second leaves
    // "inner", and "escape" would end up in dir.
    EXPECT_TRUE(awOS::createTmpFilename(awString::IString(L"x/../../escape"), nullptr).isEmpty());
    EXPECT_TRUE(awOS::createTmpDirectory(L"../escape").isEmpty());
    int outside = 0;
    // The walk covers dir and everything below it, and each name containing "escape" adds one.
    for (awOS::DirectoryIterator it{awString::IString(dir.path().c_str(), awString::eUTF8)}; it.valid(); it.next())
        outside += it.getName().find(L"escape") != awString::IString::npos;
    EXPECT_EQ(outside, 0);

    // A temporary folder that does not exist is not created; both calls report failure through an
    // empty name.
    awTest::ScopedEnv gone("TMPDIR", (dir / "missing").c_str());
    EXPECT_TRUE(awOS::createTmpFilename(awString::IString(L"rtf"), nullptr).isEmpty());
    EXPECT_TRUE(awOS::createTmpDirectory().isEmpty());
}

TEST(awOSDirectoryIterator, WalksBreadthFirstAndPrunes)
{
    awTest::TempFolder dir;
    ::mkdir((dir / "a").c_str(), 0777);
    ::mkdir((dir / "a/b").c_str(), 0777);
    awTest::writeFile(dir / "a/b/c", "c");
    awTest::writeFile(dir / "a/d", "d");
    ::mkfifo((dir / "a/fifo").c_str(), 0666);

    // The trailing slash is deliberate: the iterator must drop it from the root's name, or walk()
    // would append a second one and the comparison below would fail.
    std::vector<std::string> seen = walk(dir / "a/");
    // The tree holds five entries including the root, but the FIFO is not reported, which leaves
    // a, b, d and c.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], dir / "a/");
    // b and d in listing order, then b's child.
    EXPECT_TRUE((seen[1] == dir / "a/b/" && seen[2] == dir / "a/d") ||
                (seen[1] == dir / "a/d" && seen[2] == dir / "a/b/"));
    // The file c comes last even when b is listed before d; a depth-first walk would put it right
    // after b.
    EXPECT_EQ(seen[3], dir / "a/b/c");

    // The slash in the suffix limits the match to an entry named exactly "b". It is still listed,
    // so a, b and d remain and only c is lost.
    seen = walk(dir / "a", "/b");
    EXPECT_EQ(seen.size(), 3u);

    EXPECT_FALSE(awOS::DirectoryIterator(awString::IString((dir / "missing").c_str(), awString::eUTF8)).valid());

    // A single file is a walk of one.
    seen = walk(dir / "a/d");
    EXPECT_EQ(seen, std::vector<std::string>{dir / "a/d"});
}

TEST(awOSDirectoryIterator, LinksThatLoopBackAreNotEnteredAgain)
{
    awTest::TempFolder dir;
    ::mkdir((dir / "top").c_str(), 0777);
    awTest::writeFile(dir / "top/f", "f");
    // Two links back to the top: without a guard the walk would double at every level.
    ASSERT_EQ(::symlink((dir / "top").c_str(), (dir / "top/up1").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "top").c_str(), (dir / "top/up2").c_str()), 0);
    // Only the count is checked, as the order of entries within a folder is up to the file system.
    const std::vector<std::string> seen = walk(dir / "top");
    EXPECT_EQ(seen.size(), 4u);   // top, f, up1, up2 (the links visited, not entered)
}

TEST(awOSDirectoryIterator, RootFolderSkipsDotEntries)
{
    awOS::DirectoryIterator it{awString::IString(L"/")};
    ASSERT_TRUE(it.valid());
    // Here the trailing slash is the whole name and must survive, unlike the one after "a/" in the
    // walk above.
    EXPECT_EQ(std::string(it.getName().asUTF8()), "/");
    it.next();
    // The limit of 50 keeps the test short however full the root folder is.
    for (int i = 0; i < 50 && it.valid(); ++i, it.next()) {
        const std::string name = it.getName().asUTF8();
        EXPECT_NE(name, "/.");
        EXPECT_NE(name, "/..");
        // Pruning before next() runs in the loop header keeps the walk among the direct children
        // of "/", instead of descending into the whole system.
        it.prune();
    }
}

TEST(awOSFileCopy, LongNamesAndDanglingLinksAreHandledInPlace)
{
    awTest::TempFolder dir;
    awTest::writeFile(dir / "src", "new");

    // The replacement is made beside the target under a longer name; a target whose name is
    // near the system's limit must still be replaceable.
    const std::string longName(250, 'n');
    awTest::writeFile(dir / longName, "old");
    EXPECT_EQ(awOS::fileCopy(fn(dir / "src"), fn(dir / longName), true).code(), 0);
    EXPECT_EQ(awTest::readFile(dir / longName), "new");

    // A link whose file does not exist yet: the copy makes that file. When the copy fails, the
    // file it made goes and the user's link stays.
    ::mkdir((dir / "folder").c_str(), 0777);
    ASSERT_EQ(::symlink((dir / "made").c_str(), (dir / "link").c_str()), 0);
    EXPECT_EQ(awOS::fileCopy(fn(dir / "folder"), fn(dir / "link"), true).code(), 1);
    EXPECT_FALSE(awTest::exists(dir / "made"));
    struct stat info;
    ASSERT_EQ(::lstat((dir / "link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // Overwrite is false, yet the copy succeeds: the link exists, but the file it points to does
    // not, so nothing would be overwritten.
    EXPECT_EQ(awOS::fileCopy(fn(dir / "src"), fn(dir / "link"), false).code(), 0);
    EXPECT_EQ(awTest::readFile(dir / "made"), "new");
}
