#include "awOSFileReplacement.h"
#include "awOSTemporaryFiles.h"

#include "awTestChildProcess.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::size_t replacementBaseLength(const std::string& path) { return path.size() - path.rfind('/') - 1; }

// The names in the folder of records that are no lock file: the records (and new records), sorted.
std::vector<std::string> replacementTestRecords(const std::string& records)
{
    std::vector<std::string> names = awTest::entriesOf(records);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) {
                                   return name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0;
                               }),
                names.end());
    return names;
}

// The id in the name of a temporary at path ("...-vq<id>-<unique part>[suffix]").
std::string replacementTestIdIn(const std::string& path)
{
    const std::size_t at = path.rfind("-vq");
    return at == std::string::npos ? std::string() : path.substr(at + 3, 16);
}

// The lines of the file at path, sorted; empty when it cannot be read.
std::vector<std::string> replacementTestLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream text(awTest::readFile(path));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

TEST(awOSFileReplacement, ReplacesTheFileALinkNamesAndKeepsTheLink)
{
    awTest::TempFolder dir;
    const std::string real = dir / "real.tif";
    const std::string link = dir / "link.tif";
    ASSERT_TRUE(awTest::writeFile(real, "old"));
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);

    const std::string target = awOS::FileReplacement::sResolveTarget(link);
    char resolved[PATH_MAX];
    ASSERT_TRUE(::realpath(real.c_str(), resolved));
    EXPECT_EQ(target, resolved);
    const std::string temporary = awOS::FileReplacement::sMakeTemporary(target);
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(temporary.substr(temporary.size() - 4), ".tif");
    ASSERT_TRUE(awTest::writeFile(temporary, "new"));
    ASSERT_TRUE(awOS::FileReplacement::sReplace(temporary, target));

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
    const std::string longTemporary = awOS::FileReplacement::sMakeTemporary(longTarget);
    ASSERT_FALSE(longTemporary.empty());
    EXPECT_EQ(longTemporary.substr(longTemporary.size() - 4), ".tif");
    ASSERT_TRUE(awTest::writeFile(longTemporary, "long"));
    ASSERT_TRUE(awOS::FileReplacement::sReplace(longTemporary, longTarget));
    EXPECT_EQ(awTest::readFile(longTarget), "long");

    // Two temporary files for one target never share a name.
    const std::string first = awOS::FileReplacement::sMakeTemporary(target);
    const std::string second = awOS::FileReplacement::sMakeTemporary(target);
    EXPECT_NE(first, second);
    awOS::FileReplacement::sDiscardTemporary(first);
    awOS::FileReplacement::sDiscardTemporary(second);
}

TEST(awOSFileReplacement, NewFilesGetTheModeTheMaskAllows)
{
    awTest::TempFolder dir;
    const std::string target = dir / "new.png";
    const mode_t previous = ::umask(027);
    const std::string temporary = awOS::FileReplacement::sMakeTemporary(target);
    ASSERT_TRUE(awTest::writeFile(temporary, "new"));
    const bool replaced = awOS::FileReplacement::sReplace(temporary, target);
    ::umask(previous);
    ASSERT_TRUE(replaced);
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(awOSFileReplacement, ReplacedFileKeepsItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged process may give a file to another user";
    awTest::TempFolder dir;
    const std::string target = dir / "theirs.tif";
    ASSERT_TRUE(awTest::writeFile(target, "old"));
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    const std::string temporary = awOS::FileReplacement::sMakeTemporary(target);
    ASSERT_TRUE(awTest::writeFile(temporary, "new"));
    ASSERT_TRUE(awOS::FileReplacement::sReplace(temporary, target));
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(awTest::readFile(target), "new");
}

TEST(awOSFileReplacement, FolderThatRefusesNewFilesFallsBackToACopy)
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
            const std::string temporary = awOS::FileReplacement::sMakeTemporary(target);
            if (temporary.empty() || temporary.rfind(caches.path(), 0) != 0)
                return 1;
            std::string note;
            if (!awTest::writeFile(temporary, "new") || !awOS::FileReplacement::sReplace(temporary, target, &note))
                return 2;
            if (awTest::exists(temporary))
                return 3;
            return note.find("not atomic") != std::string::npos ? 0 : 4;
        },
        awTest::ChildLimits{-1, true});
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(awTest::readFile(target), "new");
    // The copy of the old bytes is gone with the temporary file, and so is the record that listed
    // it while the save was in flight. (The child's lock file stays: it ended without its exit
    // handlers.)
    EXPECT_EQ(awTest::entriesOf(caches / "Velloquine Pro"), std::vector<std::string>{"temporaries"});
    EXPECT_EQ(replacementTestRecords(caches / "Velloquine Pro/temporaries"), std::vector<std::string>{});
}

