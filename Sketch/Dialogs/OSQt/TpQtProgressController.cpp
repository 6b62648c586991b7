/*
 * Runs a job's progress dialog as a nested event loop. doModal resets the bar, the Cancel button
 * and the title, starts the timer and blocks in exec; the timer then calls tick, which hands
 * control to the base class's onTimer. exitModal, called while that loop runs, ends it and makes
 * doModal return true. The bar, button and timer are children of the dialog, so the raw pointers
 * are good as long as m_dialog lives.
 */
#include "TpQtProgressController.h"

#include "awQtScreen.h"
#include "awQtString.h"
#include "awResourceManager.h"

#include <algorithm>
#include <cmath>
#include <QDialog>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kTickMilliseconds = 100;

// Escape and the close box do nothing: the job decides when the dialog ends.
class ProgressDialog final : public QDialog {
public:
    using QDialog::QDialog;
    // exitModal ends the dialog through done, which does not pass through reject, so that way out
    // stays open.
    void reject() override {}
};

TpProgressController* makeQtProgressController() { return new TpQtProgressController(); }

} // namespace

TpQtProgressController::TpQtProgressController() : m_dialog(new ProgressDialog)
{
    m_dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
    m_bar = new QProgressBar(m_dialog.get());
    m_bar->setRange(0, kScale);
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(360);
    m_cancel = new QPushButton(QObject::tr("Cancel"), m_dialog.get());
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(m_dialog.get());
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    QObject::connect(m_cancel, &QPushButton::clicked, m_dialog.get(), [this] { onCancel(); });
    m_timer = new QTimer(m_dialog.get());
    m_timer->setInterval(kTickMilliseconds);
    QObject::connect(m_timer, &QTimer::timeout, m_dialog.get(), [this] { tick(); });
}

TpQtProgressController::~TpQtProgressController() = default;

bool TpQtProgressController::doModal(TpSketchWindowController*)
{
    m_bar->setValue(0);
    enableCancelButton(shouldEnableCancelButton());
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    m_dialog->setWindowTitle(awQtString::fromIString(awResourceManager::_theOne->localizedString(getTitle())));
    // The dialog is reused, so an earlier run's true must be cleared; if exec returns without
    // exitModal, the result is false.
    m_finished = false;
    // Started before exec, which blocks: its event loop is what delivers the ticks.
    m_timer->start();
    awQtScreen::openOverApplication(m_dialog.get());
    m_dialog->exec();
    m_timer->stop();
    return m_finished;
}

void TpQtProgressController::exitModal()
{
    m_timer->stop();
    m_finished = true;
    m_dialog->done(QDialog::Accepted);
}

void TpQtProgressController::enableCancelButton(bool enable) { m_cancel->setEnabled(enable); }

void TpQtProgressController::setPosition(float progress)
{
    // Progress outside 0 to 1 is clamped to the nearer end; on the scale of 1000, 0.2506 becomes
    // 250.6 and rounds to 251.
    m_bar->setValue(static_cast<int>(std::lround(std::clamp(progress, 0.0f, 1.0f) * kScale)));
}

void TpQtProgressController::tick() { (void)onTimer(); }

void TpQtProgressController::sInstall() { TpProgressController::sSetFactory(makeQtProgressController); }
