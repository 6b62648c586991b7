// The program itself, run as a child with no display and no platform chosen. (Its test runs
// are the Sketch.M1 tests.)

#include "ProgramRun.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <string>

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
