// A quit signal while one of the program's windows waits for the person, one kind of window a
// row: each row runs in a fresh process of its own with the real handlers and watchdog at a grace
// period of 300 ms, whose end would end the process by the signal. The window that has a Cancel
// closes as its Cancel would, one without waits for its answer; either way Quit's question is
// asked once, when no window waits any more, however long the person takes, no message follows
// the window, and a second signal ends the process at once.

#include "TpQtQuitSignal.h"

#include "TpAutoUpdate.h"
#include "TpAutoUpdateDialogs.h"
#include "TpQtModalDialog.h"
#include "TpQtOnlineDialogs.h"
#include "TpWeb.h"
#include "awOSQuitSignals.h"
#include "awQtAlertDialog.h"
#include "awTestFiles.h"
#include "awTestLoopbackHttpServer.h"
#include "awTestTempFolder.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

constexpr int kGraceMilliseconds = 300;
// How long a person takes to answer: many grace periods.
constexpr int kPersonMilliseconds = 8 * kGraceMilliseconds;

// What a row's process saw.
struct Seen {
    std::string windowOutcome;   // what the waiting window's own run answered
    int questions = 0;           // Quit's questions asked
    bool windowUpAtTheQuestion = false;
    bool quitCalled = false;
    long long questionAfterMilliseconds = -1; // from the signal
    std::vector<std::string> messages;          // shown through awAlertMessage, in order
};

// The program's messages (awAlertMessage), answered at once with their default button.
class RecordingAlerts final : public awAlertBackend {
public:
    explicit RecordingAlerts(std::vector<std::string>& titles) : m_titles(titles) {}
    int run(const Request& request) override
    {
        m_titles.push_back(request.title.asUTF8());
        return 0;
    }
    void beep() override {}

private:
    std::vector<std::string>& m_titles;
};

