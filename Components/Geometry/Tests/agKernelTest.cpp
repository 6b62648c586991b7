/*
 * Checks the kernel's process-wide state: tolerances, the binomial table, memory requests, the
 * clean-up log, the store of reusable boxes and the replaceable hooks. That state outlives a test,
 * so the fixture runs ag_cleanup before and after each one, and a test that changes a tolerance or
 * a hook puts it back itself. Memory use is measured with agTestCountingAllocator: failAfter(n)
 * lets n requests succeed before one fails, failAfter(-1) ends the failing, and equal counts of
 * allocations and frees mean nothing leaked.
 */
#include "agKernel.h"

#include "agBox.h"
#include "agTestStream.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class agKernelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ag_init();
        ag_cleanup(); // what earlier tests left registered
    }
    void TearDown() override { ag_cleanup(); }
};

std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

TEST_F(agKernelTest, TolerancesAreBitExact)
{
    // The hexadecimal literals fix each bit of the expected value: 0x1.4p-49 is 1.25 * 2^-49,
    // which is ten times mach's 2^-52.
    const struct {
        const char* name;
        double value;
        double expected;
    } tolerances[] = {
        {"mach", AG_tol_mach, 0x1p-52},
        {"mach2", AG_tol_mach2, 0x1p-104},
        {"mach10", AG_tol_mach10, 0x1.4p-49},
        {"machsqrt", AG_tol_machsqrt, 0x1p-26},
        {"dist", AG_tol_dist, 1e-06},
        {"dist2", AG_tol_dist2, 1e-12},
        {"dist10", AG_tol_dist10, 0x1.4f8b588e368f0p-17},
        {"ortho", AG_tol_ortho, 0x1.1df37c4954c21p-7},
        {"ortho2", AG_tol_ortho2, 0x1.3f680a5076462p-14},
        {"parall", AG_tol_parall, 0x1.fffb02599c9cdp-1},
        {"dot", AG_tol_dot, 0x1.fffb02599c9cdp-1},
        {"knot", AG_tol_knot, 1e-10},
        {"knot2", AG_tol_knot2, 0x1.79ca10c924224p-67},
        {"cfit", AG_tol_cfit, 0.01},
        {"sfit", AG_tol_sfit, 0.01},
    };
    for (const auto& t : tolerances)
        EXPECT_EQ(bitsOf(t.value), bitsOf(t.expected)) << t.name;
    // Neither is the double nearest its decimal: the products as computed.
    EXPECT_NE(AG_tol_dist10, 1e-05);
    EXPECT_NE(AG_tol_knot2, 1e-20);
}

TEST_F(agKernelTest, SecondInitRestoresNothing)
{
    const double kept = AG_tol_dist;
    AG_tol_dist = 0.5;
    EXPECT_EQ(ag_init(), 0);
    EXPECT_EQ(AG_tol_dist, 0.5);
    AG_tol_dist = kept;
}

TEST_F(agKernelTest, BinomialRowsByTheAdditionRule)
{
    const double row5[] = {1, 5, 10, 10, 5, 1};
    for (int j = 0; j <= 5; ++j)
        EXPECT_EQ(AG_binom[5][j], row5[j]);
    EXPECT_EQ(AG_binom[52][26], 495918532948104.0);
    EXPECT_EQ(AG_binom[52][26], ag_binom(52, 26));
    // The middle of row 65, near 3.6e18, is beyond 2^53 and may be rounded; mirrored entries still
    // agree exactly when each pair is summed from the same numbers in swapped order.
    for (int j = 0; j <= 65; ++j)
        EXPECT_EQ(AG_binom[65][j], AG_binom[65][65 - j]);
    // One block, row after row.
    EXPECT_EQ(AG_binom[1], AG_binom[0] + 1);
    // Row i has i + 1 entries, so row 65 begins 65 doubles after row 64.
    EXPECT_EQ(AG_binom[65], AG_binom[64] + 65);
}

