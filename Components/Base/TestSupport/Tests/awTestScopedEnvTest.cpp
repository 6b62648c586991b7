/*
 * Nests three overrides of one variable (a value, none, an empty string) and checks that leaving
 * each scope brings back the state outside it.
 */
#include "awTestScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string valueOf(const char* name)
{
    // The leading "=" keeps a variable set to an empty string ("=") apart from one that is not set
    // ("unset").
    const char* value = std::getenv(name);
    return value ? std::string("=") + value : std::string("unset");
}

} // namespace

TEST(ScopedEnv, PutsBackTheOldValueOrNoVariable)
{
    ::unsetenv("VQ_SCOPED_ENV_TEST");
    {
        awTest::ScopedEnv set("VQ_SCOPED_ENV_TEST", "one");
        EXPECT_EQ(valueOf("VQ_SCOPED_ENV_TEST"), "=one");
        {
            awTest::ScopedEnv cleared("VQ_SCOPED_ENV_TEST", nullptr);
            EXPECT_EQ(valueOf("VQ_SCOPED_ENV_TEST"), "unset");
            {
                awTest::ScopedEnv empty("VQ_SCOPED_ENV_TEST", "");
                EXPECT_EQ(valueOf("VQ_SCOPED_ENV_TEST"), "=");
            }
            EXPECT_EQ(valueOf("VQ_SCOPED_ENV_TEST"), "unset");
        }
        EXPECT_EQ(valueOf("VQ_SCOPED_ENV_TEST"), "=one");
    }
    EXPECT_EQ(valueOf("VQ_SCOPED_ENV_TEST"), "unset");
}
