#pragma once
// Splits a row loop into bands that run at once: the calling thread draws the first band and
// worker threads the others; the call returns when every band is done. For reads whose output
// rows depend only on shared input that nobody writes meanwhile (scaled display frames): each
// row is computed exactly as on one thread, so the result does not depend on the split.
//
// Any thread may call; the body must write only the rows of its band.

#include <type_traits>

// Threads a split may use: 0 (the default) the processor count, 1 keeps every band on the
// calling thread (the one-core path, for comparisons and for callers that hold locks a worker
// would need). Process-wide.
void ilSetBandThreads(int threads);
int ilBandThreads();

// Runs body(context, first, end) over rows [0, rows) in bands of at least minRows rows (at most
// one band per thread). A worker that cannot be started leaves its band to the calling thread.
void ilRunInBands(int rows, int minRows, void (*body)(void* context, int first, int end), void* context);

// The same with a callable taking (first, end).
template <class Body>
void ilRunInBands(int rows, int minRows, Body&& body)
{
    ilRunInBands(
        rows, minRows,
        [](void* context, int first, int end) { (*static_cast<std::remove_reference_t<Body>*>(context))(first, end); },
        &body);
}
