// The brush set's name dialog and file prompts as a person uses them: the real widgets, typed
// into and answered with the keyboard while they run modally (offscreen platform).

#include "TpBrushPaletteController.h"
#include "TpCustomBrushManager.h"
#include "TpQtBrushPersistenceHandler.h"
#include "TpQtBrushSetNameEditorDialog.h"
#include "TpRenameBrushSetController.h"

#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

namespace {

using awString::IString;

IString fromUtf8(const std::string& s) { return IString(s.c_str(), awString::eUTF8); }

// Acts as the person once the modal window is up; the modal call's answer.
template <class Modal>
bool whileModal(const std::function<void(QWidget*)>& person, Modal modal)
{
    // The modal call blocks, so the person's part is queued as a zero timer first and fires inside
    // the event loop that modal() starts. person must close the window with a key, or modal() does
    // not return.
    bool acted = false;
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        EXPECT_NE(window, nullptr);
        if (window != nullptr) {
            // Key clicks need a field with focus, and setFocus only takes effect in the active
            // window, so the dialog is made active before person runs.
            QApplication::setActiveWindow(window);
            person(window);
        }
        acted = true;
    });
    const bool answer = modal();
    // Stays false when modal() returned without running an event loop, which would mean that no
    // dialog was ever up to be answered.
    EXPECT_TRUE(acted);
    return answer;
}

void typeInto(QLineEdit* field, const QString& text)
{
    // The selection makes the typed characters replace the shown text; without it "Inks" would be
    // added to "Set 03".
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

} // namespace

TEST(TpQtBrushSetNameEditorDialog, OpensAtThePointAndOKGivesTheTypedName)
{
    // showDialog reaches the Qt dialog through the runner that sRegister installs, so this test
    // covers the whole way from the controller. The other two dialog tests call doModal themselves
    // and need no registration.
    TpQtBrushPersistenceHandler::sRegister();
    IString name(L"Set 03");
    QPoint where;
    QString shown;
    const bool ok = whileModal(
        [&](QWidget* window) {
            where = window->pos();
            auto* field = window->findChild<QLineEdit*>(QStringLiteral("brushSetName"));
            ASSERT_NE(field, nullptr);
            shown = field->text();
            typeInto(field, QStringLiteral("Inks"));
            QTest::keyClick(field, Qt::Key_Return);
        },
        [&] { return TpRenameBrushSetController::showDialog(nullptr, name, 140, 90); });
    // The maker and the runner are static, so they are taken out again before the checks and later
    // tests start without them.
    TpQtBrushPersistenceHandler::sUnregister();
    EXPECT_TRUE(ok);
    EXPECT_EQ(where, QPoint(140, 90));
    EXPECT_EQ(shown, QStringLiteral("Set 03"));
    EXPECT_EQ(std::string(name.asUTF8()), "Inks");
}

