// Start-up to the first window, the program against a bare Qt Widgets program (startup_floor),
// both started as processes on the same X display, by hand:
//
//     xvfb-run -a -s "-screen 0 1920x1200x24" Sketch_Shell_OSQt_startup_bench
//
// The time of an iteration runs from the fork to the first MapNotify of a top-level window (seen
// on the root window: Xvfb runs no window manager, so the program's windows are the root's
// children). Each program runs with user data, caches and settings of its own in a temporary
// folder; "next start" reads what an untimed first run left there, "first start" begins from an
// empty folder each time (the floor's both ways). Counters: the median and 95th percentile of the starts in milliseconds
// (the reported time is their mean).
//
// With VQ_STARTUP_TRACE set, the programs keep their error output (the program's start-up trace
// marks) and each start writes "startup-trace <monotonic ms> fork" and "... mapped" beside them,
// on the same clock.

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long a program may take to show its window or to end before the run counts as failed.
constexpr auto kMapTimeout = std::chrono::seconds(30);
constexpr auto kExitTimeout = std::chrono::seconds(20);

struct Display {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

// The display every run uses, opened once; null connection when there is none.
Display& display()
{
    static Display d = [] {
        Display opened;
        if (!std::getenv("DISPLAY"))
            return opened;
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return opened;
        }
        opened.connection = c;
        opened.root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, opened.root, XCB_CW_EVENT_MASK, &mask);
        return opened;
    }();
    return d;
}

// The next event within the deadline, or null.
xcb_generic_event_t* nextEvent(xcb_connection_t* c, Clock::time_point deadline)
{
    for (;;) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(c))
            return event;
        if (xcb_connection_has_error(c))
            return nullptr;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return nullptr;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        (void)::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 100)));
    }
}

void drainEvents(xcb_connection_t* c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(c))
        std::free(event);
}

pid_t startProgram(const std::string& program, const fs::path& home)
{
    const std::vector<std::string> env = {
        "HOME=" + home.string(),
        "XDG_DATA_HOME=" + (home / ".data").string(),
        "XDG_CACHE_HOME=" + (home / ".cache").string(),
        "XDG_CONFIG_HOME=" + (home / ".config").string(),
        "XDG_RUNTIME_DIR=" + (home / ".run").string(),
    };
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    for (const std::string& e : env)
        ::putenv(const_cast<char*>(e.c_str()));
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("WAYLAND_DISPLAY");
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    if (!std::getenv("VQ_STARTUP_TRACE"))
        ::dup2(null, 2);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
}

// Ends the program as a desktop session would (SIGTERM) and waits for it; false when it did not
// end in time (it is then killed).
bool endProgram(pid_t pid)
{
    (void)::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + kExitTimeout;
    while (Clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return true;
        ::usleep(2000);
    }
    (void)::kill(pid, SIGKILL);
    (void)::waitpid(pid, nullptr, 0);
    return false;
}

void traceAt(Clock::time_point when, const char* what)
{
    if (std::getenv("VQ_STARTUP_TRACE"))
        std::fprintf(stderr, "startup-trace %.3f - %s\n",
                     std::chrono::duration<double, std::milli>(when.time_since_epoch()).count(), what);
}

// One start of program with its user folder home: seconds to its first top-level window, or -1
// when none came or the program did not end.
double measureStart(const std::string& program, const fs::path& home)
{
    Display& d = display();
    drainEvents(d.connection);
    const Clock::time_point start = Clock::now();
    const pid_t pid = startProgram(program, home);
    const Clock::time_point deadline = start + kMapTimeout;
    double mapped = -1;
    while (xcb_generic_event_t* event = nextEvent(d.connection, deadline)) {
        const bool isMap = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        std::free(event);
        if (isMap) {
            const Clock::time_point now = Clock::now();
            mapped = std::chrono::duration<double>(now - start).count();
            traceAt(start, "fork");
            traceAt(now, "mapped");
            break;
        }
    }
    return endProgram(pid) ? mapped : -1;
}

// A temporary user folder, removed with its contents.
struct UserFolder {
    UserFolder()
    {
        char pattern[] = "/tmp/vq-startup-XXXXXX";
        path = ::mkdtemp(pattern) ? fs::path(pattern) : fs::path();
        reset();
    }
    ~UserFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // Empties the folder, leaving a private runtime folder, so that Qt has nothing to warn of.
    void reset()
    {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(path, ignored))
            fs::remove_all(entry.path(), ignored);
        fs::create_directories(path / ".run", ignored);
        fs::permissions(path / ".run", fs::perms::owner_all, ignored);
    }
    fs::path path;
};

void runStarts(benchmark::State& state, const std::string& program, bool firstStart)
{
    if (!display().connection) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    UserFolder folder;
    // A next start finds the user data an earlier run left.
    if (!firstStart && measureStart(program, folder.path) < 0) {
        state.SkipWithError("the program showed no window or did not end");
        return;
    }
    std::vector<double> starts;
    for (auto _ : state) {
        if (firstStart)
            folder.reset();
        const double mapped = measureStart(program, folder.path);
        if (mapped < 0) {
            state.SkipWithError("the program showed no window or did not end");
            return;
        }
        state.SetIterationTime(mapped);
        starts.push_back(mapped * 1000.0);
    }
    std::sort(starts.begin(), starts.end());
    if (starts.empty())
        return;
    const std::size_t p95 = std::max<std::size_t>(1, (starts.size() * 95 + 99) / 100) - 1;
    state.counters["median_ms"] = starts[starts.size() / 2];
    state.counters["p95_ms"] = starts[std::min(p95, starts.size() - 1)];
}

void BM_FloorStart(benchmark::State& state) { runStarts(state, VQ_STARTUP_FLOOR, false); }
// The floor from an empty folder too: what Qt and the font library make on a first run is
// counted on both sides.
void BM_FloorFirstStart(benchmark::State& state) { runStarts(state, VQ_STARTUP_FLOOR, true); }
void BM_VelloquineNextStart(benchmark::State& state) { runStarts(state, VQ_VELLOQUINE, false); }
void BM_VelloquineFirstStart(benchmark::State& state) { runStarts(state, VQ_VELLOQUINE, true); }

} // namespace

BENCHMARK(BM_FloorStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_VelloquineNextStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_VelloquineFirstStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FloorFirstStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FloorStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
