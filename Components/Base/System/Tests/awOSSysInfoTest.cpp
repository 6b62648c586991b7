/*
 * Checks the processor count, memory sizes and page size that SysInfo reports against what Linux
 * says. The limit rule and the meminfo parser in SysInfoImpl are called directly with fixed input,
 * so their results do not depend on the machine. The other tests ask SysInfo itself and derive
 * what they expect from sysconf, the affinity mask or a first unlimited count.
 */
#include "awOSSysInfo.h"
#include "awOSSysInfoImpl.h"
#include "awTestScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sched.h>
#include <string>
#include <type_traits>
#include <unistd.h>

namespace {

int realCpuCount()
{
    // Without a limit from the environment the count is the machine's own; the SysInfo is a fresh
    // one because an instance keeps the first count it read.
    awTest::ScopedEnv none("AW_NUM_CPUS", nullptr);
    return awOS::SysInfo().numCPUs();
}

}  // namespace

TEST(awOSSysInfo, CpuLimitAppliesOnlyPositiveSmallerValues)
{
    struct Case {
        char const* value;
        int expected;
    };
    // With 8 processors, only 1 to 7 lower the count. Equal or larger values, zero, negatives,
    // text, an empty or null value and a number too long for an integer all leave 8.
    Case const cases[] = {
        {"2", 2},  {"7", 7},   {"1", 1},    {"8", 8},  {"16", 8}, {"0", 8},
        {"-3", 8}, {"abc", 8}, {nullptr, 8}, {"", 8}, {"99999999999999999999", 8},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        EXPECT_EQ(awOS::SysInfoImpl::applyCpuLimit(8, c.value), c.expected);
    }
}

TEST(awOSSysInfo, NumCpusFollowsTheEnvironmentVariable)
{
    int const real = realCpuCount();
    ASSERT_GE(real, 1);

    struct Case {
        std::string value;
        int expected;
    };
    // Expected values come from the real count, so the table holds on a small machine too: with
    // one processor, "2" still gives 1.
    Case const cases[] = {
        {"2", std::min(2, real)},
        {"1", 1},
        {"0", real},
        {"-3", real},
        {std::to_string(real + 8), real},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value);
        awTest::ScopedEnv variable("AW_NUM_CPUS", c.value.c_str());
        EXPECT_EQ(awOS::SysInfo().numCPUs(), c.expected);
    }
}

TEST(awOSSysInfo, NumCpusCountsOnlyTheProcessorsThisThreadMayUse)
{
    // A container or taskset narrows the affinity mask below the installed count; the count must
    // follow the mask, or the worker pools would oversubscribe.
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    ASSERT_EQ(realCpuCount(), CPU_COUNT(&original));

    int first = 0;
    // Processor 0 may lie outside the allowed set, so the first allowed one is searched for. The
    // count checked above is at least 1 when a bit is set, which ends the loop.
    while (!CPU_ISSET(first, &original))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    int const narrowed = realCpuCount();
    // The mask is put back before the result is checked, since later tests run on this same
    // thread.
    ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
    EXPECT_EQ(narrowed, 1);
}

TEST(awOSSysInfo, NumCpusIsReadOncePerInstance)
{
    awTest::ScopedEnv one("AW_NUM_CPUS", "1");
    awOS::SysInfo info;
    EXPECT_EQ(info.numCPUs(), 1);
    // The variable changes after the first read; info must still answer with the value it kept.
    awTest::ScopedEnv none("AW_NUM_CPUS", nullptr);
    EXPECT_EQ(info.numCPUs(), 1);
    EXPECT_EQ(&awOS::sysInfo(), &awOS::sysInfo());
}

TEST(awOSSysInfo, TotalMemoryIsNotTruncatedTo32Bits)
{
    static_assert(std::is_same_v<decltype(awOS::SysInfo().totalPhysicalMemory()), std::uint64_t>);
    std::uint64_t const bytes =
        static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    std::uint64_t const kb = awOS::sysInfo().totalPhysicalMemory();
    EXPECT_EQ(kb, bytes / 1024u);
    // 2^32 bytes are 4194304 KB. Smaller machines skip the check, as their size could not show a
    // truncation.
    if (bytes > (std::uint64_t(1) << 32)) {
        EXPECT_GT(kb, std::uint64_t(4) * 1024 * 1024);  // more than 4 GB, in KB
    }
}

TEST(awOSSysInfo, AvailableMemoryIsWithinTotalAndPageSizeIsAPowerOfTwo)
{
    awOS::SysInfo info;
    std::uint64_t const available = info.availPhysicalMemory();
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, info.totalPhysicalMemory());
    std::uint32_t const page = info.pageSize();
    ASSERT_GT(page, 0u);
    // A power of two has a single bit set: 4096 & 4095 is 0, while 4097 & 4096 is not.
    EXPECT_EQ(page & (page - 1), 0u);
}

TEST(awOSSysInfo, ParsesMemAvailableFromMeminfoText)
{
    struct Case {
        char const* name;
        char const* text;
        std::uint64_t expected;
    };
    // The key must begin a line, and a missing or unreadable number gives 0. 50000000000 does not
    // fit in 32 bits even as a count of kB.
    Case const cases[] = {
        {"typical", "MemTotal:       24576000 kB\nMemFree:         1000000 kB\nMemAvailable:   20123456 kB\n", 20123456},
        {"first line", "MemAvailable: 12 kB\n", 12},
        {"beyond 32-bit bytes", "MemTotal: 1 kB\nMemAvailable: 50000000000 kB\n", 50000000000ull},
        {"no trailing newline", "MemTotal: 1 kB\nMemAvailable: 77 kB", 77},
        {"absent", "MemTotal: 1 kB\nMemFree: 2 kB\n", 0},
        {"not a number", "MemAvailable: lots\n", 0},
        {"key inside a line", "XMemAvailable: 5 kB\n", 0},
        {"empty", "", 0},
        {"null", nullptr, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(awOS::SysInfoImpl::parseMemAvailableKB(c.text), c.expected);
    }
}
