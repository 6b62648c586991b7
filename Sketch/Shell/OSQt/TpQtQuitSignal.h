#pragma once
// What the quit signals (SIGINT, SIGTERM, SIGHUP) do while the event loop runs: the quit of File › Quit, never an end of
// the program by itself while a person is being waited for.
//
// The signal wakes the loop (awOS::QuitSignals, whose watchdog ends a blocked program after the
// grace period); then:
// - With nobody to ask (no window, a test run), the quit goes on at once.
// - While Quit's own question is up (asked from the menu, the close box or an earlier signal),
//   the signal joins that quit: no second question, the one shown answers for both.
// - While a save is in flight (with its progress dialog or not) or a job runs on the background
//   worker, it finishes first: a save however long it takes, whatever it waits on; other work
//   while it progresses.
// - While a window waits for the person (a chooser, a question, a dialog, a pop-up menu), it is
//   closed as its Cancel would close it; one without a Cancel (a message with only OK, a panel
//   run modally) is waited for until it is answered. Then Quit's question is asked.
// Time spent waiting for a person never counts toward the grace period; a second SIGTERM or SIGINT
// ends the program at once, Quit's question included (a hang-up never counts, nor one sent together
// with the first: awOS::QuitSignals). Cancel at Quit's question ends the quit: the program
// goes on, and the next signal is a first one again.
//
// One per application, main thread only.

#include <QObject>

#include <functional>

class QSocketNotifier;
class QTimer;

class TpQtQuitSignal final : public QObject {
public:
    // Every function is required.
    struct Host {
        // True when there is nobody to ask (no window, a test run): quitWithoutAsking is called.
        std::function<bool()> nobodyToAsk;
        std::function<void()> quitWithoutAsking;
        // A job on the background worker, or a save in flight, that the loop waits for.
        std::function<bool()> workUnderWay;
        // The drawing held by a command that has not returned yet.
        std::function<bool()> drawingBusy;
        // The quit of File › Quit (TpApplication::shouldTerminate), whose question comes through
        // askQuit: true when the quit goes on.
        std::function<bool()> askToQuit;
        // The quit goes on: ends the event loop.
        std::function<void()> quit;
    };

    // How often a signal that has to wait (for work, for windows to unwind) is looked at again.
    static constexpr int kRetryMilliseconds = 100;

    TpQtQuitSignal(Host host, QObject* parent = nullptr);
    // Gives the signals their default action back.
    ~TpQtQuitSignal() override;

    // Takes the quit signals from now on; the watchdog ends a program blocked for
    // graceMilliseconds after one. False when the handlers could not be installed.
    bool install(int graceMilliseconds);

    // Runs Quit's question (the save prompt) and answers whether the quit goes on. Every quit asks
    // through here, so that a signal that comes meanwhile joins it.
    bool askQuit(const std::function<bool()>& question);

private:
    void take();
    void retryLater();
    // Closes the topmost window that waits for the person as its Cancel would; true while any
    // window or nested event loop still waits (closed ones unwind on a later turn of the loop).
    static bool closeWaitingWindows();
    // The watchdog waits for a person (no grace period runs), or for work again.
    void watchdogWaitsForPerson();
    void watchdogWaitsForWork();
    // The quit a signal is part of was answered.
    void answered(bool quitting);

    Host m_host;
    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_retry = nullptr;
    bool m_signalled = false;       // a signal's quit is under way
    bool m_waitingForPerson = false; // the watchdog was told so
    bool m_asking = false;          // Quit's question is up
};
