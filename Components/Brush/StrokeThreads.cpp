#include "StrokeThreads.h"
#include "awThreadSignalStack.h"

#include "awOSSysInfo.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

int strokeThreadsFromEnvironment()
{
    const char* text = std::getenv("VQ_THREADS");
    if (text && *text) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end && *end == '\0' && n >= 1)
            return static_cast<int>(std::min<long>(n, kMaxStrokeThreads));
    }
    // The processors this process may run on, not those installed: a process confined to one
    // core (taskset, a container) that started a thread per installed core would make its
    // helpers take turns on that core with the painting thread.
    return std::clamp(awOS::sysInfo().numCPUs(), 1, 8);
}

std::atomic<std::int64_t> splitRuns{0};

std::atomic<int>& strokeThreads()
{
    static std::atomic<int> count{strokeThreadsFromEnvironment()};
    return count;
}

inline void spinPause()
{
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// The helper threads. A run is published as one 64-bit word: its generation (24 bits), how many
// helpers take part (8), how many items it has (16) and the next item to claim (16). A helper
// claims an item by moving the word on by one with a compare-exchange that also checks the
// generation, so a helper that wakes late never touches a later run's items; the task and
// context are read only after a successful claim, while the run cannot yet have ended. The
// painting thread takes items too and returns once the done count reaches the item count.
//
// Between dabs the helpers spin for a few microseconds (dabs of a stroke follow closely), then
// sleep on a condition variable: a helper spinning longer burns a core that the painting thread
// or another program could use, and on a busy machine it is put off its core the more, maybe
// with an item in hand that the painting thread then waits for. The pool lives for the whole
// process.
class StrokePool {
public:
    static StrokePool& sGet()
    {
        static StrokePool* pool = new StrokePool; // never destroyed: its helpers sleep until exit
        return *pool;
    }

    void run(int count, int threads, void (*task)(void*, int), void* context)
    {
        const int helpers = std::min(threads - 1, std::min(count - 1, kMaxHelpers));
        ensureHelpers(helpers);
        m_task = task;
        m_context = context;
        m_done.store(0, std::memory_order_relaxed);
        m_generation = (m_generation + 1) & kGenerationMask;
        const std::uint64_t word = (m_generation << 40) | (std::uint64_t(helpers) << 32) | (std::uint64_t(count) << 16);
        m_claim.store(word, std::memory_order_seq_cst);
        if (m_sleepers.load(std::memory_order_seq_cst) > 0) {
            { std::lock_guard<std::mutex> lock(m_mutex); }
            m_wake.notify_all();
        }
        while (claimAndRun(m_generation)) {
        }
        // A helper may have been put off its core with an item in hand: after a short spin the
        // wait gives way, so that on a busy machine the helper gets to finish it.
        if (m_done.load(std::memory_order_acquire) >= count) {
            m_stalls.store(0, std::memory_order_relaxed);
            return;
        }
        const auto waitFrom = std::chrono::steady_clock::now();
        for (int spins = 0; m_done.load(std::memory_order_acquire) < count; ++spins) {
            if (spins < kSpinsBeforeYield)
                spinPause();
            else
                std::this_thread::yield();
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - waitFrom < kStalledHelper) {
            m_stalls.store(0, std::memory_order_relaxed);
            return;
        }
        // No item takes this long: a helper lost its core with one in hand, and the painting
        // thread stood idle the while. The machine is busier than the helpers assume, so the
        // runs stay on the calling thread for a while, longer each time it happens again.
        const int stalls = std::min(m_stalls.load(std::memory_order_relaxed) + 1, kMaxBackOffDoublings + 1);
        m_stalls.store(stalls, std::memory_order_relaxed);
        const auto backOff = kBackOff * (1 << (stalls - 1));
        m_backOffUntil.store((now + backOff).time_since_epoch().count(), std::memory_order_relaxed);
    }

    // Whether runs are kept on the calling thread after a stalled helper.
    bool backingOff() const
    {
        const auto until = m_backOffUntil.load(std::memory_order_relaxed);
        return until != 0 && std::chrono::steady_clock::now().time_since_epoch().count() < until;
    }
    void endBackOff()
    {
        m_backOffUntil.store(0, std::memory_order_relaxed);
        m_stalls.store(0, std::memory_order_relaxed);
    }

    // Wakes the sleeping helpers ahead of a run that is coming, so that the time they take to
    // get a core passes while the caller still prepares the run; helpers that are awake stay so
    // a while longer (kPrimedSpin).
    void prime()
    {
        m_primes.fetch_add(1, std::memory_order_seq_cst);
        if (m_sleepers.load(std::memory_order_seq_cst) > 0) {
            { std::lock_guard<std::mutex> lock(m_mutex); }
            m_wake.notify_all();
        }
    }

private:
    static constexpr int kMaxHelpers = kMaxStrokeThreads - 1;
    static constexpr std::uint64_t kGenerationMask = (std::uint64_t(1) << 24) - 1;
    static constexpr auto kSpin = std::chrono::microseconds(20);
    // How long a primed helper stays awake for the run (a pen sample's dabs are shaped well
    // within it; a primed run that never comes costs this much spinning).
    static constexpr auto kPrimedSpin = std::chrono::microseconds(500);
    static constexpr int kSpinsBeforeYield = 2000;
    // A wait for the helpers' last items longer than this means one of them was put off its core.
    static constexpr auto kStalledHelper = std::chrono::microseconds(200);
    // How long runs stay on the calling thread after the first stall, doubled for each stall in a
    // row (a run that finishes without waiting ends the row) up to 2^kMaxBackOffDoublings times.
    static constexpr auto kBackOff = std::chrono::milliseconds(50);
    static constexpr int kMaxBackOffDoublings = 5;

    static std::uint64_t generationOf(std::uint64_t word) { return word >> 40; }
    static int helpersOf(std::uint64_t word) { return static_cast<int>((word >> 32) & 0xFF); }
    static int countOf(std::uint64_t word) { return static_cast<int>((word >> 16) & 0xFFFF); }
    static int indexOf(std::uint64_t word) { return static_cast<int>(word & 0xFFFF); }

    // Claims and runs one item of the run of generation; false when it has none left.
    bool claimAndRun(std::uint64_t generation)
    {
        std::uint64_t word = m_claim.load(std::memory_order_acquire);
        for (;;) {
            if (generationOf(word) != generation || indexOf(word) >= countOf(word))
                return false;
            if (m_claim.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire))
                break;
        }
        m_task(m_context, indexOf(word));
        m_done.fetch_add(1, std::memory_order_release);
        return true;
    }

    void ensureHelpers(int helpers)
    {
        while (static_cast<int>(m_started) < helpers) {
            const int id = static_cast<int>(m_started++);
            std::thread([this, id] { helperLoop(id); }).detach();
        }
    }

    void helperLoop(int id)
    {
        (void)awThread::SignalStack::sEnterThread();
        std::uint64_t seen = generationOf(m_claim.load(std::memory_order_acquire));
        unsigned primed = m_primes.load(std::memory_order_acquire);
        for (;;) {
            std::uint64_t word = m_claim.load(std::memory_order_acquire);
            auto spinUntil = std::chrono::steady_clock::now() + kSpin;
            for (int spins = 0; generationOf(word) == seen; ++spins) {
                if ((spins & 15) == 15) {
                    const auto now = std::chrono::steady_clock::now();
                    if (const unsigned p = m_primes.load(std::memory_order_acquire); p != primed) {
                        // A run is on its way: stay awake for it.
                        primed = p;
                        spinUntil = now + kPrimedSpin;
                    } else if (now > spinUntil) {
                        std::unique_lock<std::mutex> lock(m_mutex);
                        m_sleepers.fetch_add(1, std::memory_order_seq_cst);
                        m_wake.wait(lock, [&] {
                            word = m_claim.load(std::memory_order_seq_cst);
                            return generationOf(word) != seen || m_primes.load(std::memory_order_seq_cst) != primed;
                        });
                        m_sleepers.fetch_sub(1, std::memory_order_relaxed);
                        if (generationOf(word) != seen)
                            break;
                        primed = m_primes.load(std::memory_order_acquire);
                        spinUntil = std::chrono::steady_clock::now() + kPrimedSpin;
                    }
                }
                spinPause();
                word = m_claim.load(std::memory_order_acquire);
            }
            seen = generationOf(word);
            if (id < helpersOf(word))
                while (claimAndRun(seen)) {
                }
        }
    }

    std::atomic<std::uint64_t> m_claim{0};
    std::atomic<int> m_done{0};
    std::atomic<int> m_sleepers{0};
    std::atomic<unsigned> m_primes{0}; // moved on by prime()
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Written by the painting thread only, before the run's word is published.
    void (*m_task)(void*, int) = nullptr;
    void* m_context = nullptr;
    std::uint64_t m_generation = 0;
    unsigned m_started = 0;
    std::atomic<int> m_stalls{0}; // stalled runs in a row, for the back-off
    // The steady clock's count until which runs stay on the calling thread; 0: none.
    std::atomic<std::chrono::steady_clock::rep> m_backOffUntil{0};
};

} // namespace

