/*
 * Tests the busy cursor against a host that keeps a stack of cursors, and the help object's
 * answers when no platform help is installed. Both are reached through global pointers, which the
 * tests set and then clear again.
 */
#include "awBusyCursor.h"
#include "awHelp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps each pushed cursor as "name@x,y", so depth and arguments can both be checked.
class RecordingCursorHost : public awBusyCursorHost {
public:
    void pushCursor(const awString::IString& name, int x, int y) override
    {
        stack.push_back(std::string(name.asUTF8()) + "@" + std::to_string(x) + "," + std::to_string(y));
    }
    void popCursor() override
    {
        // A failed assertion returns from this function, so pop_back never runs on an empty
        // vector.
        ASSERT_FALSE(stack.empty());
        stack.pop_back();
    }
    std::vector<std::string> stack;
};

}  // namespace

TEST(awBusyCursor, NestedScopesPushAndPopOnceEach)
{
    RecordingCursorHost host;
    awBusyCursor::setHost(&host);
    {
        awBusyCursor outer;
        ASSERT_EQ(host.stack.size(), 1u);
        EXPECT_EQ(host.stack[0], "waitCursor.png@7,7");
        {
            awBusyCursor inner;
            EXPECT_EQ(host.stack.size(), 2u);
        }
        EXPECT_EQ(host.stack.size(), 1u);
    }
    EXPECT_TRUE(host.stack.empty());
    // The host is local to this test, so the global pointer must not outlast it.
    awBusyCursor::setHost(nullptr);
    awBusyCursor none;  // without a host: nothing to do, nothing to crash
}

TEST(awHelp, WithoutPlatformHelpNothingOpensAndDefaultsHold)
{
    awHelp::_theOne = nullptr;
    awHelp::makeMeTheOne();
    ASSERT_NE(awHelp::_theOne, nullptr);
    awHelp::_theOne->showHelpIndex();
    EXPECT_FALSE(awHelp::_theOne->showPDFHelp(awString::IString(L"Manual")));
    EXPECT_TRUE(awHelp::_theOne->supportPDFHelp(awString::IString(L"Manual")));
    EXPECT_EQ(awHelp::_theOne->getPDFHelpFullPath(awString::IString(L"Manual")), awString::IString(L"Manual"));
    awHelp::_theOne = nullptr;
}
