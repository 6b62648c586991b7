/*
 * Checks that an initializer joins the process-wide list once, at its end, and leaves it when
 * destroyed. One instance is static, so it has registered before the tests run; a second lives in
 * an inner scope, and the list size is compared before, during and after that scope.
 */
#include "awUtilInitializer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class CountingInitializer : public awUtil::Initializer {
public:
    CountingInitializer() { addInit(); }
    awUtil::Error initialize() override
    {
        ++m_runs;
        return awUtil::Error();
    }
    int m_runs = 0;
};

bool registered(const awUtil::Initializer* init)
{
    const std::vector<awUtil::Initializer*> list = awUtil::Initializer::sList();
    return std::find(list.begin(), list.end(), init) != list.end();
}

// Registered at load time, as a library's start-up initializer is.
CountingInitializer gStartupInitializer;

TEST(awUtilInitializer, RegistersOnceAndLeavesTheListWhenDestroyed)
{
    EXPECT_TRUE(registered(&gStartupInitializer));
    EXPECT_STREQ(gStartupInitializer.header(), "Components/Base/Utility/awUtilInitializer");

    // Sizes are compared with this baseline, not with a fixed number, since other static
    // initializers may be in the list too.
    const size_t before = awUtil::Initializer::sList().size();
    {
        CountingInitializer local;
        local.addInit(); // already registered
        EXPECT_EQ(awUtil::Initializer::sList().size(), before + 1);
        EXPECT_EQ(awUtil::Initializer::sList().back(), &local);
        EXPECT_EQ(local.initialize().code(), 0);
        local.finalize();
        EXPECT_EQ(local.m_runs, 1);
    }
    EXPECT_EQ(awUtil::Initializer::sList().size(), before);
}

} // namespace