int StrokeThreadCount() { return strokeThreads().load(std::memory_order_relaxed); }

void SetStrokeThreadCount(int count)
{
    strokeThreads().store(std::clamp(count, 1, kMaxStrokeThreads), std::memory_order_relaxed);
    StrokePool::sGet().endBackOff();
}

bool StrokeThreadsBackingOff() { return StrokePool::sGet().backingOff(); }

void StrokeThreadsPrime()
{
    if (StrokeThreadCount() > 1 && !StrokeThreadsBackingOff())
        StrokePool::sGet().prime();
}

void StrokeThreadsRun(int count, void (*task)(void* context, int index), void* context)
{
    const int threads = StrokeThreadCount();
    if (threads <= 1 || count <= 1 || count > 0xFFFF || StrokeThreadsBackingOff()) {
        for (int i = 0; i < count; ++i)
            task(context, i);
        return;
    }
    // One run at a time: a second painting thread (painters are main-thread objects, but a
    // blend on another thread must not corrupt a run) does its items itself.
    static std::atomic<bool> busy{false};
    if (busy.exchange(true, std::memory_order_acquire)) {
        for (int i = 0; i < count; ++i)
            task(context, i);
        return;
    }
    splitRuns.fetch_add(1, std::memory_order_relaxed);
    StrokePool::sGet().run(count, threads, task, context);
    busy.store(false, std::memory_order_release);
}

