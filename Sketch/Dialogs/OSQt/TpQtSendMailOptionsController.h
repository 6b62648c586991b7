#pragma once
// The send-mail options dialog in Qt: JPEG, PNG and TIFF as radio buttons (TIFF chosen at the
// start), Calculate (once: each button then shows the size its format would have, and the button
// is disabled), Send and Cancel. Main thread.

#include "TpSendMailOptionsController.h"

#include <memory>

class QButtonGroup;
class QDialog;
class QPushButton;

class TpQtSendMailOptionsController final : public TpSendMailOptionsController {
public:
    TpQtSendMailOptionsController(TpSketchDocument* document, FileWriter writer);
    ~TpQtSendMailOptionsController() override;

    QDialog* dialog() const { return m_dialog.get(); }
    // Ids are the choices eJPEG, ePNG and eTIFF.
    QButtonGroup* formats() const { return m_formats; }
    QPushButton* calculateButton() const { return m_calculate; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* cancelButton() const { return m_cancel; }

    static void sInstall();

protected:
    Choice runDialog() override;

private:
    void onCalculate();

    std::unique_ptr<QDialog> m_dialog;
    QButtonGroup* m_formats = nullptr;
    QPushButton* m_calculate = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_cancel = nullptr;
};
