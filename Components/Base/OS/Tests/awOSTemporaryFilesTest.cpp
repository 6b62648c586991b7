#include "awOSTemporaryFiles.h"
#include "awOSFileReplacement.h"
#include "awOSFileSizeSignal.h"
#include "awOSFileUtils.h"
#include "awOSStorage.h"

#include "awTestChildProcess.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

awOS::Filename temporaryTestName(const std::string& path)
{
    return awOS::Filename(awString::IString(path.c_str(), awString::eUTF8));
}

// This instance's id, as its temporary names carry it.
std::string temporaryTestOwnId()
{
    const std::string stem = awOS::temporaryNameStem("");
    return stem.substr(0, stem.size() - 1);
}

// The id in the name of a temporary at path ("...<id>-<unique part>[suffix]").
std::string temporaryTestIdIn(const std::string& path)
{
    const std::size_t dash = path.rfind('-');
    return dash == std::string::npos || dash < 16 ? std::string() : path.substr(dash - 16, 16);
}

// Takes the lock an instance holds while it runs on the lock file at path; answers the descriptor
// that holds it (-1 when it could not).
int temporaryTestHoldLock(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The ids of instances that never ran, as a test gives them lock files (or none).
const std::string kEndedInstance = "0123456789abcdef";
const std::string kRunningInstance = "fedcba9876543210";
const std::string kUnknownInstance = "00000000ffffffff";

// The instances kEndedInstance and kRunningInstance, with their lock files in the cache folder
// the test set (XDG_CACHE_HOME); the running one's lock is held until the object goes.
class TemporaryTestInstances {
public:
    explicit TemporaryTestInstances(const std::string& caches)
        : m_records(caches + "/Velloquine Pro/temporaries")
    {
        std::error_code error;
        std::filesystem::create_directories(m_records, error);
        EXPECT_TRUE(awTest::writeFile(lockFile(kEndedInstance), ""));
        m_running = temporaryTestHoldLock(lockFile(kRunningInstance));
        EXPECT_GE(m_running, 0);
    }
    ~TemporaryTestInstances()
    {
        if (m_running >= 0)
            ::close(m_running);
    }
    TemporaryTestInstances(const TemporaryTestInstances&) = delete;
    TemporaryTestInstances& operator=(const TemporaryTestInstances&) = delete;

    const std::string& records() const { return m_records; }
    std::string lockFile(const std::string& id) const { return m_records + "/" + id + ".lock"; }

private:
    std::string m_records;
    int m_running = -1;
};

} // namespace

// A temporary is removed only when its instance has surely ended: its lock file is found and its
// lock can be taken. Whatever process ids say: the name of an earlier version (a process id)
// stays even when that process has ended, since its owner cannot be told from a live one.
TEST(awOSTemporaryFiles, OnlyTheTemporariesOfEndedInstancesAreRemoved)
{
    awTest::TempFolder dir, caches;
    awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
    const TemporaryTestInstances instances(caches.path());
    const std::string mine = temporaryTestOwnId();
    const std::string ended = kEndedInstance;
    EXPECT_EQ(awOS::temporaryNameStem(".a-vq"), ".a-vq" + mine + "-");
    const struct {
        const char* what;
        std::string name;
        bool removed;
    } cases[] = {
        {"an ended instance's", ".a-vq" + ended + "-aB3xYz.tif", true},
        {"another of an ended instance's", ".a-vq" + ended + "-Q9.tif", true},
        {"this instance's own save in flight", ".a-vq" + mine + "-aB3xYz.tif", false},
        {"an instance's still running (its lock is held)", ".a-vq" + kRunningInstance + "-aB3xYz.tif", false},
        {"an instance's whose lock file is not found", ".a-vq" + kUnknownInstance + "-aB3xYz.tif", false},
        {"an earlier version's, of an ended process",
         ".a-vq" + std::to_string(awTest::endedProcessId()) + "-aB3xYz.tif", false},
        {"another suffix", ".a-vq" + ended + "-aB3xYz.png", false},
        {"another target", ".b-vq" + ended + "-aB3xYz.tif", false},
        {"no unique part", ".a-vq" + ended + "-.tif", false},
        {"no id", ".a-vqx" + ended + "-aB3xYz.tif", false},
        {"an id cut short", ".a-vq" + ended.substr(1) + "-aB3xYz.tif", false},
        {"a character the writer never uses", ".a-vq" + ended + "-aB3x~z.tif", false},
        {"not a temporary's name", "a.tif", false},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(awTest::writeFile(dir / c.name, c.what));
    // A folder of that shape is not a temporary file.
    const std::string folder = dir / (".a-vq" + ended + "-folder.tif");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);

    EXPECT_EQ(awOS::removeStaleTemporaries(dir.path(), ".a-vq", ".tif"), 2);
    for (const auto& c : cases)
        EXPECT_EQ(awTest::exists(dir / c.name), !c.removed) << c.what;
    EXPECT_TRUE(awTest::exists(folder));
    // The lock files stay: they go with the records, once nothing their instances made is left.
    EXPECT_TRUE(awTest::exists(instances.lockFile(ended)));
    EXPECT_TRUE(awTest::exists(instances.lockFile(mine)));
    EXPECT_EQ(awOS::removeStaleTemporaries(dir / "missing", ".a-vq", ".tif"), 0);
}

