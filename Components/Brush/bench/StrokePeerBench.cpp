// The stroke of StrokeWorkload.h painted side by side by us and by libmypaint 1.6 (Debian's
// libmypaint-dev): the same dabs (positions, radius, opacity = pressure; taken from our stroke)
// on its tiled surface of 64 x 64 tiles of 15-bit premultiplied RGBA, hardness 1 and 0.5 (its
// profile for 0.5 is 1 - x^2, x = distance / radius), one begin/end_atomic per pen sample as an
// application feeds it. Tiles are made on first request, as our paged layer makes pages.
//
// Every stroke is painted in a process of its own, started for it from this executable, so that
// both painters run alike in two modes:
//   cold: one stroke in a fresh process on a fresh canvas: the page or tile memory is new to the
//         process (first-touch faults), our dab cache is empty, as a painter's first stroke on a
//         new area of the canvas;
//   warm: the same stroke painted strokes:N times in one process, each on a fresh canvas (a new
//         layer or surface), the first untimed: caches and the allocators' memory warm for both.
// Ours paints with the paint-core memory manager started, as the application's main does. The
// time reported is the stroke's alone (the mean of the timed strokes), measured in the child;
// the process start, the canvas's making and the check are outside it.
//
// threads: ours on that many stroke threads; the peer's surface without its thread-safe flag
// (its serial path) for 1, else with the flag and that many OpenMP threads (its tiled surface
// processes the dirty tiles of each atomic section in an OpenMP loop). Pin single-thread rounds to
// one core from outside (taskset -c N ...): the stroke processes inherit it.
//
// Checked on every stroke: ours leaves exactly the bytes of its dabs put one by one on one
// thread; the peer leaves exactly the bytes of its serial surface, and its painted area is within
// 3% (plus a pixel of rim) of ours for the same dabs (so it paints the same stroke). A stroke that
// differs stops the benchmark with an error instead of a figure.
//
// Interleave the cases of a round and repeat rounds: --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=3. Built only when libmypaint and OpenMP are found; linked into no
// application.

#include "StrokeWorkload.h"

#include "FakePaintHost.h"
#include "PaintOps.h"
#include "StampStrokeImpl.h"
#include "StrokeThreads.h"

#include "PCoreMemMgr.h"
#include "ilSmartImage.h"

extern "C" {
#include <mypaint-tiled-surface.h>
}
#include <omp.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace strokebench;

constexpr int kTile = MYPAINT_TILE_SIZE;
constexpr int kTiles = kCanvas / kTile;
constexpr std::size_t kTileWords = std::size_t(kTile) * kTile * 4;

// A tiled surface over a kTiles x kTiles grid; tiles outside it are refused (no dab reaches them).
struct PeerSurface {
    MyPaintTiledSurface parent; // first: libmypaint hands this pointer back
    std::unique_ptr<std::atomic<std::uint16_t*>[]> tiles{new std::atomic<std::uint16_t*>[kTiles * kTiles]()};
    std::mutex making;

    explicit PeerSurface(bool threaded)
    {
        mypaint_tiled_surface_init(&parent, &PeerSurface::requestStart, &PeerSurface::requestEnd);
        parent.threadsafe_tile_requests = threaded ? TRUE : FALSE;
    }
    ~PeerSurface()
    {
        mypaint_tiled_surface_destroy(&parent);
        for (int i = 0; i < kTiles * kTiles; ++i)
            std::free(tiles[i].load());
    }
    PeerSurface(const PeerSurface&) = delete;
    PeerSurface& operator=(const PeerSurface&) = delete;

    MyPaintSurface* surface() { return &parent.parent; }

    static void requestStart(MyPaintTiledSurface* tiled, MyPaintTileRequest* request)
    {
        auto* self = reinterpret_cast<PeerSurface*>(tiled);
        request->buffer = nullptr;
        if (request->tx < 0 || request->ty < 0 || request->tx >= kTiles || request->ty >= kTiles)
            return;
        std::atomic<std::uint16_t*>& slot = self->tiles[request->ty * kTiles + request->tx];
        std::uint16_t* tile = slot.load(std::memory_order_acquire);
        if (!tile) {
            std::lock_guard<std::mutex> lock(self->making);
            tile = slot.load(std::memory_order_relaxed);
            if (!tile) {
                tile = static_cast<std::uint16_t*>(std::calloc(kTileWords, sizeof(std::uint16_t)));
                slot.store(tile, std::memory_order_release);
            }
        }
        request->buffer = tile;
    }
    static void requestEnd(MyPaintTiledSurface*, MyPaintTileRequest*) {}

