// Pen-drag compression: the newest drag per interval, none below a backing pixel, a pen-up
// delivering the waiting drag first; a tool's compressor retired inside its own signal.

#include "EventCompressHelper.h"
#include "ManualRunLoop.h"
#include "TpToolCompressor.h"

#include "awRTBSignalClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
TpPenEvent at(float x, float y, float viewScale = 1.0f)
{
    return TpPenEvent(x, y, 1.0f, 0, TpPenEvent::eDeviceMouse, viewScale);
}

} // namespace

class EventCompressHelperTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto note = [this](const char* what) {
            return [this, what](const TpPenEvent& e) {
                log.push_back(std::string(what) + " " + std::to_string(e.x).substr(0, 4));
            };
        };
        helper.penDownSignal.connect(client, note("down"));
        helper.penDragSignal.connect(client, note("drag"));
        helper.penUpSignal.connect(client, note("up"));
    }
    void tick() { ASSERT_TRUE(loop.fire(*helper.timer())); }

    ManualRunLoop loop;
    EventCompressHelper helper{0.01};
    awRTB::SignalClient client;
    std::vector<std::string> log;
};

TEST_F(EventCompressHelperTest, FiveDragsInOneIntervalDeliverTheFifth)
{
    helper.handlePenDown(at(1, 1));
    for (int i = 1; i <= 5; ++i)
        helper.handlePenDrag(at(10.0f * i, 1));
    ASSERT_NE(helper.timer(), nullptr);
    EXPECT_EQ(helper.timer()->getInterval(), 10u);
    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"down 1.00", "drag 50.0"}));
}

TEST_F(EventCompressHelperTest, OnAScaleTwoScreenHalfAPointIsOnePixel)
{
    helper.handlePenDrag(at(10.0f, 5.0f, 2.0f));
    tick();
    helper.handlePenDrag(at(10.2f, 5.0f, 2.0f));
    tick();
    EXPECT_EQ(helper.queuedCount(), 0u) << "the dropped drag empties the queue";
    helper.handlePenDrag(at(10.6f, 5.0f, 2.0f));
    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"drag 10.0", "drag 10.6"}));
}

TEST_F(EventCompressHelperTest, APenUpDeliversTheWaitingDragFirstAndEndsTheTimer)
{
    helper.handlePenDrag(at(3, 3));
    helper.handlePenUp(at(4, 4));
    EXPECT_EQ(log, (std::vector<std::string>{"drag 3.00", "up 4.00"}));
    EXPECT_EQ(helper.timer(), nullptr);
    // The next stroke's first drag is delivered though it lies where the last one was.
    helper.handlePenDrag(at(3, 3));
    tick();
    EXPECT_EQ(log.back(), "drag 3.00");
}

TEST_F(EventCompressHelperTest, WithoutCompressionEveryDragPassesAtOnce)
{
    helper.setCompress(false);
    helper.handlePenDrag(at(1, 1));
    helper.handlePenDrag(at(1, 1));
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(helper.timer(), nullptr);
}

// A tool left from inside its compressor's own signal: the compressor it retired there is freed
// only once the call has returned (AddressSanitizer sees a use after free otherwise), and a tool
// started again meanwhile gets a compressor of its own.
TEST(TpToolCompressor, RetiredInsideItsOwnSignalItLivesUntilTheCallReturned)
{
    ManualRunLoop loop;
    TpToolCompressor held;
    EXPECT_FALSE(held.make() && held.make()) << "one compressor while there is one";
    awRTB::SignalClient client;
    int ups = 0;
    held->penUpSignal.connect(client, [&](const TpPenEvent&) {
        ++ups;
        held.retire(); // the pen-up ends the tool
        EXPECT_EQ(held.get(), nullptr);
        EXPECT_TRUE(held.make()); // and a second start makes a new one
        held.retire();
    });
    held.penDown(at(1, 1));
    held.penDrag(at(5, 1));
    held.penUp(at(9, 1));
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(held.get(), nullptr);
    // Without a compressor the pen goes nowhere.
    held.penDown(at(1, 1));
    held.penUp(at(1, 1));
    EXPECT_EQ(ups, 1);
    // Retired outside a signal: at once.
    ASSERT_TRUE(held.make());
    held.retire();
    EXPECT_EQ(held.get(), nullptr);
}
