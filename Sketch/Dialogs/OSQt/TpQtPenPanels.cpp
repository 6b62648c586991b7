/*
 * Two slider panels share one window builder, one placing routine and one follower class. A slider
 * move goes straight to the controller's change handler as a float, while show() goes the other
 * way, loading the stored value into the slider with its signals blocked before bringing the
 * window up. The follower combines two listeners, application away and document window minimised,
 * into one decision to hide or show.
 */
#include "TpQtPenPanels.h"

#include "TpFileMessages.h"
#include "TpZazevaDeroController.h"
#include "awQtScreen.h"
#include "awQtString.h"
#include "awUIQtFakeMainWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace {

QString panelText(const char* key) { return awQtString::fromIString(TpFileMessages::sLocalized(key)); }

// A floating tool window with a slider between two end labels; its layout for more rows.
std::unique_ptr<QWidget> panelWindow(const char* title, QSlider*& slider, QLabel*& less, QLabel*& more,
                                     QVBoxLayout*& rows)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Tool);
    window->setWindowTitle(panelText(title));
    awQtScreen::floatOverDrawingWindow(window.get());
    rows = new QVBoxLayout(window.get());
    auto* line = new QHBoxLayout;
    less = new QLabel(panelText("Less"));
    more = new QLabel(panelText("More"));
    slider = new QSlider(Qt::Horizontal);
    line->addWidget(less);
    // The stretch of 1 gives the slider all the extra width, leaving the end labels at their own
    // size.
    line->addWidget(slider, 1);
    line->addWidget(more);
    rows->addLayout(line);
    return window;
}

