#pragma once
// The about box's Qt view: the banner, the product and build lines, the copyright text and OK.
// OK and the close box both end it through onOk. Main thread.

#include "TpAboutBoxController.h"

#include <memory>

class QDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TpQtAboutBoxController final : public TpAboutBoxController {
public:
    explicit TpQtAboutBoxController(TpSketchWindowController* window);
    ~TpQtAboutBoxController() override;

    void enableWindow(bool enable) override;
    bool doModal() override;
    void exitModal() override;

    QDialog* dialog() const { return m_dialog.get(); }
    QLabel* banner() const { return m_banner; }
    QLabel* productLine() const { return m_productId; }
    QLabel* buildLine() const { return m_buildId; }
    QPlainTextEdit* copyrightText() const { return m_copyright; }
    QPushButton* okButton() const { return m_ok; }

    // Installs this view as the about box (TpAboutBoxController::create).
    static void sInstall();

private:
    std::unique_ptr<QDialog> m_dialog;
    QLabel* m_banner = nullptr;
    QLabel* m_productId = nullptr;
    QLabel* m_buildId = nullptr;
    QPlainTextEdit* m_copyright = nullptr;
    QPushButton* m_ok = nullptr;
};
