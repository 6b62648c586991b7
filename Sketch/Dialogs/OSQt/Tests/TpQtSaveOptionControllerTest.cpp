// The save options on real widgets (offscreen): the QVX sizes with the canvas's own size, OK,
// Cancel and the close box, and the save panel's Settings button going through the controller.

#include "TpQtSaveOptionController.h"

#include "QtDialogTestSupport.h"
#include "TpFileBrowserController.h"
#include "TpMemoryZazevaDeroController.h"
#include "TpQtSystemFileBrowserControllerImpl.h"
#include "awImageFileManager.h"
#include "awTestTempFolder.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace qtsaveoptiontest {

// Reports a fixed canvas of 2000 by 1500, two numbers that are easy to find in the text of the
// own-size button.
class SizedCanvas final : public TpMemoryZazevaDeroController {
public:
    void getCanvasSize(int& width, int& height) override { width = 2000, height = 1500; }
};

// Hands out a reference to the stored preference, so the test can read what the dialog saved and
// also write the value back at its end.
std::int32_t& savedSize() { return *awUserPreferenceInt::sCreate(L"Save for iOS Resolution", 4); }

} // namespace qtsaveoptiontest

using namespace qtsaveoptiontest;

TEST(TpQtSaveOptionController, QvxSizesOKCancelAndTheCloseBox)
{
    SizedCanvas canvas;
    TpQtSaveOptionController options(nullptr);
    ASSERT_TRUE(options.hasSaveOption(awString::IString(L"qvx")));
    // showDialog blocks until the dialog ends, so the person's clicks are passed in to run while
    // it is open; the result is what showDialog returned.
    auto run = [&](const std::function<void()>& person) {
        return qtdialogtest::runWhileActing(
            options.sizeDialog(), [&] { return options.showDialog(awString::IString(L"qvx")); }, person);
    };

    // The canvas's own size is chosen and shows the canvas size; OK stores another choice.
    EXPECT_TRUE(run([&] {
        // The group's button ids are the values that get stored: kCanvasSize finds the own-size
        // button here, and choosing button 2 below makes the preference 2.
        QAbstractButton* own = options.sizes()->button(TpSaveOptionController::kCanvasSize);
        EXPECT_TRUE(own->isChecked());
        EXPECT_TRUE(own->text().contains(QStringLiteral("2000"))) << own->text().toStdString();
        EXPECT_TRUE(own->text().contains(QStringLiteral("1500")));
        // The click is aimed near the top left corner, because the default is the widget's centre,
        // which a button wider than its indicator and text need not answer.
        QTest::mouseClick(options.sizes()->button(2), Qt::LeftButton, {}, QPoint(6, 6));
        QTest::mouseClick(options.okButton(), Qt::LeftButton);
    }));
    EXPECT_EQ(savedSize(), 2);

    // Cancel and Escape keep it.
    EXPECT_FALSE(run([&] {
        // The dialog opens on the size stored by the run before. Button 0 is then chosen only to
        // show that Cancel drops it.
        EXPECT_TRUE(options.sizes()->button(2)->isChecked());
        QTest::mouseClick(options.sizes()->button(0), Qt::LeftButton, {}, QPoint(6, 6));
        QTest::mouseClick(options.cancelButton(), Qt::LeftButton);
    }));
    EXPECT_FALSE(run([&] { QTest::keyClick(options.sizeDialog(), Qt::Key_Escape); }));
    EXPECT_EQ(savedSize(), 2);

    // The close box counts as OK but stores nothing.
    EXPECT_TRUE(run([&] {
        // Button 3 differs from the stored 2, so a close box that stored the choice would show up
        // in the check below.
        QTest::mouseClick(options.sizes()->button(3), Qt::LeftButton, {}, QPoint(6, 6));
        options.sizeDialog()->close();
    }));
    EXPECT_FALSE(options.sizeDialog()->isVisible());
    EXPECT_EQ(savedSize(), 2);
    // The preference outlives this test, so it is put back for the tests that follow.
    savedSize() = 4;
}

