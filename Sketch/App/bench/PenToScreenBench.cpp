// Pen to screen, measured from outside as a painter feels it: the program runs on an X server of
// this benchmark's own (Xvfb), the pointer is pressed and moved with the X test extension, and the
// screen is read back at sub-millisecond steps until the pixels at the pointer's new place change.
// Each stroke: the pointer goes to a fresh spot in the air, presses, waits for the press's ink,
// steps 24 pixels right, and the time from that step to the first changed pixel of the 3 x 3
// pixels around its end is one sample; then the release. 100 strokes on a 10 x 10 grid.
//
// The same strokes run against a floor program (a QPainter widget that draws each move into its
// image and repaints the line's box, nothing more) on the same server, first, so that all see
// the same machine; then against an OpenGL floor (a bare QOpenGLWidget of the drawing window's
// size that fills a square at the pointer on each move), which pays what Qt's OpenGL composition
// of a window, the software GL driver and the X server cost and nothing of ours; and the same OpenGL
// floor on a native child surface of its own (the rest of the window raster), swapping the whole
// surface (gl_native_) or showing only each square (gl_sub_). Counters: median and 95th percentile
// in milliseconds of each, and the ratios ours / floor. A step whose ink never arrives counts
// 1000 ms and is counted in "missed". Ours runs twice: as it starts (on the software rasteriser the canvas's
// native surface puts only what each frame changed), and with VQ_CANVAS_SURFACE=whole (counters
// whole_), each frame swapped whole as on other drivers.
// VQ_PEN_BENCH_PROGRAMS=floor,gl,gl-native,gl-sub,ours,ours-whole (any
// of them) measures only those; the programs inherit the environment (QT_XCB_GL_INTEGRATION, ...).
//
//   Sketch_Shell_OSQt_pen_bench [--benchmark_counters_tabular=true]
//   VQ_PEN_BENCH_LOG=/tmp/pen.log VQ_PEN_TRACE=1 Sketch_Shell_OSQt_pen_bench   (where the time goes)
//
// Needs Xvfb on the path; the programs are found where the build put them (velloquine,
// pen_floor_program and pen_gl_floor_program). Build it in a Release tree: the figures are the program's as shipped.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void pause(double milliseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(milliseconds * 1000.0)));
}

// With VQ_PEN_BENCH_LOG naming a file, the programs' error output and the benchmark's own marks
// ("pen-bench <CLOCK_MONOTONIC ms> <what>", the clock the programs' traces use) are appended to
// it, so that a program's trace (VQ_PEN_TRACE) lines up with each step and its ink; -1 without.
int traceLog()
{
    static const int s_log = [] {
        const char* path = std::getenv("VQ_PEN_BENCH_LOG");
        return path && *path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0644) : -1;
    }();
    return s_log;
}

void traceMark(const char* what, int x, int y)
{
    if (traceLog() < 0)
        return;
    char line[160];
    const double now = std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
    const int n = std::snprintf(line, sizeof line, "pen-bench %.3f %s %d %d\n", now, what, x, y);
    if (n > 0 && n < static_cast<int>(sizeof line))
        (void)!::write(traceLog(), line, static_cast<std::size_t>(n));
}

// A child process, ended (and waited for) when this goes.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    // argv[0] is the program's path; extra environment entries (NAME=value) are added.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
    {
        m_pid = ::fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            for (const std::string& entry : environment)
                ::putenv(const_cast<char*>(entry.c_str()));
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                ::dup2(quiet, STDOUT_FILENO);
                ::dup2(quiet, STDERR_FILENO);
            }
            if (const int log = traceLog(); log >= 0)
                ::dup2(log, STDERR_FILENO);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        return true;
    }
    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            pause(10.0);
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    bool running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid = -1;
};

// Xvfb on a display number it picks itself (-displayfd).
class Server {
public:
    bool start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            ::close(fds[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                ::dup2(quiet, STDOUT_FILENO);
                ::dup2(quiet, STDERR_FILENO);
            }
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto start = Clock::now();
        while (millisecondsSince(start) < 20000.0) {
            if (::poll(&p, 1, 200) > 0) {
                char c = 0;
                const ssize_t n = ::read(fds[0], &c, 1);
                if (n <= 0 || c == '\n')
                    break;
                number += c;
            }
        }
        ::close(fds[0]);
        if (number.empty())
            return false;
        m_name = ":" + number;
        return true;
    }
    ~Server()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

// The largest viewable top-level window, in root coordinates.
bool largestWindow(Display* display, Box& box)
{
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0)
        return false;
    long best = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) == 0 || a.map_state != IsViewable ||
            a.c_class != InputOutput)
            continue;
        const long area = static_cast<long>(a.width) * a.height;
        if (area <= best)
            continue;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
        best = area;
        box = Box{x, y, a.width, a.height};
    }
    if (children != nullptr)
        XFree(children);
    return best > 0;
}