TEST_F(agKernelTest, AllocationFailureFailsTheCaller)
{
    agTestCountingAllocator counter;
    EXPECT_EQ(ag_al_dbl(0), nullptr);
    EXPECT_EQ(counter.allocations(), 0);
    // Fails the first, second and third request in turn; the counter runs on over the rounds, so a
    // part left behind in one would upset the balance from there on.
    for (int successes : {0, 1, 2}) {
        SCOPED_TRACE(successes);
        agTestCountingAllocator::failAfter(successes);
        EXPECT_EQ(ag_bld_mmbox(3), nullptr); // a record and two corners: any missing one fails it
        agTestCountingAllocator::failAfter(-1);
        EXPECT_EQ(counter.allocations(), counter.frees());
    }
    agTestCountingAllocator::failAfter(0);
    EXPECT_EQ(ag_ws_log([] { return 0; }), -1);
    agTestCountingAllocator::failAfter(-1);
}

// Global because the clean-up functions take no arguments and have no other way to report that
// they ran.
std::vector<int> sCleanupOrder;
int firstCleanup()
{
    sCleanupOrder.push_back(1);
    return 0;
}
int lateCleanup()
{
    sCleanupOrder.push_back(3);
    return 0;
}
// Registers another function while ag_cleanup is running, so the log grows while it is being
// worked through.
int registeringCleanup()
{
    sCleanupOrder.push_back(2);
    (void)ag_ws_log(&lateCleanup);
    return 0;
}

TEST_F(agKernelTest, CleanupRunsInOrderWithWhatRegistersMeanwhile)
{
    sCleanupOrder.clear();
    agTestCountingAllocator counter;
    ASSERT_EQ(ag_ws_log(&firstCleanup), 0);
    ASSERT_EQ(ag_ws_log(&registeringCleanup), 0);
    EXPECT_EQ(ag_cleanup(), 0);
    EXPECT_EQ(sCleanupOrder, (std::vector<int>{1, 2, 3}));
    // One cell per registered function, lateCleanup's included; the same ag_cleanup frees all
    // three, and the second call finds nothing to run.
    EXPECT_EQ(counter.allocations(), 3);
    EXPECT_EQ(counter.frees(), 3);
    sCleanupOrder.clear();
    EXPECT_EQ(ag_cleanup(), 0);
    EXPECT_TRUE(sCleanupOrder.empty());
}

TEST_F(agKernelTest, BoxStoreKeeps660PerDimension)
{
    agTestCountingAllocator counter;
    std::vector<ag_mmbox*> boxes;
    for (int i = 0; i < 661; ++i)
        boxes.push_back(ag_bld_mmbox(2));
    const int built = counter.allocations();
    EXPECT_EQ(built, 661 * 3);
    for (int i = 0; i < 660; ++i)
        ag_ret_box(&boxes[i], 2);
    EXPECT_EQ(counter.frees(), 0);
    EXPECT_EQ(ag_box_store_count(2), 660);
    ag_ret_box(&boxes[660], 2);
    EXPECT_EQ(boxes[660], nullptr);
    EXPECT_EQ(counter.frees(), 3); // the 661st is destroyed
    EXPECT_EQ(ag_box_store_count(2), 660);

    // A get reuses a kept box, emptied, without allocating.
    ag_mmbox* reused = ag_box_store_get(2);
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(counter.allocations(), built + 1); // the store's clean-up cell only
    // A minimum above the maximum marks the box as holding no points yet.
    EXPECT_EQ(reused->min[0], 1.0);
    EXPECT_EQ(reused->max[0], -1.0);
    EXPECT_EQ(ag_box_store_count(2), 659);
    // Once handed out the box belongs to the caller, so the ag_cleanup below would not free it.
    ag_db_mmbox(&reused, 2);

    ag_cleanup();
    EXPECT_EQ(ag_box_store_count(2), 0);
    EXPECT_EQ(counter.allocations(), counter.frees());
}

TEST_F(agKernelTest, BoxStoreRefusesWhatItCannotLink)
{
    agTestCountingAllocator counter;
    ag_mmbox* tooWide = ag_bld_mmbox(5);
    ag_ret_box(&tooWide, 5);
    EXPECT_EQ(tooWide, nullptr);
    auto* noCorners = static_cast<ag_mmbox*>(ag_al_mem(sizeof(ag_mmbox)));
    noCorners->min = noCorners->max = nullptr;
    ag_ret_box(&noCorners, 2);
    EXPECT_EQ(ag_box_store_count(2), 0);
    ag_ret_box(nullptr, 2);
    // The store's count alone would not show a leak; the equal counts below show that both refused
    // boxes were destroyed.
    ag_cleanup();
    EXPECT_EQ(counter.allocations(), counter.frees());
}

