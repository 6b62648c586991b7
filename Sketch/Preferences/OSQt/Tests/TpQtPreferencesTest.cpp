// The preferences dialog driven as a person would: pages switched, fields typed, menus chosen and
// the lagoon picture clicked, on the offscreen platform with alerts counted.
#include "TpQtPreferencesController.h"

#include "QtDialogTestSupport.h"
#include "TpLagoonEditorController.h"
#include "TpLagoonWorld.h"
#include "TpQtLagoonEditorView.h"

#include "TpApplication.h"
#include "TpMM.h"

#include "awMarkItem.h"
#include "awMarkMenu.h"
#include "awQtMarkMenu.h"
#include "TpCommandPictures.h"
#include "awQtMarkCallbacks.h"
#include "awQtImageConversions.h"
#include "awResourceManager.h"
#include "awTestDisplay.h"
#include "awUserPreference.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QGuiApplication>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cstdlib>

using qtdialogtest::CountingAlerts;
using qtdialogtest::typeInto;

// The members are built before SetUp runs, in the order they are declared: the menu library, the
// world, then the alert counter. They go in reverse after TearDown, so the application ends while
// the world still stands.
class TpQtPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An application left by an earlier test is dropped first, so that each test begins with a
        // new one.
        TpApplication::destroy();
        (void)TpApplication::theOne();
        TpMM::sRegister();
    }
    void TearDown() override { TpApplication::destroy(); }

    // Runs the dialog; person acts once it is up and must end the run (OK or Cancel).
    void run(TpQtPreferencesController& controller, const std::function<void(TpQtPreferencesDialog&)>& person)
    {
        // doModal does not return until the dialog ends, so the person's part is queued beforehand
        // and runs from the dialog's own event loop. The dialog is taken from the controller
        // before it is shown.
        TpQtPreferencesDialog& dialog = *controller.dialog();
        bool acted = false;
        QTimer::singleShot(0, [&] {
            acted = true;
            person(dialog);
            // A failed ASSERT returns only from the person's function and leaves the dialog up.
            // Cancelling it here lets doModal return, so the test fails instead of hanging.
            if (dialog.isVisible())
                dialog.cancelButton()->click();
        });
        // The first test finds tab 0 showing although the lagoon page is named here, so tests that
        // need another page switch to it themselves.
        controller.doModal(nullptr, TpPreferencesController::eLagoonPage);
        // Without this a doModal that returned before the timer fired would pass with none of the
        // person's checks made.
        EXPECT_TRUE(acted);
    }

    // The menus' items draw as the program's do: made by the Qt menu library, before the world
    // makes the menus.
    struct QtMarkingMenus {
        QtMarkingMenus()
        {
            awQtMarkMenu::install();
            // The items' pictures come from the in-memory resources the world installs.
            awQtMarkCallbacks::setImageLoaderCallBack([](const awString::IString& name) {
                // The loader may be called while no resource manager exists; an empty image then
                // stands for the picture.
                if (!awResourceManager::_theOne)
                    return QImage();
                aw::Reference<ilSPMemoryImg> picture = awResourceManager::_theOne->loadImage(name);
                if (picture)
                    return awQtImageConversions::fromIlSPMemoryImg(picture.get(), true, true, false, true);
                // The command pictures the program ships beside it.
                static const std::vector<TpPicture> commands = TpCommandPictures::all(1);
                // The list is static, so it is built on the first miss and kept for later ones.
                // Names are compared as UTF-8, and a name found in neither place gives an empty
                // image.
                const std::string wanted = name.asUTF8();
                for (const TpPicture& p : commands)
                    if (p.name == wanted) {
                        aw::Reference<ilSPMemoryImg> image = TpLagoonPictureResources::sImage(p);
                        return awQtImageConversions::fromIlSPMemoryImg(image.get(), true, true, false, true);
                    }
                return QImage();
            });
        }
        // This member is destroyed after the world, and the loader is taken out so that none stays
        // installed between tests.
        ~QtMarkingMenus() { awQtMarkCallbacks::setImageLoaderCallBack(nullptr); }
    } qtMenus;
    TpLagoonWorld world;
    CountingAlerts alerts;
};

