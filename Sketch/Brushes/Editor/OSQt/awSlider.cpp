/*
 * Forwards Qt's press and release signals to a dialog and asks the style for the handle's centre.
 */
#include "awSlider.h"

#include <QStyle>
#include <QStyleOptionSlider>

awSlider::awSlider(QWidget* parent, awSliderDialog* dialog) : QSlider(Qt::Horizontal, parent), m_dialog(dialog)
{
    connect(this, &QSlider::sliderPressed, this, [this]() {
        // Tested at each signal, since setDialog can replace or remove the dialog later.
        if (m_dialog != nullptr)
            m_dialog->sliderStartedTracking();
    });
    connect(this, &QSlider::sliderReleased, this, [this]() {
        if (m_dialog != nullptr)
            m_dialog->sliderStoppedTracking();
    });
}

QPoint awSlider::handleCenter() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this).center();
}
