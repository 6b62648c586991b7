#include "awUIQtTimer.h"

#include "awUITimer.h"

#include <QTimer>

#include <cmath>

namespace awUI {

QtTimer::QtTimer(Timer* timer) : m_timer(timer) {}

QtTimer::~QtTimer()
{
    *m_alive = false;
    stopImpl();
}

void QtTimer::startImpl()
{
    stopImpl();
    m_qtTimer = new QTimer;
    m_qtTimer->setSingleShot(!m_timer->isRepeating());
    m_qtTimer->setInterval(static_cast<int>(std::lround(m_timer->getInterval() * 1000.0)));
    QObject::connect(m_qtTimer, &QTimer::timeout, [this] { elapsed(); });
    m_qtTimer->start();
}

void QtTimer::stopImpl()
{
    if (!m_qtTimer)
        return;
    QTimer* timer = m_qtTimer;
    m_qtTimer = nullptr;
    timer->stop();
    timer->disconnect();
    // A slot of the tick may stop or delete the toolkit timer: the QTimer emitting the tick must
    // outlive the emission.
    if (m_inTick)
        timer->deleteLater();
    else
        delete timer;
}

QObject* QtTimer::qtObject() const
{
    return m_qtTimer;
}

void QtTimer::elapsed()
{
    if (!m_timer)
        return;
    // The tick may end this object (the toolkit timer owns it): then nothing of it is touched.
    std::shared_ptr<bool> alive = m_alive;
    m_inTick = true;
    m_timer->sendSignal();
    if (*alive)
        m_inTick = false;
}

} // namespace awUI