TEST(awOSFileReplacement, AFailedCopyOverPutsTheOldBytesBack)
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
    const std::string cache = awOS::FileReplacement::sCacheFolder();
    ASSERT_FALSE(cache.empty());
    const std::string temporary = cache + "/incoming.tif";
    ASSERT_TRUE(awTest::writeFile(temporary, newBytes));

    // The disk fills mid-copy: the old bytes (and their copy aside) fit under the limit, the new
    // ones do not.
    const awTest::ChildOutcome outcome =
        awTest::runInChild([&] { return awOS::FileReplacement::sReplace(temporary, target) ? 1 : 0; },
                           awTest::ChildLimits{4096, false});
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(awTest::readFile(target) == oldBytes) << "the old file was damaged";
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"drawing.tif"});
    // Only the caller's temporary is left, for the caller to remove (and the folder of the
    // records, with no record).
    EXPECT_EQ(awTest::entriesOf(cache), (std::vector<std::string>{"incoming.tif", "temporaries"}));
    EXPECT_EQ(replacementTestRecords(cache + "/temporaries"), std::vector<std::string>{});
}

// A save killed while writing its temporary file leaves it beside the drawing, and its instance's
// record lists it (and none of the saves that instance finished before); once its instance has
// ended it goes, with the record and the lock file, with the next save to that folder (of the same
// drawing or another) or at the next start. A file the program did not make stays however much its
// name looks like one, and so do the temporary, record and lock file of a save still running in
// another instance.
TEST(awOSFileReplacement, TemporariesOfAKilledSaveGoWithTheNextSaveOrStart)
{
    enum class Next { eSaveOfTheSameFile, eSaveOfAnotherFile, eStart };
    for (const Next next : {Next::eSaveOfTheSameFile, Next::eSaveOfAnotherFile, Next::eStart}) {
        SCOPED_TRACE(static_cast<int>(next));
        awTest::TempFolder dir, caches;
        awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
        const std::string target = dir / "drawing.tif";
        ASSERT_TRUE(awTest::writeFile(target, "old"));
        // Another process's save still running.
        int made[2], release[2];
        ASSERT_EQ(::pipe(made), 0);
        ASSERT_EQ(::pipe(release), 0);
        const pid_t other = ::fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            const std::string temporary = awOS::FileReplacement::sMakeTemporary(dir / "other.tif");
            (void)!::write(made[1], temporary.data(), temporary.size());
            ::close(made[1]);
            char byte;
            (void)!::read(release[0], &byte, 1);
            ::_exit(0);
        }
        ::close(made[1]);
        char buffer[4096];
        const ssize_t n = ::read(made[0], buffer, sizeof buffer);
        ::close(made[0]);
        const std::string running = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();

        const awTest::ChildOutcome killed = awTest::runInChild([&] {
            for (int save = 0; save < 3; ++save) {
                const std::string done = awOS::FileReplacement::sMakeTemporary(target);
                if (!awTest::writeFile(done, "done") || !awOS::FileReplacement::sReplace(done, target))
                    return 3;
            }
            awOS::FileReplacement::sDiscardTemporary(awOS::FileReplacement::sMakeTemporary(target));
            const std::string temporary = awOS::FileReplacement::sMakeTemporary(target);
            if (temporary.empty() || !awTest::writeFile(temporary, "half"))
                return 1;
            ::raise(SIGKILL);
            return 2;
        });
        ASSERT_EQ(killed.signal, SIGKILL);
        std::vector<std::string> entries = dir.entries();
        ASSERT_EQ(entries.size(), 3u);
        const std::string runningName = running.substr(running.rfind('/') + 1);
        std::string left;
        for (const std::string& entry : entries)
            if (entry != "drawing.tif" && entry != runningName)
                left = entry;
        // Files of someone else's named as the program names its temporaries, with the same id.
        const std::string id = replacementTestIdIn(left);
        const std::vector<std::string> foreign = {".drawing-vq" + id + "-Zz9Yy8.tif", ".notes-vq" + id + "-abcdef.txt"};
        for (const std::string& name : foreign)
            ASSERT_TRUE(awTest::writeFile(dir / name, "theirs"));
        const std::string records = caches / "Velloquine Pro/temporaries/";
        EXPECT_EQ(awTest::readFile(records + id), (dir / left) + "\n");
        EXPECT_TRUE(awTest::exists(records + id + ".lock"));
        const std::string runningRecord = records + replacementTestIdIn(running);
        EXPECT_EQ(awTest::readFile(runningRecord), running + "\n");

        std::string mine;
        if (next == Next::eStart)
            EXPECT_EQ(awOS::FileReplacement::sRemoveLeftTemporaries(), 1);
        else
            mine = awOS::FileReplacement::sMakeTemporary(next == Next::eSaveOfTheSameFile ? target : dir / "sketch.psd");

        EXPECT_FALSE(awTest::exists(dir / left)) << "the killed save's temporary";
        for (const std::string& name : foreign)
            EXPECT_EQ(awTest::readFile(dir / name), "theirs") << name;
        EXPECT_FALSE(running.empty());
        EXPECT_TRUE(awTest::exists(running)) << "the running save's temporary";
        EXPECT_FALSE(awTest::exists(records + id));
        EXPECT_FALSE(awTest::exists(records + id + ".lock"));
        EXPECT_TRUE(awTest::exists(runningRecord));
        EXPECT_TRUE(awTest::exists(runningRecord + ".lock"));
        EXPECT_EQ(next == Next::eStart, mine.empty());
        awOS::FileReplacement::sDiscardTemporary(mine);
        (void)!::write(release[1], "x", 1);
        ::close(release[1]);
        ::close(release[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(other, &status, 0), other);
    }
}

