#pragma once
// The playback options dialog's Qt view: the loop count, the speed slider with its value, OK and
// Cancel. Main thread.

#include "TpActionsController.h"

#include <memory>

class QLabel;
class QLineEdit;
class QSlider;
class TpQtModalDialog;

class TpQtActionsController final : public TpActionsController {
public:
    // The slider's steps: tenths from 0.1 to 4.
    static constexpr int kSliderSteps = 10;

    TpQtActionsController();
    ~TpQtActionsController() override;

    bool doModal(int loopCount, float playbackSpeed) override;
    void exitModal(bool ok) override;

    TpQtModalDialog* dialog() const { return m_dialog.get(); }
    QLineEdit* loopCountField() const { return m_loopCount; }
    QSlider* speedSlider() const { return m_slider; }
    QLabel* speedText() const { return m_speed; }

    static void sInstall();

private:
    float sliderSpeed() const;

    std::unique_ptr<TpQtModalDialog> m_dialog;
    QLineEdit* m_loopCount = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_speed = nullptr;
};
