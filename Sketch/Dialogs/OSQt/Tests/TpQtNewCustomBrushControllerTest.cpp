// The New Custom Brush dialog on real widgets (offscreen): a media type chosen and Create, a
// cancelled and a chosen import, and the table of choices.

#include "TpQtNewCustomBrushController.h"

#include "QtDialogTestSupport.h"
#include "TpCustomBrushManager.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QDialog>
#include <QPushButton>
#include <QTest>

namespace {

// Keeps the Qt dialog installed for one test and clears both static hooks at its end, even when
// the test returns early. The file chooser matters most: a test's chooser refers to that test's
// local variables and must not be called after it.
struct BrushDialogInstalled {
    BrushDialogInstalled() { TpQtNewCustomBrushController::sInstall(); }
    ~BrushDialogInstalled()
    {
        TpNewCustomBrushController::sInstallMaker(nullptr);
        TpQtNewCustomBrushController::sSetFileChooser(nullptr);
    }
};

} // namespace

// Answers as if the marker cell was chosen and Create pressed.
class MarkerChosen final : public TpNewCustomBrushController {
public:
    bool doModal(bool& currentBrush, int& tag, awString::IString&) override
    {
        currentBrush = false;
        // This is the choice, not the media type; showDialog has to turn the 2 into 4.
        tag = 2;
        return true;
    }
};

// The first half drives the real dialog and expects the raw choice, 2. The second half replaces
// the dialog with MarkerChosen and expects showDialog to return media type 4 for that same choice.
TEST(TpQtNewCustomBrushController, TheMarkerCellAndCreateGiveMediaType4)
{
    BrushDialogInstalled installed;
    TpQtNewCustomBrushController dialog;
    // Starts as true, so that finding false afterwards proves the dialog wrote it.
    bool current = true;
    int tag = 0;
    awString::IString path;
    EXPECT_TRUE(qtdialogtest::runWhileActing(
        dialog.dialog(), [&] { return dialog.doModal(current, tag, path); }, [&] {
        EXPECT_EQ(dialog.choices()->checkedId(), TpNewCustomBrushController::kCurrentBrushTag);
        QAbstractButton* marker = dialog.choices()->button(2);
        // Clicks near the left edge at half height; without a point, mouseClick would aim at the
        // centre of the widget.
        QTest::mouseClick(marker, Qt::LeftButton, {}, QPoint(6, marker->height() / 2));
        QTest::mouseClick(dialog.createButton(), Qt::LeftButton); }));
    EXPECT_FALSE(current);
    EXPECT_EQ(tag, 2);
    EXPECT_TRUE(path.isEmpty());

    // The caller gets the media type, not the choice.
    TpNewCustomBrushController::sInstallMaker([]() -> TpNewCustomBrushController* { return new MarkerChosen; });
    int mediaType = 0;
    // The first half left this false, so it is set again for the check below to mean something.
    current = true;
    EXPECT_TRUE(TpNewCustomBrushController::showDialog(current, mediaType, path));
    EXPECT_FALSE(current);
    EXPECT_EQ(mediaType, 4);
    EXPECT_TRUE(path.isEmpty());
}

// Import is pressed twice in one run of the dialog. The first time the chooser returns no path and
// the dialog must stay up; the second time it returns a file, which ends the dialog with true
// without Create being pressed.
TEST(TpQtNewCustomBrushController, ACancelledImportKeepsTheDialogAChosenOneEndsIt)
{
    BrushDialogInstalled installed;
    TpQtNewCustomBrushController dialog;
    // The manager is shared by the whole program and the import changes its folder, so the old one
    // is kept here and put back at the end.
    const awString::IString folderBefore = TpCustomBrushManager::sInstance().userBrushesDirectory();
    int asked = 0;
    QString answer;
    // answer is captured by reference, so assigning it between the clicks changes what the same
    // chooser returns next.
    TpQtNewCustomBrushController::sSetFileChooser([&](const QString&) {
        ++asked;
        return answer;
    });
    bool current = true;
    int tag = 0;
    awString::IString path;
    const bool confirmed = qtdialogtest::runWhileActing(
        dialog.dialog(), [&] { return dialog.doModal(current, tag, path); }, [&] {
        QTest::mouseClick(dialog.importButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog.dialog()->isVisible());
        answer = QStringLiteral("/brushes/inks.zip");
        QTest::mouseClick(dialog.importButton(), Qt::LeftButton); });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(std::string(path.asUTF8()), "/brushes/inks.zip");
    // The folder remembered is the chosen file's own: /brushes/inks.zip leaves /brushes.
    EXPECT_EQ(std::string(TpCustomBrushManager::sInstance().userBrushesDirectory().asUTF8()), "/brushes");
    TpCustomBrushManager::sInstance().setUserBrushesDirectory(folderBefore);
}

// The position in the table is the choice, so tag 0 gives 2 and tag 6 gives 22. Anything outside 0
// to 6, below or above, gives 23.
TEST(TpNewCustomBrushController, ChoicesBecomeMediaTypes)
{
    const int expected[] = {2, 5, 4, 9, 20, 21, 22};
    for (int tag = 0; tag < 7; ++tag)
        EXPECT_EQ(TpNewCustomBrushController::sMediaTypeForTag(tag), expected[tag]) << tag;
    EXPECT_EQ(TpNewCustomBrushController::sMediaTypeForTag(99), 23);
    EXPECT_EQ(TpNewCustomBrushController::sMediaTypeForTag(-1), 23);
}
