// The Image Size dialog as a person uses it: typed values, Tab, the boxes and the buttons, on
// real widgets (offscreen), with the alerts counted.

#include "TpQtImageSizeController.h"
#include "TpQtModalDialog.h"

#include "QtDialogTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

using CountingImageAlerts = qtdialogtest::CountingAlerts;
using qtdialogtest::typeInto;

// Runs the dialog on a 1024 by 768 canvas at 100 pixels per inch while person acts on it.
bool runImageSize(TpQtImageSizeController& dialog, const std::function<void()>& person)
{
    dialog.setCurrentSize(1024, 768);
    // 1024 pixels at 100 per inch make the document width start at 10.24, which the first test
    // checks.
    dialog.setResolution(100.0f, TpImageSizeController::ePixelsPerInch, 100.0f);
    return qtdialogtest::runWhileActing(
        dialog.dialog(), [&] { return dialog.doModal(); }, person);
}

} // namespace

// OK has to hand over the typed width together with the height that followed it; Cancel, on a
// fresh controller, has to report itself cancelled. No alert may appear in either round.
TEST(TpQtImageSizeController, OKAcceptsTheTypedSizeCancelRejects)
{
    CountingImageAlerts alerts;
    {
        TpQtImageSizeController dialog;
        EXPECT_TRUE(runImageSize(dialog, [&] {
            EXPECT_EQ(dialog.pixelWidthField()->text(), QStringLiteral("1024"));
            // Formatted through QLocale because the decimal separator depends on the machine's
            // locale.
            EXPECT_EQ(dialog.documentWidthField()->text(), QLocale().toString(10.24, 'f', 2));
            typeInto(dialog.pixelWidthField(), QStringLiteral("512"));
            // The height follows while typing, the proportions kept.
            EXPECT_EQ(dialog.pixelHeightField()->text(), QStringLiteral("384"));
            QTest::mouseClick(dialog.dialog()->okButton(), Qt::LeftButton);
        }));
        // The canvas is 1024 by 768, so halving the width to 512 halves the height to 384. The
        // resolution stays at 100, because with resampling on a new pixel width does not touch it.
        EXPECT_EQ(dialog.newWidth(), 512.0f);
        EXPECT_EQ(dialog.newHeight(), 384.0f);
        EXPECT_EQ(dialog.resolution(), 100.0f);
    }
    {
        TpQtImageSizeController dialog;
        EXPECT_FALSE(runImageSize(dialog, [&] {
            typeInto(dialog.pixelWidthField(), QStringLiteral("512"));
            QTest::mouseClick(dialog.dialog()->cancelButton(), Qt::LeftButton);
        }));
        EXPECT_TRUE(dialog.isCancelled());
    }
    EXPECT_TRUE(alerts.titles.empty());
}

// The same rule as in the Canvas Size dialog: an invalid width only blanks the dimensions while it
// is being typed, Tab raises the single alert, and Cancel afterwards adds none.
TEST(TpQtImageSizeController, ATooLargeWidthAndTabShowOneAlertAndKeepTheFocus)
{
    CountingImageAlerts alerts;
    TpQtImageSizeController dialog;
    EXPECT_FALSE(runImageSize(dialog, [&] {
        typeInto(dialog.pixelWidthField(), QStringLiteral("40000"));
        EXPECT_EQ(dialog.dimensionsLabel()->text(), QStringLiteral("Pixel Dimensions: --"));
        QTest::keyClick(dialog.pixelWidthField(), Qt::Key_Tab);
        EXPECT_EQ(alerts.titles, std::vector<std::string>{"Invalid Width"});
        // The corrected width here is 7389, not the 30000 of the Canvas Size dialog, so the two
        // limits must not be taken for one another.
        EXPECT_EQ(dialog.pixelWidthField()->text(), QStringLiteral("7389"));
        EXPECT_TRUE(dialog.pixelWidthField()->hasFocus());
        QTest::mouseClick(dialog.dialog()->cancelButton(), Qt::LeftButton);
    }));
    EXPECT_EQ(alerts.titles.size(), 1u);
}

// With resampling off the number of pixels is fixed, so a new document width can only change the
// resolution. The test unticks the box, sets the width to 5 inches and expects the 1024 pixels to
// be spread over them.
TEST(TpQtImageSizeController, WithoutResamplingThePixelFieldsAreNotTheUsers)
{
    CountingImageAlerts alerts;
    TpQtImageSizeController dialog;
    EXPECT_TRUE(runImageSize(dialog, [&] {
        // On the box itself: the widget is wider than its box and label.
        QTest::mouseClick(dialog.resampleBox(), Qt::LeftButton, {}, QPoint(8, dialog.resampleBox()->height() / 2));
        // Unticking the box must also disable the pixel width and the proportions box, as neither
        // can be changed independently any more.
        EXPECT_FALSE(dialog.resampleBox()->isChecked());
        EXPECT_FALSE(dialog.pixelWidthField()->isEnabled());
        EXPECT_FALSE(dialog.keepProportionsBox()->isEnabled());
        typeInto(dialog.documentWidthField(), QStringLiteral("5"));
        // Tab leaves the field as a person would, so the value also passes the check made on
        // leaving; the empty alert list below shows that it was accepted.
        QTest::keyClick(dialog.documentWidthField(), Qt::Key_Tab);
        QTest::mouseClick(dialog.dialog()->okButton(), Qt::LeftButton);
    }));
    // 1024 / 5 is about 204.8 pixels per inch, which a float cannot hold exactly, hence the
    // comparison with tolerance.
    EXPECT_FLOAT_EQ(dialog.resolution(), 1024.0f / 5.0f);
    EXPECT_EQ(dialog.newWidth(), 1024.0f);
    EXPECT_TRUE(alerts.titles.empty());
}
