/*
 * Drives a modal progress dialog from a job's TpProgressSource. showDialog makes the controller,
 * attaches the job and runs doModal, during which the view's timer calls onTimer until the job
 * reports that it has finished. A cancel is only a request: the dialog stays open until a later
 * tick sees the end.
 */
#include "TpProgressController.h"

#include "TpApplication.h"
#include "TpProgressDisplay.h"
#include "awUtilIdleTasks.h"

#include <memory>

TpProgressController* TpProgressController::sm_theOne = nullptr;

namespace {

TpProgressController::Factory s_progressFactory = nullptr;

// Lets a job runner that knows only TpProgressDisplay open this dialog; without an application the
// window is null.
class ProgressDialogDisplay final : public TpProgressDisplay {
public:
    void showDialog(TpProgressSource& source) override
    {
        TpApplication* app = TpApplication::theOne();
        (void)TpProgressController::showDialog(app ? app->windowController() : nullptr, &source);
    }
};

} // namespace

TpProgressController::~TpProgressController() = default;

bool TpProgressController::cancelled() const { return m_runner && m_runner->cancelled(); }
float TpProgressController::getProgress() const { return m_runner ? m_runner->getProgress() : 0.0f; }
bool TpProgressController::isFinished() const { return m_runner && m_runner->isFinished(); }
bool TpProgressController::shouldEnableCancelButton() const { return m_runner && m_runner->enableCancelButton(); }
awString::IString TpProgressController::getTitle() const { return m_runner ? m_runner->getTitle() : awString::IString(); }

void TpProgressController::onCancel()
{
    if (!m_runner) {
        exitModal();
        return;
    }
    // A second click before the button is disabled (or re-enabled by the job) asks nothing more.
    if (!m_cancelRequested) {
        // Set before the job is called, so a click arriving during cancel() can't ask a second
        // time.
        m_cancelRequested = true;
        m_runner->cancel();
    }
    enableCancelButton(false);
}

bool TpProgressController::onTimer()
{
    if (!cancelled())
        setPosition(getProgress());
    // Once a cancel was requested the button stays disabled, even if the job still allows
    // cancelling.
    enableCancelButton(!m_cancelRequested && shouldEnableCancelButton());
    // Runs before the finished check because the worker's completion arrives as an idle task: if
    // this one delivers it, the same tick ends the dialog.
    awUtil::getIdleTasks().runOne();
    if (!isFinished())
        return false;
    exitModal();
    return true;
}

bool TpProgressController::showDialog(TpSketchWindowController* window, TpProgressSource* runner)
{
    std::unique_ptr<TpProgressController> controller(create());
    if (!controller)
        return false;
    // Set before doModal, so code running inside the modal loop can find the dialog.
    sm_theOne = controller.get();
    controller->setRunner(runner);
    const bool result = controller->doModal(window);
    controller.reset();
    sm_theOne = nullptr;
    return result;
}

TpProgressController* TpProgressController::create() { return s_progressFactory ? s_progressFactory() : nullptr; }

void TpProgressController::sSetFactory(Factory factory) { s_progressFactory = factory; }

TpProgressDisplay* TpProgressController::sDisplay()
{
    // Holds no state of its own, so one object made on the first call can serve each job.
    static ProgressDialogDisplay s_display;
    return &s_display;
}
