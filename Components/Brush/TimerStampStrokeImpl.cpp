/*
 * Samples arm one timer and that timer starts the other: update() sets the watchdog going after a
 * real move, its callback reaches startBleeding(), and the bleed callback draws dabs through the
 * painter around m_resting. Both callbacks get the object back as a void pointer, and an id of 0
 * in either member means there is nothing to stop.
 */
#include "TimerStampStrokeImpl.h"

#include "PaintOps.h"
#include "PntHostCallbacks.h"

#include <cmath>
#include <cstdlib>

TimerStampStrokeImpl::TimerStampStrokeImpl(Stroke* stroke, PaintOps* painter, Stamp* stamp,
                                           Interpolate2D* interpolator, double spacingBias)
    : StampStrokeImpl(stroke, painter, stamp, interpolator, spacingBias)
{
}

TimerStampStrokeImpl::~TimerStampStrokeImpl()
{
    // The host was given a raw pointer to this object with each timer, so both must stop before
    // the object goes.
    stopTimer(m_bleedTimer);
    stopTimer(m_watchdogTimer);
}

void TimerStampStrokeImpl::stopTimer(std::int32_t& id)
{
    if (id != 0)
        PntHost::stopTimer(id);
    id = 0;
}

int TimerStampStrokeImpl::update()
{
    if (m_stroke && m_stroke->count() > 0) {
        const StrokePoint& last = m_stroke->point(m_stroke->count() - 1);
        if (std::fabs(last.x - m_resting.x) > 1.0f || std::fabs(last.y - m_resting.y) > 1.0f) {
            stopTimer(m_watchdogTimer);
            stopTimer(m_bleedTimer);
            if (m_watchdogInterval != 0)
                m_watchdogTimer = PntHost::startTimer(m_watchdogInterval, &WatchDogCallbackFnc, this);
        }
        // Taken on small moves too, so the test above compares with the previous update: steps of
        // 0.6 pixel leave the timers alone, yet the dabs follow the pen.
        m_resting = last;
    }
    return StampStrokeImpl::update();
}

int TimerStampStrokeImpl::setBleedInterval(std::uint32_t milliseconds)
{
    m_bleedInterval = milliseconds;
    if (m_bleedTimer == 0)
        return 0;
    stopTimer(m_bleedTimer);
    if (milliseconds != 0) {
        m_bleedTimer = PntHost::startTimer(static_cast<int>(milliseconds), &BleedTimerCallbackFnc, this);
        m_bleedCount = 0;
    }
    return m_bleedTimer;
}

void TimerStampStrokeImpl::startBleeding()
{
    // Overwriting a live id would leave its timer with no way to stop it.
    stopTimer(m_bleedTimer);
    if (m_bleedInterval != 0) {
        m_bleedTimer = PntHost::startTimer(static_cast<int>(m_bleedInterval), &BleedTimerCallbackFnc, this);
        m_bleedCount = 0;
    }
}

void TimerStampStrokeImpl::WatchDogCallbackFnc(void* impl)
{
    if (impl)
        static_cast<TimerStampStrokeImpl*>(impl)->startBleeding();
}

void TimerStampStrokeImpl::BleedTimerCallbackFnc(void* impl)
{
    if (impl)
        static_cast<TimerStampStrokeImpl*>(impl)->bleed();
}

void TimerStampStrokeImpl::bleed()
{
    // About one pixel diagonally off the resting position, in a random diagonal, scattering
    // by a further 0.01 pixel for each dab since bleeding started.
    const auto offset = [this](float at) {
        // At count 0 the product is 0, so the first dab lands one pixel lower in both x and y,
        // whatever rand() gives.
        const double d = (m_bleedCount / 100.0) * (std::rand() / 2147483648.0 - 0.5);
        return static_cast<float>(d > 0.0 ? at + d + 1.0 : at + d - 1.0);
    };
    const float x = offset(m_resting.x);
    const float y = offset(m_resting.y);
    const Point dab(x, y);
    if (m_painter)
        (void)m_painter->draw_stamps(&dab, 1, nullptr);
    ++m_bleedCount;
}