TEST(awOSTemporaryFiles, StaleFoldersGoWithWhatTheyHold)
{
    awTest::TempFolder dir, caches, outside;
    awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
    const TemporaryTestInstances instances(caches.path());
    const std::string stale = dir / (".r.xml-vq" + kEndedInstance + "-Xy12ab");
    const std::vector<std::string> kept = {
        ".r.xml-vq" + kRunningInstance + "-Xy12ab",
        ".r.xml-vq" + kUnknownInstance + "-Xy12ab",
        ".r.xml-vq" + temporaryTestOwnId() + "-Xy12ab",
    };
    for (const std::string& folder : {stale, stale + "/inner"})
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    for (const std::string& folder : kept)
        ASSERT_EQ(::mkdir((dir / folder).c_str(), 0700), 0);
    ASSERT_TRUE(awTest::writeFile(stale + "/inner/00000001.tif", "x"));
    ASSERT_TRUE(awTest::writeFile(outside / "kept", "kept"));
    ASSERT_EQ(::symlink(outside.path().c_str(), (stale + "/link").c_str()), 0);
    // A file of that shape is not a temporary folder.
    const std::string file = ".r.xml-vq" + kEndedInstance + "-file";
    ASSERT_TRUE(awTest::writeFile(dir / file, "x"));

    EXPECT_EQ(awOS::removeStaleTemporaryFolders(dir.path(), ".r.xml-vq"), 1);
    std::vector<std::string> expected = kept;
    expected.push_back(file);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.entries(), expected);
    EXPECT_EQ(awTest::readFile(outside / "kept"), "kept");
}

// Another user's temporary stays, and so does every temporary of an instance whose lock file is
// another user's: that instance is not ours to judge.
TEST(awOSTemporaryFiles, OtherUsersTemporariesStay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged process may give a file to another user";
    awTest::TempFolder dir, caches;
    awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
    const TemporaryTestInstances instances(caches.path());
    const std::string theirs = dir / (".a-vq" + kEndedInstance + "-aB3xYz.tif");
    const std::string theirLock = dir / (".a-vq" + kUnknownInstance + "-aB3xYz.tif");
    ASSERT_TRUE(awTest::writeFile(theirs, "theirs"));
    ASSERT_TRUE(awTest::writeFile(theirLock, "ours, their instance's"));
    ASSERT_TRUE(awTest::writeFile(instances.lockFile(kUnknownInstance), ""));
    for (const std::string& path : {theirs, instances.lockFile(kUnknownInstance)})
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(awOS::removeStaleTemporaries(dir.path(), ".a-vq", ".tif"), 0);
    EXPECT_EQ(awOS::FileReplacement::sRemoveLeftTemporaries(), 0);
    EXPECT_TRUE(awTest::exists(theirs));
    EXPECT_TRUE(awTest::exists(theirLock));
    EXPECT_TRUE(awTest::exists(instances.lockFile(kUnknownInstance)));
}

