#pragma once
// The progress dialog's Qt view: a bar of 0 to 1000, a Cancel button and a 100 ms timer whose
// ticks drive TpProgressController::onTimer. The dialog cannot be closed by hand: it ends when
// the job has finished. Main thread.

#include "TpProgressController.h"

#include <memory>

class QDialog;
class QProgressBar;
class QPushButton;
class QTimer;

class TpQtProgressController final : public TpProgressController {
public:
    TpQtProgressController();
    ~TpQtProgressController() override;

    bool doModal(TpSketchWindowController* window) override;
    void exitModal() override;
    void enableCancelButton(bool enable) override;
    void setPosition(float progress) override;

    // One tick, as the timer gives it (tests call it by hand instead of waiting).
    void tick();

    QDialog* dialog() const { return m_dialog.get(); }
    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }
    QTimer* timer() const { return m_timer; }

    // Installs this view as the progress dialog (TpProgressController::create).
    static void sInstall();

private:
    std::unique_ptr<QDialog> m_dialog;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer* m_timer = nullptr;
    bool m_finished = false;
};