// The first time, the panel goes where it hides nothing a person needs, starting from 16 right
// of the document window's content corner and 16 below it; afterwards it stays where it was left.
void bringUp(QWidget* window, bool& placed)
{
    // Placing happens once per panel. With no canvas the origin stays 0,0, so the search starts
    // from 16,16; a content corner at 100.7,50.2 gives 116,66.
    if (!placed) {
        placed = true;
        float x = 0.0f, y = 0.0f;
        if (TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController())
            canvas->topLeftCornerScreenCoords(x, y);
        // The window has not been shown yet, so it is sized to its contents first; the place is
        // then sought for its real size.
        window->adjustSize();
        const QPoint corner(static_cast<int>(x) + 16, static_cast<int>(y) + 16);
        window->move(awQtScreen::clearPlace(window, QRect(corner, awQtScreen::framedSize(window))));
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

// --- Following the application and the document window

TpQtPanelFollower::TpQtPanelFollower(QWidget* window) : m_window(window)
{
    // Without a GUI application no listener is added, and m_awayListener stays 0, which the
    // destructor takes to mean there is nothing to remove.
    if (qobject_cast<QGuiApplication*>(QGuiApplication::instance()) != nullptr)
        m_awayListener = awQtScreen::addAwayListener([this](bool away) {
            m_away = away;
            update();
        });
    follow();
}

TpQtPanelFollower::~TpQtPanelFollower()
{
    if (m_awayListener != 0)
        awQtScreen::removeAwayListener(m_awayListener);
    // The remembered window may no longer exist, so the pointer is only compared, and used only
    // when it is still the current instance.
    if (m_main != nullptr && m_main == awUI::QtFakeMainWindow::instance())
        m_main->removeMinimizeListener(m_listener);
}

void TpQtPanelFollower::follow()
{
    awUI::QtFakeMainWindow* main = awUI::QtFakeMainWindow::instance();
    // Repeated calls for the same window add no second listener, so show() can call this each
    // time.
    if (main == m_main)
        return;
    m_main = main;
    // The minimised state belonged to the previous window and must not keep the panel hidden under
    // a new one.
    m_minimised = false;
    if (main != nullptr)
        m_listener = main->addMinimizeListener([this](bool minimised) {
            m_minimised = minimised;
            update();
        });
}

// Both reasons must be gone before the panel returns. If the application goes away, then the
// window is minimised, then the application comes back, the panel stays hidden until the window is
// restored.
void TpQtPanelFollower::update()
{
    if (m_away || m_minimised) {
        // Only a visible panel is marked, so one the user had closed does not reappear.
        if (m_window->isVisible()) {
            m_hidden = true;
            m_window->hide();
        }
    } else if (m_hidden) {
        m_hidden = false;
        m_window->show();
    }
}

// --- Pen pressure

TpQtPenPressurePanel::TpQtPenPressurePanel()
{
    QVBoxLayout* rows = nullptr;
    m_window = panelWindow("Pen Pressure", m_slider, m_less, m_more, rows);
    // The range is 10 to 190, with 100 in the middle standing for a multiplier of 1.
    m_slider->setRange(kSliderSteps / 10, 2 * kSliderSteps - kSliderSteps / 10);
    m_description = new QLabel;
    m_description->setWordWrap(true);
    m_instructions = new QLabel;
    m_instructions->setWordWrap(true);
    rows->insertWidget(0, m_description);
    rows->addWidget(m_instructions);
    QObject::connect(m_slider, &QSlider::valueChanged, m_window.get(), [this](int value) {
        // The scale is reversed: moving towards More lowers the multiplier. Position 150 gives 0.5
        // and the far end, 190, gives 0.1.
        onPenPressureMultiplierChanged(2.0f - static_cast<float>(value) / kSliderSteps);
    });
    m_follower = std::make_unique<TpQtPanelFollower>(m_window.get());
}

TpQtPenPressurePanel::~TpQtPenPressurePanel() = default;

void TpQtPenPressurePanel::sInstall()
{
    sInstallMaker([]() -> TpPenPressureController* { return new TpQtPenPressurePanel; });
}

void TpQtPenPressurePanel::show()
{
    // Without the blocker, setValue would emit valueChanged and write the rounded, range-limited
    // position back as a new multiplier.
    const QSignalBlocker quiet(m_slider);
    // Rounds to the nearest step, since float arithmetic can land just below a whole number and
    // truncation would lose a step. A multiplier of 0.5 gives 150.
    m_slider->setValue(static_cast<int>(std::lround((2.0f - penPressureMultiplier()) * kSliderSteps)));
    // The texts are set before bringUp because their wrapped height counts in the size used for
    // the first placing.
    reset();
    m_follower->follow();
    bringUp(m_window.get(), m_placed);
}

// Refreshes the texts and the enabled state but leaves the slider position alone; show() sets
// that.
void TpQtPenPressurePanel::reset()
{
    m_description->setText(awQtString::fromIString(description()));
    m_instructions->setText(awQtString::fromIString(instructions()));
    const bool enabled = enable();
    m_slider->setEnabled(enabled);
    m_less->setEnabled(enabled); // the disabled text colour
    m_more->setEnabled(enabled);
}

// --- Steady stroke

TpQtSteadyStrokePanel::TpQtSteadyStrokePanel()
{
    QVBoxLayout* rows = nullptr;
    QLabel* less = nullptr;
    QLabel* more = nullptr;
    m_window = panelWindow("Steady Stroke", m_slider, less, more, rows);
    m_slider->setRange(0, kSliderSteps);
    QObject::connect(m_slider, &QSlider::valueChanged, m_window.get(), [this](int value) {
        // The division is done in float, so position 35 gives 0.35; whole-number division would
        // give 0 for everything below 100.
        onSteadyStrokeSmoothnessChanged(static_cast<float>(value) / kSliderSteps);
    });
    m_follower = std::make_unique<TpQtPanelFollower>(m_window.get());
}

TpQtSteadyStrokePanel::~TpQtSteadyStrokePanel() = default;

void TpQtSteadyStrokePanel::sInstall()
{
    sInstallMaker([]() -> TpSteadyStrokeController* { return new TpQtSteadyStrokePanel; });
}

void TpQtSteadyStrokePanel::show()
{
    // As in the pressure panel, loading the stored smoothness must not count as a change by the
    // user.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(static_cast<int>(std::lround(steadyStrokeSmoothness() * kSliderSteps)));
    m_follower->follow();
    bringUp(m_window.get(), m_placed);
}
