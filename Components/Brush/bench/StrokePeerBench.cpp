// The stroke of StrokeWorkload.h painted by libmypaint 1.6 (Debian's libmypaint-dev), the peer
// that BM_Stroke is set beside: the same dabs (positions, radius, opacity = pressure; taken from
// our stroke) on its tiled surface of 64 x 64 tiles of 15-bit premultiplied RGBA, hardness 1 and
// 0.5 (its profile for 0.5 is 1 - x^2, x = distance / radius), one begin/end_atomic per pen
// sample as an application feeds it. Tiles are made on first request, as our paged layer makes
// pages.
//
// What libmypaint offers for threads: its tiled surface queues each dab per tile and, at
// end_atomic, processes the dirty tiles in an OpenMP parallel loop when the surface says its tile
// requests are thread-safe (threadsafe_tile_requests). BM_PeerStroke/threads:0 is the surface
// without that flag (the single-threaded path); threads:N sets the flag and N OpenMP threads.
//
// The CPU column is the whole process's (OpenMP's threads included), as in BM_Stroke.
//
// Checked before timing: the peer's painted area is within 3% (plus a pixel of rim) of ours for
// the same dabs (so it paints the same stroke), and the threaded surface leaves the same bytes as the serial one.
// Built only when libmypaint and OpenMP are found; linked into no application.

#include "StrokeWorkload.h"

#include "FakePaintHost.h"
#include "ILStampImpl.h"
#include "PaintOps.h"
#include "StampStrokeImpl.h"

#include "ilSmartImage.h"

extern "C" {
#include <mypaint-tiled-surface.h>
}
#include <omp.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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

struct PeerWork {
    std::vector<Dab> dabs;
    std::int64_t ourPainted = 0;
    Picture serial;
};

// Our stroke's dabs and painted area, and the peer's serial picture of them.
const PeerWork& peerWork(float radius, int edgeHardness)
{
    static std::map<std::pair<float, int>, PeerWork> works;
    const auto key = std::make_pair(radius, edgeHardness);
    if (auto found = works.find(key); found != works.end())
        return found->second;
    FakePaintHost::sInstall();
    SetStrokeImplParms(0, 0, 0, 0, false);
    PeerWork work;
    {
        aw::Reference<ilSmartImage> layer = newLayer();
        aw::Reference<PaintOps> painter = newPainter(layer.get());
        aw::Reference<Stamp> stamp = makeStamp(radius, edgeHardness);
        resetDither();
        paintStroke(painter.get(), stamp.get(), radius, &work.dabs);
        work.ourPainted = takePicture(layer.get()).painted;
    }
    PeerSurface surface(false);
    peerStroke(surface, work.dabs, static_cast<float>(edgeHardness) / 100.0f);
    work.serial = surface.picture();
    return works.emplace(key, std::move(work)).first->second;
}

void BM_PeerStroke(benchmark::State& state)
{
    const float radius = static_cast<float>(state.range(0));
    const int edgeHardness = static_cast<int>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    const float hardness = static_cast<float>(edgeHardness) / 100.0f;
    const PeerWork& work = peerWork(radius, edgeHardness);
    omp_set_num_threads(std::max(threads, 1));

    const double ratio = static_cast<double>(work.serial.painted) / static_cast<double>(std::max<std::int64_t>(work.ourPainted, 1));
    // The rims differ by about a pixel (ours blurs small dabs' rims over one): 3% plus two pixels
    // of the stroke's width of 2r.
    if (std::fabs(ratio - 1.0) > 0.03 + 2.0 / radius) {
        state.SkipWithError(("the peer painted " + std::to_string(work.serial.painted) + " pixels, we " +
                             std::to_string(work.ourPainted))
                                .c_str());
        return;
    }
    if (threads > 0) {
        PeerSurface surface(true);
        peerStroke(surface, work.dabs, hardness);
        if (!(surface.picture() == work.serial)) {
            state.SkipWithError("the threaded surface painted other bytes than the serial one");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        {
            PeerSurface surface(threads > 0);
            state.ResumeTiming();
            peerStroke(surface, work.dabs, hardness);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    const double strokes = static_cast<double>(state.iterations());
    state.counters["dabs/s"] = benchmark::Counter(strokes * static_cast<double>(work.dabs.size()), benchmark::Counter::kIsRate);
    state.counters["Mpixel/s"] = benchmark::Counter(strokes * dabArea(work.dabs) / 1e6, benchmark::Counter::kIsRate);
    state.counters["dabs"] = static_cast<double>(work.dabs.size());
    state.counters["painted/ours"] = ratio;
}
BENCHMARK(BM_PeerStroke)
    ->ArgsProduct({{5, 50, 200}, {100, 50}, {0, 1, 2, 4, 8}})
    ->ArgNames({"radius", "hardness", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace
