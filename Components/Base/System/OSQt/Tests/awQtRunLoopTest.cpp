/*
 * Checks on a real Qt event loop that timers tick, stop, re-arm and wait during modal states. A
 * test typically starts an awTimer and spins a loop that is ended from a tick, with a 20-second
 * guard that turns a hang into a failure. The run loop is one process-wide instance shared by the
 * tests, so each test stops or destroys its timers to leave nothing pending, and held ticks are
 * counted from a baseline.
 */
#include "awQtRunLoop.h"
#include "awTimer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMenu>
#include <QPoint>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Runs the Qt event loop until quit() or, as a guard against a hung test, until a generous
// deadline passes; returns false when the guard ended it.
class BoundedLoop {
public:
    // A quit() made before exec() starts is lost, so the event that ends the loop must come while
    // run() is executing. The guard is local and is destroyed on return, so it cannot fire into a
    // later run.
    bool run()
    {
        bool guardFired = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &m_loop, [&]() {
            guardFired = true;
            m_loop.quit();
        });
        guard.start(20000);
        m_loop.exec();
        return !guardFired;
    }
    void quit() { m_loop.quit(); }

private:
    QEventLoop m_loop;
};

// Ends a modal state once the run loop has held a due tick back twice, and notes how many ticks
// had arrived by then.
class ModalEnder {
public:
    // The run loop's held count is never reset, so the starting value is kept: if 3 ticks were
    // held before, leave runs once the count reaches 5. runLoop and ticks are captured by
    // reference and must outlive the polling.
    ModalEnder(awQtRunLoop const& runLoop, int const& ticks, std::function<void()> leave)
        : m_heldBefore(runLoop.heldTickCount())
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, &runLoop, &ticks, leave]() {
            if (runLoop.heldTickCount() >= m_heldBefore + 2) {
                // Polling stops first so that leave runs only once.
                m_poll.stop();
                // The count is taken before leave, because ending the modal state lets the held
                // tick through.
                m_ticksWhileHeld = ticks;
                leave();
            }
        });
    }
    void start() { m_poll.start(1); }
    int ticksWhileHeld() const { return m_ticksWhileHeld; }

private:
    QTimer m_poll;
    int const m_heldBefore;
    // Stays -1 if the modal state was never ended from here, so a comparison with 0 fails in that
    // case too.
    int m_ticksWhileHeld = -1;
};

}  // namespace

TEST(awQtRunLoop, RepeatingTimerTicksUntilItsHandlerStopsIt)
{
    awQtRunLoop* runLoop = awQtRunLoop::sInstall();
    ASSERT_EQ(awRunLoop::sGet(), runLoop);
    awTimer timer(5, nullptr, true);
    BoundedLoop loop;
    int ticks = 0;
    awRTB::SignalClient client;
    timer.tickSignal.connect(client, [&]() {
        if (++ticks == 5) {
            timer.stop();
            loop.quit();
        }
    });
    timer.start();
    ASSERT_TRUE(loop.run());
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(runLoop->pendingCount(), 0);  // nothing left that could tick again
}

TEST(awQtRunLoop, OneShotTimerTicksOnce)
{
    awQtRunLoop* runLoop = awQtRunLoop::sInstall();
    awTimer timer(1, nullptr, false);
    BoundedLoop loop;
    int ticks = 0;
    awRTB::SignalClient client;
    timer.tickSignal.connect(client, [&]() {
        ++ticks;
        loop.quit();
    });
    timer.start();
    ASSERT_TRUE(loop.run());
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(timer.isRunning());  // keeps its id until stopped
    // onTimeout drops the id before delivering the tick, and a one-shot timer does not schedule it
    // again.
    EXPECT_EQ(runLoop->pendingCount(), 0);
    timer.stop();
}

TEST(awQtRunLoop, StoppedTimerNeverTicks)
{
    awQtRunLoop* runLoop = awQtRunLoop::sInstall();
    int ticks = 0;
    awRTB::SignalClient client;
    {
        awTimer timer(1, nullptr, false);
        timer.tickSignal.connect(client, [&]() { ++ticks; });
        timer.start();
        EXPECT_EQ(runLoop->pendingCount(), 1);
        timer.stop();
        EXPECT_EQ(runLoop->pendingCount(), 0);
        // Armed again so that the destructor, not stop(), has to cancel the pending call.
        timer.start();
    }  // destroyed while armed
    EXPECT_EQ(runLoop->pendingCount(), 0);

    // A later, longer timer ticks after every call that was due before it.
    awTimer sentinel(5, nullptr, false);
    BoundedLoop loop;
    sentinel.tickSignal.connect(client, [&]() { loop.quit(); });
    sentinel.start();
    ASSERT_TRUE(loop.run());
    // Both 1 ms schedules were made before the 5 ms sentinel, so a call left behind by either
    // would have been counted by now.
    EXPECT_EQ(ticks, 0);
    sentinel.stop();
}