namespace {

// The writers in Base/OS that make temporaries beside a user's file: a save through
// FileReplacement, and a copy over an existing file. Each writes bytes to target.
enum class TemporaryTestWriter { eReplacement, eCopy };

bool temporaryTestWrite(TemporaryTestWriter writer, const std::string& target, const std::string& bytes,
                        const std::string& sources)
{
    if (writer == TemporaryTestWriter::eReplacement) {
        const std::string temporary = awOS::FileReplacement::sMakeTemporary(target);
        return !temporary.empty() && awTest::writeFile(temporary, bytes) &&
               awOS::FileReplacement::sReplace(temporary, target);
    }
    const std::string source = sources + "/" + bytes;
    return awTest::writeFile(source, bytes) &&
           awOS::fileCopy(temporaryTestName(source), temporaryTestName(target), true).code() == 0;
}

const struct {
    const char* name;
    TemporaryTestWriter writer;
} kTemporaryTestWriters[] = {
    {"a save (FileReplacement)", TemporaryTestWriter::eReplacement},
    {"a copy over the file", TemporaryTestWriter::eCopy},
};

} // namespace

// Instance A's save is in flight (its flush to the disk is slow) when instance B starts (the
// start-up sweep) and saves the same file from a PID namespace of its own, as in a sandbox or a
// container, where A's process id names no process: both saves end whole, and nothing of A's is
// removed meanwhile. So too when A keeps its records in a caches folder of its own, as a sandboxed
// package does: B finds no lock file of A's at all.
TEST(awOSTemporaryFiles, AnotherInstanceInAnotherPidNamespaceLeavesASaveInFlightWhole)
{
    for (const auto& c : kTemporaryTestWriters)
        for (const bool ownCaches : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(ownCaches ? "A's caches folder its own" : "one caches folder");
            awTest::TempFolder dir, caches, aCaches, sources;
            awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
            const std::string target = dir / "drawing.tif";
            ASSERT_TRUE(awTest::writeFile(target, "old"));
            awTest::HeldChild a([&] {
                if (ownCaches)
                    ::setenv("XDG_CACHE_HOME", aCaches.path().c_str(), 1);
                awOS::Storage::sSetSyncFunction(awTest::HeldChild::sHeldSync);
                return temporaryTestWrite(c.writer, target, "A", sources.path()) ? 0 : 1;
            });
            ASSERT_TRUE(a.waitUntilHeld());
            const std::vector<std::string> inFlight = dir.entries();
            ASSERT_EQ(inFlight.size(), 2u);

            const awTest::ChildOutcome b = awTest::runInChild(
                [&] {
                    if (::getpid() != 1)
                        return 9;
                    (void)awOS::FileReplacement::sRemoveLeftTemporaries();
                    return temporaryTestWrite(c.writer, target, "B", sources.path()) ? 0 : 1;
                },
                awTest::ChildLimits{-1, false, true});
            if (!b.notRun.empty())
                GTEST_SKIP() << b.notRun;
            EXPECT_EQ(b.exitCode, 0) << "B's save";
            EXPECT_EQ(awTest::readFile(target), "B");
            EXPECT_EQ(dir.entries(), inFlight) << "A's temporary was removed";

            const awTest::ChildOutcome aEnded = a.release();
            EXPECT_EQ(aEnded.exitCode, 0) << "A's save";
            EXPECT_EQ(awTest::readFile(target), "A");
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"drawing.tif"});
        }
}

// An instance killed in the middle of a save (in its flush to the disk) leaves its temporary, its
// record and its lock file; the next instance's start-up sweep removes all three, and then a save
// of that file leaves nothing but the file.
TEST(awOSTemporaryFiles, WhatAKilledInstanceLeftGoesWithItsLockFile)
{
    for (const auto& c : kTemporaryTestWriters) {
        SCOPED_TRACE(c.name);
        awTest::TempFolder dir, caches, sources;
        awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
        const std::string records = caches / "Velloquine Pro/temporaries";
        const std::string target = dir / "drawing.tif";
        ASSERT_TRUE(awTest::writeFile(target, "old"));
        const awTest::ChildOutcome killed = awTest::runInChild([&] {
            awOS::Storage::sSetSyncFunction([](int) -> int { return ::raise(SIGKILL); });
            return temporaryTestWrite(c.writer, target, "half", sources.path()) ? 0 : 1;
        });
        ASSERT_EQ(killed.signal, SIGKILL);
        std::vector<std::string> left = dir.entries();
        ASSERT_EQ(left.size(), 2u);
        const std::string temporary = left[0] == "drawing.tif" ? left[1] : left[0];
        const std::string id = temporaryTestIdIn(temporary);
        EXPECT_EQ(awTest::readFile(records + "/" + id), (dir / temporary) + "\n");
        EXPECT_TRUE(awTest::exists(records + "/" + id + ".lock"));

        EXPECT_EQ(awOS::FileReplacement::sRemoveLeftTemporaries(), 1);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"drawing.tif"});
        EXPECT_EQ(awTest::readFile(target), "old");
        for (const char* file : {"", ".new", ".lock"})
            EXPECT_FALSE(awTest::exists(records + "/" + id + file)) << file;
        EXPECT_TRUE(temporaryTestWrite(c.writer, target, "new", sources.path()));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"drawing.tif"});
    }
}