TEST(TpQtSaveOptionController, TheSavePanelsSettingsEditTheFormatsOptions)
{
    awTest::TempFolder folder{"vqSaveOptions"};
    // A reference to the shared settings, not a copy: the dialogs' changes show through it. The
    // copy below supplies the values expected on opening and restores them at the end.
    awQuickTimeImageIO::ExportSettings& stored = awImageFileManager::makeMeTheOne()->exportSettings();
    const awQuickTimeImageIO::ExportSettings old = stored;
    TpQtSystemFileBrowserControllerImpl::sInstall(nullptr);
    TpQtSaveOptionController::sInstall();
    std::vector<int> shownValues;
    int typed = 0;
    TpQtSystemFileBrowserControllerImpl::sSetOptionsDialogHook([&](QDialog& dialog) {
        // The hook runs before the dialog's modal loop, and an accept() made that early would be
        // lost, so the work is queued for the loop. With the dialog as context, the call is
        // dropped if the dialog goes first.
        QTimer::singleShot(0, &dialog, [&dialog, &shownValues, &typed] {
            auto* value = dialog.findChild<QSpinBox*>(QStringLiteral("optionValue"));
            ASSERT_NE(value, nullptr);
            shownValues.push_back(value->value());
            // typed is captured by reference, so each opening enters the number set just before
            // its Settings click.
            value->setValue(typed);
            dialog.accept();
        });
    });
    std::vector<bool> enabled;
    TpQtSystemFileBrowserControllerImpl::sSetDialogHook([&](QFileDialog& dialog) {
        QTimer::singleShot(0, &dialog, [&dialog, &enabled, &typed] {
            auto* settings = dialog.findChild<QPushButton*>(QStringLiteral("settingsButton"));
            auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(settings, nullptr);
            ASSERT_NE(types, nullptr);
            // Selecting each type in turn records the state of the Settings button, which gives
            // one entry for each row of the combo, in its order.
            for (int i = 0; i < types->count(); ++i) {
                types->setCurrentIndex(i);
                enabled.push_back(settings->isEnabled());
            }
            types->setCurrentIndex(types->findText(QStringLiteral("PNG"), Qt::MatchStartsWith));
            // Has to be set before the click: the click opens the options dialog and returns only
            // when that dialog has ended.
            typed = 2;
            QTest::mouseClick(settings, Qt::LeftButton);
            types->setCurrentIndex(types->findText(QStringLiteral("JPEG"), Qt::MatchStartsWith));
            typed = 55;
            QTest::mouseClick(settings, Qt::LeftButton);
            // The save panel itself is cancelled, so showSave returns false, yet the options
            // accepted in the inner dialogs stay stored.
            dialog.reject();
        });
    });
    TpFileBrowserController browser;
    browser.setDefaultDirectory(awString::IString(folder.path().c_str(), awString::eUTF8));
    EXPECT_FALSE(browser.showSave(false));
    // TIFF, JPEG, PNG, BMP, PSD, TZD as far as they can be written.
    ASSERT_GE(enabled.size(), 4u);
    // By the order above, TIFF and BMP leave the button disabled, while JPEG and PNG enable it.
    EXPECT_EQ(enabled[0], false);
    EXPECT_EQ(enabled[1], true);
    EXPECT_EQ(enabled[2], true);
    EXPECT_EQ(enabled[3], false);
    // PNG was opened before JPEG, so its old value comes first. Both were recorded before the new
    // number was entered.
    EXPECT_EQ(shownValues, (std::vector<int>{old.pngCompression, old.jpegQuality}));
    EXPECT_EQ(stored.pngCompression, 2);
    EXPECT_EQ(stored.jpegQuality, 55);

    stored = old;
    TpSaveOptionController::sInstallMaker(nullptr);
    // Both hooks hold references to locals of this test, so they must be cleared before it
    // returns.
    TpQtSystemFileBrowserControllerImpl::sSetOptionsDialogHook(nullptr);
    TpQtSystemFileBrowserControllerImpl::sSetDialogHook(nullptr);
    TpQtSystemFileBrowserControllerImpl::sUninstall();
}