namespace {

std::atomic<std::int64_t> strokeThreadsLeastSplit{kStrokeThreadsMinPixels};
std::atomic<std::int64_t> strokeThreadsLeastBand{kStrokeThreadsMinBandPixels};
std::atomic<std::int64_t> strokeThreadsLeastRun{kStrokeThreadsMinRunPixels};

} // namespace

void SetStrokeThreadsSplit(std::int64_t leastPixels, std::int64_t leastBandPixels)
{
    strokeThreadsLeastSplit.store(std::max<std::int64_t>(1, leastPixels), std::memory_order_relaxed);
    strokeThreadsLeastBand.store(std::max<std::int64_t>(1, leastBandPixels), std::memory_order_relaxed);
}

int StrokeThreadsBands(std::int64_t pixels, int rows)
{
    if (pixels < strokeThreadsLeastSplit.load(std::memory_order_relaxed) || rows <= 0 || StrokeThreadCount() <= 1 ||
        StrokeThreadsBackingOff())
        return 1;
    const std::int64_t byPixels = pixels / strokeThreadsLeastBand.load(std::memory_order_relaxed);
    const int byRows = rows / kStrokeThreadsMinBandRows;
    return std::max(1, static_cast<int>(std::min<std::int64_t>({StrokeThreadCount(), byPixels, byRows})));
}

bool StrokeThreadsShareRun(std::int64_t pixels)
{
    return pixels >= strokeThreadsLeastRun.load(std::memory_order_relaxed) && StrokeThreadCount() > 1 &&
           !StrokeThreadsBackingOff();
}

void SetStrokeThreadsLeastRun(std::int64_t pixels)
{
    strokeThreadsLeastRun.store(std::max<std::int64_t>(1, pixels), std::memory_order_relaxed);
}

std::int64_t StrokeThreadsSplitRuns() { return splitRuns.load(std::memory_order_relaxed); }
