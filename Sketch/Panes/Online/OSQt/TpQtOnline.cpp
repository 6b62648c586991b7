/*
 * Connects the online services to the program through hooks and service offers. A headless run
 * gets only the shutdown hook; otherwise the dialogs and the pane are installed first, then the
 * start-up step and the commands. The automatic and the on-demand check both end in
 * pumpWhileChecking(), which shares one timer, s_onlinePump, with the shutdown step.
 */
#include "TpQtOnline.h"

#include "TpApplication.h"
#include "TpAutoUpdate.h"
#include "TpNotification.h"
#include "TpNotificationDownload.h"
#include "TpOnline.h"
#include "TpQtOnlineDialogs.h"
#include "TpServiceOffer.h"
#include "TpUpdateMonitor.h"
#include "awUtilIdleTasks.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

// The timer belongs to the application object; the QPointer turns null when that deletes it, so
// the null tests below hold both before the first check and after the application is gone.
QPointer<QTimer> s_onlinePump;

// While the automatic check runs, the main thread turns the idle tasks, so its completion stores
// the result here and not on the check's thread.
void pumpWhileChecking()
{
    if (!s_onlinePump) {
        s_onlinePump = new QTimer(QCoreApplication::instance());
        s_onlinePump->setInterval(100);
        QObject::connect(s_onlinePump.data(), &QTimer::timeout, [] {
            awUtil::getIdleTasks().runOne();
            // The timer is stopped but kept, so a later check starts the same one again.
            if (!TpAutoUpdate::theOne()->completionPending())
                s_onlinePump->stop();
        });
    }
    if (TpAutoUpdate::theOne()->completionPending())
        s_onlinePump->start();
}

void onlineStartup()
{
    TpAutoUpdate::theOne()->startup();
    pumpWhileChecking();
    TpNotificationPaneController::instance().showModalIfNecessary(&TpApplication::theOne()->mutex());
}

void onlineShutdown()
{
    // The pump stops before the check is destroyed, since its tick calls TpAutoUpdate::theOne().
    if (s_onlinePump)
        s_onlinePump->stop();
    TpAutoUpdate::destroy();
    TpNotificationInfo::destroy();
    if (TpUpdateMonitor* monitor = TpUpdateMonitor::theOne())
        monitor->shutdown();
}

} // namespace

void TpQtOnline::sRegister(bool headless)
{
    TpOnline::setHeadless(headless);
    TpApplication::Hooks hooks;
    hooks.shutdownUpdateChecks = onlineShutdown;
    if (!headless) {
        TpQtOnlineDialogs::install();
        TpNotificationPaneController::instance().setPane(TpQtOnlineDialogs::notificationPane());
        hooks.startUpdateChecks = onlineStartup;
        TpServiceOffer::sOffer(TpServiceLink::eCheckForUpdates, [] {
            TpAutoUpdate::theOne()->manuallyCheckForUpdates();
            pumpWhileChecking();
        });
        TpServiceOffer::sOffer(TpServiceLink::eCheckForUpdateNow,
                               [] { (void)TpUpdateMonitor::makeMeTheOne()->checkForUpdateSync(); });
        // The pane is null in a build without the web view, and then the command is not offered.
        if (TpQtOnlineDialogs::notificationPane())
            TpServiceOffer::sOffer(TpServiceLink::eNotificationPane, [] {
                TpNotificationPaneController::instance().setMutex(&TpApplication::theOne()->mutex());
                // A stored notice shows whatever its period; without one there is no page.
                if (TpNotificationInfo::instance().getLink().length() != 0)
                    (void)TpNotificationPaneController::instance().showModal();
            });
        TpServiceOffer::sOfferUpdatePromptResult(
            [](int answer) { TpUpdateMonitor::makeMeTheOne()->onAsyncUpdatePromptResult(answer); });
    }
    TpApplication::theOne()->mergeHooks(std::move(hooks));
}
