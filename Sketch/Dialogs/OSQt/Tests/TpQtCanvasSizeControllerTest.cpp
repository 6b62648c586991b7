// The Canvas Size dialog as a person uses it: typed values, Tab, the buttons and the anchor grid,
// on real widgets (offscreen), with the alerts counted.

#include "TpQtCanvasSizeController.h"
#include "TpQtModalDialog.h"

#include "QtDialogTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

namespace {

using qtdialogtest::CountingAlerts;

// Runs the dialog on a 1000 by 800 canvas at 100 pixels per inch while person acts on it.
bool runWith(TpQtCanvasSizeController& dialog, const std::function<void()>& person)
{
    // Both setters run before doModal, because person checks the fields as soon as the dialog is
    // up and expects 1000 in the width.
    dialog.setCurrentSize(1000, 800);
    dialog.setResolution(100.0f, TpUnits::ePixelsPerInch);
    return qtdialogtest::runWhileActing(
        dialog.dialog(), [&] { return dialog.doModal(); }, person);
}

void type(QLineEdit* field, const QString& text) { qtdialogtest::typeInto(field, text); }

} // namespace

// Three ways out, each on a fresh controller so that no typed value carries over. The alert
// counter spans all three, so its final check covers every round.
TEST(TpQtCanvasSizeController, OKAcceptsTheTypedSizeCancelAndEscapeReject)
{
    CountingAlerts alerts;
    {
        TpQtCanvasSizeController dialog;
        EXPECT_TRUE(runWith(dialog, [&] {
            EXPECT_EQ(dialog.widthField()->text(), QStringLiteral("1000"));
            type(dialog.widthField(), QStringLiteral("1200"));
            type(dialog.heightField(), QStringLiteral("600"));
            // Button 2 is the one that must come back as anchor (1, 1) below.
            QTest::mouseClick(dialog.anchorButton(2), Qt::LeftButton);
            QTest::mouseClick(dialog.dialog()->okButton(), Qt::LeftButton);
        }));
        // Nobody changed the unit, so the typed numbers come back as pixels, unconverted.
        EXPECT_EQ(dialog.newWidth(), 1200.0f);
        EXPECT_EQ(dialog.newHeight(), 600.0f);
        EXPECT_EQ(dialog.anchorX(), 1);
        EXPECT_EQ(dialog.anchorY(), 1);
    }
    {
        TpQtCanvasSizeController dialog;
        EXPECT_FALSE(runWith(dialog, [&] {
            type(dialog.widthField(), QStringLiteral("1200"));
            QTest::mouseClick(dialog.dialog()->cancelButton(), Qt::LeftButton);
        }));
        EXPECT_TRUE(dialog.isCancelled());
    }
    {
        TpQtCanvasSizeController dialog;
        // Escape goes to the dialog itself, not to a field, and has to end doModal with false just
        // as Cancel does.
        EXPECT_FALSE(runWith(dialog, [&] { QTest::keyClick(dialog.dialog(), Qt::Key_Escape); }));
    }
    EXPECT_TRUE(alerts.titles.empty());
}

// Typing 40000 only blanks the new size; the check that alerts waits until Tab tries to leave the
// field. The alert then corrects the value and holds the focus, and Cancel afterwards must not
// check again, which is why the count is still 1 at the end.
TEST(TpQtCanvasSizeController, ATooLargeWidthAndTabShowOneAlertAndKeepTheFocus)
{
    CountingAlerts alerts;
    TpQtCanvasSizeController dialog;
    EXPECT_FALSE(runWith(dialog, [&] {
        type(dialog.widthField(), QStringLiteral("40000"));
        // While typing: no size, no alert.
        EXPECT_EQ(dialog.newSizeLabel()->text(), QStringLiteral("--"));
        EXPECT_TRUE(alerts.titles.empty());
        QTest::keyClick(dialog.widthField(), Qt::Key_Tab);
        EXPECT_EQ(alerts.titles, std::vector<std::string>{"Invalid Width"});
        // The correction puts the largest allowed width, 30000, in place of the typed 40000.
        EXPECT_EQ(dialog.widthField()->text(), QStringLiteral("30000"));
        EXPECT_TRUE(dialog.widthField()->hasFocus());
        // Left with Cancel: nothing is asked for.
        QTest::mouseClick(dialog.dialog()->cancelButton(), Qt::LeftButton);
    }));
    EXPECT_EQ(alerts.titles.size(), 1u);
}

// A height of 9 is too small. The first OK raises the alert, writes 16 into the field and leaves
// the dialog open; the second OK finds 16 acceptable and closes it, so runWith returns true and
// newHeight is 16.
TEST(TpQtCanvasSizeController, OKStaysOpenWhileItCorrects)
{
    CountingAlerts alerts;
    TpQtCanvasSizeController dialog;
    int oks = 0;
    EXPECT_TRUE(runWith(dialog, [&] {
        // An OK that corrects leaves the dialog up; the next OK closes it.
        dialog.heightField()->setText(QStringLiteral("9"));
        QTest::mouseClick(dialog.dialog()->okButton(), Qt::LeftButton);
        ++oks;
        // Checked inside the handler, between the two clicks: once doModal has returned, it would
        // be too late to tell whether the first OK had closed the dialog.
        EXPECT_TRUE(dialog.dialog()->isVisible());
        EXPECT_EQ(alerts.titles, std::vector<std::string>{"Invalid Height"});
        QTest::mouseClick(dialog.dialog()->okButton(), Qt::LeftButton);
        ++oks;
    }));
    // Shows that the handler ran to its end, past both clicks.
    EXPECT_EQ(oks, 2);
    EXPECT_EQ(dialog.newHeight(), 16.0f);
}

// The menu position stands for the unit, so reordering the items means changing both conversions.
// Item 0 is percent, 1 pixels, 2 inches and 4 millimetres. Values outside the menu fall back to
// pixels in both directions: item 7 gives ePixels, and Unit(9) gives item 1.
TEST(TpQtCanvasSizeController, UnitMenusFollowTheirItemOrder)
{
    EXPECT_EQ(TpQtCanvasSizeController::sUnitForItem(0), TpCanvasSizeController::ePercent);
    EXPECT_EQ(TpQtCanvasSizeController::sUnitForItem(1), TpCanvasSizeController::ePixels);
    EXPECT_EQ(TpQtCanvasSizeController::sUnitForItem(4), TpCanvasSizeController::eMillimeters);
    EXPECT_EQ(TpQtCanvasSizeController::sUnitForItem(7), TpCanvasSizeController::ePixels);
    EXPECT_EQ(TpQtCanvasSizeController::sItemForUnit(TpCanvasSizeController::eInches), 2);
    EXPECT_EQ(TpQtCanvasSizeController::sItemForUnit(TpCanvasSizeController::Unit(9)), 1);
}