TEST_F(agKernelTest, AStoreWhoseCleanUpCannotBeRegisteredKeepsNothing)
{
    ag_cleanup();
    ag_free_box_store();
    agTestCountingAllocator counter;
    ag_mmbox* box = ag_bld_mmbox(2);
    ASSERT_NE(box, nullptr);
    // The clean-up cell cannot be had: the box is destroyed, not kept where ag_cleanup would
    // never reach it.
    agTestCountingAllocator::failAfter(0);
    ag_ret_box(&box, 2);
    agTestCountingAllocator::failAfter(-1);
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(ag_box_store_count(2), 0);
    EXPECT_EQ(counter.allocations(), counter.frees());

    // The next return registers the clean-up, and ag_cleanup empties the store.
    box = ag_bld_mmbox(2);
    ag_ret_box(&box, 2);
    EXPECT_EQ(ag_box_store_count(2), 1);
    ag_cleanup();
    EXPECT_EQ(ag_box_store_count(2), 0);
    EXPECT_EQ(counter.allocations(), counter.frees());
}

TEST_F(agKernelTest, WithoutLockHooksTheStoreIsBypassed)
{
    agTestCountingAllocator counter;
    ag_lock = nullptr;
    ag_unlock = nullptr;
    ag_mmbox* box = ag_bld_mmbox(3);
    ag_ret_box(&box, 3);
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(ag_box_store_count(3), 0);
    EXPECT_EQ(counter.allocations(), counter.frees());
    ag_mmbox* fresh = ag_box_store_get(3);
    // Three for each of the two boxes: nothing was reused, and no clean-up cell was taken for a
    // store that keeps nothing.
    EXPECT_EQ(counter.allocations(), 6);
    ag_db_mmbox(&fresh, 3);
    ag_lock = &ag_default_lock;
    ag_unlock = &ag_default_lock;
}

int sLocks = 0;
int sUnlocks = 0;
void countingLock() { ++sLocks; }
void countingUnlock() { ++sUnlocks; }

TEST_F(agKernelTest, StoreAccessIsBracketedByTheLockHooks)
{
    sLocks = sUnlocks = 0;
    ag_lock = &countingLock;
    ag_unlock = &countingUnlock;
    ag_mmbox* box = ag_bld_mmbox(1);
    ag_ret_box(&box, 1);
    box = ag_box_store_get(1);
    ag_db_mmbox(&box, 1);
    ag_free_box_store();
    ag_lock = &ag_default_lock;
    ag_unlock = &ag_default_lock;
    // One pair each for ag_ret_box, ag_box_store_get and ag_free_box_store; building and
    // destroying a box directly take no lock.
    EXPECT_EQ(sLocks, 3);
    EXPECT_EQ(sUnlocks, 3);
}

TEST_F(agKernelTest, ScratchListsFreeEverythingAtOnce)
{
    // The null head is an empty list; ag_alloca links each block through the head's address, so
    // one ag_alloca_end can release all five.
    ag_alloca_cell* list = nullptr;
    for (int i = 1; i <= 5; ++i)
        ASSERT_NE(ag_alloca(&list, 16 * static_cast<std::size_t>(i)), nullptr);
    EXPECT_NE(list, nullptr);
    ag_alloca_end(&list);
    EXPECT_EQ(list, nullptr);
}

TEST_F(agKernelTest, DefaultHooks)
{
    int status = 0;
    ag_error(7, 1, 904, 2, &status);
    EXPECT_EQ(status, 7);
    // A code of 0 still yields a status of 1, so this error does not read as success.
    ag_error(0, 2, 910, 3, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ag_check_abort(), 0);
    // A lambda without captures converts to a plain function pointer; null stands for no hook, and
    // ag_check_abort then returns 0.
    ag_check_abort_func = [] { return 5; };
    EXPECT_EQ(ag_check_abort(), 5);
    ag_check_abort_func = nullptr;
    double* array = ag_al_dbl(4);
    ag_dal_dbl(&array, 4);
    EXPECT_EQ(array, nullptr);
    ag_dal_dbl(nullptr, 4);
    EXPECT_EQ(ag_use_arena_alloc, std::getenv("PURIFY") ? 0 : 1);
}

} // namespace
