/*
 * Passes start and stop to a platform implementation made on demand, and turns its callbacks into
 * ticks.
 */
#include "awUITimer.h"

#include "awUIFactory.h"
#include "awUIToolkitImpl.h"

namespace awUI {

Timer::Timer(double interval) : m_interval(interval < 0.0 ? 0.0 : interval) {}

Timer::~Timer()
{
    m_impl.reset();
}

void Timer::start()
{
    if (!m_impl) {
        if (Factory* factory = Factory::getInstance())
            m_impl.reset(factory->realizeTimer(this));
    }
    if (m_impl)
        m_impl->startImpl();
}

void Timer::stop()
{
    // Before a successful start there is nothing to stop.
    if (m_impl)
        m_impl->stopImpl();
}

void Timer::sendSignal()
{
    tickSignal(this);
}

} // namespace awUI
