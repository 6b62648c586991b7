#include "awOSTemporaryFiles.h"
#include "awOSFileSizeSignal.h"

#include "awTestChildProcess.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {


} // namespace

TEST(awOSTemporaryFiles, OnlyTheTemporariesOfEndedProcessesAreRemoved)
{
    awTest::TempFolder dir;
    const std::string gone = std::to_string(awTest::endedProcessId());
    const std::string mine = std::to_string(::getpid());
    EXPECT_EQ(awOS::temporaryNameStem(".a-vq"), ".a-vq" + mine + "-");
    const std::vector<std::string> kept = {
        ".a-vq" + mine + "-aB3xYz.tif",  // this process's own save in progress
        ".a-vq1-aB3xYz.tif",             // a process that still runs
        ".a-vq" + gone + "-aB3xYz.png",  // another suffix
        ".b-vq" + gone + "-aB3xYz.tif",  // another target
        ".a-vq" + gone + "-.tif",        // no unique part
        ".a-vqx" + gone + "-aB3xYz.tif", // no id
        ".a-vq-aB3xYz.tif",              // no id
        ".a-vq" + gone + "-aB3x~z.tif",  // a character the writer never uses
        "a.tif",
    };
    for (const std::string& name : kept)
        ASSERT_TRUE(awTest::writeFile(dir / name, "x"));
    ASSERT_TRUE(awTest::writeFile(dir / (".a-vq" + gone + "-aB3xYz.tif"), "stale"));
    ASSERT_TRUE(awTest::writeFile(dir / (".a-vq" + gone + "-Q9.tif"), "stale"));
    // A folder of that shape is not a temporary file.
    ASSERT_EQ(::mkdir((dir / (".a-vq" + gone + "-folder.tif")).c_str(), 0700), 0);

    EXPECT_EQ(awOS::removeStaleTemporaries(dir.path(), ".a-vq", ".tif"), 2);
    std::vector<std::string> expected = kept;
    expected.push_back(".a-vq" + gone + "-folder.tif");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.entries(), expected);
    EXPECT_EQ(awOS::removeStaleTemporaries(dir / "missing", ".a-vq", ".tif"), 0);
}

TEST(awOSTemporaryFiles, StaleFoldersGoWithWhatTheyHold)
{
    awTest::TempFolder dir;
    awTest::TempFolder outside;
    const std::string gone = std::to_string(awTest::endedProcessId());
    const std::string stale = dir / (".r.xml-vq" + gone + "-Xy12ab");
    const std::string running = dir / (".r.xml-vq" + std::to_string(::getpid()) + "-Xy12ab");
    for (const std::string& folder : {stale, running, stale + "/inner"})
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(awTest::writeFile(stale + "/inner/00000001.tif", "x"));
    ASSERT_TRUE(awTest::writeFile(outside / "kept", "kept"));
    ASSERT_EQ(::symlink(outside.path().c_str(), (stale + "/link").c_str()), 0);
    // A file of that shape is not a temporary folder.
    ASSERT_TRUE(awTest::writeFile(dir / (".r.xml-vq" + gone + "-file"), "x"));

    EXPECT_EQ(awOS::removeStaleTemporaryFolders(dir.path(), ".r.xml-vq"), 1);
    std::vector<std::string> expected = {".r.xml-vq" + gone + "-file", running.substr(running.rfind('/') + 1)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.entries(), expected);
    EXPECT_EQ(awTest::readFile(outside / "kept"), "kept");
}

TEST(awOSTemporaryFiles, OtherUsersTemporariesStay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged process may give a file to another user";
    awTest::TempFolder dir;
    const std::string theirs = dir / (".a-vq" + std::to_string(awTest::endedProcessId()) + "-aB3xYz.tif");
    ASSERT_TRUE(awTest::writeFile(theirs, "theirs"));
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(awOS::removeStaleTemporaries(dir.path(), ".a-vq", ".tif"), 0);
    EXPECT_TRUE(awTest::exists(theirs));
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
