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