// The 3 x 3 pixels around (x, y) of the screen.
std::vector<unsigned long> pixelsAround(Display* display, int x, int y)
{
    std::vector<unsigned long> out;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x - 1, y - 1, 3, 3, AllPlanes, ZPixmap);
    if (image == nullptr)
        return out;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            out.push_back(XGetPixel(image, i, j) & 0xFFFFFFul);
    XDestroyImage(image);
    return out;
}

// Polls the pixels around (x, y) every quarter millisecond until they differ from before; the
// milliseconds since start, or a negative value after timeout milliseconds.
double waitForChange(Display* display, int x, int y, const std::vector<unsigned long>& before, Clock::time_point start,
                     double timeout)
{
    while (true) {
        const std::vector<unsigned long> now = pixelsAround(display, x, y);
        const double elapsed = millisecondsSince(start);
        if (!now.empty() && now != before)
            return elapsed;
        if (elapsed > timeout)
            return -1.0;
        pause(0.25);
    }
}

// Waits until the window's screen stops changing (two reads 300 ms apart agree) or 15 s pass.
void waitForQuiet(Display* display, const Box& box)
{
    auto shot = [&] {
        std::vector<char> bytes;
        XImage* image = XGetImage(display, DefaultRootWindow(display), box.x, box.y, static_cast<unsigned>(box.w),
                                  static_cast<unsigned>(box.h), AllPlanes, ZPixmap);
        if (image == nullptr)
            return bytes;
        bytes.assign(image->data, image->data + static_cast<std::size_t>(image->bytes_per_line) * image->height);
        XDestroyImage(image);
        return bytes;
    };
    const auto start = Clock::now();
    std::vector<char> last = shot();
    while (millisecondsSince(start) < 15000.0) {
        pause(300.0);
        std::vector<char> now = shot();
        if (now == last)
            return;
        last = std::move(now);
    }
}

struct Figures {
    std::vector<double> latencies; // milliseconds, sorted
    int missed = 0;
    double median() const { return latencies.empty() ? 0.0 : latencies[latencies.size() / 2]; }
    double p95() const
    {
        if (latencies.empty())
            return 0.0;
        const std::size_t rank = (latencies.size() * 95 + 99) / 100;
        return latencies[std::min(latencies.size() - 1, rank == 0 ? 0 : rank - 1)];
    }
};

constexpr int kStrokes = 100, kStep = 24, kGrid = 10, kSpacing = 40;
constexpr double kTimeout = 1000.0;

// Runs the strokes in the middle of the program's window; false (with why) when it never showed.
bool measure(Display* display, const std::string& displayName, const std::vector<std::string>& argv,
             const std::vector<std::string>& extraEnvironment, const std::string& home, Figures& figures,
             std::string& why)
{
    Child program;
    std::vector<std::string> environment = {"DISPLAY=" + displayName, "QT_QPA_PLATFORM=xcb",
                                            "XDG_DATA_HOME=" + home + "/data", "XDG_CONFIG_HOME=" + home + "/config",
                                            "XDG_CACHE_HOME=" + home + "/cache", "HOME=" + home};
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    if (!program.start(argv, environment)) {
        why = "could not start " + argv[0];
        return false;
    }
    Box window;
    const auto start = Clock::now();
    while (!largestWindow(display, window) || window.w < 400 || window.h < 400) {
        if (millisecondsSince(start) > 30000.0 || !program.running()) {
            why = argv[0] + " showed no window";
            return false;
        }
        pause(50.0);
    }
    waitForQuiet(display, window);
    // The strokes' grid is centred on the window, shifted left by half a step.
    const int cx = window.x + window.w / 2 - kStep / 2, cy = window.y + window.h / 2;
    const int left = cx - kSpacing * (kGrid - 1) / 2, top = cy - kSpacing * (kGrid - 1) / 2;
    for (int i = 0; i < kStrokes; ++i) {
        const int x = left + (i % kGrid) * kSpacing, y = top + (i / kGrid) % kGrid * kSpacing;
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XSync(display, False);
        pause(20.0);
        std::vector<unsigned long> before = pixelsAround(display, x, y);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        // The press's own dab first, so the step's change is the step's ink.
        (void)waitForChange(display, x, y, before, Clock::now(), 200.0);
        pause(20.0);
        before = pixelsAround(display, x + kStep, y);
        traceMark("step", x + kStep, y);
        const auto stepped = Clock::now();
        XTestFakeMotionEvent(display, -1, x + kStep, y, CurrentTime);
        XFlush(display);
        const double latency = waitForChange(display, x + kStep, y, before, stepped, kTimeout);
        traceMark(latency < 0.0 ? "missed" : "seen", x + kStep, y);
        if (latency < 0.0)
            ++figures.missed;
        figures.latencies.push_back(latency < 0.0 ? kTimeout : latency);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        pause(30.0);
    }
    std::sort(figures.latencies.begin(), figures.latencies.end());
    return true;
}

