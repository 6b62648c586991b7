// The program's error reporting end to end: velloquine run as a child with a private data folder,
// its stand-in report sender hvqpost beside it.

#include "ProgramOnDisplay.h"
#include "ProgramRun.h"
#include "awTestDisplay.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <unistd.h>


namespace {

// The counter file the run left in its user data folder, or "" when there is none.
std::string findCounterFile(const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder + "/.data", error))
        if (entry.path().filename() == "HVQConfigure")
            return entry.path().string();
    return {};
}

// Starts a test run that would play for 30 years, waits until it handles SIGTERM (SigCgt bit 15),
// sends it `signal` and answers the shell words; a watchdog ends a program that ignores it.
std::string signalledRunCommand(const std::string& folder, const std::string& recording, const char* signal)
{
    return velloquineCommand(folder, "--testrecording '" + recording + "' --testsaveimage out.tif") +
           " & pid=$!; (trap 'kill $s; exit' TERM; sleep 60 & s=$!; wait $s; kill -KILL $pid) >/dev/null 2>&1 & "
           "watchdog=$!; n=0; "
           "while [ $n -lt 6000 ]; do mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' /proc/$pid/status 2>/dev/null); "
           "[ -n \"$mask\" ] && [ $(( 0x$mask & 0x4000 )) -ne 0 ] && break; n=$((n + 1)); sleep 0.01; done; "
           "kill -" + std::string(signal) + " $pid; wait $pid; status=$?; kill $watchdog 2>/dev/null; exit $status";
}

std::string writeForeverRecording(const std::string& folder)
{
    const std::string path = folder + "/forever.xml";
    EXPECT_TRUE(awTest::writeFile(
        path, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<recording version=\"1.2\">"
              "<duration>1000000001.000000</duration><actions><action><type>FileNew</type><start>1000000000.000000"
              "</start></action></actions></recording>\n"));
    return path;
}

TEST(VelloquineCrashReport, TerminationIsACleanClose)
{
    awTest::TempFolder folder, recordings;
    const ProgramRun run =
        runInProgramFolder(folder.path(), signalledRunCommand(folder.path(), writeForeverRecording(recordings.path()), "TERM"));
    EXPECT_EQ(run.status, 5) << run.out << run.err;
    const std::string counters = findCounterFile(folder.path());
    ASSERT_FALSE(counters.empty());
    EXPECT_EQ(awTest::readFile(counters).rfind("CrashCount=0\nSessionStartCount=1\nCleanCloseCount=1\nUpTime=", 0), 0u)
        << awTest::readFile(counters);
    EXPECT_FALSE(awTest::exists(std::filesystem::path(counters).parent_path() / "hvqpost-report.txt"));
}

TEST(VelloquineCrashReport, ASegfaultIsCountedAndReported)
{
    awTest::TempFolder folder, recordings;
    const ProgramRun run =
        runInProgramFolder(folder.path(), signalledRunCommand(folder.path(), writeForeverRecording(recordings.path()), "SEGV"));
    EXPECT_EQ(run.status, 255) << run.out << run.err;
    const std::string sender = std::filesystem::path(VQ_VELLOQUINE).parent_path() / "hvqpost";
    EXPECT_NE(run.out.find("Application Crashed\r\nSend report!\r\n" + sender + "\r\n"), std::string::npos) << run.out;
    const std::string counters = findCounterFile(folder.path());
    ASSERT_FALSE(counters.empty());
    EXPECT_EQ(awTest::readFile(counters).rfind("CrashCount=1\nSessionStartCount=1\nCleanCloseCount=0\nUpTime=", 0), 0u)
        << awTest::readFile(counters);
    const std::string record = awTest::readFile(std::filesystem::path(counters).parent_path() / "hvqpost-report.txt");
    EXPECT_EQ(record.rfind(sender + "\n-CALUPTIME\n", 0), 0u) << record;
    EXPECT_NE(record.find("\n-APPXML\n<ProductInformation name=\"Velloquine Pro\" build_version=\"6.0\" bundle_name=\"Velloquine Pro\" "
                          "session_start_count=\"1\" session_clean_close_count=\"0\" "),
              std::string::npos)
        << record;
    EXPECT_NE(record.find("\n-APPLOCALEID\n1033\n-TEMPFILELOCATION\n"), std::string::npos) << record;
    EXPECT_NE(record.find("\n-COUNT\n1\n-FORCEQUIT\ntrue\n-SANDBOX\nfalse\n"), std::string::npos) << record;
}

} // namespace

