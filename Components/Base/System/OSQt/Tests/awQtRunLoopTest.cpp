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

namespace {

// Runs the Qt event loop until quit() or, as a guard against a hung test, until a generous
// deadline passes; returns false when the guard ended it.
class BoundedLoop {
public:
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
        timer.start();
    }  // destroyed while armed
    EXPECT_EQ(runLoop->pendingCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 0);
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
        int const heldBefore = runLoop->heldTickCount();
        int ticksWhileHeld = -1;
        // Ends the modal state once the run loop has held the due tick back twice.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&]() {
            if (runLoop->heldTickCount() >= heldBefore + 2) {
                poll.stop();
                ticksWhileHeld = ticks;
                c.leave();
            }
        });
        timer.start();
        poll.start(1);
        ASSERT_TRUE(loop.run());
        EXPECT_EQ(ticksWhileHeld, 0);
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
    int const heldBefore = runLoop->heldTickCount();
    int ticksWhileHeld = -1;
    bool guardFired = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&]() {
        if (runLoop->heldTickCount() >= heldBefore + 2) {
            poll.stop();
            ticksWhileHeld = ticks;
            dialog.accept();
        }
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&]() {
        guardFired = true;
        dialog.reject();
    });
    timer.start();
    poll.start(1);
    guard.start(20000);
    dialog.exec();
    guard.stop();
    ASSERT_FALSE(guardFired);
    EXPECT_EQ(ticksWhileHeld, 0);

    BoundedLoop loop;
    timer.tickSignal.connect(client, [&]() { loop.quit(); });
    if (ticks == 0) {
        ASSERT_TRUE(loop.run());
    }
    EXPECT_EQ(ticks, 1);
}

int main(int argc, char** argv)
{
    // No display needed: the offscreen platform serves dialogs and menus.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    awQtRunLoop::sInstall();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
