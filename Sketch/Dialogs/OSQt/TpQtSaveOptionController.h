#pragma once
// The save options dialog in Qt. For QVX: the five sizes as radio buttons (the fourth device
// sizes, then the canvas's own size with its width and height), OK storing the choice, Cancel,
// and the close box counting as OK without storing. For JPEG and PNG: the save panel's export
// options dialog on the controller's settings. Main thread.

#include "TpSaveOptionController.h"

#include <memory>

class QButtonGroup;
class QDialog;
class QPushButton;

class TpQtSaveOptionController final : public TpSaveOptionController {
public:
    explicit TpQtSaveOptionController(TpSketchWindowController* windowController);
    ~TpQtSaveOptionController() override;

    void exitModal(bool confirmed) override;

    QDialog* sizeDialog() const { return m_dialog.get(); }
    QButtonGroup* sizes() const { return m_sizes; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The maker, for the file browser's save panel too.
    static void sInstall();

protected:
    bool runSizeDialog() override;
    bool runExportSettingsDialog(std::uint32_t type, awQuickTimeImageIO::ExportSettings& settings) override;

private:
    std::unique_ptr<QDialog> m_dialog;
    QButtonGroup* m_sizes = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