// The programs measured, in this order, each with the prefix of its counters; "" is ours.
struct Program {
    const char* name;
    const char* counter;
    std::vector<std::string> argv;
    std::vector<std::string> environment; // NAME=value added to the program's
};

std::vector<Program> programs()
{
    std::vector<Program> all = {
        {"floor", "floor_", {VQ_PEN_FLOOR}, {}},
        {"gl", "gl_", {VQ_PEN_GL_FLOOR}, {}},
        {"gl-native", "gl_native_", {VQ_PEN_GL_FLOOR, "--native"}, {}},
        {"gl-sub", "gl_sub_", {VQ_PEN_GL_FLOOR, "--native", "--sub-buffer"}, {}},
        // Ours as it starts (on the software rasteriser: the canvas's native surface), and with the
        // frames composed by Qt with the whole window.
        {"ours", "", {VQ_VELLOQUINE}, {}},
        {"ours-whole", "whole_", {VQ_VELLOQUINE}, {"VQ_CANVAS_SURFACE=whole"}},
    };
    // VQ_PEN_BENCH_PROGRAMS (names, comma-separated) measures only those.
    const char* only = std::getenv("VQ_PEN_BENCH_PROGRAMS");
    if (only == nullptr || *only == '\0')
        return all;
    const std::string list = std::string(",") + only + ",";
    std::vector<Program> chosen;
    for (Program& p : all)
        if (list.find(std::string(",") + p.name + ",") != std::string::npos)
            chosen.push_back(std::move(p));
    return chosen;
}

void BM_PenToScreen(benchmark::State& state)
{
    Server server;
    if (!server.start()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    Display* display = XOpenDisplay(server.name().c_str());
    int event = 0, error = 0, major = 0, minor = 0;
    if (display == nullptr || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        state.SkipWithError("no X test extension");
        if (display != nullptr)
            XCloseDisplay(display);
        return;
    }
    char folder[] = "/tmp/vqPenBenchXXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        XCloseDisplay(display);
        return;
    }
    const std::vector<Program> measured = programs();
    std::vector<Figures> figures(measured.size());
    std::string why;
    bool failed = false;
    for (auto _ : state) {
        for (std::size_t i = 0; i < measured.size() && !failed; ++i) {
            traceMark(measured[i].name, 0, 0);
            failed = !measure(display, server.name(), measured[i].argv, measured[i].environment,
                              std::string(folder) + "/" + measured[i].name, figures[i], why);
        }
        if (failed) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
    XCloseDisplay(display);
    const std::string remove = std::string("rm -rf '") + folder + "'";
    (void)std::system(remove.c_str());
    if (failed)
        return;
    // The floor is measured first: ours (either way) against it.
    const Figures* floor = !measured.empty() && std::string(measured[0].counter) == "floor_" ? &figures[0] : nullptr;
    for (std::size_t i = 0; i < measured.size(); ++i) {
        const std::string prefix = measured[i].counter;
        state.counters[prefix + "median_ms"] = figures[i].median();
        state.counters[prefix + "p95_ms"] = figures[i].p95();
        state.counters[prefix + "missed"] = figures[i].missed;
        if (floor == nullptr || std::string(measured[i].name).rfind("ours", 0) != 0)
            continue;
        state.counters[prefix + "median_ratio"] = floor->median() > 0.0 ? figures[i].median() / floor->median() : 0.0;
        state.counters[prefix + "p95_ratio"] = floor->p95() > 0.0 ? figures[i].p95() / floor->p95() : 0.0;
    }
}
BENCHMARK(BM_PenToScreen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace


