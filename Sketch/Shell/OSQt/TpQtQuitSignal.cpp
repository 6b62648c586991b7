#include "TpQtQuitSignal.h"

#include "awOSQuitSignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

TpQtQuitSignal::TpQtQuitSignal(Host host, QObject* parent) : QObject(parent), m_host(std::move(host)) {}

TpQtQuitSignal::~TpQtQuitSignal()
{
    awOS::QuitSignals::sUninstall();
    for (int& fd : m_pipe)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

bool TpQtQuitSignal::install(int graceMilliseconds)
{
    if (m_pipe[0] < 0 && ::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    if (!m_notifier) {
        m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            char byte;
            while (::read(m_pipe[0], &byte, 1) > 0) {
            }
            m_signalled = true;
            take();
        });
    }
    return awOS::QuitSignals::sInstall(m_pipe[1], graceMilliseconds);
}

bool TpQtQuitSignal::askQuit(const std::function<bool()>& question)
{
    m_asking = true;
    const bool quitting = question();
    m_asking = false;
    answered(quitting);
    return quitting;
}

void TpQtQuitSignal::take()
{
    if (!m_signalled)
        return;
    if (m_host.nobodyToAsk()) {
        m_signalled = false;
        m_host.quitWithoutAsking();
        return;
    }
    // The question shown answers for the signal too; a second signal ends the program.
    if (m_asking) {
        watchdogWaitsForPerson();
        return;
    }
    if (m_host.workUnderWay()) {
        watchdogWaitsForWork();
        retryLater();
        return;
    }
    if (closeWaitingWindows()) {
        watchdogWaitsForPerson();
        retryLater();
        return;
    }
    // A command between its windows: it returns on a later turn of the loop.
    if (m_host.drawingBusy()) {
        retryLater();
        return;
    }
    watchdogWaitsForPerson();
    // The question comes back through askQuit; answered here too when none was needed.
    const bool quitting = m_host.askToQuit();
    answered(quitting);
    if (quitting)
        m_host.quit();
}

void TpQtQuitSignal::retryLater()
{
    if (!m_retry) {
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        m_retry->setInterval(kRetryMilliseconds);
        connect(m_retry, &QTimer::timeout, this, [this] { take(); });
    }
    m_retry->start();
}

bool TpQtQuitSignal::closeWaitingWindows()
{
    bool waiting = false;
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        waiting = true;
    } else if (QWidget* modal = QApplication::activeModalWidget()) {
        // A dialog's reject is its Cancel (Escape); one that has none ignores it and stays.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        waiting = true;
    }
    // A nested loop without a modal window: a panel run modally, a marking menu.
    return waiting || QThread::currentThread()->loopLevel() > 1;
}

void TpQtQuitSignal::watchdogWaitsForPerson()
{
    if (m_waitingForPerson)
        return;
    m_waitingForPerson = true;
    awOS::QuitSignals::sAsking();
}

void TpQtQuitSignal::watchdogWaitsForWork()
{
    if (!m_waitingForPerson)
        return;
    m_waitingForPerson = false;
    awOS::QuitSignals::sQuitGoesOn();
}

void TpQtQuitSignal::answered(bool quitting)
{
    if (!m_signalled)
        return;
    m_signalled = false;
    if (m_retry)
        m_retry->stop();
    // The watchdog may still be on its first grace period (the question asked at once, without
    // waiting): it hears that a person was asked before the answer.
    watchdogWaitsForPerson();
    m_waitingForPerson = false;
    if (quitting)
        awOS::QuitSignals::sQuitGoesOn();
    else
        awOS::QuitSignals::sQuitCancelled();
}
