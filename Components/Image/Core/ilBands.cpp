#include "ilBands.h"

#include "awOSSysInfo.h"
#include "awThreadThread.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

std::atomic<int> g_bandThreads{0};

// One split: the rows not yet claimed start at next. Every thread, the caller among them, claims
// piece after piece until none is left, so that a thread the machine runs late (or never starts)
// leaves its share to the others instead of holding up the whole read.
struct BandSplit {
    void (*body)(void*, int, int);
    void* context;
    int rows;
    int minRows;
    int threads;
    std::atomic<int> next{0};
};

// Claims the next piece: a share of what is left (at least minRows rows), larger first and
// smaller toward the end, so that the last pieces finish close together.
bool bandClaim(BandSplit& split, int& first, int& end)
{
    int start = split.next.load(std::memory_order_relaxed);
    do {
        if (start >= split.rows)
            return false;
        const int size = std::max(split.minRows, (split.rows - start) / (2 * split.threads));
        end = std::min(split.rows, start + size);
    } while (!split.next.compare_exchange_weak(start, end, std::memory_order_relaxed));
    first = start;
    return true;
}

void bandRun(void* split)
{
    auto& s = *static_cast<BandSplit*>(split);
    int first = 0, end = 0;
    while (bandClaim(s, first, end))
        s.body(s.context, first, end);
}

} // namespace

void ilSetBandThreads(int threads) { g_bandThreads.store(std::max(0, threads), std::memory_order_relaxed); }

int ilBandThreads()
{
    const int set = g_bandThreads.load(std::memory_order_relaxed);
    return set > 0 ? set : std::max(1, awOS::sysInfo().numCPUs());
}

void ilRunInBands(int rows, int minRows, void (*body)(void* context, int first, int end), void* context)
{
    if (rows <= 0)
        return;
    minRows = std::max(1, minRows);
    const int threads = std::clamp(rows / minRows, 1, ilBandThreads());
    if (threads == 1) {
        body(context, 0, rows);
        return;
    }
    BandSplit split{body, context, rows, minRows, threads};
    std::vector<std::unique_ptr<awThread::Thread>> started;
    for (int k = 1; k < threads; ++k) {
        auto worker = std::make_unique<awThread::Thread>(&bandRun, &split);
        if (worker->start().code() == 0)
            started.push_back(std::move(worker));
    }
    // A worker that could not be started leaves its share to the threads that run.
    bandRun(&split);
    for (auto& worker : started)
        (void)worker->wait(); // a failed join still ends the worker's use of the split
}