TEST(awQtRunLoop, RepeatingTimerIsArmedForItsIntervalAfterEveryTick)
{
    awQtRunLoop* runLoop = awQtRunLoop::sInstall();
    awTimer timer(33, nullptr, true);
    timer.start();
    EXPECT_EQ(runLoop->pendingIntervalMs(timer.getTimerId()), 33);
    BoundedLoop loop;
    std::vector<int> armedAfterTick;
    int ticks = 0;
    awRTB::SignalClient client;
    timer.tickSignal.connect(client, [&]() {
        ++ticks;
        // Runs once this tick has ended, before any later tick.
        QTimer::singleShot(0, [&]() {
            // Read from a zero-delay timer because the id has no pending call while its tick is
            // being delivered; a timer that failed to re-arm would add -1 here.
            armedAfterTick.push_back(runLoop->pendingIntervalMs(timer.getTimerId()));
            if (armedAfterTick.size() == 3)
                loop.quit();
        });
    });
    ASSERT_TRUE(loop.run());
    EXPECT_EQ(armedAfterTick, (std::vector<int>{33, 33, 33}));
    EXPECT_EQ(ticks, 3);
    timer.stop();
    EXPECT_EQ(runLoop->pendingIntervalMs(1), -1);
    EXPECT_EQ(runLoop->pendingCount(), 0);
}

TEST(awQtRunLoop, TimersWaitWhileAModalSessionRuns)
{
    awQtRunLoop* runLoop = awQtRunLoop::sInstall();
    auto dialog = std::make_shared<QDialog>();
    auto menu = std::make_shared<QMenu>();
    menu->addAction("item");
    struct HoldCase {
        char const* name;
        std::function<void()> enter;
        std::function<void()> leave;
    };
    // One case for each condition that sTicksHeld() tests, so each is shown to hold ticks by
    // itself.
    HoldCase const cases[] = {
        {"modal dialog",
         [=]() {
             dialog->setModal(true);
             dialog->show();
         },
         [=]() { dialog->hide(); }},
        {"popup menu", [=]() { menu->popup(QPoint(10, 10)); }, [=]() { menu->close(); }},
        {"counted modal session", []() { awRunLoop::sBeginModalSession(); }, []() { awRunLoop::sEndModalSession(); }},
    };
    for (HoldCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes sure the previous case really left its modal state; otherwise this case could pass
        // on a leftover hold.
        ASSERT_FALSE(awQtRunLoop::sTicksHeld());
        c.enter();
        ASSERT_TRUE(awQtRunLoop::sTicksHeld());

        BoundedLoop loop;
        int ticks = 0;
        awRTB::SignalClient client;
        awTimer timer(1, nullptr, false);
        timer.tickSignal.connect(client, [&]() {
            ++ticks;
            loop.quit();
        });
        // Made anew for each case, since the held count carries over: if the first case ends at 2,
        // the second waits for 4.
        ModalEnder ender(*runLoop, ticks, c.leave);
        // The tick is due after about 1 ms and is held, then held again at the retry 20 ms later.
        // The ender then leaves the modal state, and the next retry, near 41 ms, delivers it.
        timer.start();
        ender.start();
        ASSERT_TRUE(loop.run());
        EXPECT_EQ(ender.ticksWhileHeld(), 0);
        // A held tick is retried, not queued again, so two holds still give a single tick.
        EXPECT_EQ(ticks, 1);
        EXPECT_FALSE(awQtRunLoop::sTicksHeld());
        timer.stop();
    }
}

TEST(awQtRunLoop, TimersWaitWhileADialogRunsItsOwnLoop)
{
    awQtRunLoop* runLoop = awQtRunLoop::sInstall();
    int ticks = 0;
    awRTB::SignalClient client;
    awTimer timer(1, nullptr, false);
    timer.tickSignal.connect(client, [&]() { ++ticks; });

    QDialog dialog;
    // exec() blocks in the dialog's own loop, so the only ways out are this accept() and the
    // guard's reject() below.
    ModalEnder ender(*runLoop, ticks, [&dialog]() { dialog.accept(); });
    bool guardFired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&]() {
        guardFired = true;
        dialog.reject();
    });
    timer.start();
    ender.start();
    guard.start(20000);
    dialog.exec();
    guard.stop();
    ASSERT_FALSE(guardFired);
    EXPECT_EQ(ender.ticksWhileHeld(), 0);

    BoundedLoop loop;
    // Connected only now, so that a tick cannot call quit() before this loop runs.
    timer.tickSignal.connect(client, [&]() { loop.quit(); });
    // The tick may already have come while exec() was finishing. A one-shot timer would not tick
    // again, and the loop would then run until its guard.
    if (ticks == 0) {
        ASSERT_TRUE(loop.run());
    }
    EXPECT_EQ(ticks, 1);
}

int main(int argc, char** argv)
{
    // No display needed: the offscreen platform serves dialogs and menus.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt chooses its platform while constructing the application, so the variable has to be set
    // before this. The run loop and the widgets in the tests need the application to exist first.
    QApplication application(argc, argv);
    awQtRunLoop::sInstall();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
