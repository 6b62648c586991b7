#include "ilBands.h"

#include "awOSSysInfo.h"
#include "awThreadThread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace {

std::atomic<int> g_bandThreads{0};

// One split: the rows not yet claimed start at next. Every thread that takes part, the caller
// among them, claims piece after piece until none is left, so that a thread the machine runs late
// (or never starts) leaves its share to the others instead of holding up the whole read. Shared
// between the caller and the workers that took it up, so that a worker that finishes its last
// piece after the caller has returned still holds what it touches.
struct BandSplit {
    BandSplit(void (*b)(void*, int, int), void* c, int r, int m, int t)
        : body(b), context(c), rows(r), minRows(m), threads(t)
    {
    }
    void (*const body)(void*, int, int);
    void* const context;
    const int rows;
    const int minRows;
    const int threads;
    std::atomic<int> next{0};
    std::atomic<int> done{0};    // rows whose body has returned
    std::atomic<int> helpers{0}; // workers that took the split up (at most threads - 1)
    std::mutex doneMutex;
    std::condition_variable allDone;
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

// Runs pieces until none is left; counts the rows done and wakes the caller after the last.
void bandRun(BandSplit& s)
{
    int first = 0, end = 0;
    while (bandClaim(s, first, end)) {
        s.body(s.context, first, end);
        if (s.done.fetch_add(end - first, std::memory_order_acq_rel) + (end - first) == s.rows) {
            const std::lock_guard<std::mutex> lock(s.doneMutex);
            s.allDone.notify_all();
        }
    }
}

// The workers, started as splits first need them and kept for the process's life: a frame read
// sixty times a second does not start and join a thread per band, and the caller never waits for
// a worker the machine has not run yet (it only waits for pieces a worker has claimed). Never
// destroyed, so that workers blocked in it at exit touch nothing freed.
struct BandPool {
    std::mutex mutex;
    std::condition_variable work;
    std::deque<std::shared_ptr<BandSplit>> splits; // offered, newest last
    std::vector<std::unique_ptr<awThread::Thread>> workers;
    pid_t pid = ::getpid();
    BandPool* parents = nullptr; // the pool this one replaced in a child process, left untouched
};

std::mutex g_bandPoolMutex;
std::atomic<BandPool*> g_bandPool{nullptr};

// The pool of this process: a child made by fork() has none of its parent's workers (and may
// have copied the pool's lock held), so it starts a pool of its own.
BandPool& bandPool()
{
    BandPool* pool = g_bandPool.load(std::memory_order_acquire);
    if (pool && pool->pid == ::getpid())
        return *pool;
    const std::lock_guard<std::mutex> lock(g_bandPoolMutex);
    pool = g_bandPool.load(std::memory_order_relaxed);
    if (!pool || pool->pid != ::getpid()) {
        auto* fresh = new BandPool;
        fresh->parents = pool;
        g_bandPool.store(fresh, std::memory_order_release);
        pool = fresh;
    }
    return *pool;
}

// A worker's life: take up the oldest offered split that still wants helpers, run pieces of it,
// and wait for the next when none is offered.
void bandWorker(void* poolPointer)
{
    auto& pool = *static_cast<BandPool*>(poolPointer);
    for (;;) {
        std::shared_ptr<BandSplit> split;
        {
            std::unique_lock<std::mutex> lock(pool.mutex);
            pool.work.wait(lock, [&] {
                for (const auto& s : pool.splits) {
                    if (s->next.load(std::memory_order_relaxed) < s->rows &&
                        s->helpers.load(std::memory_order_relaxed) < s->threads - 1) {
                        split = s;
                        return true;
                    }
                }
                return false;
            });
            split->helpers.fetch_add(1, std::memory_order_relaxed);
        }
        bandRun(*split);
    }
}

// Offers a split to the workers, starting workers up to the split's helpers first.
void bandOffer(BandPool& pool, const std::shared_ptr<BandSplit>& split)
{
    {
        const std::lock_guard<std::mutex> lock(pool.mutex);
        while (pool.workers.size() < static_cast<std::size_t>(split->threads - 1)) {
            auto worker = std::make_unique<awThread::Thread>(&bandWorker, &pool);
            if (worker->start().code() != 0)
                break; // the threads that run share the work
            pool.workers.push_back(std::move(worker));
        }
        pool.splits.push_back(split);
    }
    pool.work.notify_all();
}

void bandWithdraw(BandPool& pool, const std::shared_ptr<BandSplit>& split)
{
    const std::lock_guard<std::mutex> lock(pool.mutex);
    pool.splits.erase(std::find(pool.splits.begin(), pool.splits.end(), split));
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
    const auto split = std::make_shared<BandSplit>(body, context, rows, minRows, threads);
    BandPool& pool = bandPool();
    bandOffer(pool, split);
    bandRun(*split);
    // Every piece is claimed: no worker may take the split up any more; the caller waits only for
    // the pieces that workers are running.
    bandWithdraw(pool, split);
    std::unique_lock<std::mutex> lock(split->doneMutex);
    split->allDone.wait(lock, [&] { return split->done.load(std::memory_order_acquire) == rows; });
}
