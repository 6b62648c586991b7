// The client end to end, each path in a child process (hvq_crash_child) with its own data folder
// and the stand-in sender hvqpost.

#include "awHVQHVQClientOSLinux.h"

#include "HVQRecordLines.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct ChildResult {
    int status = -1; // exit status, or -1 when a signal ended the child
    std::string out;
};

// Runs the crash child in mode; turnOff sets QVX_TURN_OFF_HVQ (to an empty value).
ChildResult runCrashChild(const char* mode, const std::string& bin, const std::string& data, bool turnOff = false)
{
    // AddressSanitizer gives every thread an alternate signal stack of its own; the child goes
    // without them, so that the stacks its crash handler makes are the ones its faults run on.
    std::vector<std::string> environment{"ASAN_OPTIONS=use_sigaltstack=0"};
    for (char** at = environ; *at; ++at) {
        if (std::strncmp(*at, "ASAN_OPTIONS=", 13) == 0)
            environment[0] = std::string(*at) + ":use_sigaltstack=0";
        else if (std::strncmp(*at, "QVX_TURN_OFF_HVQ=", 17) != 0)
            environment.emplace_back(*at);
    }
    if (turnOff)
        environment.emplace_back("QVX_TURN_OFF_HVQ=");
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = VQ_HVQ_CRASH_CHILD;
    std::string modeText = mode, binText = bin, dataText = data;
    char* argv[] = {program.data(), modeText.data(), binText.data(), dataText.data(), nullptr};

    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ChildResult result;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        result.out.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    if (spawned != 0)
        return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}



// The counts of a counter file, its two time lines matched as numbers.
void expectCounts(const std::string& file, int crash, int starts, int closes)
{
    const std::string expected = "CrashCount=" + std::to_string(crash) + "\nSessionStartCount=" + std::to_string(starts) +
                                 "\nCleanCloseCount=" + std::to_string(closes) + "\nUpTime=#\nCalUpTime=#\n";
    EXPECT_TRUE(matchesWithNumbers(awTest::readFile(file), expected)) << awTest::readFile(file);
}

TEST(HVQClientOSLinux, CleanCloseOnAFreshFolder)
{
    awTest::TempFolder data;
    const ChildResult result = runCrashChild("clean", VQ_HVQPOST_DIR, data.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    expectCounts(data / "HVQConfigure", 0, 1, 1);
}

TEST(HVQClientOSLinux, SegfaultOnASecondThreadSendsTheWholeReport)
{
    awTest::TempFolder data;
    ASSERT_EQ(runCrashChild("clean", VQ_HVQPOST_DIR, data.path()).status, 0);
    // The handler's calls are wrapped in the child: one forbidden call would end it with 99.
    const ChildResult result = runCrashChild("segv-thread", VQ_HVQPOST_DIR, data.path());
    EXPECT_EQ(result.status, 255);
    const std::string sender = std::string(VQ_HVQPOST_DIR) + "/hvqpost";
    EXPECT_EQ(result.out, "Application Crashed\r\nSend report!\r\n" + sender + "\r\n");
    expectCounts(data / "HVQConfigure", 1, 2, 1);

    const std::vector<std::string> record = readRecordLines(data / "hvqpost-report.txt");
    ASSERT_EQ(record.size(), 17u);
    const std::vector<std::pair<std::size_t, std::string>> fixed = {
        {0, sender}, {1, "-CALUPTIME"}, {3, "-SERVER"}, {4, awHVQ::HVQClientOSLinux::kServer}, {5, "-APPXML"},
        {7, "-APPLOCALEID"}, {8, "1033"}, {9, "-TEMPFILELOCATION"}, {11, "-COUNT"}, {12, "1"}, {13, "-FORCEQUIT"},
        {14, "true"}, {15, "-SANDBOX"}, {16, "false"},
    };
    for (const auto& [index, text] : fixed)
        EXPECT_EQ(record[index], text) << "entry " << index;
    EXPECT_TRUE(matchesWithNumbers(record[2], "#"));
    EXPECT_TRUE(matchesWithNumbers(record[6], ("<ProductInformation name=\"Velloquine Pro\" build_version=\"6.0\" "
                                                       "bundle_name=\"Velloquine Pro\" session_start_count=\"2\" "
                                                       "session_clean_close_count=\"1\" current_session_length=\"#\" "
                                                       "uptime=\"#\" />")))
        << record[6];
    EXPECT_TRUE(matchesWithNumbers(record[10], data.path() + "/Varnholt_#-#-#-#") && record[10].size() == data.path().size() + 27)
        << record[10];
    // The sender's folder is gone: only the counter file and the stand-in's record remain.
    EXPECT_EQ(data.entries(), (std::vector<std::string>{"HVQConfigure", "hvqpost-report.txt"}));
}

TEST(HVQClientOSLinux, TurnedOffCountsTheCrashAndSendsNothing)
{
    awTest::TempFolder data;
    const ChildResult result = runCrashChild("segv-thread", VQ_HVQPOST_DIR, data.path(), true);
    EXPECT_EQ(result.status, 254);
    EXPECT_EQ(result.out, "Application Crashed\r\n");
    expectCounts(data / "HVQConfigure", 1, 1, 0);
    EXPECT_EQ(data.entries(), std::vector<std::string>{"HVQConfigure"});
}

TEST(HVQClientOSLinux, MissingSenderStillEndsThroughTheCleanUp)
{
    awTest::TempFolder data;
    awTest::TempFolder emptyBin;
    const ChildResult result = runCrashChild("segv-thread", emptyBin.path(), data.path());
    EXPECT_EQ(result.status, 255);
    expectCounts(data / "HVQConfigure", 1, 1, 0);
    EXPECT_EQ(data.entries(), std::vector<std::string>{"HVQConfigure"});
}

TEST(HVQClientOSLinux, FaultsThatStillReport)
{
    const struct { const char* mode; int status; } cases[] = {
        // The clean-up function faults after the report was handed over: the handler ends it.
        {"fault-cleanup", 254},
        // The handler runs on its own stack, on the main thread and on a worker thread alike.
        {"stack-overflow", 255},
        {"stack-overflow-thread", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        awTest::TempFolder data;
        EXPECT_EQ(runCrashChild(c.mode, VQ_HVQPOST_DIR, data.path()).status, c.status);
        expectCounts(data / "HVQConfigure", 1, 1, 0);
        EXPECT_EQ(readRecordLines(data / "hvqpost-report.txt").size(), 17u);
    }
}

} // namespace
