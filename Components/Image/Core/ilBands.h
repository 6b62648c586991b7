#pragma once
// Splits a row loop into bands that run at once on the calling thread and worker threads; the
// call returns when every band is done. For reads whose output
// rows depend only on shared input that nobody writes meanwhile (scaled display frames): each
// row is computed exactly as on one thread, so the result does not depend on the split.
//
// Any thread may call; the body must write only the rows it is given.

#include <type_traits>

// Threads a split may use: 0 (the default) the processor count, 1 keeps every band on the
// calling thread (the one-core path, for comparisons and for callers that hold locks a worker
// would need). Process-wide.
void ilSetBandThreads(int threads);
int ilBandThreads();

// Runs body(context, first, end) over rows [0, rows) in pieces of at least minRows rows on up to
// one thread per processor (fewer when there are fewer than minRows rows per thread). The threads
// claim pieces as they come free, larger ones first, so a thread that runs late leaves its share to
// the others; a body may be called several times on one thread. The workers are kept from one call
// to the next; the caller waits only for the pieces workers have claimed, so a worker the machine
// has not run yet (or that cannot be started) leaves its share to the calling thread. A body may
// itself split its rows.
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
