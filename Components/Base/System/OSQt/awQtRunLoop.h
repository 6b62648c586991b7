#pragma once

#include "awRunLoop.h"

#include <QObject>

#include <map>

class QTimer;

// The main run loop of the Qt application as the timers' awRunLoop: one single-shot QTimer per
// pending timer id. A tick that comes due while a modal dialog or a popup runs, or while
// awRunLoop's modal depth is above 0, is held and retried shortly after, so timers pause in
// modal sessions as they do in the ordinary mode of a native run loop. Main thread only.
class awQtRunLoop final : public QObject, public awRunLoop {
public:
    // Makes the process-wide instance on the first call and installs it as the timers' run loop.
    // Call on the main thread once the QApplication exists; later calls return the same instance.
    static awQtRunLoop* sInstall();

    awQtRunLoop();
    ~awQtRunLoop() override;

    void scheduleTimer(int timerId, unsigned intervalMs) override;
    void cancelTimer(int timerId) override;

    // True while a modal dialog, a popup or a counted modal session holds ticks back.
    static bool sTicksHeld();
    // How many due ticks this run loop has held back so far.
    int heldTickCount() const { return m_heldTicks; }
    // Timer ids with a pending call.
    int pendingCount() const { return static_cast<int>(m_timers.size()); }
    // The delay in milliseconds the pending call for timerId was armed with; -1 when none is pending.
    int pendingIntervalMs(int timerId) const;
    // Milliseconds between retries of a held tick.
    static constexpr int kHeldRetryMs = 20;

private:
    void onTimeout(int timerId);

    std::map<int, QTimer*> m_timers;
    int m_heldTicks = 0;
};
