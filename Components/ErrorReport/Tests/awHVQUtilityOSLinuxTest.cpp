/*
 * Checks the store that keeps crash, session and time counters in a small text file. Setting the
 * path loads the file, the setters change the values in memory, and writeConfigure puts them back
 * on disk, so a second store on the same path shows what was really saved. Time comes from a clock
 * the tests set by hand, whose values carry over from one test to the next in the same process.
 * The later tests cover damaged content and paths that are pipes, devices or links.
 */
#include "awHVQUtilityOSLinux.h"

#include "HVQRecordLines.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <sstream>
#include <string>

namespace {

// A clock the test moves by hand: wall-clock and processor seconds.
std::int64_t s_wall = 0;
// Set outright for each session, while the wall clock is moved forward, like processor time that
// starts near zero in every new process.
std::int64_t s_processor = 0;
std::int64_t testWall() { return s_wall; }
std::int64_t testProcessor() { return s_processor; }
// Wall clock first, then processor: both functions have the same signature, so swapping them would
// still compile.
const awHVQ::UtilityOSLinux::Clock kTestClock{testWall, testProcessor};



awString::IString toIString(const std::string& path) { return awString::IString(path.c_str(), awString::eUTF8); }

// One session as the client runs it: start (read, count the start), then a clean close after
// `processor` processor seconds and `wall` wall-clock seconds.
void runCleanSession(const std::string& path, std::int64_t processor, std::int64_t wall)
{
    // A new store for each session stands for a new process: counts pass from one session to the
    // next through the file alone.
    awHVQ::UtilityOSLinux store(kTestClock);
    // Must come before the start count is read, since this loads the saved values; afterwards the
    // increment would begin from zero.
    store.setHVQConfigure(toIString(path));
    store.setSessionStartCount(store.getSessionStartCount() + 1);
    s_processor = processor;
    s_wall += wall;
    // Runs after the clock has moved and before the write, so that the session's times are part of
    // what is saved.
    store.updateQueryUptime();
    store.setCleanCloseCount(store.getCleanCloseCount() + 1);
    store.writeConfigure();
}

TEST(awHVQUtilityOSLinux, FirstStartWritesOneSessionAndOneCleanClose)
{
    awTest::TempFolder folder;
    // A start other than zero shows that the calendar time is a difference: the clock ends at 1042
    // and 42 is saved.
    s_wall = 1000;
    runCleanSession(folder / "HVQConfigure", 3, 42);
    EXPECT_EQ(awTest::readFile(folder / "HVQConfigure"),
              "CrashCount=0\nSessionStartCount=1\nCleanCloseCount=1\nUpTime=3\nCalUpTime=42\n");
    // The file is replaced by renaming: nothing is left beside it.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"HVQConfigure"});
}

TEST(awHVQUtilityOSLinux, ThreeSessionsSumTheirTimes)
{
    awTest::TempFolder folder;
    s_wall = 5000;
    // Processor readings are added whole, 1 + 2 + 4 = 7, not as differences between sessions. The
    // wall clock goes from 5000 to 5060, which gives 10 + 20 + 30 = 60.
    runCleanSession(folder / "HVQConfigure", 1, 10);
    runCleanSession(folder / "HVQConfigure", 2, 20);
    runCleanSession(folder / "HVQConfigure", 4, 30);
    EXPECT_EQ(awTest::readFile(folder / "HVQConfigure"),
              "CrashCount=0\nSessionStartCount=3\nCleanCloseCount=3\nUpTime=7\nCalUpTime=60\n");
}

TEST(awHVQUtilityOSLinux, EmptyPathCountsInMemoryOnly)
{
    awTest::TempFolder folder;
    awHVQ::UtilityOSLinux store(kTestClock);
    store.setHVQConfigure(awString::IString());
    store.setCrashCount(4);
    store.writeConfigure();
    EXPECT_EQ(store.getCrashCount(), 4u);
    EXPECT_TRUE(folder.entries().empty());
}

TEST(awHVQUtilityOSLinux, CountsPast31BitsComeBackWhole)
{
    awTest::TempFolder folder;
    awHVQ::UtilityOSLinux store(kTestClock);
    store.setHVQConfigure(toIString(folder / "HVQConfigure"));
    // 4294967280 fits an unsigned 32-bit count but lies above the signed limit of 2147483647, so
    // reading it back as a signed int would fail.
    store.setCrashCount(0xFFFFFFF0u);
    store.writeConfigure();
    awHVQ::UtilityOSLinux again(kTestClock);
    again.setHVQConfigure(toIString(folder / "HVQConfigure"));
    EXPECT_EQ(again.getCrashCount(), 0xFFFFFFF0u);
}

TEST(awHVQUtilityOSLinux, DamagedFilesKeepTheValuesBeforeTheFirstMismatch)
{
    // Every case starts from counters 9, 9, 9, 9, 9: what a row does not read stays 9.
    const struct {
        const char* name;
        // A std::string because some rows contain NUL bytes, where a plain literal would be cut.
        // Their explicit lengths, 16 and 34, count every byte and must change along with the text.
        std::string text;
        // Reading stops at the first bad entry. In the "12abc" row the crash count becomes 1, the
        // start count stays 9, and so does the close count, although its own line is well formed.
        unsigned crash, starts, closes;
        // Times are signed 64-bit: 9223372036854775808 is one past the maximum and is refused,
        // while the same digits with a minus sign are exactly INT64_MIN and are accepted.
        std::int64_t upTime, calUpTime;
    } cases[] = {
        {"well formed", "CrashCount=1\nSessionStartCount=2\nCleanCloseCount=3\nUpTime=4\nCalUpTime=5\n", 1, 2, 3, 4, 5},
        {"blank lines between", "\n\nCrashCount=1\n\n  SessionStartCount=2\r\nCleanCloseCount=3 UpTime=4\tCalUpTime=5", 1, 2, 3, 4, 5},
        {"wrong first key", "CrashCounts=1\nSessionStartCount=2\n", 9, 9, 9, 9, 9},
        {"keys out of order", "SessionStartCount=2\nCrashCount=1\n", 9, 9, 9, 9, 9},
        {"no '='", "CrashCount=1\nSessionStartCount 2\nCleanCloseCount=3\n", 1, 9, 9, 9, 9},
        {"12abc", "CrashCount=1\nSessionStartCount=12abc\nCleanCloseCount=3\n", 1, 9, 9, 9, 9},
        {"no digits", "CrashCount=\nSessionStartCount=2\n", 9, 9, 9, 9, 9},
        {"count past 2^32", "CrashCount=1\nSessionStartCount=4294967296\nCleanCloseCount=3\n", 1, 9, 9, 9, 9},
        {"count at 2^32 - 1", "CrashCount=4294967295\n", 4294967295u, 9, 9, 9, 9},
        {"time past 2^63", "CrashCount=1\nSessionStartCount=2\nCleanCloseCount=3\nUpTime=9223372036854775808\n", 1, 2, 3, 9, 9},
        {"negative time", "CrashCount=1\nSessionStartCount=2\nCleanCloseCount=3\nUpTime=-4\nCalUpTime=-9223372036854775808\n",
         1, 2, 3, -4, INT64_MIN},
        {"only the first two lines", "CrashCount=1\nSessionStartCount=2\n", 1, 2, 9, 9, 9},
        {"binary", std::string("\x00\xff\x01" "CrashCount=1\n", 16), 9, 9, 9, 9, 9},
        {"NUL inside a value", std::string("CrashCount=1\0\nSessionStartCount=2\n", 34), 9, 9, 9, 9, 9},
        {"empty", "", 9, 9, 9, 9, 9},
        {"one 1 MB line", "CrashCount=" + std::string(1 << 20, '7') + "\n", 9, 9, 9, 9, 9},
        {"1 MB of blanks first", std::string(1 << 20, ' ') + "CrashCount=1\n", 9, 9, 9, 9, 9},
    };
    awTest::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The nines are loaded first, then the file is swapped and loaded again into the same
        // store. A value the second load does not reach therefore shows up as 9, not as the zero
        // of a fresh store.
        ASSERT_TRUE(awTest::writeFile(folder / "HVQConfigure", "CrashCount=9\nSessionStartCount=9\nCleanCloseCount=9\nUpTime=9\nCalUpTime=9\n"));
        awHVQ::UtilityOSLinux store(kTestClock);
        store.setHVQConfigure(toIString(folder / "HVQConfigure"));
        ASSERT_TRUE(awTest::writeFile(folder / "HVQConfigure", c.text));
        store.setHVQConfigure(toIString(folder / "HVQConfigure"));
        EXPECT_EQ(store.getCrashCount(), c.crash);
        EXPECT_EQ(store.getSessionStartCount(), c.starts);
        EXPECT_EQ(store.getCleanCloseCount(), c.closes);
        EXPECT_EQ(store.getUpTime(), c.upTime);
        EXPECT_EQ(store.getCalUpTime(), c.calUpTime);
        // The next write replaces the damage with well-formed lines that read back the same.
        store.writeConfigure();
        // A separate store proves that the values came from the file and not from memory.
        awHVQ::UtilityOSLinux reread(kTestClock);
        reread.setHVQConfigure(toIString(folder / "HVQConfigure"));
        EXPECT_EQ(reread.getCrashCount(), c.crash);
        EXPECT_EQ(reread.getCalUpTime(), c.calUpTime);
    }
}

} // namespace

