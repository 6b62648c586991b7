/*
 * Tells a dialog when the user presses and releases the slider's handle; without a dialog both
 * signals pass without effect.
 */
#include "awSlider.h"

awSlider::awSlider(QWidget* parent, awSliderDialog* dialog) : QSlider(Qt::Horizontal, parent), m_dialog(dialog)
{
    connect(this, &QSlider::sliderPressed, this, [this]() {
        if (m_dialog != nullptr)
            m_dialog->sliderStartedTracking();
    });
    connect(this, &QSlider::sliderReleased, this, [this]() {
        if (m_dialog != nullptr)
            m_dialog->sliderStoppedTracking();
    });
}
