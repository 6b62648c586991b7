/*
 * Checks when ilBuffer keeps its memory block and when it replaces it. Resizing takes two calls:
 * setExtent takes the new shape, and checkSize then settles the memory for it, so pointer and
 * capacity are compared after the second.
 */
#include "ilBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <vector>

TEST(ilBuffer, CheckSizeKeepsMemoryWithinTheSlack)
{
    ilBuffer owned(ilUChar, 10000, 1, 1, 1);
    ASSERT_TRUE(owned.ownsMemory());
    EXPECT_EQ(owned.getCapacity(), 10000);
    void* first = owned.getData();

    owned.setExtent(ilUChar, 8000, 1, 1, 1);
    owned.checkSize();
    EXPECT_EQ(owned.getData(), first);
    EXPECT_EQ(owned.getCapacity(), 10000);

    // Half the capacity is outside the slack that 8000 was within, so the capacity drops to the
    // exact size.
    owned.setExtent(ilUChar, 5000, 1, 1, 1);
    owned.checkSize();
    EXPECT_EQ(owned.getCapacity(), 5000);
    EXPECT_TRUE(owned.ownsMemory());

    // 100 by 20 by 4 floats take 32000 bytes. A plane is one channel's 20 rows of 400.
    owned.setExtent(ilFloat, 100, 20, 1, 4);
    owned.checkSize();
    EXPECT_EQ(owned.getCapacity(), 32000);
    EXPECT_EQ(owned.getTotalBytes(), 32000);
    EXPECT_EQ(owned.getRowBytes(), 400);
    EXPECT_EQ(owned.getPlaneBytes(), 8000);
    EXPECT_EQ(owned.getElemBytes(), 4);
}

TEST(ilBuffer, CallerMemoryIsKeptOrReplacedButNeverFreed)
{
    std::vector<unsigned char> mine(10000);
    ilBuffer wrapped(mine.data(), ilUChar, 10000, 1, 1, 1);
    EXPECT_FALSE(wrapped.ownsMemory());
    wrapped.setExtent(ilUChar, 5000, 1, 1, 1);
    // An owned buffer shrinks at this size, but the caller's block stays.
    wrapped.checkSize();
    EXPECT_EQ(wrapped.getData(), mine.data());

    wrapped.setExtent(ilUChar, 20000, 1, 1, 1);
    wrapped.checkSize();
    EXPECT_NE(wrapped.getData(), mine.data());
    EXPECT_TRUE(wrapped.ownsMemory());
    EXPECT_EQ(wrapped.getCapacity(), 20000);
}

TEST(ilBuffer, BitsRoundUpToBytes)
{
    ilBuffer bits(ilBit, 9, 1, 1, 1);
    EXPECT_EQ(bits.getTotalBytes(), 2);
}

// An extent from a damaged file whose byte count no memory holds is refused before the
// allocator is asked (and before its size could wrap into a small one).
TEST(ilBuffer, AnExtentTooLargeForAnyMemoryIsRefused)
{
    EXPECT_THROW(ilBuffer(ilDouble, INT_MAX, INT_MAX, INT_MAX, 4), std::bad_alloc);
    ilBuffer small(ilUChar, 4, 1, 1, 1);
    // INT_MAX * INT_MAX * 4 is 2^64 - 2^34 + 4, negative once wrapped into signed 64 bits.
    small.setExtent(ilUChar, INT_MAX, INT_MAX, 4, 1);
    EXPECT_THROW(small.checkSize(), std::bad_alloc);
}
