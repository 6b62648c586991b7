/*
 * Shows the progress dialog and the update notice modally and decides when each one closes.
 * Windows come from installed factories, and a static pointer names the controller on screen only
 * while its doModal() runs. In the progress dialog begin() starts the check, and each onTimer()
 * then pumps an idle task, moves the bar and picks one of three endings: success, time-out or a
 * finished cancel. The task lives in TpAutoUpdate, so the dialog only sets its status and waits
 * for it. The endings go through end(), which leaves the modal loop once.
 */
#include "TpAutoUpdateDialogs.h"

#include "TpAutoUpdate.h"
#include "awUtilIdleTasks.h"

#include <chrono>
#include <cmath>

namespace {

TpAutoUpdateProgressController::Factory s_progressFactory;
TpAutoUpdateProgressController::Clock s_progressClock;
TpAutoUpdateProgressController* s_progressShown = nullptr;
TpAutoUpdateNotifyController::Factory s_notifyFactory;
TpAutoUpdateNotifyController* s_notifyShown = nullptr;

double progressNow()
{
    if (s_progressClock)
        return s_progressClock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

void TpAutoUpdateProgressController::sSetFactory(Factory factory) { s_progressFactory = std::move(factory); }
void TpAutoUpdateProgressController::sSetClock(Clock clock) { s_progressClock = std::move(clock); }
TpAutoUpdateProgressController* TpAutoUpdateProgressController::sTheOne() { return s_progressShown; }

TpAutoUpdateProgressController::~TpAutoUpdateProgressController() = default;

bool TpAutoUpdateProgressController::showDialog()
{
    if (!s_progressFactory)
        return false;
    std::unique_ptr<TpAutoUpdateProgressController> controller = s_progressFactory();
    if (!controller)
        return false;
    // Valid only during doModal(): the controller is deleted on return, so the pointer is cleared
    // first. The result of doModal() is dropped; true means only that a dialog was shown.
    s_progressShown = controller.get();
    (void)controller->doModal();
    s_progressShown = nullptr;
    return true;
}

void TpAutoUpdateProgressController::begin()
{
    m_cancelled = false;
    m_ended = false;
    m_start = progressNow();
    setProgress(0.0f);
    startCheck();
}

int TpAutoUpdateProgressController::elapsedSeconds() const
{
    const double t = progressNow() - m_start;
    if (t <= 0)
        return 0;
    // Minutes and seconds of the time, in whole seconds.
    return static_cast<int>(std::fmod(t, 3600.0));
}

float TpAutoUpdateProgressController::progressFor(int seconds)
{
    // Clamped to 0..40 before the root. 10 s gives sqrt(10/40) * 40 = 20, so the bar is half full
    // after a quarter of the time.
    const double t = seconds < 0 ? 0.0 : seconds > kTimeOutSeconds ? kTimeOutSeconds : seconds;
    return static_cast<float>(std::sqrt(t / kTimeOutSeconds) * kTimeOutSeconds);
}

void TpAutoUpdateProgressController::onTimer()
{
    if (m_ended)
        return;
    // The check's completion reaches the main thread through the idle tasks.
    awUtil::getIdleTasks().runOne();
    const int t = elapsedSeconds();
    setProgress(progressFor(t));
    TpAutoUpdate* update = TpAutoUpdate::theOne();
    // Success is tested before the time-out, so a check that has succeeded by second 40 still
    // closes normally. A check that fails without a cancel matches no branch until 40 s.
    if (t >= kMinimumSeconds && update->isCheckUpdateSuccessful())
        onClose();
    else if (t >= kTimeOutSeconds)
        onTimeOut();
    else if (m_cancelled && isFinished())
        end();
}

void TpAutoUpdateProgressController::onCancel()
{
    if (m_cancelled || m_ended)
        return;
    m_cancelled = true;
    TpAutoUpdate* update = TpAutoUpdate::theOne();
    update->setCheckUpdateStatus(TpThreadedTaskCheckUpdate::eCancelled);
    // With a task the dialog stays open until a later tick finds it finished; without one there is
    // nothing to wait for.
    if (!update->checkTask())
        end();
}

void TpAutoUpdateProgressController::startCheck() { TpAutoUpdate::theOne()->startCheckUpdate(); }

bool TpAutoUpdateProgressController::isFinished() const
{
    const TpThreadedTaskCheckUpdate* task = TpAutoUpdate::theOne()->checkTask();
    // A thread that ended (a feed-less build never completes) counts as finished too.
    return !task || task->isCompleted() || task->hasEnded();
}

void TpAutoUpdateProgressController::onTimeOut()
{
    TpAutoUpdate* update = TpAutoUpdate::theOne();
    // After a cancel the dialog ends quietly, whatever the check still does.
    if (!m_cancelled)
        update->setCheckUpdateStatus(TpThreadedTaskCheckUpdate::eTimedOut);
    else
        update->setCheckUpdateStatus(TpThreadedTaskCheckUpdate::eCancelled);
    // The status is set before this wait, which blocks the main thread: a time-out status aborts
    // the request, so the thread can end soon.
    update->waitCheckUpdateFinished();
    end();
}

void TpAutoUpdateProgressController::onClose()
{
    TpAutoUpdate::theOne()->waitCheckUpdateFinished();
    end();
}

void TpAutoUpdateProgressController::end()
{
    if (m_ended)
        return;
    // Set before exitModal(), so a tick or a second end() arriving while the loop unwinds does
    // nothing.
    m_ended = true;
    exitModal();
}

void TpAutoUpdateNotifyController::sSetFactory(Factory factory) { s_notifyFactory = std::move(factory); }
TpAutoUpdateNotifyController* TpAutoUpdateNotifyController::sTheOne() { return s_notifyShown; }

TpAutoUpdateNotifyController::~TpAutoUpdateNotifyController() = default;

bool TpAutoUpdateNotifyController::showDialog(const awString::IString& prompt)
{
    if (!s_notifyFactory)
        return false;
    std::unique_ptr<TpAutoUpdateNotifyController> controller = s_notifyFactory(prompt);
    if (!controller)
        return false;
    s_notifyShown = controller.get();
    (void)controller->doModal();
    s_notifyShown = nullptr;
    return true;
}

void TpAutoUpdateNotifyController::onDownload()
{
    TpAutoUpdate::theOne()->startDownload();
    exitModal();
}

void TpAutoUpdateNotifyController::onNotNow() { exitModal(); }
