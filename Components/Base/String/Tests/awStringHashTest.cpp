/*
 * Checks that the IString hash, called directly or through the hash functor, equals the plain
 * wide-character hash, and that an empty string hashes to zero.
 */
#include "awHashFunction.h"
#include "awStringIString.h"

#include <gtest/gtest.h>

TEST(IStringHash, ForwardsToTheWordHash)
{
    const awString::IString s(L"hash me");
    EXPECT_EQ(awString::hashfunction(s), aw::hashfunction(s.asWChar(), static_cast<int>(s.length())));
    EXPECT_EQ(aw::hash<awString::IString>()(s), awString::hashfunction(s));
    EXPECT_EQ(awString::hashfunction(awString::IString()), 0u);
}
