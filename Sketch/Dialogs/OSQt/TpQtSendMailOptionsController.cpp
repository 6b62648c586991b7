/*
 * Asks in which format to mail a document and can first show how large each would be. The
 * constructor wires Send and Cancel straight to Qt's accept and reject, so runDialog reads the
 * outcome from exec and the format from the checked button's id. Calculate works while that exec
 * is running: onCalculate gets the sizes from the base class and adds them to the labels. The
 * button ids are Choice values, which ties buttons, sizes and result together.
 */
#include "TpQtSendMailOptionsController.h"

#include "TpFileMessages.h"
#include "awBusyCursor.h"
#include "awNumberFormatter.h"
#include "awQtString.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString mailText(const char* key) { return awQtString::fromIString(TpFileMessages::sLocalized(key)); }

} // namespace

TpQtSendMailOptionsController::TpQtSendMailOptionsController(TpSketchDocument* document, FileWriter writer)
    : TpSendMailOptionsController(document, std::move(writer)), m_dialog(std::make_unique<QDialog>())
{
    m_dialog->setWindowTitle(mailText("Send as Mail"));
    auto* layout = new QVBoxLayout(m_dialog.get());
    m_formats = new QButtonGroup(m_dialog.get());
    const struct {
        Choice choice;
        const char* title;
    } formats[] = {{eJPEG, "JPEG"}, {ePNG, "PNG"}, {eTIFF, "TIFF"}};
    for (const auto& format : formats) {
        auto* button = new QRadioButton(mailText(format.title));
        m_formats->addButton(button, format.choice);
        layout->addWidget(button);
    }
    auto* buttons = new QDialogButtonBox;
    // ActionRole neither accepts nor rejects, so the dialog stays open after a click.
    m_calculate = buttons->addButton(mailText("Calculate File Sizes"), QDialogButtonBox::ActionRole);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_send = buttons->addButton(mailText("Send"), QDialogButtonBox::AcceptRole);
    m_send->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(m_send, &QPushButton::clicked, m_dialog.get(), &QDialog::accept);
    QObject::connect(m_cancel, &QPushButton::clicked, m_dialog.get(), &QDialog::reject);
    QObject::connect(m_calculate, &QPushButton::clicked, m_dialog.get(), [this] { onCalculate(); });
}

// Defined here because unique_ptr needs the complete QDialog to delete it, and the header only
// forward-declares the class.
TpQtSendMailOptionsController::~TpQtSendMailOptionsController() = default;

void TpQtSendMailOptionsController::sInstall()
{
    sInstallMaker([](TpSketchDocument* document, FileWriter writer) -> TpSendMailOptionsController* {
        return new TpQtSendMailOptionsController(document, std::move(writer));
    });
}

TpSendMailOptionsController::Choice TpQtSendMailOptionsController::runDialog()
{
    // Set for each run, since the group would otherwise keep the previous run's choice.
    m_formats->button(eTIFF)->setChecked(true);
    if (m_dialog->exec() != QDialog::Accepted)
        return eCancelled;
    const int chosen = m_formats->checkedId();
    return chosen == eJPEG ? eJPEG : chosen == ePNG ? ePNG : eTIFF;
}

void TpQtSendMailOptionsController::onCalculate()
{
    // Indexed by Choice below, so eJPEG, ePNG and eTIFF must lie in 0 to 2.
    std::uint64_t sizes[3] = {};
    bool measured = false;
    {
        // The inner scope ends the busy cursor's life as soon as the measuring is done.
        awBusyCursor busy;
        measured = calculateFileSizes(sizes);
    }
    if (measured)
        for (const Choice choice : {eJPEG, ePNG, eTIFF}) {
            QAbstractButton* button = m_formats->button(choice);
            button->setText(button->text() + QLatin1Char('\n') +
                            awQtString::fromIString(awNumberFormatter::formattedByteSize(sizes[choice])));
        }
    // Disabled even when measuring failed. After a success, another run would append a second size
    // line to each label.
    m_calculate->setEnabled(false);
}
