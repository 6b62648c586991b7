// The pen panels on real widgets (offscreen): the slider sets the preference, a brush without
// pressure disables it, and the panels leave and come back with the application.

#include "TpQtPenPanels.h"

#include "FakeLinks.h"
#include "awBrushPreset.h"
#include "awUIQtFakeMainWindow.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QSlider>
#include <QTest>

// Opens the pen panels through their controllers' showDialog and reaches each one through the
// static sm_theOne it is left in. A key press on the slider travels to the stored preference,
// while a new brush preset reaches the slider through sReset. Visibility depends on two things,
// the application being active and the document window not being minimised, and a panel that was
// open returns only when both hold. Panels and makers outlive a test, so every test deletes its
// panels and clears its makers.
TEST(TpQtPenPanels, TheSliderSetsTheMultiplierAndAFlatBrushDisablesIt)
{
    ScopedFakeLinks links;
    awBrushPreset pressure;
    pressure.minOpacity = 0.2f;
    // Equal minimum and maximum, for radius and opacity alike, leave pressure nothing to vary. The
    // other preset keeps a minimum opacity of 0.2 and so still responds.
    awBrushPreset flat;
    flat.minRadius = flat.maxRadius = 5.0f;
    flat.minOpacity = flat.maxOpacity = 1.0f;
    links.brush.setPreset(&pressure);
    TpQtPenPressurePanel::sInstall();
    TpPenPressureController::showDialog();
    auto* panel = dynamic_cast<TpQtPenPressurePanel*>(TpPenPressureController::sm_theOne);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->window()->isVisible());
    EXPECT_EQ(panel->slider()->value(), TpQtPenPressurePanel::kSliderSteps); // multiplier 1
    EXPECT_TRUE(panel->slider()->isEnabled());

    panel->slider()->setFocus();
    QTest::keyClick(panel->slider(), Qt::Key_PageUp); // the slider's page step: 10 steps right
    // The slider runs against the multiplier, which is 2 - value / kSliderSteps. At kSliderSteps
    // it is 1, and ten steps to the right make it 1 - 10 / kSliderSteps, hence the check for less
    // than 1.
    EXPECT_FLOAT_EQ(*awUserPreferenceFloat::sCreate(L"Pen Pressure Multiplier", 1.0f),
                    2.0f - static_cast<float>(panel->slider()->value()) / TpQtPenPressurePanel::kSliderSteps);
    EXPECT_LT(*awUserPreferenceFloat::sCreate(L"Pen Pressure Multiplier", 1.0f), 1.0f);

    links.brush.setPreset(&flat);
    // Makes the open panel look at the brush again after the preset was exchanged.
    TpPenPressureController::sReset();
    EXPECT_FALSE(panel->slider()->isEnabled());
    EXPECT_TRUE(panel->instructionsLabel()->text().startsWith(QStringLiteral("You need")));

    // The preference outlives the panel as well, so it is also set back to 1 for later tests.
    delete TpPenPressureController::sm_theOne;
    TpPenPressureController::sInstallMaker(nullptr);
    *awUserPreferenceFloat::sCreate(L"Pen Pressure Multiplier", 1.0f) = 1.0f;
}

// The signal is emitted by hand because the test has no second application to switch to. The same
// panel object must be hidden and then shown again, without another showDialog.
TEST(TpQtPenPanels, PanelsHideWhileTheApplicationIsInactive)
{
    TpQtSteadyStrokePanel::sInstall();
    TpSteadyStrokeController::showDialog();
    auto* panel = dynamic_cast<TpQtSteadyStrokePanel*>(TpSteadyStrokeController::sm_theOne);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->window()->isVisible());
    // As the platform reports another application taking over, and then this one again.
    auto* app = qobject_cast<QGuiApplication*>(QGuiApplication::instance());
    ASSERT_NE(app, nullptr);
    Q_EMIT app->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(panel->window()->isVisible());
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(panel->window()->isVisible());
    delete TpSteadyStrokeController::sm_theOne;
    TpSteadyStrokeController::sInstallMaker(nullptr);
}

// Combines the two reasons for hiding, in both orders, with one panel left open and one closed by
// the user. Only the open one may come back.
TEST(TpQtPenPanels, PanelsFollowTheDocumentWindowsMinimise)
{
    QWidget document;
    document.resize(400, 300);
    document.show();
    awUI::QtFakeMainWindow main;
    // Initialised with the document before any panel is opened, so the panels have a main window
    // to follow.
    main.init(&document);
    TpQtSteadyStrokePanel::sInstall();
    TpQtPenPressurePanel::sInstall();
    TpSteadyStrokeController::showDialog();
    TpPenPressureController::showDialog();
    auto* steady = dynamic_cast<TpQtSteadyStrokePanel*>(TpSteadyStrokeController::sm_theOne);
    auto* pressure = dynamic_cast<TpQtPenPressurePanel*>(TpPenPressureController::sm_theOne);
    ASSERT_NE(steady, nullptr);
    ASSERT_NE(pressure, nullptr);
    pressure->window()->close(); // closed before the minimise: stays closed

    document.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(steady->window()->isVisible());
    EXPECT_FALSE(pressure->window()->isVisible());
    // The application losing the focus while minimised brings nothing back.
    auto* app = qobject_cast<QGuiApplication*>(QGuiApplication::instance());
    // Becoming active again would normally bring the panels back; here it must not, since the
    // document is still minimised.
    Q_EMIT app->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(steady->window()->isVisible());

    document.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(steady->window()->isVisible());
    // Restoring shows the panels that the minimise had hidden, and this one was already closed by
    // then.
    EXPECT_FALSE(pressure->window()->isVisible());

    // Minimised while the application was away: back only when both have returned.
    Q_EMIT app->applicationStateChanged(Qt::ApplicationInactive);
    // The other order: the panel is already hidden when the minimise arrives, and must still be
    // remembered as open. Activation alone then leaves it hidden, and only restoring the document
    // shows it.
    document.setWindowState(Qt::WindowMinimized);
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(steady->window()->isVisible());
    document.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(steady->window()->isVisible());

    // Both panels go while document and main are still alive, as these are destroyed at the end of
    // the test.
    delete TpSteadyStrokeController::sm_theOne;
    delete TpPenPressureController::sm_theOne;
    TpSteadyStrokeController::sInstallMaker(nullptr);
    TpPenPressureController::sInstallMaker(nullptr);
}