// A dialog of the program with OK and Cancel (the size dialogs, the preferences).
QString runPlainDialog()
{
    QDialog dialog;
    dialog.setModal(true);
    auto* ok = new QPushButton("OK", &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    return dialog.exec() == QDialog::Rejected ? "cancelled" : "accepted";
}

// The program's message box with the buttons given (a Cancel among them or not); the person
// presses the first one after kPersonMilliseconds, if the box is still up.
QString runAlert(int count, bool withCancel)
{
    awAlertBackend::Request request;
    request.title = awString::IString(L"A question");
    request.count = count;
    for (int i = 0; i < count; ++i) {
        request.buttons[i] = withCancel && i == count - 1 ? awAlertMessage::eCancel : awAlertMessage::eOK;
        request.titles[i] = awString::IString(withCancel && i == count - 1 ? L"Cancel" : L"OK");
    }
    awQtAlertDialog box(request);
    QTimer::singleShot(kPersonMilliseconds, &box, [&box] { box.button(0)->click(); });
    const int pressed = box.runModal();
    return withCancel && pressed == count - 1 ? "cancelled" : "answered " + QString::number(pressed);
}

// Help › Check for Updates… while the update server takes the request and never answers. A clock
// sixteen times as fast brings the check's 40 s time-out once the person would have answered,
// and with it "Failed to check updates!"; Cancel ends the check quietly.
QString runUpdateCheck()
{
    awTest::LoopbackHttpServer server;
    awTest::LoopbackHttpServer::Reply stalled;
    stalled.stall = true;
    server.setReply("/feed", stalled);
    awTest::TempFolder links;
    (void)awTest::writeFile(links / "webLinks.xml",
                            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                            "<userPreferences version=\"1.1\">\n  <string name=\"update feed\" value=\"" +
                                server.url("/feed") + "\" default=\"\"/>\n</userPreferences>\n");
    TpWeb web(awString::IString(links.path().c_str(), awString::eUTF8));
    TpWeb::install(&web);
    TpQtOnlineDialogs::install();
    QElapsedTimer clock;
    clock.start();
    TpAutoUpdateProgressController::sSetClock([&clock] {
        return double(clock.elapsed()) * TpAutoUpdateProgressController::kTimeOutSeconds / kPersonMilliseconds;
    });
    TpAutoUpdate* update = TpAutoUpdate::theOne();
    update->manuallyCheckForUpdates();
    const TpThreadedTaskCheckUpdate* check = update->checkTask();
    const QString outcome = !check                                                      ? "not started"
                            : check->status() == TpThreadedTaskCheckUpdate::eCancelled ? "cancelled"
                            : check->isTimeOut()                                       ? "timed out"
                                                                                       : "answered";
    TpAutoUpdate::destroy();
    TpAutoUpdateProgressController::sSetClock(nullptr);
    TpAutoUpdateProgressController::sSetFactory(nullptr);
    TpAutoUpdateNotifyController::sSetFactory(nullptr);
    TpWeb::install(nullptr);
    return outcome;
}

// One kind of waiting window: opens it from the event loop, runs it and answers what its run
// answered ("cancelled" when it closed as its Cancel would).
struct Row {
    const char* name;
    std::function<QString(TpQtQuitSignal&, std::atomic<bool>& work)> run;
    const char* outcome;
    // Whether the question waits for the person's answer to the window (it has no Cancel).
    bool answeredByThePerson;
    // Whether the window is Quit's question itself, which the signal joins instead of asking.
    bool isQuitsQuestion = false;
};

const Row kRows[] = {
    {"the file chooser",
     [](TpQtQuitSignal&, std::atomic<bool>&) {
         QFileDialog chooser(nullptr, "Save As");
         chooser.setOption(QFileDialog::DontUseNativeDialog, true);
         chooser.setAcceptMode(QFileDialog::AcceptSave);
         return QString(chooser.exec() == QDialog::Rejected ? "cancelled" : "accepted");
     },
     "cancelled", false},
    {"a question with Cancel", [](TpQtQuitSignal&, std::atomic<bool>&) { return runAlert(3, true); }, "cancelled",
     false},
    {"a message with only OK", [](TpQtQuitSignal&, std::atomic<bool>&) { return runAlert(1, false); }, "answered 0",
     true},
    {"a dialog of the program", [](TpQtQuitSignal&, std::atomic<bool>&) { return runPlainDialog(); }, "cancelled",
     false},
    {"the frame of Canvas Size, Image Size and Playback Options",
     [](TpQtQuitSignal&, std::atomic<bool>&) {
         TpQtModalDialog dialog("Canvas Size");
         bool cancelled = false;
         dialog.onCancel = [&cancelled] { cancelled = true; };
         const bool accepted = dialog.exec() == QDialog::Accepted;
         return QString(accepted ? "accepted" : cancelled ? "cancelled" : "closed without its Cancel");
     },
     "cancelled", false},
    {"a pop-up menu",
     [](TpQtQuitSignal&, std::atomic<bool>&) {
         QMenu menu;
         menu.addAction("Rename Layer");
         return QString(menu.exec(QPoint(100, 100)) == nullptr ? "cancelled" : "chosen");
     },
     "cancelled", false},
    {"the update check's progress", [](TpQtQuitSignal&, std::atomic<bool>&) { return runUpdateCheck(); }, "cancelled",
     false},
    {"a panel run modally (a nested loop of its own)",
     [](TpQtQuitSignal&, std::atomic<bool>&) {
         QWidget panel;
         panel.show();
         QEventLoop loop;
         QTimer::singleShot(kPersonMilliseconds, &loop, [&loop] { loop.exit(1); });
         return QString(loop.exec() == 1 ? "answered" : "ended early");
     },
     "answered", true},
    {"a save under way, its progress dialog up",
     [](TpQtQuitSignal&, std::atomic<bool>& work) {
         // The worker computes for longer than many grace periods; the progress dialog has no
         // way to be cancelled from outside and must not be touched.
         struct Progress final : QDialog {
             void reject() override { touched = true; }
             bool touched = false;
         } progress;
         progress.setModal(true);
         work = true;
         std::thread worker([&progress, &work] {
             awOS::QuitSignals::sWorkStarted();
             const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPersonMilliseconds);
             volatile unsigned spin = 0;
             while (std::chrono::steady_clock::now() < until)
                 spin = spin + 1;
             awOS::QuitSignals::sWorkEnded();
             QMetaObject::invokeMethod(&progress, [&progress] { progress.done(QDialog::Accepted); });
         });
         progress.exec();
         worker.join();
         work = false;
         return QString(progress.touched ? "touched" : "finished");
     },
     "finished", true},
    {"Quit's own question",
     [](TpQtQuitSignal& signal, std::atomic<bool>&) {
         // Asked from the menu before the signal: the person answers Cancel after a while.
         const bool quitting = signal.askQuit([] {
             QEventLoop loop;
             QTimer::singleShot(kPersonMilliseconds, &loop, [&loop] { loop.exit(0); });
             return loop.exec() != 0;
         });
         return QString(quitting ? "quitting" : "cancelled by the person");
     },
     "cancelled by the person", true, true},
};