// doModal writes to name only after OK, so the "Other" typed here is lost with the dialog and name
// keeps "Set 03".
TEST(TpQtBrushSetNameEditorDialog, EscapeCancelsAndKeepsTheName)
{
    IString name(L"Set 03");
    TpQtBrushSetNameEditorDialog dialog;
    const bool ok = whileModal(
        [&](QWidget* window) {
            auto* field = window->findChild<QLineEdit*>(QStringLiteral("brushSetName"));
            ASSERT_NE(field, nullptr);
            typeInto(field, QStringLiteral("Other"));
            QTest::keyClick(field, Qt::Key_Escape);
        },
        [&] { return dialog.doModal(50, 60, name); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(std::string(name.asUTF8()), "Set 03");
}

TEST(TpQtBrushSetNameEditorDialog, WithoutAPointItIsCentredOnTheDrawingWindow)
{
    // An 800 by 600 window at (200, 100) has its centre near (600, 400), well away from a dialog
    // left at the screen's corner.
    QWidget drawing;
    drawing.setGeometry(200, 100, 800, 600);
    drawing.show();
    QApplication::setActiveWindow(&drawing);
    IString name(L"Set 01");
    TpQtBrushSetNameEditorDialog dialog;
    QPoint centre;
    whileModal([&](QWidget* window) {
        centre = window->frameGeometry().center();
        // The Escape is only there to end the modal call; the centre was read just before, while
        // the dialog was still up.
        QTest::keyClick(window, Qt::Key_Escape);
    },
               [&] { return dialog.doModal(TpBrushPaletteController::kNoCorner, TpBrushPaletteController::kNoCorner, name); });
    // Within the rounding of two centres and the frame's last layout pass.
    EXPECT_LE(std::abs(centre.x() - drawing.frameGeometry().center().x()), 3);
    EXPECT_LE(std::abs(centre.y() - drawing.frameGeometry().center().y()), 3);
}

TEST(TpQtBrushPersistenceHandler, ACancelledExportKeepsTheFolderAndAChosenFileMovesIt)
{
    awTest::TempFolder start;
    awTest::TempFolder elsewhere;
    TpCustomBrushManager& folders = TpCustomBrushManager::sInstance();
    // The folder is held by a singleton. It is pointed at a temporary folder so that the prompts
    // start at a known place, and is emptied again at the end of the test.
    folders.setUserBrushesDirectory(fromUtf8(start.path()));
    TpQtBrushPersistenceHandler handler;

    // Cancel: no path, the folder unchanged.
    IString path(L"untouched");
    QString startedIn;
    QString proposed;
    const bool saved = whileModal(
        [&](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            // The dialog lives on the prompt's stack, so its folder and proposed name are copied
            // out while it is still running and compared after it has closed.
            startedIn = dialog->directory().absolutePath();
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(field, nullptr);
            proposed = field->text();
            QTest::keyClick(field, Qt::Key_Escape);
        },
        [&] { return handler.promptForExportFile(path, TpBrushPaletteController::eBrushSet); });
    // run returns before it touches path or the folder when the dialog is not accepted, hence
    // "untouched" and the unchanged start folder.
    EXPECT_FALSE(saved);
    EXPECT_EQ(std::string(path.asUTF8()), "untouched");
    EXPECT_EQ(startedIn.toStdString(), QDir(QString::fromStdString(start.path())).absolutePath().toStdString());
    EXPECT_EQ(proposed, QStringLiteral("Custom Brush Set"));
    EXPECT_EQ(std::string(folders.userBrushesDirectory().asUTF8()), start.path());

    // A file typed in another folder, without its suffix: the suffix is added and that folder is
    // where the next prompt starts.
    const std::string typed = elsewhere.path() + "/Inks";
    const bool chosen = whileModal(
        [&](QWidget* window) {
            auto* field = window->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(field, nullptr);
            typeInto(field, QString::fromStdString(typed));
            QTest::keyClick(field, Qt::Key_Return);
        },
        [&] { return handler.promptForExportFile(path, TpBrushPaletteController::eBrushSet); });
    ASSERT_TRUE(chosen);
    // Both the dialog's default suffix and run's own check can add ".zip". The check looks for an
    // existing suffix first, so "Inks" ends as "Inks.zip" and not "Inks.zip.zip".
    EXPECT_EQ(std::string(path.asUTF8()), typed + ".zip");
    EXPECT_EQ(QDir(QString::fromUtf8(folders.userBrushesDirectory().asUTF8())).absolutePath(),
              QDir(QString::fromStdString(elsewhere.path())).absolutePath());

    // The import prompt starts there and offers one brush's file.
    awTest::writeFile(elsewhere / "one.xml", "<xml/>");
    QString importFolder;
    QStringList filters;
    const bool opened = whileModal(
        [&](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            importFolder = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(field, nullptr);
            // A bare name is resolved against the dialog's folder, so this also shows that the
            // folder moved with the export: the path comes back as elsewhere's "/one.xml".
            typeInto(field, QStringLiteral("one.xml"));
            QTest::keyClick(field, Qt::Key_Return);
        },
        [&] { return handler.promptForImportFile(path, TpBrushPaletteController::eOneBrush); });
    ASSERT_TRUE(opened);
    EXPECT_EQ(importFolder, QDir(QString::fromStdString(elsewhere.path())).absolutePath());
    EXPECT_EQ(filters, QStringList{QStringLiteral("*.xml")});
    EXPECT_EQ(std::string(path.asUTF8()), elsewhere.path() + "/one.xml");
    folders.setUserBrushesDirectory(IString());
}
