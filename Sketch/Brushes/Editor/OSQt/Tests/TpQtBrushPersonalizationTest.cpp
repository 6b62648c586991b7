// The personalisation dialog on Qt's offscreen platform over icon folders made for the test: the
// icon list (a user icon hiding the application's of the same name in any case), the three image
// wells for icons that are whole, missing a picture or hold an unreadable one, the texture check
// box, and a whole run from the editor's Edit button with OK.

#include "BrushEditorTestSupport.h"
#include "CanvasTestSupport.h"

#include "TpBrushEditorPictures.h"
#include "TpQtBrushEditorController.h"
#include "TpQtBrushEditorImages.h"
#include "TpQtBrushImages.h"
#include "TpQtBrushPersonalizationController.h"

#include "TpBrush.h"
#include "TpBrushPresetIconManager.h"
#include "TpBrushPresets.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using brusheditortest::narrow;

namespace {

constexpr std::uint32_t kPersonalCustomId = 9101;

// The assertion is fatal only to this helper: it returns early, and the calling test goes on with
// the failure recorded.
void writeIconPicture(const std::string& path, QColor colour)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
}

// The three pictures of an icon; those named in skip are left out.
void writeIcon(const std::string& folder, const std::string& base, const std::vector<std::string>& skip = {})
{
    // The endings are those of the normal, rolled over and pressed picture. An entry in skip must
    // match the whole ending, such as "_press.png".
    for (const char* ending : {".png", "_over.png", "_press.png"}) {
        if (std::find(skip.begin(), skip.end(), ending) != skip.end())
            continue;
        writeIconPicture(folder + "/" + base + ending, Qt::darkGreen);
    }
}

} // namespace