TEST(awHVQUtilityOSLinux, ACounterFileThatIsNotARegularFileIsNeitherWaitedOnNorReplaced)
{
    awTest::TempFolder folder;
    s_wall = 7000;
    ASSERT_TRUE(awTest::writeFile(folder / "real/HVQConfigure", "CrashCount=4\n"));
    // Opening a FIFO for reading normally blocks until a writer appears, so a store that opened it
    // that way would hang this test.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    // A relative target is resolved from the folder that holds the link, not from the working
    // directory.
    ASSERT_EQ(::symlink("real/HVQConfigure", (folder / "linked").c_str()), 0);
    ASSERT_EQ(::symlink("pipe", (folder / "to-pipe").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", (folder / "to-device").c_str()), 0);
    // A FIFO nobody writes (directly or behind a link) counts as a missing file and stays a FIFO;
    // a link to a device stays a link; a link to a file has the file replaced.
    for (const char* name : {"pipe", "to-pipe", "to-device", "linked"}) {
        SCOPED_TRACE(name);
        runCleanSession(folder / name, 1, 1);
    }
    struct stat st;
    // lstat describes the entry itself; stat would follow the links and hide whether they are
    // still there.
    ASSERT_EQ(::lstat((folder / "pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    for (const char* name : {"to-pipe", "to-device", "linked"}) {
        ASSERT_EQ(::lstat((folder / name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
    }
    // The crash count of 4 survives from the original file; the lines it lacked started at zero
    // and each gained 1 from the one session run through the link.
    EXPECT_EQ(awTest::readFile(folder / "real/HVQConfigure"),
              "CrashCount=4\nSessionStartCount=1\nCleanCloseCount=1\nUpTime=1\nCalUpTime=1\n");
    // The full listing also shows that no temporary file was left beside the entries.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"linked", "pipe", "real", "to-device", "to-pipe"}));
}

TEST(awHVQUtilityOSLinux, ALinkLeftUnderTheTemporaryNameIsNotWrittenThrough)
{
    awTest::TempFolder folder;
    ASSERT_TRUE(awTest::writeFile(folder / "victim", "keep"));
    // Occupies the name the store uses for its temporary file. An open that followed the link
    // would overwrite "victim".
    ASSERT_EQ(::symlink("victim", (folder / "HVQConfigure.new").c_str()), 0);
    runCleanSession(folder / "HVQConfigure", 2, 2);
    EXPECT_EQ(awTest::readFile(folder / "victim"), "keep");
    // Only the beginning is compared: it is enough to show that the counter file was still written
    // despite the link in the way.
    EXPECT_EQ(awTest::readFile(folder / "HVQConfigure").rfind("CrashCount=0\n", 0), 0u);
}
