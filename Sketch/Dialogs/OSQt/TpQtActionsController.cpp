/*
 * Lets the user edit a loop count and a playback speed in a modal dialog. doModal puts the given
 * values into the widgets and runs the dialog; OK reads them back and passes them to the base's
 * onOK, and exitModal(true) accepts the dialog, which makes doModal return true. The speed is held
 * by the slider as a whole number of tenths, and the label shows it as text.
 */
#include "TpQtActionsController.h"

#include "TpFileMessages.h"
#include "TpQtModalDialog.h"
#include "awQtString.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {
QString speedLabel(float speed) { return QLocale().toString(speed, 'f', 1); }
} // namespace

TpQtActionsController::TpQtActionsController()
    : m_dialog(std::make_unique<TpQtModalDialog>(awQtString::fromIString(TpFileMessages::sLocalized("Playback Options"))))
{
    auto* form = new QFormLayout;
    m_loopCount = new QLineEdit;
    form->addRow(awQtString::fromIString(TpFileMessages::sLocalized("Loop Count:")), m_loopCount);
    m_slider = new QSlider(Qt::Horizontal);
    // Runs from 1 to 40, that is 0.1 to 4.0; starting at 1 keeps the speed from being zero.
    m_slider->setRange(1, 4 * kSliderSteps);
    m_speed = new QLabel;
    form->addRow(awQtString::fromIString(TpFileMessages::sLocalized("Playback Speed:")), m_slider);
    form->addRow(QString(), m_speed);
    m_dialog->body()->addLayout(form);
    m_dialog->helpButton()->hide();
    QObject::connect(m_slider, &QSlider::valueChanged, m_dialog.get(), [this] { m_speed->setText(speedLabel(sliderSpeed())); });
    m_dialog->onOK = [this] {
        // The count as typed, whatever it holds (no number: 0); the speed from the slider.
        onOK(QLocale().toInt(m_loopCount->text().trimmed()), sliderSpeed());
        return false; // exitModal has ended the run
    };
    m_dialog->onCancel = [this] { onCancel(); };
}

TpQtActionsController::~TpQtActionsController() = default;

void TpQtActionsController::sInstall()
{
    sInstallMaker([]() -> TpActionsController* { return new TpQtActionsController; });
}

// The cast comes before the division to keep the fraction: 15 gives 1.5, not 1.
float TpQtActionsController::sliderSpeed() const { return static_cast<float>(m_slider->value()) / kSliderSteps; }

bool TpQtActionsController::doModal(int loopCount, float playbackSpeed)
{
    m_loopCount->setText(QLocale().toString(loopCount));
    // Rounds to the nearest tenth: 1.26 becomes 12.6, then 13. QSlider holds values outside its
    // range at the nearer end.
    m_slider->setValue(static_cast<int>(std::lround(playbackSpeed * kSliderSteps)));
    // valueChanged is not emitted when the slider already stands at this value, so the label is
    // also set directly.
    m_speed->setText(speedLabel(playbackSpeed));
    return m_dialog->exec() == QDialog::Accepted;
}

void TpQtActionsController::exitModal(bool ok)
{
    // Cancel comes through the dialog's own reject, which is ending the run already.
    if (ok)
        m_dialog->accept();
}
