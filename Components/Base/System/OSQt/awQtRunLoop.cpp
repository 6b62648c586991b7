#include "awQtRunLoop.h"

#include "awTimer.h"

#include <QApplication>
#include <QTimer>

awQtRunLoop* awQtRunLoop::sInstall()
{
    // Lives for the whole process; its timers are children and go with it.
    static awQtRunLoop* instance = new awQtRunLoop();
    if (awRunLoop::sGet() != instance)
        awRunLoop::sInstall(instance);
    return instance;
}

awQtRunLoop::awQtRunLoop() = default;

awQtRunLoop::~awQtRunLoop()
{
    if (awRunLoop::sGet() == this)
        awRunLoop::sInstall(nullptr);
    for (auto& entry : m_timers)
        delete entry.second;
    m_timers.clear();
}

void awQtRunLoop::scheduleTimer(int timerId, unsigned intervalMs)
{
    cancelTimer(timerId);
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    // The canvas ticks every 33 ms; a coarse timer may stray by 5 % of that on every tick.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, timerId]() { onTimeout(timerId); });
    m_timers[timerId] = timer;
    int const ms = intervalMs > 0x7fffffffu ? 0x7fffffff : static_cast<int>(intervalMs);
    timer->start(ms);
}

void awQtRunLoop::cancelTimer(int timerId)
{
    auto found = m_timers.find(timerId);
    if (found == m_timers.end())
        return;
    QTimer* timer = found->second;
    m_timers.erase(found);
    timer->stop();
    // The timer may be the one whose timeout is being delivered right now.
    timer->deleteLater();
}

int awQtRunLoop::pendingIntervalMs(int timerId) const
{
    auto found = m_timers.find(timerId);
    return found != m_timers.end() ? found->second->interval() : -1;
}

bool awQtRunLoop::sTicksHeld()
{
    return awRunLoop::sModalDepth() > 0 || QApplication::activeModalWidget() != nullptr ||
           QApplication::activePopupWidget() != nullptr;
}

void awQtRunLoop::onTimeout(int timerId)
{
    auto found = m_timers.find(timerId);
    if (found == m_timers.end())
        return;
    QTimer* timer = found->second;
    if (sTicksHeld()) {
        ++m_heldTicks;
        timer->start(kHeldRetryMs);
        return;
    }
    m_timers.erase(found);
    timer->deleteLater();
    // The tick may start the timer again (repeating), which schedules a fresh QTimer for the id.
    try {
        awTimer::handleTimerCallback(timerId);
    } catch (...) {
        // Nothing may escape into Qt's event dispatch; a tick handler that throws loses its tick.
    }
}
