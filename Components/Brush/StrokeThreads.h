#pragma once
// The threads a stroke's blends may use. One dab's blend runs over the target pages it covers;
// with more than one thread the pages of a dab that covers several are blended side by side
// (each pixel still takes the dabs in the stroke's order: the next dab starts when every page
// of this one is done). A paint stroke's dabs from a radius up (SoftPaintOps::deferBlends) are
// kept for the whole of one draw_stamps call instead and blended band by band of their pages
// side by side, each band taking them in order. The page locks stay on the painting thread; the
// helpers only blend page memory that the painting thread locked for them.
//
// The count comes from the environment variable VQ_THREADS at first use (1: the one-core path,
// no helper threads; unset or not a number: the processors the process may run on, at most 8). The
// helpers are made at the first split run and live as long as the process; between runs they
// spin a few microseconds (the dabs of a stroke follow closely), then sleep until the next run.
// Tests and benchmarks may set it; the count is changed only between strokes.

#include <cstdint>

// The current count, at least 1.
int StrokeThreadCount();
// Sets the count (clamped to 1 .. kMaxStrokeThreads) for the strokes that follow.
void SetStrokeThreadCount(int count);

constexpr int kMaxStrokeThreads = 64;

// Runs task(context, i) for every i in [0, count) on the stroke threads, the calling thread
// taking part, and returns when all are done. With one thread, or count 1, it all runs on the
// calling thread in order; so does a run asked for while another thread's run is under way.
//
// The calling thread takes every item no helper has claimed, so a run ends even when no helper
// gets a core; it waits only for items a helper has in hand. When that wait runs long (a helper
// was put off its core: a busy machine), the runs that follow stay on the calling thread for a
// while (50 ms, doubled for each such wait in a row, at most 1.6 s; the split blends then take
// their one-thread path), so that a loaded machine costs a stroke a stall now and then instead
// of one per dab. Setting the count ends the back-off.
void StrokeThreadsRun(int count, void (*task)(void* context, int index), void* context);

// Whether the runs stay on the calling thread after a helper stalled (see StrokeThreadsRun).
bool StrokeThreadsBackingOff();

// Tells the helpers that a run is coming soon: those asleep are woken (a thread takes tens of
// microseconds to get a core again, which then passes while the caller prepares the run), those
// awake spin a while longer. Nothing with one thread or while backing off.
void StrokeThreadsPrime();

// Below this many pixels a blend stays on the painting thread: handing it over costs more than
// blending it (measured in BM_BlendApart).
constexpr std::int64_t kStrokeThreadsMinPixels = 128 * 128;
// The least pixels and rows of one band of a split blend.
constexpr std::int64_t kStrokeThreadsMinBandPixels = 4096;
constexpr int kStrokeThreadsMinBandRows = 8;

// The bands a blend of pixels pixels over rows rows is split into: 1 below the least split
// (kStrokeThreadsMinPixels) or while backing off, else at most one per stroke thread, each of at
// least the least band (kStrokeThreadsMinBandPixels) and kStrokeThreadsMinBandRows rows.
int StrokeThreadsBands(std::int64_t pixels, int rows);
// Sets the least split and the least band (each at least 1) for the strokes that follow;
// benchmarks compare thresholds with it.
void SetStrokeThreadsSplit(std::int64_t leastPixels, std::int64_t leastBandPixels);

// Whether a run of many small blends, pixels in all, is shared out over the stroke threads: at
// least the least shared run (kStrokeThreadsMinRunPixels), more than one thread, not backing off.
// Fewer stay on the painting thread: a pen sample of a radius-50 brush keeps about 20000 pixels,
// and waking the helpers for them cost more than it saved (Brush_peer_bench, 4 threads).
constexpr std::int64_t kStrokeThreadsMinRunPixels = 256 * 256;
bool StrokeThreadsShareRun(std::int64_t pixels);
// Sets the least shared run (at least 1) for the strokes that follow.
void SetStrokeThreadsLeastRun(std::int64_t pixels);

// How many runs were handed to the helper threads since the process started.
std::int64_t StrokeThreadsSplitRuns();
