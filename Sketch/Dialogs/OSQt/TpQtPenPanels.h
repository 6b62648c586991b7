#pragma once
// The pen pressure and steady stroke panels in Qt: a tool window each with its slider (pressure:
// 2 - multiplier, from 0.1 to 1.9 so the multiplier stays above 0; smoothness: 0 to 1) and, for
// pressure, the description and the instructions. Panels hide while the application is inactive
// and come back with it. Main thread.

#include "TpPenPanelsController.h"

#include <QObject>

#include <memory>

class QLabel;
class QSlider;
class QWidget;

class TpQtPenPressurePanel final : public TpPenPressureController {
public:
    static constexpr int kSliderSteps = 100;

    TpQtPenPressurePanel();
    ~TpQtPenPressurePanel() override;
    bool init() override { return true; }
    void show() override;
    void reset() override;

    QWidget* window() const { return m_window.get(); }
    QSlider* slider() const { return m_slider; }
    QLabel* instructionsLabel() const { return m_instructions; }

    static void sInstall();

private:
    std::unique_ptr<QWidget> m_window;
    QSlider* m_slider = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_instructions = nullptr;
    QLabel* m_less = nullptr;
    QLabel* m_more = nullptr;
    QMetaObject::Connection m_activity;
    bool m_hiddenWhileInactive = false;
};

class TpQtSteadyStrokePanel final : public TpSteadyStrokeController {
public:
    static constexpr int kSliderSteps = 100;

    TpQtSteadyStrokePanel();
    ~TpQtSteadyStrokePanel() override;
    bool init() override { return true; }
    void show() override;
    void reset() override {}

    QWidget* window() const { return m_window.get(); }
    QSlider* slider() const { return m_slider; }

    static void sInstall();

private:
    std::unique_ptr<QWidget> m_window;
    QSlider* m_slider = nullptr;
    QMetaObject::Connection m_activity;
    bool m_hiddenWhileInactive = false;
};