// Checks the widths and the reset button on the way from the general page to the lagoon page and
// then to another page.
TEST_F(TpQtPreferencesTest, OpensOnTheGeneralPageAndTheLagoonPageWidensIt)
{
    TpQtPreferencesController controller;
    run(controller, [&](TpQtPreferencesDialog& d) {
        EXPECT_EQ(d.tabs()->currentIndex(), 0);
        EXPECT_EQ(d.currentPage(), 0);
        EXPECT_EQ(d.width(), TpQtPreferencesDialog::kNarrowWidth);
        EXPECT_EQ(d.height(), TpQtPreferencesDialog::kHeight);
        EXPECT_FALSE(d.lagoonResetButton()->isVisible());
        EXPECT_TRUE(d.defaultLocationGroup()->isHidden());
        const QPoint centre = d.geometry().center();
        d.tabs()->setCurrentIndex(3);
        EXPECT_EQ(d.width(), TpQtPreferencesDialog::kLagoonWidth);
        EXPECT_TRUE(d.lagoonResetButton()->isVisible());
        // The dialog widens about its middle. Whole-pixel positions can move the centre a little,
        // so up to 3 pixels, across and down together, are allowed.
        EXPECT_LE((d.geometry().center() - centre).manhattanLength(), 3);
        // Showing the lagoon page is enough to set this; nothing on the page has been edited yet.
        EXPECT_TRUE(controller.lagoonChanged());
        d.tabs()->setCurrentIndex(1);
        EXPECT_EQ(d.width(), TpQtPreferencesDialog::kNarrowWidth);
        EXPECT_FALSE(d.lagoonResetButton()->isVisible());
    });
    EXPECT_TRUE(alerts.titles.empty());
}

// The field is checked both on leaving the page and on OK. A bad value raises an alert, is
// replaced by the nearest allowed one (80 becomes 75, -3 becomes 1) and keeps the dialog on the
// page. Two bad values give two alerts, and cancelling leaves the stored size as it was.
TEST_F(TpQtPreferencesTest, AnUndoQueueSizeOutOfRangeKeepsThePageWithItsSubstitute)
{
    TpQtPreferencesController controller;
    const std::uint32_t before = *controller.data().undoQueueSize;
    run(controller, [&](TpQtPreferencesDialog& d) {
        typeInto(d.undoQueueSizeField(), QStringLiteral("80"));
        d.tabs()->setCurrentIndex(2);
        EXPECT_EQ(d.tabs()->currentIndex(), 0);
        EXPECT_EQ(d.undoQueueSizeField()->text(), QStringLiteral("75"));
        typeInto(d.undoQueueSizeField(), QStringLiteral("-3"));
        d.okButton()->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.undoQueueSizeField()->text(), QStringLiteral("1"));
        d.cancelButton()->click();
    });
    EXPECT_EQ(alerts.titles, (std::vector<std::string>{"Invalid Undo Queue Size", "Invalid Undo Queue Size"}));
    EXPECT_EQ(*controller.data().undoQueueSize, before);
}

// Changing one unit menu moves the other with it, and the size numbers stay as typed while the
// resolution is converted. The stored preferences are put back at the end because they outlast the
// controller; the next test expects a width of 1024 and a resolution of 100.
TEST_F(TpQtPreferencesTest, UnitsMoveTogetherAndTheResolutionIsConverted)
{
    TpQtPreferencesController controller;
    run(controller, [&](TpQtPreferencesDialog& d) {
        d.tabs()->setCurrentIndex(2);
        d.sizeFromWindowBox()->setChecked(false);
        EXPECT_TRUE(d.widthField()->isEnabled());
        typeInto(d.widthField(), QStringLiteral("10"));
        typeInto(d.heightField(), QStringLiteral("8"));
        d.widthUnitMenu()->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt sends only for a choice made by the
        // user, so the test emits it.
        emit d.widthUnitMenu()->activated(2);
        EXPECT_EQ(d.heightUnitMenu()->currentIndex(), 2);
        EXPECT_EQ(d.widthField()->text(), QStringLiteral("10"));
        EXPECT_EQ(d.heightField()->text(), QStringLiteral("8"));

        typeInto(d.resolutionField(), QStringLiteral("254"));
        d.resolutionUnitMenu()->setCurrentIndex(1);
        emit d.resolutionUnitMenu()->activated(1);
        // 254 pixels per inch divided by 2.54 centimetres per inch is 100 pixels per centimetre.
        EXPECT_EQ(d.resolutionField()->text(), QStringLiteral("100"));
        d.okButton()->click();
    });
    EXPECT_TRUE(alerts.titles.empty());
    EXPECT_FALSE(*controller.data().newCanvasSizeFromWindow);
    EXPECT_EQ(*controller.data().newCanvasWidth, 10.0f);
    EXPECT_EQ(std::string(controller.data().newCanvasHeightUnit->asUTF8()), "cm");
    EXPECT_EQ(*controller.data().newCanvasResolution, 100.0f);
    EXPECT_EQ(std::string(controller.data().newCanvasResolutionUnit->asUTF8()), "pixels/cm");
    *controller.data().newCanvasSizeFromWindow = true;
    *controller.data().newCanvasWidth = 1024;
    *controller.data().newCanvasWidthUnit = L"pixel";
    *controller.data().newCanvasHeight = 1024;
    *controller.data().newCanvasHeightUnit = L"pixel";
    *controller.data().newCanvasResolution = 100;
    *controller.data().newCanvasResolutionUnit = L"pixels/inch";
}