    // Pixels with alpha above 0 and an FNV-1a hash of every tile's words (absent tiles as zeros).
    Picture picture() const
    {
        Picture p;
        std::uint64_t h = 1469598103934665603ull;
        for (int i = 0; i < kTiles * kTiles; ++i) {
            const std::uint16_t* tile = tiles[i].load();
            for (std::size_t k = 0; k < kTileWords; ++k) {
                const std::uint16_t v = tile ? tile[k] : 0;
                if (k % 4 == 3)
                    p.painted += v != 0;
                h ^= v;
                h *= 1099511628211ull;
            }
        }
        p.checksum = h;
        return p;
    }
};

// One stroke: the dabs in kSamples groups, one atomic section each.
void peerStroke(PeerSurface& surface, const std::vector<Dab>& dabs, float hardness)
{
    MyPaintSurface* s = surface.surface();
    const std::size_t n = dabs.size();
    for (int i = 0; i < kSamples; ++i) {
        mypaint_surface_begin_atomic(s);
        for (std::size_t k = n * std::size_t(i) / kSamples; k < n * std::size_t(i + 1) / kSamples; ++k) {
            const Dab& d = dabs[k];
            (void)mypaint_surface_draw_dab(s, d.x, d.y, d.radius, 0.8f, 0.1f, 0.1f, d.opacity, hardness, 1.0f, 1.0f,
                                           0.0f, 0.0f, 0.0f);
        }
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(s, &roi);
    }
}

// ---------------------------------------------------------------------------------------------
// The stroke process

enum Painter {
    eOurs = 0,
    ePeer = 1,
};

// What the parent asks of a stroke process (in the environment variable kChildVariable) and
// what the process answers on its standard output.
constexpr const char* kChildVariable = "VQ_STROKE_CHILD";
struct ChildJob {
    int painter, threads, strokes, edgeHardness;
    float radius;
};
struct ChildAnswer {
    double seconds = 0.0;    // per timed stroke
    double cpuSeconds = 0.0; // the process's processor time per timed stroke, every thread's
    Picture picture;
    bool ok = false;
};

using Clock = std::chrono::steady_clock;

// The processor time of the whole process (all its threads), in seconds.
double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The job's strokes, each on a fresh canvas; the first of several untimed. The dabs (the peer's
// input) come on standard input, read before anything is timed.
int runChild(const char* text)
{
    ChildJob job{};
    if (std::sscanf(text, "%d %d %d %d %f", &job.painter, &job.threads, &job.strokes, &job.edgeHardness, &job.radius) != 5 ||
        job.strokes < 1)
        return 2;
    std::uint64_t count = 0;
    if (std::fread(&count, sizeof count, 1, stdin) != 1 || count > (1u << 24))
        return 2;
    std::vector<Dab> dabs(count);
    if (count && std::fread(dabs.data(), sizeof(Dab), count, stdin) != count)
        return 2;

    double timed = 0.0, cpu = 0.0;
    Picture picture;
    const float hardness = static_cast<float>(job.edgeHardness) / 100.0f;
    if (job.painter == eOurs) {
        FakePaintHost::sInstall();
        PCoreMemMgr::startup();
        SetStrokeImplParms(0, 0, 0, 0, false);
        SetStrokeThreadCount(job.threads);
        aw::Reference<Stamp> stamp = makeStamp(job.radius, job.edgeHardness);
        for (int i = 0; i < job.strokes; ++i) {
            aw::Reference<ilSmartImage> layer = newLayer();
            aw::Reference<PaintOps> painter = newPainter(layer.get());
            resetDither();
            const double cpuStart = processSeconds();
            const Clock::time_point start = Clock::now();
            paintStroke(painter.get(), stamp.get(), job.radius);
            const std::chrono::duration<double> took = Clock::now() - start;
            if (i > 0 || job.strokes == 1) {
                timed += took.count();
                cpu += processSeconds() - cpuStart;
            }
            if (i == job.strokes - 1)
                picture = takePicture(layer.get());
        }
    } else {
        // The C library gives the top of its heap back to the system once more than 128 KB of it
        // are free: every surface's tiles, freed when the surface goes, would come back as fresh
        // memory (first-touch faults on every tile) for the next stroke, and the warm mode would
        // be warm only for us. Its freed memory stays in the process, as our memory manager's does.
        (void)mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
        omp_set_num_threads(std::max(job.threads, 1));
        for (int i = 0; i < job.strokes; ++i) {
            auto surface = std::make_unique<PeerSurface>(job.threads > 1);
            const double cpuStart = processSeconds();
            const Clock::time_point start = Clock::now();
            peerStroke(*surface, dabs, hardness);
            const std::chrono::duration<double> took = Clock::now() - start;
            if (i > 0 || job.strokes == 1) {
                timed += took.count();
                cpu += processSeconds() - cpuStart;
            }
            if (i == job.strokes - 1)
                picture = surface->picture();
        }
    }
    const int timedStrokes = job.strokes == 1 ? 1 : job.strokes - 1;
    std::printf("%.9f %.9f %lld %llu\n", timed / timedStrokes, cpu / timedStrokes,
                static_cast<long long>(picture.painted), static_cast<unsigned long long>(picture.checksum));
    return 0;
}

