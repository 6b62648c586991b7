#pragma once
// A slider that tells its dialog when the user starts and stops dragging it, so that the dialog
// can hold back expensive work for the length of a drag: sliderStartedTracking when the handle is
// pressed, sliderStoppedTracking when it is released. Otherwise a plain QSlider. Main thread.

#include <QSlider>

class awSliderDialog {
public:
    virtual ~awSliderDialog() = default;
    virtual void sliderStartedTracking() = 0;
    virtual void sliderStoppedTracking() = 0;
};

class awSlider : public QSlider {
public:
    explicit awSlider(QWidget* parent = nullptr, awSliderDialog* dialog = nullptr);

    void setDialog(awSliderDialog* dialog) { m_dialog = dialog; }
    awSliderDialog* dialog() const { return m_dialog; }
    // The middle of the handle in the slider's coordinates (where a person grabs it).
    QPoint handleCenter() const;

private:
    awSliderDialog* m_dialog;
};