// The records are read as damaged files may be: each line that is not a regular file of ours named
// as a temporary of the record's instance removes nothing (nor a folder, unless the line says it is
// one), and a record that is not a regular file is not read (a FIFO there blocks nothing): it
// stays, and so does its lock file. Nothing an instance whose lock file is not found listed is
// removed, nor what an earlier version (records named by process ids) listed.
TEST(awOSFileReplacement, DamagedRecordsOfTemporariesRemoveNothingElse)
{
    awTest::TempFolder dir, caches;
    awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
    const std::string records = caches / "Velloquine Pro/temporaries";
    ASSERT_TRUE(std::filesystem::create_directories(records));
    // Instances that have ended: their lock files are there, and nobody holds their locks.
    const std::string id = "0123456789abcdef", fifoRecord = "1111111111111111", folderRecord = "2222222222222222";
    for (const std::string& ended : {id, fifoRecord, folderRecord})
        ASSERT_TRUE(awTest::writeFile(records + "/" + ended + ".lock", ""));

    const std::string left = dir / (".a-vq" + id + "-abc123.tif");
    ASSERT_TRUE(awTest::writeFile(left, "half"));
    const std::string mine = awOS::temporaryNameStem("");
    struct Kept {
        const char* what;
        std::string path;
        std::string line;
    };
    const std::vector<Kept> kept = {
        {"a name without the instance's id", dir / ".a-vq1-abc123.tif", ""},
        {"a name without the leading dot", dir / ("a-vq" + id + "-abc123.tif"), ""},
        {"a folder", dir / (".b-vq" + id + "-abc123.tif"), ""},
        {"a link", dir / (".c-vq" + id + "-abc123.tif"), ""},
        {"a file of this instance's", dir / (".d-vq" + mine + "abc123.tif"), ""},
        {"a file listed as a folder", dir / (".e-vq" + id + "-abc123.tif"), dir / (".e-vq" + id + "-abc123.tif/")},
    };
    for (const Kept& k : kept) {
        if (std::string(k.what) == "a folder")
            ASSERT_EQ(::mkdir(k.path.c_str(), 0700), 0);
        else if (std::string(k.what) == "a link")
            ASSERT_EQ(::symlink(left.c_str(), k.path.c_str()), 0);
        else
            ASSERT_TRUE(awTest::writeFile(k.path, "kept"));
    }
    std::string record = left + "\n\n\x01\xff garbage\nrelative/.a-vq" + id + "-abc123.tif\n";
    for (const Kept& k : kept)
        record += (k.line.empty() ? k.path : k.line) + "\n";
    // The last line cut short, without its line end.
    record += left.substr(0, left.size() - 3);
    ASSERT_TRUE(awTest::writeFile(records + "/" + id, record));
    // A FIFO and a folder in the places of records, and a name that is no instance's id.
    ASSERT_EQ(::mkfifo((records + "/" + fifoRecord).c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((records + "/" + folderRecord).c_str(), 0700), 0);
    ASSERT_TRUE(awTest::writeFile(records + "/notes", left + "\n"));
    // The record of an instance whose lock file is not found, and one an earlier version left
    // under the id of a process that has ended.
    const std::string unknown = "3333333333333333", earlier = std::to_string(awTest::endedProcessId());
    const std::vector<std::string> listedByOthers = {dir / (".f-vq" + unknown + "-abc123.tif"),
                                                     dir / (".f-vq" + earlier + "-abc123.tif")};
    for (const std::string& path : listedByOthers)
        ASSERT_TRUE(awTest::writeFile(path, "theirs"));
    ASSERT_TRUE(awTest::writeFile(records + "/" + unknown, listedByOthers[0] + "\n"));
    ASSERT_TRUE(awTest::writeFile(records + "/" + earlier, listedByOthers[1] + "\n"));

    EXPECT_EQ(awOS::FileReplacement::sRemoveLeftTemporaries(), 1);
    EXPECT_FALSE(awTest::exists(left));
    for (const Kept& k : kept)
        EXPECT_TRUE(std::filesystem::symlink_status(k.path).type() != std::filesystem::file_type::not_found) << k.what;
    for (const std::string& path : listedByOthers)
        EXPECT_TRUE(awTest::exists(path)) << path;
    EXPECT_FALSE(awTest::exists(records + "/" + id));
    EXPECT_FALSE(awTest::exists(records + "/" + id + ".lock"));
    const std::string self = mine.substr(0, mine.size() - 1);
    std::vector<std::string> stay = {"notes", earlier, unknown, fifoRecord, fifoRecord + ".lock", folderRecord,
                                     folderRecord + ".lock", self + ".lock"};
    std::sort(stay.begin(), stay.end());
    EXPECT_EQ(awTest::entriesOf(records), stay);
}

// However long an ended instance's record has grown (a record once got a line a save and lost
// none), it is read to its end, a line at a time, and removed with the temporaries it lists and
// the instance's lock file: at the next start and by the next save's temporary. So is the new
// record an instance killed while rewriting its record left.
TEST(awOSFileReplacement, RecordsOfAnySizeAreSweptAndRemoved)
{
    const std::string id = "0123456789abcdef";
    enum class Next { eStart, eSave };
    const struct {
        const char* name;
        const char* recordSuffix;
        Next next;
    } cases[] = {
        {"record, at the next start", "", Next::eStart},
        {"record, by the next save", "", Next::eSave},
        {"record being rewritten, at the next start", ".new", Next::eStart},
        {"record being rewritten, by the next save", ".new", Next::eSave},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        awTest::TempFolder dir, caches;
        awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
        const std::string records = caches / "Velloquine Pro/temporaries";
        const std::string left = dir / (".drawing-vq" + id + "-abc123.tif");
        ASSERT_TRUE(awTest::writeFile(left, "half"));
        std::string record;
        for (int save = 0; save < 30000; ++save)
            record += dir / (".drawing-vq" + id + "-" + std::to_string(100000 + save) + ".tif\n");
        // Longer than any path, and than a piece read at once: passed over, the next line still read.
        record += std::string(70000, 'x') + "\n";
        record += left + "\n";
        ASSERT_GT(record.size(), std::size_t{1} << 20);
        ASSERT_TRUE(awTest::writeFile(records + "/" + id + c.recordSuffix, record));
        // Its instance has ended: its lock file is there, and nobody holds its lock.
        ASSERT_TRUE(awTest::writeFile(records + "/" + id + ".lock", ""));

        if (c.next == Next::eStart) {
            EXPECT_EQ(awOS::FileReplacement::sRemoveLeftTemporaries(), 1);
        } else {
            const std::string mine = awOS::FileReplacement::sMakeTemporary(dir / "sketch.psd");
            ASSERT_FALSE(mine.empty());
            awOS::FileReplacement::sDiscardTemporary(mine);
        }
        EXPECT_FALSE(awTest::exists(left));
        EXPECT_FALSE(awTest::exists(records + "/" + id + ".lock"));
        EXPECT_EQ(replacementTestRecords(records), std::vector<std::string>{});
    }
}

// A save that ends, however it ends, takes its line out of its instance's record: the record lists
// only the saves in flight, and is gone (with no new one left beside it) when none is; the
// instance's lock file stays while it runs.
TEST(awOSFileReplacement, ARecordListsOnlyTheSavesInFlight)
{
    awTest::TempFolder dir, caches;
    awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
    const std::string records = caches / "Velloquine Pro/temporaries";
    // This instance's lock file is made in the records' folder set here before the first save.
    const std::string self = awOS::temporaryNameStem("").substr(0, 16);
    const std::string record = records + "/" + self;
    const std::vector<std::string> lockOnly = {self + ".lock"};
    const std::string target = dir / "drawing.tif";
    const std::string fifo = dir / "pipe.tif";
    ASSERT_TRUE(awTest::writeFile(target, "old"));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    enum class End { eReplaced, eRefusedThenDiscarded, eDiscarded };
    const struct {
        const char* name;
        End end;
    } cases[] = {
        {"put in place", End::eReplaced},
        {"refused, then discarded", End::eRefusedThenDiscarded},
        {"cancelled", End::eDiscarded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string other = awOS::FileReplacement::sMakeTemporary(dir / "other.tif");
        const std::string temporary = awOS::FileReplacement::sMakeTemporary(target);
        ASSERT_FALSE(other.empty());
        ASSERT_FALSE(temporary.empty());
        ASSERT_TRUE(awTest::writeFile(temporary, "new"));
        std::vector<std::string> both = {other, temporary};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(replacementTestLines(record), both);
        if (c.end == End::eReplaced) {
            ASSERT_TRUE(awOS::FileReplacement::sReplace(temporary, target));
        } else {
            if (c.end == End::eRefusedThenDiscarded) {
                EXPECT_FALSE(awOS::FileReplacement::sReplace(temporary, fifo));
                // Still there for the caller to remove: a kill now must still find it listed.
                EXPECT_EQ(replacementTestLines(record), both);
            }
            awOS::FileReplacement::sDiscardTemporary(temporary);
        }
        EXPECT_FALSE(awTest::exists(temporary));
        EXPECT_EQ(replacementTestLines(record), std::vector<std::string>{other});
        awOS::FileReplacement::sDiscardTemporary(other);
        EXPECT_EQ(awTest::entriesOf(records), lockOnly);
    }
    for (int save = 0; save < 100; ++save) {
        const std::string temporary = awOS::FileReplacement::sMakeTemporary(target);
        ASSERT_TRUE(awTest::writeFile(temporary, std::to_string(save)));
        ASSERT_TRUE(awOS::FileReplacement::sReplace(temporary, target));
    }
    EXPECT_EQ(awTest::readFile(target), "99");
    EXPECT_EQ(awTest::entriesOf(records), lockOnly);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"drawing.tif", "pipe.tif"}));
}