// Each test gets a user icon folder and a stock folder holding one icon for every case: whole,
// incomplete, unreadable, and one name present in both folders.
class TpQtBrushPersonalizationTest : public CanvasFixture {
protected:
    void SetUp() override
    {
        makeCanvas(64, 48);
        TpBrushPresets::theOne()->reset();
        brusheditortest::addCustomBrush(kPersonalCustomId);
        std::vector<TpPicture> pictures = TpBrushEditorPictures::all(1);
        ASSERT_FALSE(TpInterfacePictures::writeInto(brusheditortest::EditorFolderSet::path(folders.resources), pictures)
                         .failed());
        user = TpBrushPresetIconManager::sInstance().userIconsDirectory().asUTF8();
        // The two names differ only in case, which sets up the user's icon hiding the
        // application's.
        writeIcon(user, "Brush");
        writeIcon(folders.stock, "brush");
        writeIcon(folders.stock, "star");
        writeIcon(folders.stock, "half", {"_press.png"});
        // The pressed picture is left out here so that the next line can put a text file under its
        // name: the file exists but cannot be read as a picture.
        writeIcon(folders.stock, "bad", {"_press.png"});
        std::ofstream(folders.stock + "/bad_press.png") << "not a picture";
    }
    void TearDown() override
    {
        // The hook is static and its lambdas capture locals of the test by reference, so it must
        // not outlive the test.
        TpQtBrushPersonalizationController::sSetShownHook(nullptr);
        TpBrushEditorController::sDestroy();
        TpQtBrushEditorController::sUninstall();
        TpBrushPresets::theOne()->clearLibrary();
        CanvasFixture::TearDown();
    }
    static std::vector<std::string> listed(const TpQtBrushPersonalizationDialog& dialog)
    {
        std::vector<std::string> names;
        for (int i = 0; i < dialog.iconList()->count(); ++i)
            names.push_back(dialog.iconList()->item(i)->text().toStdString());
        return names;
    }
    static void select(TpQtBrushPersonalizationDialog& dialog, const char* name)
    {
        // MatchExactly respects case, so "Brush" would not find a row called "brush".
        const QList<QListWidgetItem*> found = dialog.iconList()->findItems(QString::fromUtf8(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        // The earlier selection is cleared, and the change of selection is what makes the dialog
        // refresh its wells and the OK button.
        dialog.iconList()->setCurrentItem(found.front(), QItemSelectionModel::ClearAndSelect);
    }

    brusheditortest::EditorFolders folders;
    brusheditortest::LoggedAlerts alerts;
    std::string user;
};

TEST_F(TpQtBrushPersonalizationTest, TheListAndTheWellsOfWholeMissingAndUnreadableIcons)
{
    TpQtBrushPersonalizationController logic;
    TpQtBrushPersonalizationDialog dialog(&logic, nullptr);
    // Dialog and logic need each other, so the logic is built first and given the dialog
    // afterwards, before onInitDialog() fills the fields from the values set below.
    logic.attach(&dialog);
    logic.name = awString::IString(L"Mine");
    logic.defaultIcon = awString::IString(L"star");
    logic.onInitDialog();
    // One user icon and four stock icons, less the hidden one, plus Default make five rows.
    EXPECT_EQ(listed(dialog), (std::vector<std::string>{"Default", "Brush", "bad", "half", "star"}))
        << "Default first, the user's Brush hiding the application's brush";
    EXPECT_EQ(dialog.nameField()->text().toStdString(), "Mine");
    EXPECT_EQ(dialog.iconList()->currentRow(), 0) << "no icon: Default";
    EXPECT_FALSE(dialog.textureIcon()->isEnabled()) << "no texture";

    const std::string missing = narrow(logic.missingIconMessage);
    const std::string invalid = narrow(logic.invalidIconMessage);
    EXPECT_EQ(missing, "Missing. See Help for more details.");
    EXPECT_EQ(invalid, "This is not a valid icon. See Help for more details.");
    struct Case {
        const char* icon;
        bool ok;
        std::string tips[3]; // normal, rolled over, pressed
    };
    // The rows "half" and "bad" both disable OK and differ only in the tip. Ending on Default
    // shows that the tips and the button recover.
    const Case cases[] = {
        {"Brush", true, {"", "", ""}},
        {"half", false, {"", "", missing}},
        {"bad", false, {"", "", invalid}},
        {"Default", true, {"", "", ""}},
    };
    for (const Case& c : cases) {
        select(dialog, c.icon);
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.ok) << c.icon;
        // The order of the wells must match the order of the tips in Case.
        const QLabel* wells[3] = {dialog.normalWell(), dialog.rolledOverWell(), dialog.pressedWell()};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(wells[i]->toolTip().toStdString(), c.tips[i]) << c.icon << " well " << i;
            EXPECT_FALSE(wells[i]->pixmap().isNull()) << c.icon << " well " << i << " shows a picture";
        }
    }
    select(dialog, "Default");
    // OK writes the selected row back into logic.icon, where Default becomes an empty name.
    EXPECT_TRUE(logic.onOKClicked());
    EXPECT_TRUE(logic.icon.isEmpty()) << "Default is no icon";
    select(dialog, "Brush");
    EXPECT_TRUE(logic.onOKClicked());
    EXPECT_EQ(narrow(logic.icon), "Brush");
}

TEST_F(TpQtBrushPersonalizationTest, TheTextureBoxClearsAndDisablesTheListAndGivesTheStoredIconBack)
{
    TpQtBrushPersonalizationController logic;
    TpQtBrushPersonalizationDialog dialog(&logic, nullptr);
    logic.attach(&dialog);
    logic.icon = awString::IString(L"star");
    // A brush with a texture is what enables the check box; the first test shows it disabled
    // without one.
    logic.textureName = awString::IString(L"ABC.tif");
    logic.onInitDialog();
    EXPECT_TRUE(dialog.textureIcon()->isEnabled());
    EXPECT_EQ(dialog.iconList()->currentItem()->text().toStdString(), "star");
    QTest::mouseClick(dialog.textureIcon(), Qt::LeftButton);
    EXPECT_TRUE(logic.useTextureIcon);
    EXPECT_TRUE(dialog.iconList()->selectedItems().isEmpty());
    EXPECT_FALSE(dialog.iconList()->isEnabled());
    // No icon files exist for this texture in the test folders, so OK stays off while the box is
    // checked.
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << "the texture's icons were never made";
    QTest::mouseClick(dialog.textureIcon(), Qt::LeftButton);
    EXPECT_FALSE(logic.useTextureIcon);
    EXPECT_TRUE(dialog.iconList()->isEnabled());
    // Checking the box cleared the selection, so the name must come back from what the logic
    // remembered.
    EXPECT_EQ(dialog.brushIcon().toStdString(), "star");
    EXPECT_TRUE(dialog.okButton()->isEnabled());
}

