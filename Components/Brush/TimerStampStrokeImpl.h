#pragma once
// A stroke that keeps laying paint while the pen rests, like an airbrush or a wet marker
// bleeding into the paper: a watchdog timer notices that the pen has stopped, then a bleed
// timer draws extra dabs about one pixel off the resting position, scattering a little more
// with each dab. Both are host timers (slots 8 and 9), fired from the host's pulse on the main
// thread; a pen that moves more than a pixel stops them and restarts the watchdog.

#include "StampStrokeImpl.h"
#include "Stroke.h"

#include <cstdint>

class TimerStampStrokeImpl : public StampStrokeImpl {
public:
    static constexpr std::uint32_t kDefaultBleedInterval = 10;   // milliseconds; 0 disables bleeding
    static constexpr std::int32_t kDefaultWatchdogInterval = 40; // milliseconds; 0 disables it

    TimerStampStrokeImpl(Stroke* stroke, PaintOps* painter, Stamp* stamp, Interpolate2D* interpolator,
                         double spacingBias);
    // Stops both timers.
    ~TimerStampStrokeImpl() override;

    // When the last sample lies more than a pixel (in x or y) from the resting sample, both
    // timers stop and the watchdog starts again; the last sample becomes the resting one. Then
    // the stroke's own update.
    int update() override;
    // A running bleed timer restarts with the new interval (none for 0) and a bleed count of 0.
    // The new timer's id, or 0.
    int setBleedInterval(std::uint32_t milliseconds);
    void setWatchdogInterval(std::int32_t milliseconds) { m_watchdogInterval = milliseconds; }

    // The pen rested a watchdog interval: the bleed timer (re)starts.
    static void WatchDogCallbackFnc(void* impl);
    // One bleed dab near the resting position.
    static void BleedTimerCallbackFnc(void* impl);

    std::uint32_t bleedInterval() const { return m_bleedInterval; }
    std::int32_t watchdogInterval() const { return m_watchdogInterval; }
    std::uint32_t bleedCount() const { return m_bleedCount; }
    // Host timer ids; 0 when not running (-1 when the host had none free).
    std::int32_t bleedTimer() const { return m_bleedTimer; }
    std::int32_t watchdogTimer() const { return m_watchdogTimer; }
    const StrokePoint& restingSample() const { return m_resting; }

private:
    void stopTimer(std::int32_t& id);
    void startBleeding();
    void bleed();

    std::uint32_t m_bleedInterval = kDefaultBleedInterval;
    std::int32_t m_watchdogInterval = kDefaultWatchdogInterval;
    StrokePoint m_resting;
    std::uint32_t m_bleedCount = 0;
    std::int32_t m_bleedTimer = 0;
    std::int32_t m_watchdogTimer = 0;
};
