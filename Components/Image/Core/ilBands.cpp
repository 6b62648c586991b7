#include "ilBands.h"

#include "awOSSysInfo.h"
#include "awThreadThread.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

std::atomic<int> g_bandThreads{0};

struct BandJob {
    void (*body)(void*, int, int);
    void* context;
    int first;
    int end;
};

void bandRun(void* job)
{
    const BandJob& j = *static_cast<const BandJob*>(job);
    j.body(j.context, j.first, j.end);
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
    const int bands = std::clamp(rows / std::max(1, minRows), 1, ilBandThreads());
    if (bands == 1) {
        body(context, 0, rows);
        return;
    }
    // Band k takes rows [k * rows / bands, (k + 1) * rows / bands).
    std::vector<BandJob> jobs;
    jobs.reserve(static_cast<std::size_t>(bands));
    for (int k = 0; k < bands; ++k)
        jobs.push_back({body, context, static_cast<int>(static_cast<long long>(k) * rows / bands),
                        static_cast<int>(static_cast<long long>(k + 1) * rows / bands)});
    std::vector<std::unique_ptr<awThread::Thread>> started;
    std::vector<const BandJob*> refused;
    for (std::size_t k = 1; k < jobs.size(); ++k) {
        auto worker = std::make_unique<awThread::Thread>(&bandRun, &jobs[k]);
        if (worker->start().code() == 0)
            started.push_back(std::move(worker));
        else
            refused.push_back(&jobs[k]);
    }
    bandRun(&jobs[0]);
    for (const BandJob* job : refused)
        bandRun(const_cast<BandJob*>(job));
    for (auto& worker : started)
        (void)worker->wait(); // a failed join still ends the worker's use of the jobs
}
