// The program itself, run as a child with no display and no platform chosen. (Its test runs
// are the Sketch.M1 tests.)

#include "ProgramRun.h"
#include "awTestFiles.h"
#include "awTestChildProcess.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

TEST(VelloquineProgram, HelpAndVersionEndAtOnce)
{
    awTest::TempFolder folder;
    const ProgramRun help = runVelloquine(folder.path(), "-v -h");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: velloquine [options] [filename]\n", 0), 0u) << help.out;
    const ProgramRun version = runVelloquine(folder.path(), "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("Velloquine Pro 6.2.5"), std::string::npos) << version.out;
}

// The web engine and its libraries are loaded with the web view module on the first page shown,
// and libcurl on the first fetch, never with the program: the program's own list of libraries holds none of them, and the module
// lies beside it.
TEST(VelloquineProgram, StartsWithoutTheWebEngine)
{
    const std::string program = VQ_VELLOQUINE;
    const ProgramRun libraries = runShellCommand("ldd '" + program + "'");
    ASSERT_EQ(libraries.status, 0) << libraries.out;
    // The list is the program's: its Qt libraries are on it.
    EXPECT_NE(libraries.out.find("libQt6Widgets.so"), std::string::npos) << libraries.out;
    EXPECT_EQ(libraries.out.find("WebEngine"), std::string::npos) << libraries.out;
    // Nor libcurl, which the online checks load on their first fetch (with it the TLS and
    // directory libraries it needs): loading them cost every start time before the first window.
    EXPECT_EQ(libraries.out.find("libcurl"), std::string::npos) << libraries.out;
#ifdef VQ_WEB_VIEW_MODULE
    const std::string module = program.substr(0, program.rfind('/') + 1) + VQ_WEB_VIEW_MODULE;
    const ProgramRun moduleLibraries = runShellCommand("ldd '" + module + "'");
    ASSERT_EQ(moduleLibraries.status, 0) << module << "\n" << moduleLibraries.out;
    EXPECT_NE(moduleLibraries.out.find("libQt6WebEngineWidgets.so"), std::string::npos) << moduleLibraries.out;
#endif
}

// A run killed while saving left its temporary beside the drawing, its record and its lock file:
// the next start removes all three, and leaves a file of the same look it did not make.
TEST(VelloquineProgram, TheNextStartRemovesTheTemporaryAKilledSaveLeft)
{
    awTest::TempFolder folder;
    // The id of the killed run, whose lock nobody holds now.
    const std::string id = "0123456789abcdef";
    const std::string left = folder / (".drawing-vq" + id + "-aB3xYz.tif");
    const std::string foreign = folder / (".drawing-vq" + id + "-Qw7Er5.tif");
    ASSERT_TRUE(awTest::writeFile(left, "half a drawing"));
    ASSERT_TRUE(awTest::writeFile(foreign, "not ours"));
    const std::string records = folder / ".cache/Velloquine Pro/temporaries";
    ASSERT_TRUE(std::filesystem::create_directories(records));
    ASSERT_TRUE(awTest::writeFile(records + "/" + id, left + "\n"));
    ASSERT_TRUE(awTest::writeFile(records + "/" + id + ".lock", ""));

    // A start that saves nothing, ended by SIGTERM once it handles the signal (SigCgt, bit 15).
    const ProgramRun run = runInProgramFolder(
        folder.path(), velloquineCommand(folder.path(), "") +
                           " & pid=$!; n=0; while [ $n -lt 6000 ]; do "
                           "mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' /proc/$pid/status 2>/dev/null); "
                           "[ -n \"$mask\" ] && [ $(( 0x$mask & 0x4000 )) -ne 0 ] && break; n=$((n + 1)); sleep 0.01; done; "
                           "kill -TERM $pid; wait $pid");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(awTest::exists(left));
    EXPECT_EQ(awTest::readFile(foreign), "not ours");
    EXPECT_FALSE(awTest::exists(records + "/" + id));
    EXPECT_FALSE(awTest::exists(records + "/" + id + ".lock"));
}