// Saves on several threads at once: each one's temporary is listed while it is in flight (no
// rewrite of the record loses another thread's line), and no record is left once all have ended.
TEST(awOSFileReplacement, SavesOnManyThreadsKeepTheRecordWhole)
{
    awTest::TempFolder dir, caches;
    awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
    const std::string records = caches / "Velloquine Pro/temporaries";
    const std::string self = awOS::temporaryNameStem("").substr(0, 16);
    const std::string record = records + "/" + self;
    constexpr int kThreads = 4, kSaves = 40;
    std::atomic<int> failed{0}, unlisted{0};
    std::vector<std::thread> threads;
    std::vector<std::string> targets;
    for (int t = 0; t < kThreads; ++t)
        targets.push_back("drawing" + std::to_string(t) + ".tif");
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const std::string target = dir / targets[t];
            for (int save = 0; save < kSaves; ++save) {
                const std::string temporary = awOS::FileReplacement::sMakeTemporary(target);
                if (temporary.empty() || !awTest::writeFile(temporary, "new")) {
                    ++failed;
                    continue;
                }
                if (awTest::readFile(record).find(temporary + "\n") == std::string::npos)
                    ++unlisted;
                if (save % 2 == 0 && !awOS::FileReplacement::sReplace(temporary, target))
                    ++failed;
                if (save % 2 == 1)
                    awOS::FileReplacement::sDiscardTemporary(temporary);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(unlisted.load(), 0);
    EXPECT_EQ(awTest::entriesOf(records), std::vector<std::string>{self + ".lock"});
    EXPECT_EQ(dir.entries(), targets);
}

TEST(awOSFileReplacement, AFolderIsNeverATarget)
{
    awTest::TempFolder dir;
    const std::string target = dir / "out.tif";
    ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
    EXPECT_EQ(awOS::FileReplacement::sMakeTemporary(target), "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.tif"});
}