// FIFOs nobody writes in the places of the preferences, the marker colours and the counters: the
// run neither blocks on them nor turns them into files; the user-data files are moved aside (and
// said so) and written anew, the counters are left alone.
TEST(VelloquineCrashReport, FifosAmongTheUserFilesNeitherBlockNorAreReplaced)
{
    awTest::TempFolder folder, recordings;
    const std::string recording = recordings / "new.xml";
    ASSERT_TRUE(awTest::writeFile(
        recording, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<recording version=\"1.2\">"
                   "<duration>0.200000</duration><actions><action><type>FileNew</type><start>0.100000</start>"
                   "</action></actions></recording>\n"));
    const std::string args = "--testrecording '" + recording + "' --testsaveimage out.tif";
    ASSERT_EQ(runVelloquine(folder.path(), args, "timeout -s KILL 120").status, 0);
    const std::string counters = findCounterFile(folder.path());
    ASSERT_FALSE(counters.empty());
    const std::string data = std::filesystem::path(counters).parent_path().string();
    for (const char* name : {"HVQConfigure", "userPreferences.xml", "ferloPresets.xml"}) {
        std::filesystem::remove(data + "/" + name);
        ASSERT_EQ(::mkfifo((data + "/" + name).c_str(), 0600), 0) << name;
    }
    const ProgramRun run = runVelloquine(folder.path(), args, "timeout -s KILL 120");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(std::filesystem::is_fifo(data + "/HVQConfigure"));
    for (const std::string name : {"userPreferences.xml", "ferloPresets.xml"}) {
        EXPECT_TRUE(std::filesystem::is_fifo(data + "/" + name + ".bad")) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(data + "/" + name)) << name;
        EXPECT_NE(run.out.find("\"" + data + "/" + name + "\": it is a FIFO"), std::string::npos) << run.out;
    }
}

// The X server goes away under the running program (killed, as when a session ends abruptly): the
// program ends at once and quietly, says why on standard error, and no crash is counted or
// reported; the session is closed in the counter file.
TEST(VelloquineLostDisplay, TheDisplayGoingAwayEndsTheProgramQuietlyWithoutACrashReport)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        VQ_SKIP_WITHOUT_DISPLAY("no Xvfb to start a display of the test's own");
    awTest::TempFolder folder;
    const std::string dir = folder.path();
    ProgramOnItsOwnDisplay run;
    ASSERT_TRUE(run.start(dir, ""));
    const std::string display = run.display;
    EXPECT_TRUE(run.windowCameUp("Untitled")) << "the drawing window came up";
    ::usleep(500000);
    ASSERT_EQ(::kill(run.xvfb, SIGKILL), 0);
    run.xvfb = 0;
    const std::string status = ProgramOnItsOwnDisplay::status(dir, 60);
    ASSERT_FALSE(status.empty()) << "the program ended once its display had gone";
    const std::string out = awTest::readFile(dir + "/out.txt"), err = awTest::readFile(dir + "/.stderr");
    EXPECT_EQ(std::atoi(status.c_str()), 6) << out << err;
    EXPECT_EQ(out.find("Application Crashed"), std::string::npos) << out;
    EXPECT_EQ(out.find("Send report!"), std::string::npos) << out;
    EXPECT_NE(err.find("the connection to the X display was lost"), std::string::npos) << err;
    const std::string counters = findCounterFile(dir);
    ASSERT_FALSE(counters.empty());
    EXPECT_EQ(awTest::readFile(counters).rfind("CrashCount=0\nSessionStartCount=1\nCleanCloseCount=1\n", 0), 0u)
        << awTest::readFile(counters);
    EXPECT_FALSE(awTest::exists(std::filesystem::path(counters).parent_path() / "hvqpost-report.txt"));
}

// On a display without OpenGL (no GLX) the program still comes up: its window shows, the canvas's
// place says why it cannot show the canvas, and a quit ends it cleanly, no crash counted.
TEST(VelloquineWithoutOpenGL, TheWindowComesUpAndSaysWhyTheCanvasCannotShow)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        VQ_SKIP_WITHOUT_DISPLAY("no Xvfb to start a display of the test's own");
    awTest::TempFolder folder;
    const std::string dir = folder.path();
    ProgramOnItsOwnDisplay run;
    ASSERT_TRUE(run.start(dir, "QT_XCB_GL_INTEGRATION=none"));
    EXPECT_TRUE(run.windowCameUp("Untitled")) << "the drawing window came up";
    // The canvas's OpenGL is tried just after the window shows.
    std::string err;
    for (int i = 0; i < 300 && err.find("The canvas cannot be shown") == std::string::npos; ++i) {
        ::usleep(100000);
        err = awTest::readFile(dir + "/.stderr");
    }
    EXPECT_NE(err.find("The canvas cannot be shown: no OpenGL context could be made on this display."), std::string::npos)
        << err;
    EXPECT_TRUE(awTest::readFile(dir + "/status.txt").empty()) << "the program is still running";
    const int program = std::atoi(awTest::readFile(dir + "/run.pid").c_str());
    ASSERT_GT(program, 0);
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    const std::string status = ProgramOnItsOwnDisplay::status(dir, 60);
    ASSERT_FALSE(status.empty()) << "the program ended when asked";
    EXPECT_EQ(std::atoi(status.c_str()), 0) << awTest::readFile(dir + "/out.txt") << err;
    const std::string counters = findCounterFile(dir);
    ASSERT_FALSE(counters.empty());
    EXPECT_EQ(awTest::readFile(counters).rfind("CrashCount=0\n", 0), 0u) << awTest::readFile(counters);
}
