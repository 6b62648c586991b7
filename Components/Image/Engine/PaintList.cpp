/*
 * Picks storage capacities for the list template and ends the process on a bad index.
 */
#include "PaintList.h"

#include <cstdio>
#include <cstdlib>

int ListImpl_best_new_count(int count, unsigned size)
{
    constexpr std::int64_t kLargest = (std::int64_t(1) << 26) - 16; // 67108848
    const std::int64_t bytes = std::int64_t(count) * size;
    if (bytes >= kLargest || size == 0)
        return count;
    for (int k = 0; k <= 20; ++k) {
        // For 5 elements of 8 bytes, 40 bytes fit the first step, 48, giving room for 6.
        const std::int64_t step = (std::int64_t(1) << (k + 6)) - 16;
        if (step > bytes)
            return static_cast<int>(step / size);
    }
    return count; // not reached: the last step is kLargest
}

void ListImpl_range_error(int index)
{
    std::fprintf(stderr, "internal error: list index %d out of range\n", index);
    std::abort();
}
