// A drawing of many layers opened by the whole program, headless: a one-action recording opens a
// TZD of empty layers (the format holds at most 32,767), then --testsaveimage writes the drawing.
// The program's own loop runs meanwhile (the canvas view's tick included), so what every tick costs
// shows here as it does to a person opening such a file; the engine's open alone is timed in
// FileStacks_bench (LayerFloodBench). Run it from a release tree:
//
//     Sketch_App_open_flood_bench
//
// The time of an iteration runs from the fork to the program's end; a run that fails (any status
// but 0) stops the benchmark with its status. An untimed run first checks that the drawing is
// written.

#include "BenchProgramHome.h"
#include "Tests/LayerFloodFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The recording: open the file, nothing else.
std::string openRecording(const std::string& file)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<recording version=\"1.2\">\n  <duration>0.200000</duration>\n  <actions>\n    <action>\n"
           "      <type>OpenFile</type>\n      <start>0.100000</start>\n      <properties>\n        <dict>\n"
           "          <key>fileToOpen</key>\n          <string>" +
           file +
           "</string>\n          <key>fileToSave</key>\n          <string></string>\n"
           "          <key>isTarvexFile</key>\n          <false/>\n          <key>okToFlatten</key>\n          <false/>\n"
           "          <key>openAsReadOnly</key>\n          <false/>\n          <key>openAsTemplate</key>\n"
           "          <false/>\n          <key>saveAnswer</key>\n          <integer>0</integer>\n"
           "          <key>saveAsCopy</key>\n          <false/>\n        </dict>\n      </properties>\n"
           "    </action>\n  </actions>\n</recording>\n";
}

// The program's exit status, or -1 when it did not end normally.
int runProgram(const fs::path& home)
{
    std::vector<std::string> env = benchProgramHome(home);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    const std::string recording = (home / "open.xml").string(), saved = (home / "out.tif").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const std::string& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(VQ_VELLOQUINE, VQ_VELLOQUINE, "--testrecording", recording.c_str(), "--testsaveimage", saved.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void BM_VelloquineOpenFlood(benchmark::State& state)
{
    const int layers = static_cast<int>(state.range(0));
    const fs::path home = fs::temp_directory_path() / ("vq-open-flood-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home / ".run");
    fs::permissions(home / ".run", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(home / "flood.tzd", std::ios::binary) << LayerFloodFiles::tzd(layers);
    std::ofstream(home / "open.xml") << openRecording((home / "flood.tzd").string());
    // Checked once before timing: the program opens the file and writes the drawing.
    const int checked = runProgram(home);
    std::error_code error;
    if (checked != 0 || fs::file_size(home / "out.tif", error) == 0 || error) {
        state.SkipWithError(("the untimed run ended with status " + std::to_string(checked) +
                             (checked == 0 ? " and wrote no drawing" : ""))
                                .c_str());
        fs::remove_all(home);
        return;
    }
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const int status = runProgram(home);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (status != 0) {
            state.SkipWithError(("the program ended with status " + std::to_string(status)).c_str());
            break;
        }
    }
    state.counters["layers"] = layers;
    fs::remove_all(home);
}

} // namespace

BENCHMARK(BM_VelloquineOpenFlood)
    ->Arg(2048)
    ->Arg(4096)
    ->Arg(8192)
    ->Arg(16384)
    ->Arg(32767)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(3);

BENCHMARK_MAIN();
