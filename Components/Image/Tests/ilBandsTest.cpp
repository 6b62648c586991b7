// Row loops split into bands on the kept worker threads.

#include "ilBands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs a split of rows and says whether every row was run exactly once, by calls whose pieces
// hold at least minRows rows (all but the last piece, which takes what is left).
bool bandsRunEachRowOnce(int rows, int minRows)
{
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(rows));
    std::atomic<bool> shortPiece{false};
    std::atomic<int> shortPieces{0};
    ilRunInBands(rows, minRows, [&](int first, int end) {
        if (first < 0 || end > rows || first >= end) {
            shortPiece = true;
            return;
        }
        if (end - first < minRows && shortPieces.fetch_add(1) > 0)
            shortPiece = true;
        for (int r = first; r < end; ++r)
            runs[static_cast<std::size_t>(r)].fetch_add(1);
    });
    for (const auto& n : runs) {
        if (n.load() != 1)
            return false;
    }
    return !shortPiece;
}

} // namespace

// Every row is run once whatever the split: sizes that divide and do not, fewer rows than a
// piece, every band count; again and again on the same kept workers.
TEST(ilBandsThreads, EveryRowRunsOnce)
{
    const struct {
        int rows, minRows;
    } splits[] = {{1, 1}, {7, 1}, {1080, 8}, {1081, 4}, {3, 16}, {64, 64}, {65, 64}, {997, 1}};
    for (int threads : {1, 2, 3, 8, 13}) {
        ilSetBandThreads(threads);
        for (int round = 0; round < 20; ++round) {
            for (const auto& s : splits)
                EXPECT_TRUE(bandsRunEachRowOnce(s.rows, s.minRows))
                    << s.rows << " rows by " << s.minRows << ", " << threads << " threads, round " << round;
        }
    }
    ilSetBandThreads(0);
    int calls = 0;
    ilRunInBands(0, 1, [&](int, int) { ++calls; });
    EXPECT_EQ(calls, 0) << "no rows, no call";
}

// Several threads split rows at once, and bodies split rows of their own inside their pieces: the
// workers are shared, no split waits on another forever, and every row of every split runs once.
TEST(ilBandsThreads, SplitsFromSeveralThreadsAndInsidePieces)
{
    ilSetBandThreads(4);
    std::atomic<int> bad{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 6; ++t) {
        callers.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                const int rows = 40 + 7 * t + round;
                std::vector<std::atomic<int>> cells(static_cast<std::size_t>(rows) * 9);
                ilRunInBands(rows, 2, [&](int first, int end) {
                    for (int r = first; r < end; ++r) {
                        ilRunInBands(9, 1, [&](int a, int b) {
                            for (int c = a; c < b; ++c)
                                cells[static_cast<std::size_t>(r) * 9 + c].fetch_add(1);
                        });
                    }
                });
                for (const auto& n : cells) {
                    if (n.load() != 1)
                        bad.fetch_add(1);
                }
            }
        });
    }
    for (auto& c : callers)
        c.join();
    ilSetBandThreads(0);
    EXPECT_EQ(bad.load(), 0);
}

#if !defined(__SANITIZE_THREAD__)
// A child made by fork() has none of its parent's workers: its splits run all the same (on workers
// of its own or on the calling thread). (The thread sanitizer stops a child of a threaded process
// that starts threads, so it leaves this out.)
TEST(ilBandsThreads, SplitsRunInAForkedChild)
{
    ilSetBandThreads(4);
    ASSERT_TRUE(bandsRunEachRowOnce(500, 4)); // the parent's workers are running
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool ok = true;
        for (int round = 0; round < 5; ++round)
            ok = ok && bandsRunEachRowOnce(500, 4);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ilSetBandThreads(0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif
