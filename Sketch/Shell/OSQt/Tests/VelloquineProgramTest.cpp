// The program itself, run as a child with no display and no platform chosen.

#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// Runs velloquine with args (shell words) in folder, without any display variable.
ProgramRun runProgram(const std::string& folder, const std::string& args)
{
    const std::string errFile = folder + "/stderr.txt";
    const std::string command = "cd '" + folder + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                std::string(VQ_VELLOQUINE) + "' " + args + " 2>'" + errFile + "'";
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int wstatus = ::pclose(pipe);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.err = awTest::readFile(errFile);
    return run;
}

} // namespace

TEST(VelloquineProgram, HelpAndVersionEndAtOnce)
{
    awTest::TempFolder folder;
    const ProgramRun help = runProgram(folder.path(), "-v -h");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: velloquine [options] [filename]\n", 0), 0u) << help.out;
    const ProgramRun version = runProgram(folder.path(), "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("Velloquine Pro 6.2.5"), std::string::npos) << version.out;
}

TEST(VelloquineProgram, AFailedTestRunEndsWithAStatusAndOneLineAndWritesNothing)
{
    awTest::TempFolder folder;
    const ProgramRun run = runProgram(folder.path(), "--testrecording missing.xml --testsaveimage out.tif");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.status, -1) << "the program crashed";
    EXPECT_NE(run.err.find("velloquine: "), std::string::npos) << run.err;
    EXPECT_FALSE(awTest::exists(folder.path() + "/out.tif"));
}
