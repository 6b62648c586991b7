/*
 * Runs the playback options dialog on two values owned by the caller. showDialog copies them into
 * a new dialog, and onOK replaces the copies before ending the run.
 */
#include "TpActionsController.h"

#include "TpServiceOffer.h"

#include <memory>

namespace {
TpActionsController::Maker s_actionsMaker = nullptr;
} // namespace

TpActionsController* TpActionsController::sm_theOne = nullptr;

void TpActionsController::sInstallMaker(Maker maker)
{
    s_actionsMaker = maker;
    TpServiceOffer::sOfferLoopParametersDialog(maker ? &TpActionsController::showDialog : nullptr);
}

TpActionsController* TpActionsController::create() { return s_actionsMaker ? s_actionsMaker() : nullptr; }

TpActionsController::~TpActionsController() = default;

bool TpActionsController::showDialog(int& loopCount, float& playbackSpeed)
{
    std::unique_ptr<TpActionsController> dialog(create());
    if (!dialog)
        return false;
    dialog->m_loopCount = loopCount;
    dialog->m_playbackSpeed = playbackSpeed;
    sm_theOne = dialog.get();
    const bool ok = dialog->doModal(loopCount, playbackSpeed);
    sm_theOne = nullptr;
    // Copied back after Cancel as well: onCancel leaves the members as they were seeded, so the
    // caller's values do not change.
    loopCount = dialog->m_loopCount;
    playbackSpeed = dialog->m_playbackSpeed;
    return ok;
}

void TpActionsController::onOK(int loopCount, float playbackSpeed)
{
    // Stored before exitModal, because showDialog reads the members once doModal returns.
    m_loopCount = loopCount;
    m_playbackSpeed = playbackSpeed;
    exitModal(true);
}