// Starts this executable as a stroke process for job, hands it the dabs and reads its answer.
ChildAnswer paintInChild(const ChildJob& job, const std::vector<Dab>& dabs)
{
    ChildAnswer answer;
    static const std::string self = [] {
        std::vector<char> path(4096);
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
        return std::string(path.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
    }();
    char jobText[128];
    std::snprintf(jobText, sizeof jobText, "%s=%d %d %d %d %.9g", kChildVariable, job.painter, job.threads,
                  job.strokes, job.edgeHardness, static_cast<double>(job.radius));
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, kChildVariable, std::strlen(kChildVariable)) != 0)
            env.push_back(*e);
    env.push_back(jobText);
    env.push_back(nullptr);

    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return answer;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return answer;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(self.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (spawned == 0) {
        // The child reads all of its input before it writes: write it whole, then read.
        const std::uint64_t count = dabs.size();
        const auto writeAll = [&](const void* data, std::size_t bytes) {
            const char* p = static_cast<const char*>(data);
            while (bytes > 0) {
                const ssize_t n = write(in[1], p, bytes);
                if (n <= 0)
                    return false;
                p += n;
                bytes -= static_cast<std::size_t>(n);
            }
            return true;
        };
        const bool sent = writeAll(&count, sizeof count) && writeAll(dabs.data(), dabs.size() * sizeof(Dab));
        close(in[1]);
        // For profiling one stroke process alone: its input kept in a file, to be fed to
        // VQ_STROKE_CHILD="painter threads strokes hardness radius" Brush_peer_bench < file.
        if (const char* keep = std::getenv("VQ_STROKE_KEEP_INPUT"))
            if (FILE* f = std::fopen(keep, "wb")) {
                std::fwrite(&count, sizeof count, 1, f);
                std::fwrite(dabs.data(), sizeof(Dab), dabs.size(), f);
                std::fclose(f);
            }
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
        long long painted = 0;
        unsigned long long checksum = 0;
        answer.ok = sent && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                    std::sscanf(text.c_str(), "%lf %lf %lld %llu", &answer.seconds, &answer.cpuSeconds, &painted,
                                &checksum) == 4;
        answer.picture.painted = painted;
        answer.picture.checksum = checksum;
    } else {
        close(in[1]);
    }
    close(out[0]);
    return answer;
}

// ---------------------------------------------------------------------------------------------
// The benchmark

// The dabs of our stroke, the picture they leave put one by one on one thread (what our stroke
// must leave), and the peer's serial picture of them.
struct Work {
    std::vector<Dab> dabs;
    Picture ours;
    Picture peer;
};

const Work& strokeWork(float radius, int edgeHardness)
{
    static std::map<std::pair<float, int>, Work> works;
    const auto key = std::make_pair(radius, edgeHardness);
    if (auto found = works.find(key); found != works.end())
        return found->second;
    FakePaintHost::sInstall();
    SetStrokeImplParms(0, 0, 0, 0, false);
    SetStrokeThreadCount(1);
    Work work;
    {
        aw::Reference<ilSmartImage> layer = newLayer();
        aw::Reference<PaintOps> painter = newPainter(layer.get());
        aw::Reference<Stamp> stamp = makeStamp(radius, edgeHardness);
        resetDither();
        paintStroke(painter.get(), stamp.get(), radius, &work.dabs);
    }
    {
        aw::Reference<ilSmartImage> layer = newLayer();
        aw::Reference<PaintOps> painter = newPainter(layer.get());
        aw::Reference<Stamp> stamp = makeStamp(radius, edgeHardness);
        resetDither();
        paintDabs(painter.get(), stamp.get(), work.dabs);
        work.ours = takePicture(layer.get());
    }
    PeerSurface surface(false);
    peerStroke(surface, work.dabs, static_cast<float>(edgeHardness) / 100.0f);
    work.peer = surface.picture();
    return works.emplace(key, std::move(work)).first->second;
}

