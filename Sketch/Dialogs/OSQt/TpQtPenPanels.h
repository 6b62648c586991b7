#pragma once
// The pen pressure and steady stroke panels in Qt: a tool window each with its slider (pressure:
// 2 - multiplier, from 0.1 to 1.9 so the multiplier stays above 0; smoothness: 0 to 1) and, for
// pressure, the description and the instructions. Panels hide while the application is inactive
// or the document window is minimised, and come back with it when they were shown. A panel first
// opens where it hides nothing a person needs (awQtScreen::clearPlace), then stays where it was
// left. Main thread.

#include "TpPenPanelsController.h"

#include <QObject>

#include <memory>

class QLabel;
class QSlider;
class QWidget;

namespace awUI {
class QtFakeMainWindow;
}

// Keeps a panel with the application and the document window: hidden while the application is
// away (another program has the keys) or the document window minimised, shown again when both are back if it was shown.
class TpQtPanelFollower {
public:
    explicit TpQtPanelFollower(QWidget* window);
    ~TpQtPanelFollower();
    TpQtPanelFollower(const TpQtPanelFollower&) = delete;
    TpQtPanelFollower& operator=(const TpQtPanelFollower&) = delete;
    // Listens to the current document window (again when it changed since).
    void follow();

private:
    void update();

    QWidget* m_window;
    int m_awayListener = 0;
    awUI::QtFakeMainWindow* m_main = nullptr;
    int m_listener = 0;
    bool m_away = false; // another program has the keys (awQtScreen::applicationAway)
    bool m_minimised = false;
    bool m_hidden = false; // hidden here, to come back
};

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
    std::unique_ptr<TpQtPanelFollower> m_follower;
    bool m_placed = false;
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
    std::unique_ptr<TpQtPanelFollower> m_follower;
    bool m_placed = false;
};
