#include "awOSSleep.h"
#include "awOSStopWatch.h"
#include "awOSUuid.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <string>
#include <utility>
#include <vector>

TEST(awOSStopWatch, AccumulatesRunsUntilCleared)
{
    awOS::StopWatch watch;
    EXPECT_FALSE(watch.running());
    EXPECT_EQ(watch.check(), 0.0);
    EXPECT_EQ(watch.stop(), 0.0);  // stopping a stopped watch changes nothing

    EXPECT_EQ(watch.start(), 0.0);
    EXPECT_TRUE(watch.running());
    awOS::sleep(2);
    double const first = watch.stop();
    EXPECT_GT(first, 0.0);
    EXPECT_FALSE(watch.running());
    EXPECT_EQ(watch.check(), first);  // a stopped watch does not move
    EXPECT_EQ(watch.stop(), first);

    EXPECT_EQ(watch.start(), first);  // starting again keeps the total
    awOS::sleep(2);
    EXPECT_GT(watch.check(), first);  // while running, the run in progress counts
    double const both = watch.stop();
    EXPECT_GT(both, first);

    watch.start();
    EXPECT_GE(watch.clear(), both);  // clear stops and returns the total
    EXPECT_FALSE(watch.running());
    EXPECT_EQ(watch.check(), 0.0);
}

namespace clockTest {

// While recording, nanosleep only notes the durations it is asked for (seconds, nanoseconds) and
// returns at once; otherwise it sleeps as usual. So the sleep is checked for what it asks of the
// system, without a clock.
bool gRecording = false;
std::vector<std::pair<long, long>> gRequests;

}  // namespace clockTest

extern "C" int nanosleep(const struct timespec* request, struct timespec* remaining)
{
    if (clockTest::gRecording) {
        clockTest::gRequests.emplace_back(request->tv_sec, request->tv_nsec);
        return 0;
    }
    using Sleep = int (*)(const struct timespec*, struct timespec*);
    static const Sleep system = reinterpret_cast<Sleep>(::dlsym(RTLD_NEXT, "nanosleep"));
    return system(request, remaining);
}

TEST(awOSSleep, AsksTheSystemForTheWholeDurationAndForNothingWhenItIsNotPositive)
{
    using Requests = std::vector<std::pair<long, long>>;
    const struct {
        int ms;
        Requests asked;
    } cases[] = {
        {0, {}},
        {-5, {}},
        {INT_MIN, {}},
        {1, {{0, 1000000}}},
        {999, {{0, 999000000}}},
        {1000, {{1, 0}}},
        {1500, {{1, 500000000}}},
        {INT_MAX, {{2147483, 647000000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        clockTest::gRequests.clear();
        clockTest::gRecording = true;
        awOS::sleep(c.ms);
        clockTest::gRecording = false;
        EXPECT_EQ(clockTest::gRequests, c.asked);
    }
}

TEST(awOSUuid, FreshValueIsAllZero)
{
    awOS::Uuid uuid;
    EXPECT_TRUE(uuid.isNull());
    EXPECT_STREQ(uuid.asString().asChar(), "00000000-00000000-00000000-00000000");
}

TEST(awOSUuid, GeneratedValuesAreDistinctAndPrintAsFourWords)
{
    awOS::Uuid a;
    awOS::Uuid b;
    EXPECT_TRUE(a.generate());
    EXPECT_TRUE(b.generate());
    EXPECT_FALSE(a.isNull());
    EXPECT_NE(a, b);

    std::string const text = a.asString().asChar();
    ASSERT_EQ(text.size(), 35u) << text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(i);
        if (i % 9 == 8)
            EXPECT_EQ(text[i], '-');
        else
            EXPECT_TRUE((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')) << text;
    }
    unsigned words[4] = {};
    ASSERT_EQ(std::sscanf(text.c_str(), "%8x-%8x-%8x-%8x", &words[0], &words[1], &words[2], &words[3]), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(words[i], a.word(i)) << i;
}