// mode 0 cold, 1 warm (warm: 1 untimed stroke and kWarmStrokes timed ones per process).
constexpr int kWarmStrokes = 4;

void BM_SideBySide(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    const float radius = static_cast<float>(state.range(1));
    const int edgeHardness = static_cast<int>(state.range(2));
    const int painter = static_cast<int>(state.range(3));
    const int threads = static_cast<int>(state.range(4));
    const Work& work = strokeWork(radius, edgeHardness);

    const double ratio = static_cast<double>(work.peer.painted) / static_cast<double>(std::max<std::int64_t>(work.ours.painted, 1));
    // The rims differ by about a pixel (ours blurs small dabs' rims over one): 3% plus two pixels
    // of the stroke's width of 2r.
    if (std::fabs(ratio - 1.0) > 0.03 + 2.0 / radius) {
        state.SkipWithError(("the peer painted " + std::to_string(work.peer.painted) + " pixels, we " +
                             std::to_string(work.ours.painted))
                                .c_str());
        return;
    }
    const ChildJob job{painter, threads, warm ? kWarmStrokes + 1 : 1, edgeHardness, radius};
    const Picture& expected = painter == eOurs ? work.ours : work.peer;
    double seconds = 0.0, cpuSeconds = 0.0;
    for (auto _ : state) {
        const ChildAnswer answer = paintInChild(job, work.dabs);
        if (!answer.ok) {
            state.SkipWithError("the stroke process failed");
            return;
        }
        if (!(answer.picture == expected)) {
            state.SkipWithError(painter == eOurs ? "our stroke differs from its dabs put one by one"
                                                 : "the peer's surface differs from its serial picture");
            return;
        }
        state.SetIterationTime(answer.seconds);
        seconds += answer.seconds;
        cpuSeconds += answer.cpuSeconds;
    }
    const double strokes = static_cast<double>(state.iterations());
    state.counters["Mpixel/s"] = strokes * dabArea(work.dabs) / 1e6 / std::max(seconds, 1e-12);
    // The processor time per stroke: on a loaded machine the wall time also holds the waits for a
    // core, which this leaves out.
    state.counters["cpu ms"] = cpuSeconds * 1e3 / strokes;
    state.counters["dabs"] = static_cast<double>(work.dabs.size());
    state.counters["painted/ours"] = ratio;
}
BENCHMARK(BM_SideBySide)
    ->ArgsProduct({{0, 1}, {5, 50, 200}, {100, 50}, {eOurs, ePeer}, {1, 4, 8}})
    ->ArgNames({"warm", "radius", "hardness", "peer", "threads"})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Every thread count from one to the cores this process may run on (taskset; at most 8, as our
// stroke threads take), both painters in the same mode: the peer's best setup is its fastest
// count (its OpenMP loop does not always gain from more threads), the speed-up of each its
// threads:1 time over its time, and the processors a stroke kept busy its cpu ms over its time.
// Interleave it as the side-by-side cases (--benchmark_enable_random_interleaving=true).
int allCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::clamp(CPU_COUNT(&set), 1, 8);
}
std::vector<std::int64_t> everyThreadCount()
{
    std::vector<std::int64_t> counts;
    for (int n = 1; n <= allCores(); ++n)
        counts.push_back(n);
    return counts;
}
BENCHMARK(BM_SideBySide)
    ->Name("BM_AllCores")
    ->ArgsProduct({{0, 1}, {50, 200}, {100, 50}, {eOurs, ePeer}, everyThreadCount()})
    ->ArgNames({"warm", "radius", "hardness", "peer", "threads"})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (const char* job = std::getenv(kChildVariable))
        return runChild(job);
    // A stroke process that dies leaves its pipe; the parent reports the failure instead of dying.
    signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