// The Edit button of the editor: a name of forbidden characters only keeps the old name, the new
// icon is applied; Cancel changes nothing.
TEST_F(TpQtBrushPersonalizationTest, EditWithOKAppliesTheIconAndCancelNothing)
{
    TpQtBrushEditorController::sInstall();
    ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(kPersonalCustomId));
    TpBrushEditorController::showDialog(nullptr);
    TpBrushEditorController* editor = TpBrushEditorController::existing();
    ASSERT_NE(editor, nullptr);
    const std::string oldName = narrow(TpBrushPresets::theOne()->getBrushDisplayName(kPersonalCustomId));

    std::string shownName;
    // The hook runs with the dialog shown, inside onEditButtonClicked(), and plays the user. Once
    // that call returns, the result can be checked.
    TpQtBrushPersonalizationController::sSetShownHook([&](TpQtBrushPersonalizationDialog& dialog) {
        shownName = dialog.nameField()->text().toStdString();
        // Selecting everything makes the keys replace the old name, and since none of the five
        // characters is allowed, no usable name is left.
        dialog.nameField()->selectAll();
        QTest::keyClicks(dialog.nameField(), QStringLiteral("<>\"'&"));
        select(dialog, "star");
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    });
    editor->onEditButtonClicked();
    EXPECT_EQ(shownName, oldName);
    const awBrushPreset& stored = TpBrushPresets::theOne()->getPresetById(kPersonalCustomId);
    EXPECT_EQ(narrow(TpBrushPresets::theOne()->getBrushDisplayName(kPersonalCustomId)), oldName);
    EXPECT_EQ(narrow(stored.personalizedIcon), "star");

    TpQtBrushPersonalizationController::sSetShownHook([&](TpQtBrushPersonalizationDialog& dialog) {
        QTest::keyClicks(dialog.nameField(), QStringLiteral("Other"));
        // Both the name and the icon would be acceptable with OK, so it must be Cancel that keeps
        // the old values.
        select(dialog, "Brush");
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    });
    editor->onEditButtonClicked();
    EXPECT_EQ(narrow(TpBrushPresets::theOne()->getPresetById(kPersonalCustomId).personalizedIcon), "star");
    EXPECT_EQ(narrow(TpBrushPresets::theOne()->getBrushDisplayName(kPersonalCustomId)), oldName);
}

// The icon manager keeps the pictures it loaded: showing one twice shows it the same, the right
// way up, and the high-resolution name goes before the last ".".
TEST_F(TpQtBrushPersonalizationTest, AnIconLoadsTheSameEveryTime)
{
    // A single red row at the top makes the picture differ from its mirror image, so a load that
    // turns it over is noticed.
    QImage marked(40, 40, QImage::Format_ARGB32);
    marked.fill(Qt::white);
    for (int x = 0; x < 40; ++x)
        marked.setPixelColor(x, 0, Qt::red); // the top row
    ASSERT_TRUE(marked.save(QString::fromStdString(user + "/marked.png"), "PNG"));
    const awString::IString name(L"marked.png");
    const QImage first = TpQtBrushImages::load(name).convertToFormat(QImage::Format_ARGB32);
    // The second load can be served from the kept picture. Both are converted to one format so
    // that the comparison is about pixels.
    const QImage second = TpQtBrushImages::load(name).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first, second);
    EXPECT_EQ(QColor(first.pixel(5, 0)), QColor(Qt::red));
    // Turned over, the red row would be at y = 39 and this pixel would not be white.
    EXPECT_EQ(QColor(first.pixel(5, 39)), QColor(Qt::white));
    EXPECT_EQ(narrow(TpQtBrushEditorImages::highResolutionName(name)), "marked@2x.png");
    // A dot in the folder part does not count as a suffix: "a.b/icon" has none after the slash, so
    // "@2x" goes at the end and not into "a.b".
    EXPECT_EQ(narrow(TpQtBrushEditorImages::highResolutionName(awString::IString(L"a.b/icon"))), "a.b/icon@2x");
}
