#pragma once
// A one-shot or repeating timer whose ticks arrive on its tick signal. The platform runs it:
// the first start() asks the installed factory for an implementation, which the timer owns;
// while no factory can realize it, start() does nothing and the next start() asks again.
// Main thread only; ticks come from the main run loop.

#include "awUIEntity.h"

#include <memory>

namespace awUI {

class ToolkitTimerImpl;

class Timer : public Entity {
public:
    // Seconds; a negative interval becomes 0.
    explicit Timer(double interval);
    // Deletes the implementation (stopping the platform timer) before the signal goes.
    ~Timer() override;

    double getInterval() const { return m_interval; }
    // Read by the platform when it starts the timer.
    void setRepeating(bool repeating) { m_repeating = repeating; }
    bool isRepeating() const { return m_repeating; }

    // Starting a running timer restarts it.
    void start();
    void stop();
    // True once an implementation was made.
    bool isRealized() const { return m_impl != nullptr; }
    ToolkitTimerImpl* getToolkitImpl() const { return m_impl.get(); }

    // Emits the tick signal; the platform calls it each time the timer fires.
    void sendSignal();

    awRTB::SignalArg<Timer*> tickSignal;

private:
    std::unique_ptr<ToolkitTimerImpl> m_impl;
    double m_interval;
    bool m_repeating = false;
};

} // namespace awUI