TEST(awOSFileReplacement, OnlyARegularFileIsEverReplaced)
{
    awTest::TempFolder dir;
    const std::string real = dir / "real.tif";
    const std::string fifo = dir / "pipe.tif";
    ASSERT_TRUE(awTest::writeFile(real, "old"));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir / "folder.tif").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(real.c_str(), (dir / "to-real.tif").c_str()), 0);
    ASSERT_EQ(::symlink("pipe.tif", (dir / "to-pipe.tif").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", (dir / "to-device.tif").c_str()), 0);
    const struct {
        const char* name;
        std::string path;
        std::string refusal;
    } cases[] = {
        {"nothing there yet", dir / "new.tif", ""},
        {"regular file", real, ""},
        {"link to a regular file", dir / "to-real.tif", ""},
        {"FIFO", fifo, "it is a FIFO"},
        {"link to a FIFO", dir / "to-pipe.tif", "it is a FIFO"},
        {"link to a device", dir / "to-device.tif", "it is a device"},
        {"folder", dir / "folder.tif", "it is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = awOS::FileReplacement::sResolveTarget(c.path);
        EXPECT_EQ(awOS::FileReplacement::sRefusal(target), c.refusal);
        EXPECT_EQ(awOS::FileReplacement::sIsReplaceable(target.c_str()), c.refusal.empty());
        const std::string temporary = awOS::FileReplacement::sMakeTemporary(target);
        EXPECT_EQ(temporary.empty(), !c.refusal.empty());
        awOS::FileReplacement::sDiscardTemporary(temporary);
    }
    // A FIFO that takes the name after the temporary was made is not replaced either.
    const std::string late = dir / "late.tif";
    const std::string temporary = awOS::FileReplacement::sMakeTemporary(late);
    ASSERT_FALSE(temporary.empty());
    ASSERT_EQ(::mkfifo(late.c_str(), 0600), 0);
    std::string note;
    EXPECT_FALSE(awOS::FileReplacement::sReplace(temporary, late, &note));
    EXPECT_NE(note.find("it is a FIFO"), std::string::npos) << note;
    awOS::FileReplacement::sDiscardTemporary(temporary);
    struct stat st;
    for (const std::string& still : {fifo, late}) {
        ASSERT_EQ(::lstat(still.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << still;
    }
    ASSERT_EQ(::lstat((dir / "to-device.tif").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(awOSFileReplacement, ReadersTakeOnlyRegularFilesAndNeverWait)
{
    awTest::TempFolder dir;
    ASSERT_TRUE(awTest::writeFile(dir / "three", "abc"));
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("pipe", (dir / "to-pipe").c_str()), 0);
    const struct {
        const char* name;
        std::string path;
        std::size_t maxBytes;
        bool read;
        const char* why;
    } cases[] = {
        {"regular file", dir / "three", 3, true, ""},
        {"empty device", "/dev/null", 3, false, "it is a device"},
        {"endless device", "/dev/zero", 1 << 20, false, "it is a device"},
        {"FIFO nobody writes", dir / "pipe", 100, false, "it is a FIFO"},
        {"link to a FIFO", dir / "to-pipe", 100, false, "it is a FIFO"},
        {"folder", dir.path(), 100, false, "it is a folder"},
        {"missing", dir / "missing", 100, false, "No such file or directory"},
        {"longer than the bound", dir / "three", 2, false, "it is larger than 2 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "untouched", why;
        EXPECT_EQ(awOS::readRegularFile(c.path, c.maxBytes, bytes, &why), c.read);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(bytes, c.read ? "abc" : "untouched");
    }
}