// Runs one row in this process: answers 0 when everything went as it should, else prints why.
int runRow(const Row& row, bool secondSignal)
{
    int argc = 1;
    char name[] = "TpQtQuitSignalTest";
    char* argv[] = {name, nullptr};
    // As in the program, before Qt makes any thread.
    if (!awOS::QuitSignals::sTakeOnOneThread())
        return 1;
    QApplication app(argc, argv);
    // As in the program: only the quit ends the loop.
    app.setQuitOnLastWindowClosed(false);
    Seen seen;
    std::atomic<bool> work{false};
    std::chrono::steady_clock::time_point signalled;
    TpQtQuitSignal* signal = nullptr;
    TpQtQuitSignal::Host host;
    host.nobodyToAsk = [] { return false; };
    host.quitWithoutAsking = [] {};
    host.workUnderWay = [&work] { return work.load(); };
    host.drawingBusy = [] { return false; };
    host.askToQuit = [&] {
        return signal->askQuit([&] {
            ++seen.questions;
            seen.windowUpAtTheQuestion = QApplication::activeModalWidget() || QApplication::activePopupWidget();
            seen.questionAfterMilliseconds =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled)
                    .count();
            // The person reads Quit's question for a while too, then answers Cancel.
            QEventLoop reading;
            QTimer::singleShot(kPersonMilliseconds, &reading, &QEventLoop::quit);
            reading.exec();
            // The program goes on after Cancel, past the grace period.
            QTimer::singleShot(2 * kGraceMilliseconds, &app, &QApplication::quit);
            return false;
        });
    };
    host.quit = [&seen] { seen.quitCalled = true; };
    RecordingAlerts alerts(seen.messages);
    awAlertMessage::setBackend(&alerts);
    TpQtQuitSignal quitSignal(host);
    signal = &quitSignal;
    if (!quitSignal.install(kGraceMilliseconds)) {
        std::fprintf(stderr, "the handlers could not be installed\n");
        return 1;
    }
    QTimer::singleShot(0, &app, [&] {
        // The signal comes once the window is up and waiting.
        QTimer::singleShot(200, &app, [&] {
            signalled = std::chrono::steady_clock::now();
            (void)::kill(::getpid(), SIGTERM);
            if (secondSignal)
                QTimer::singleShot(200, &app, [] { (void)::kill(::getpid(), SIGTERM); });
        });
        seen.windowOutcome = row.run(quitSignal, work).toStdString();
        // Quit's question comes on a later turn of the loop, and the row ends once it was
        // answered; where that was the window, the program goes on past the grace period too.
        if (row.isQuitsQuestion)
            QTimer::singleShot(2 * kGraceMilliseconds, &app, &QApplication::quit);
    });
    // A question that never comes.
    QTimer::singleShot(6 * kPersonMilliseconds, &app, &QApplication::quit);
    app.exec();
    awAlertMessage::setBackend(nullptr);

    std::string wrong;
    if (seen.windowOutcome != row.outcome)
        wrong += "the window answered \"" + seen.windowOutcome + "\", not \"" + row.outcome + "\"; ";
    // The signal brings Quit's question of its own, unless that question is the window.
    const int questions = row.isQuitsQuestion ? 0 : 1;
    if (seen.questions != questions)
        wrong += "Quit's question was asked " + std::to_string(seen.questions) + " times; ";
    if (seen.windowUpAtTheQuestion)
        wrong += "Quit's question came while the window still waited; ";
    // The signal came 200 ms after the window, which the person answers kPersonMilliseconds after
    // it came.
    if (questions == 1 && row.answeredByThePerson && seen.questionAfterMilliseconds < kPersonMilliseconds - 300)
        wrong += "Quit's question came before the person answered the window; ";
    if (seen.quitCalled)
        wrong += "the quit went on after Cancel; ";
    for (const std::string& message : seen.messages)
        wrong += "the message \"" + message + "\" followed the window; ";
    if (!wrong.empty()) {
        std::fprintf(stderr, "%s: %s\n", row.name, wrong.c_str());
        return 1;
    }
    return 0;
}

} // namespace

TEST(TpQtQuitSignal, AWindowWaitingForThePersonNeverLetsTheSignalEndTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EXIT(std::_Exit(runRow(row, false)), testing::ExitedWithCode(0), "");
    }
}

TEST(TpQtQuitSignal, ASecondSignalWhileAWindowWaitsEndsTheProgramAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EXIT(std::_Exit(runRow(row, true)), testing::KilledBySignal(SIGTERM), "");
    }
}
