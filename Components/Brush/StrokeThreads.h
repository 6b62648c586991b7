#pragma once
// The threads a stroke's blends may use. One dab's blend runs over the target pages it covers;
// with more than one thread the pages of a dab that covers several are blended side by side
// (each pixel still takes the dabs in the stroke's order: the next dab starts when every page
// of this one is done). The page locks stay on the painting thread; the helpers only blend
// page memory that the painting thread locked for them.
//
// The count comes from the environment variable VQ_THREADS at first use (1: the one-core path,
// no helper threads; unset or not a number: the machine's hardware threads, at most 8). The
// helpers are made at the first split run and live as long as the process; between runs they
// spin a short while (the dabs of a stroke follow closely), then sleep.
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
void StrokeThreadsRun(int count, void (*task)(void* context, int index), void* context);

// How many runs were handed to the helper threads since the process started.
std::int64_t StrokeThreadsSplitRuns();