// With the size taken from the window, the width and height fields are disabled and left out of
// the check on OK. The resolution is still checked.
TEST_F(TpQtPreferencesTest, FromTheWindowOnlyTheResolutionIsCheckedAndTheStoredSizeStays)
{
    TpQtPreferencesController controller;
    *controller.data().newCanvasSizeFromWindow = true;
    run(controller, [&](TpQtPreferencesDialog& d) {
        d.tabs()->setCurrentIndex(2);
        EXPECT_FALSE(d.widthField()->isEnabled());
        // The field is disabled and takes no typing, so the text is set directly. The 3 must be
        // neither refused nor stored.
        d.widthField()->setText(QStringLiteral("3"));
        d.okButton()->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(alerts.titles.empty());
    EXPECT_EQ(*controller.data().newCanvasWidth, 1024.0f);

    TpQtPreferencesController second;
    run(second, [&](TpQtPreferencesDialog& d) {
        d.tabs()->setCurrentIndex(2);
        // A resolution of 0 is refused on leaving the page: the tab goes back to 2 and the field
        // to 100. This person ends without closing the dialog, so run cancels it.
        typeInto(d.resolutionField(), QStringLiteral("0"));
        d.tabs()->setCurrentIndex(0);
        EXPECT_EQ(d.tabs()->currentIndex(), 2);
        EXPECT_EQ(d.resolutionField()->text(), QStringLiteral("100"));
    });
    EXPECT_EQ(alerts.titles, std::vector<std::string>{"Invalid Resolution"});
}

// OK is the step that copies the controls into the preferences. Both values are put back by hand
// afterwards, since the preferences outlast this controller.
TEST_F(TpQtPreferencesTest, OkWritesTheControlsBack)
{
    TpQtPreferencesController controller;
    // The starting value is read and then flipped, so the test sees a change whichever way the
    // preference stands.
    const bool transparent = *controller.data().defaultBackgroundIsTransparent;
    run(controller, [&](TpQtPreferencesDialog& d) {
        d.transparentBackgroundBox()->setChecked(!transparent);
        typeInto(d.undoQueueSizeField(), QStringLiteral("12"));
        d.okButton()->click();
    });
    EXPECT_EQ(*controller.data().defaultBackgroundIsTransparent, !transparent);
    EXPECT_EQ(*controller.data().undoQueueSize, 12u);
    *controller.data().defaultBackgroundIsTransparent = transparent;
    *controller.data().undoQueueSize = 30;
}

// Follows one click through the editor: the picture picks a menu, the menu's current item picks
// the row in the command list, a row chosen there changes the item's command, and a stock picture
// changes the lagoon.
TEST_F(TpQtPreferencesTest, AMenuClickedOnTheLagoonPictureSelectsItsFirstItemsCommand)
{
    TpQtPreferencesController controller;
    run(controller, [&](TpQtPreferencesDialog& d) {
        d.tabs()->setCurrentIndex(3);
        TpQtLagoonEditorView* editor = d.lagoonEditorView();
        TpQtLagoonView* picture = editor->lagoonView();
        // The click below is a fixed place in a picture of this width, so another width would make
        // it miss. The view turns y over again: a press at height - 111 reaches the controller as
        // 111.
        ASSERT_EQ(picture->width(), 252);
        // MM1 at (96, 111) in points with y up.
        QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(96, picture->height() - 111));
        EXPECT_EQ(controller.lagoonEditor()->lagoon().selectedMenu(), 1u);
        awMarkMenu* menu = controller.lagoonEditor()->GetSelectedMM();
        ASSERT_TRUE(menu && menu->currentItem());
        const QModelIndex current = editor->commandList()->currentIndex();
        ASSERT_TRUE(current.isValid());
        // The row was not clicked; it follows from the view's setMM, which selects the row of the
        // menu's current command.
        EXPECT_EQ(current.data(TpQtLagoonEditorView::kCommandRole).toInt(), menu->currentItem()->command());

        // A heading cannot be chosen; a command can, and goes to the item. Every command names
        // itself whole as its tooltip, as the list is narrower than its longer names.
        QStandardItemModel* rows = editor->commandModel();
        // Counts the commands that have a tooltip. Empty text and an empty tooltip would be equal,
        // so the comparison in the loop alone would pass on a list without names.
        int named = 0;
        for (int r = 0; r < rows->rowCount(); ++r) {
            const QStandardItem* row = rows->item(r);
            if (row->flags() & Qt::ItemIsSelectable) {
                EXPECT_EQ(row->toolTip(), row->text().trimmed()) << r;
                named += row->toolTip().isEmpty() ? 0 : 1;
            } else {
                EXPECT_TRUE(row->toolTip().isEmpty()) << r;
            }
        }
        EXPECT_GT(named, 20);
        // This is why the tooltips are needed: at least one row is wider than the list can show.
        EXPECT_GT(editor->commandList()->sizeHintForColumn(0), editor->commandList()->viewport()->width())
            << "the longest name is wider than the list";
        EXPECT_EQ(rows->item(0)->text(), QStringLiteral("File:"));
        EXPECT_FALSE(rows->item(0)->flags() & Qt::ItemIsSelectable);
        EXPECT_TRUE(rows->item(1)->flags() & Qt::ItemIsSelectable);
        // Selecting through the selection model emits selectionChanged just as a click does, so
        // the command goes through onCommandChosen to the controller. Row 1, the first under the
        // "File:" heading, holds command 541.
        editor->commandList()->selectionModel()->select(rows->index(1, 0), QItemSelectionModel::ClearAndSelect);
        EXPECT_EQ(menu->currentItem()->command(), 541);

        // VQ_SCREENSHOT_DIR: the page as it stands, to be looked at.
        if (const char* folder = std::getenv("VQ_SCREENSHOT_DIR"))
            d.grab().save(QString::fromUtf8(folder) + QStringLiteral("/preferences-lagoon.png"));
        // A stock picture for the menu shows on the picture at once.
        const QImage before = picture->pixmap().toImage();
        // With five buttons to a row, index 9 is the last one in the second row.
        editor->overlaysView()->button(9)->click();
        EXPECT_NE(picture->pixmap().toImage(), before);
    });
}

// On a real X screen: the dialog as the screen shows it is the dialog's own picture, on every
// page it is switched to with the mouse, and a menu clicked on the lagoon picture shows pressed
// on the screen.
TEST_F(TpQtPreferencesTest, OnDisplayThePagesAndTheLagoonPictureAreWhatTheScreenShows)
{
    // The other tests need no screen, but this one compares with what the X server shows, so it is
    // skipped on any other platform.
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("needs an X display");
    TpQtPreferencesController controller;
    run(controller, [&](TpQtPreferencesDialog& d) {
        // X maps windows in its own time, so the screen is read only after the window has been
        // exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        qtdialogtest::settle();
        EXPECT_GT(qtdialogtest::shownOnScreen(&d), 0.95);

        // The lagoon tab clicked as a person clicks it.
        QTabBar* bar = d.tabs()->tabBar();
        // The click goes to the tab bar itself at the middle of tab 3, so the bar's own mouse
        // handling is tested and not just setCurrentIndex.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        qtdialogtest::settle();
        ASSERT_EQ(d.currentPage(), 3);
        EXPECT_EQ(d.width(), TpQtPreferencesDialog::kLagoonWidth);
        EXPECT_GT(qtdialogtest::shownOnScreen(&d), 0.95);

        TpQtLagoonView* picture = d.lagoonEditorView()->lagoonView();
        // The picture as drawn before the click, to show afterwards that the pressed menu looks
        // different.
        const QImage before = picture->grab().toImage();
        // The view turns this into (131, 87) with y up, which lies on menu 2.
        QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(131, picture->height() - 87));
        qtdialogtest::settle();
        EXPECT_EQ(controller.lagoonEditor()->lagoon().selectedMenu(), 2u);
        EXPECT_NE(picture->grab().toImage(), before);
        EXPECT_GT(qtdialogtest::shownOnScreen(picture), 0.95);
        if (const char* folder = std::getenv("VQ_SCREENSHOT_DIR"))
            d.screen()->grabWindow(0).save(QString::fromUtf8(folder) + QStringLiteral("/preferences-on-screen.png"));

        QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
    });
    // The click on Cancel ended the run, and the controller still holds its dialog, now hidden.
    EXPECT_FALSE(controller.dialog()->isVisible());
}
