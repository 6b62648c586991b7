/*
 * Builds the size dialog once, in the constructor, and reuses it for each run. runSizeDialog
 * refreshes the canvas label, checks the button of the current resolution and blocks in exec. The
 * buttons and the close box do not end the dialog themselves: they call the base class's onOK or
 * onCancel, and exitModal ends the run with the result that runSizeDialog returns. Export settings
 * go to the file browser's options dialog instead.
 */
#include "TpQtSaveOptionController.h"

#include "TpFileMessages.h"
#include "TpQtSystemFileBrowserControllerImpl.h"
#include "awQtString.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <functional>

namespace {

QString saveText(const char* key) { return awQtString::fromIString(TpFileMessages::sLocalized(key)); }

// The close box asks the controller instead of closing; the end of the run closes the dialog.
class SizeDialog final : public QDialog {
public:
    std::function<void()> onClose;
    std::function<void()> onCancel;

    // Escape arrives here too, so it takes the same path as the Cancel button.
    void reject() override
    {
        if (onCancel)
            onCancel();
        else
            QDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Ignoring the event keeps Qt from hiding the dialog; it stays open until exitModal calls
        // done.
        event->ignore();
        if (onClose)
            onClose();
    }
};

} // namespace

TpQtSaveOptionController::TpQtSaveOptionController(TpSketchWindowController* windowController)
    : TpSaveOptionController(windowController)
{
    auto dialog = std::make_unique<SizeDialog>();
    dialog->setWindowTitle(saveText("Save for iOS"));
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog.get());
    m_sizes = new QButtonGroup(dialog.get());
    const char* const titles[] = {"iPhone (400 x 600)", "iPad (682 x 1024)", "iPad (768 x 1024)",
                                  "iPad Retina (1536 x 2048)", "Current size (%1 x %2)"};
    // The tag is the title's index, the button's id and the value given to setResolution, so the
    // titles must keep the order of the resolution numbers.
    for (int tag = 0; tag <= kCanvasSize; ++tag) {
        auto* button = new QRadioButton(saveText(titles[tag]));
        m_sizes->addButton(button, tag);
        layout->addWidget(button);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_ok->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(m_ok, &QPushButton::clicked, dialog.get(), [this] {
        // checkedId is -1 when no button is checked; the stored resolution then stays as it was.
        if (m_sizes->checkedId() >= 0)
            setResolution(m_sizes->checkedId());
        onOK();
    });
    QObject::connect(m_cancel, &QPushButton::clicked, dialog.get(), [this] { onCancel(); });
    dialog->onCancel = [this] { onCancel(); };
    dialog->onClose = [this] { onOK(); };
    m_dialog = std::move(dialog);
}

TpQtSaveOptionController::~TpQtSaveOptionController() = default;

void TpQtSaveOptionController::sInstall()
{
    sInstallMaker([](TpSketchWindowController* windowController) -> TpSaveOptionController* {
        return new TpQtSaveOptionController(windowController);
    });
}

void TpQtSaveOptionController::exitModal(bool confirmed) { m_dialog->done(confirmed ? 1 : 0); }

bool TpQtSaveOptionController::runSizeDialog()
{
    QAbstractButton* canvas = m_sizes->button(kCanvasSize);
    // Starts from the template each time, because the button's own text has lost its place markers
    // after the first run. A canvas of 800 by 600 puts 800 in %1 and 600 in %2.
    canvas->setText(saveText("Current size (%1 x %2)").arg(canvasWidth()).arg(canvasHeight()));
    // button returns null for a resolution that is not an id in the group; the canvas's own size
    // is then checked.
    QAbstractButton* selected = m_sizes->button(getResolution());
    (selected ? selected : canvas)->setChecked(true);
    return m_dialog->exec() != 0;
}

bool TpQtSaveOptionController::runExportSettingsDialog(std::uint32_t type, awQuickTimeImageIO::ExportSettings& settings)
{
    // Every type other than JPEG gets the PNG options.
    return TpQtSystemFileBrowserControllerImpl::sRunOptionsDialog(type == awQuickTimeImageIO::eTypeJPEG ? "JPEG" : "PNG",
                                                                   settings, QApplication::activeModalWidget());
}
