// Start-up to the first window, the program against a bare Qt Widgets program (startup_floor),
// both started as processes on the same X display, by hand:
//
//     xvfb-run -a -s "-screen 0 1920x1200x24" Sketch_Shell_OSQt_startup_bench
//
// The time of an iteration runs from the fork to the first MapNotify of a top-level window (seen
// on the root window: Xvfb runs no window manager, so the program's windows are the root's
// children). A mapped window is not yet a picture: after the map each start also polls two pixels
// of that window, near its top left corner (the menu bar; the floor's background) until it first
// changes (counters picture_*: the window's first picture), and for the program the middle of the
// canvas until it shows the white paper (counters canvas_*: the drawing can be seen). Each program runs with user data, caches and settings of its own in a temporary
// folder; "next start" reads what an untimed first run left there, "first start" begins from an
// empty folder each time (the floor's both ways). Counters: the median and 95th percentile of the starts in milliseconds
// (the reported time is their mean).
//
// With VQ_STARTUP_TRACE set, the programs keep their error output (the program's start-up trace
// marks) and each start writes "startup-trace <monotonic ms> fork" and "... mapped" beside them,
// on the same clock.

#include "BenchProgramHome.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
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
    const std::vector<std::string> env = benchProgramHome(home);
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

// One pixel of a window (0xRRGGBB), or -1 when it cannot be read (the window is gone).
long windowPixel(xcb_connection_t* c, xcb_window_t window, int x, int y)
{
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, 1, 1, ~0u), nullptr);
    if (!reply)
        return -1;
    std::uint32_t value = 0;
    if (xcb_get_image_data_length(reply) >= 4)
        std::memcpy(&value, xcb_get_image_data(reply), 4);
    std::free(reply);
    return value & 0xffffff;
}

// The times of one start, in seconds from the fork; -1 for what did not come.
struct Start {
    double mapped = -1;
    double picture = -1; // the first change of a pixel near the window's top left corner
    double canvas = -1;  // the middle of the window white (only when asked for)
};

constexpr long kPaperWhite = 0xffffff;
// How often a pixel is read while waiting for a picture.
constexpr auto kPixelPoll = std::chrono::microseconds(500);

// One start of program with its user folder home; mapped is -1 when no window came or the program
// did not end.
Start measureStart(const std::string& program, const fs::path& home, bool waitForCanvas)
{
    Display& d = display();
    drainEvents(d.connection);
    const Clock::time_point start = Clock::now();
    const pid_t pid = startProgram(program, home);
    const Clock::time_point deadline = start + kMapTimeout;
    const auto since = [start](Clock::time_point t) { return std::chrono::duration<double>(t - start).count(); };
    Start times;
    xcb_window_t window = 0;
    while (xcb_generic_event_t* event = nextEvent(d.connection, deadline)) {
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            const Clock::time_point now = Clock::now();
            times.mapped = since(now);
            traceAt(start, "fork");
            traceAt(now, "mapped");
        }
        std::free(event);
        if (window)
            break;
    }
    if (window) {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(d.connection, xcb_get_geometry(d.connection, window), nullptr);
        const int middleX = geometry ? geometry->width / 2 : 0, middleY = geometry ? geometry->height / 2 : 0;
        std::free(geometry);
        const long unpainted = windowPixel(d.connection, window, 4, 4);
        while (Clock::now() < deadline && (times.picture < 0 || (waitForCanvas && times.canvas < 0))) {
            const long corner = times.picture < 0 ? windowPixel(d.connection, window, 4, 4) : unpainted;
            const long middle = waitForCanvas && times.canvas < 0 ? windowPixel(d.connection, window, middleX, middleY) : 0;
            if (corner < 0 || middle < 0)
                break;
            const Clock::time_point now = Clock::now();
            if (times.picture < 0 && corner != unpainted) {
                times.picture = since(now);
                traceAt(now, "picture");
            }
            if (waitForCanvas && times.canvas < 0 && middle == kPaperWhite) {
                times.canvas = since(now);
                traceAt(now, "canvas");
            }
            std::this_thread::sleep_for(kPixelPoll);
        }
    }
    if (!endProgram(pid))
        times.mapped = -1;
    return times;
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
    const bool waitForCanvas = program == VQ_VELLOQUINE;
    // A next start finds the user data an earlier run left.
    if (!firstStart && measureStart(program, folder.path, waitForCanvas).mapped < 0) {
        state.SkipWithError("the program showed no window or did not end");
        return;
    }
    std::vector<double> mapped, pictures, canvases;
    for (auto _ : state) {
        if (firstStart)
            folder.reset();
        const Start times = measureStart(program, folder.path, waitForCanvas);
        if (times.mapped < 0 || times.picture < 0 || (waitForCanvas && times.canvas < 0)) {
            state.SkipWithError("the program showed no window, no picture in it, or did not end");
            return;
        }
        state.SetIterationTime(times.mapped);
        mapped.push_back(times.mapped * 1000.0);
        pictures.push_back(times.picture * 1000.0);
        if (waitForCanvas)
            canvases.push_back(times.canvas * 1000.0);
    }
    const auto report = [&state](std::vector<double>& ms, const std::string& prefix) {
        if (ms.empty())
            return;
        std::sort(ms.begin(), ms.end());
        const std::size_t p95 = std::max<std::size_t>(1, (ms.size() * 95 + 99) / 100) - 1;
        state.counters[prefix + "median_ms"] = ms[ms.size() / 2];
        state.counters[prefix + "p95_ms"] = ms[std::min(p95, ms.size() - 1)];
    };
    report(mapped, "");
    report(pictures, "picture_");
    report(canvases, "canvas_");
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