// Two instances that are both process 1, each in a PID namespace of its own, save at once: each
// has a record and a lock file of its own, and each record lists its own save only.
TEST(awOSTemporaryFiles, InstancesWithTheSameProcessIdNeverShareARecord)
{
    awTest::TempFolder dir, caches;
    awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
    const std::string records = caches / "Velloquine Pro/temporaries";
    const auto saveHeld = [&](const std::string& target) {
        return [target] {
            if (::getpid() != 1)
                return 9;
            const std::string temporary = awOS::FileReplacement::sMakeTemporary(target);
            if (temporary.empty())
                return 1;
            awTest::HeldChild::sHoldHere();
            awOS::FileReplacement::sDiscardTemporary(temporary);
            return 0;
        };
    };
    const awTest::ChildLimits ownNamespace{-1, false, true};
    awTest::HeldChild first(saveHeld(dir / "one.tif"), ownNamespace);
    awTest::HeldChild second(saveHeld(dir / "two.tif"), ownNamespace);
    if (!first.notRun().empty())
        GTEST_SKIP() << first.notRun();
    ASSERT_TRUE(first.waitUntilHeld());
    ASSERT_TRUE(second.waitUntilHeld());

    std::vector<std::string> recordNames, listed, locks;
    for (const std::string& name : awTest::entriesOf(records)) {
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0) {
            locks.push_back(name.substr(0, name.size() - 5));
            continue;
        }
        recordNames.push_back(name);
        const std::string lines = awTest::readFile(records + "/" + name);
        listed.push_back(lines);
        EXPECT_EQ(temporaryTestIdIn(lines.substr(0, lines.size() - 1)), name);
    }
    EXPECT_EQ(recordNames.size(), 2u);
    EXPECT_EQ(recordNames, locks);
    std::vector<std::string> inFlight;
    for (const std::string& name : dir.entries())
        inFlight.push_back(dir / name + "\n");
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, inFlight);
    EXPECT_EQ(inFlight.size(), 2u);
    EXPECT_EQ(first.release().exitCode, 0);
    EXPECT_EQ(second.release().exitCode, 0);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

TEST(awOSFileSizeSignal, AWritePastTheLimitFailsInsteadOfEndingTheProcess)
{
    awTest::TempFolder dir;
    const std::string path = dir / "big";
    // The child resets the signal to its default (the runner itself takes a fresh limit only).
    const awTest::ChildOutcome outcome = awTest::runInChild([&] {
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit limit = {100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 10;
        awOS::ignoreFileSizeSignal();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string bytes(200, 'x');
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        const ssize_t again = ::write(fd, bytes.data(), bytes.size());
        const int error = errno;
        ::close(fd);
        return n == 100 && again < 0 && error == EFBIG ? 0 : 1;
    });
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exitCode, 0);

    // A handler someone installed stays.
    const awTest::ChildOutcome handled = awTest::runInChild([] {
        std::signal(SIGXFSZ, SIG_DFL);
        struct sigaction mine = {};
        mine.sa_handler = [](int) {};
        ::sigaction(SIGXFSZ, &mine, nullptr);
        awOS::ignoreFileSizeSignal();
        struct sigaction now;
        ::sigaction(SIGXFSZ, nullptr, &now);
        return now.sa_handler == mine.sa_handler ? 0 : 1;
    });
    EXPECT_EQ(handled.exitCode, 0);
}
