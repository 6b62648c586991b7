// The interactive window's Qt parts on the offscreen platform: the menu bar against the menu
// table, its pruning and states; the service link; the system file panels and the export options
// dialog, filled and accepted with QTest.

#include "TpApplication.h"
#include "TpQtServiceLink.h"
#include "TpQtSketchMenuDispatcher.h"
#include "TpQtSystemFileBrowserControllerImpl.h"
#include "TpSketchMenuManager.h"
#include "TpSketchWindowController.h"
#include "TpWeb.h"
#include "awHelp.h"
#include "awImageFileManager.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"
#include "awUserPreference.h"
#include "awWeb.h"
#include "ilSPMemoryImg.h"
#include "PaintManager.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "awFolderResourceManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace {

// The tests compare the menu dispatcher's rows with a table written out here, then trigger its
// items, and drive the file, options and recording panels by hand. Each test that needs Qt builds
// its own application first, so that it outlives the widgets made after it. Services, help,
// browser, alerts and panel hooks are process-wide settings: small recording classes stand in for
// them, and each setting is cleared or put back before the next test. A panel call blocks in the
// dialog's own event loop, so a hook must be set before the call and must queue the typing that
// ends it.
struct InteractiveApp {
    // QApplication keeps references to argc and argv for its whole life. Members are built in
    // declaration order and destroyed in reverse, so these three must stay above app.
    int argc = 1;
    // A writable array, because argv holds plain char pointers and cannot point at a string
    // literal. The name takes 19 characters and its terminator, which fits in 24.
    char name[24] = "TpQtInteractiveTest";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

using M = TpSketchMenuManager;
using D = TpQtSketchMenuDispatcher;
using S = TpServiceLink;

// The menu commands as the menu table states them: the manager operation each calls (or its web
// link) and the query that enables it.
struct ExpectedRow {
    // The key by which rowNamed finds the dispatcher's row, so it must match that row's command
    // character for character.
    const char* command;
    // Null for the rows that open a web link. Each row below sets either this or webKey, not both.
    void (M::*perform)();
    const wchar_t* webKey;
    // Null means that the table names no query, and the test then leaves the row's own query
    // unchecked.
    bool (M::*enabled)() const;
    // Null is a statement here, unlike in enabled: the dispatcher's row must have no mark query
    // either.
    bool (M::*checked)() const;
};

const std::vector<ExpectedRow>& expectedRows()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every caller.
    static const std::vector<ExpectedRow> rows = {
        {"onAbout", &M::onHelpAbout, nullptr, nullptr, nullptr},
        {"onPreferences", &M::onPreferences, nullptr, &M::canPreferences, nullptr},
        {"onFileNew", &M::onFileNew, nullptr, nullptr, nullptr},
        {"onFileOpen", &M::onFileOpen, nullptr, nullptr, nullptr},
        {"onFileSave", &M::onFileSave, nullptr, &M::canFileSave, nullptr},
        {"onFileSaveAs", &M::onFileSaveAs, nullptr, &M::canFileSaveAs, nullptr},
        {"onFileSaveCopyAs", &M::onFileSaveCopyAs, nullptr, &M::canFileSaveCopyAs, nullptr},
        {"onFileRevert", &M::onFileRevert, nullptr, &M::canFileRevert, nullptr},
        {"onFileAddImage", &M::onFileAddImage, nullptr, &M::canFileAddImage, nullptr},
        {"onFileSendMail", &M::onFileSendMail, nullptr, &M::canFileSendMail, nullptr},
        {"onEditPenPressureRange", &M::onEditPenPressureRange, nullptr, nullptr, nullptr},
        {"onEditCopyMerged", &M::onEditCopyMerged, nullptr, &M::canEditCopyMerged, nullptr},
        {"onEditDeselect", &M::onEditDeselect, nullptr, &M::canEditDeselect, nullptr},
        {"onEditSteadyStrokeSmoothness", &M::onEditSteadyStrokeSmoothness, nullptr, nullptr, nullptr},
        {"onSmudgeToolInvoked", &M::onSmudgeToolInvoked, nullptr, &M::canSmudgeToolInvoked, nullptr},
        {"onFloodFill", &M::onFloodFill, nullptr, &M::canFloodFill, nullptr},
        {"onFloodFillAll", &M::onFloodFillAll, nullptr, &M::canFloodFill, nullptr},
        {"onWarpTool", &M::onWarpTool, nullptr, &M::canWarpTool, nullptr},
        {"onImageSize", &M::onImageSize, nullptr, &M::canImageSize, nullptr},
        {"onCanvasSize", &M::onCanvasSize, nullptr, &M::canCanvasSize, nullptr},
        {"onImageCrop", &M::onImageCrop, nullptr, &M::canImageCrop, nullptr},
        {"onImageTransformCrop", &M::onImageTransformCrop, nullptr, nullptr, nullptr},
        {"onImageColorBC", &M::onImageColorBC, nullptr, nullptr, nullptr},
        {"onImageColorHS", &M::onImageColorHS, nullptr, nullptr, nullptr},
        {"onImageColorBalance", &M::onImageColorBalance, nullptr, nullptr, nullptr},
        {"onImageColorGrayscale", &M::onImageColorGrayscale, nullptr, &M::canImageColorAdjust, nullptr},
        {"onImageColorInvert", &M::onImageColorInvert, nullptr, &M::canImageColorAdjust, nullptr},
        {"onImageRotateLeft", &M::onImageRotateLeft, nullptr, &M::canImageRotateLeft, nullptr},
        {"onImageRotateRight", &M::onImageRotateRight, nullptr, &M::canImageRotateRight, nullptr},
        {"onImageVerticalFlip", &M::onImageFlip, nullptr, &M::canImageVerticalFlip, nullptr},
        {"onImageMirror", &M::onImageMirror, nullptr, &M::canImageMirror, nullptr},
        {"onLayerVerticalFlip", &M::onLayerFlip, nullptr, &M::canEditClear, nullptr},
        {"onLayerMirror", &M::onLayerMirror, nullptr, &M::canEditClear, nullptr},
        {"onToggleXSymmetry", &M::onToggleXSymmetry, nullptr, &M::canDoSymmetry, &M::isXSymmetryON},
        {"onToggleYSymmetry", &M::onToggleYSymmetry, nullptr, &M::canDoSymmetry, &M::isYSymmetryON},
        {"onToolBarToggle", &M::onWindowToolBar, nullptr, nullptr, &M::isWindowToolBarToggle},
        {"onLagoonToggle", &M::onWindowLagoon, nullptr, nullptr, &M::isWindowLagoonToggle},
        {"onColorPuckToggle", &M::onWindowColorPuck, nullptr, nullptr, &M::isWindowColorPuckToggle},
        {"onBrushPuckToggle", &M::onWindowBrushPuck, nullptr, nullptr, &M::isWindowBrushPuckToggle},
        {"onLayerEditorToggle", &M::onWindowLayerEditor, nullptr, nullptr, &M::isWindowLayerEditorToggle},
        {"onColorEditorToggle", &M::onWindowColorEditor, nullptr, nullptr, &M::isWindowColorEditorToggle},
        {"onBrushPaletteToggle", &M::onWindowBrushPalette, nullptr, nullptr, &M::isWindowBrushPaletteToggle},
        {"onFerloLibraryToggle", &M::onWindowFerloLibrary, nullptr, nullptr, &M::isWindowFerloLibraryToggle},
        {"onWindowDefaultLayout", &M::onWindowDefaultLayout, nullptr, nullptr, nullptr},
        {"onHelp", &M::onHelpContents, nullptr, nullptr, nullptr},
        {"onHelpIndex", &M::onHelpIndex, nullptr, nullptr, nullptr},
        {"onHelpKeyboardShortcuts", &M::onHelpKeyboardShortcuts, nullptr, nullptr, nullptr},
        {"onHelpWhatsNew", &M::onHelpWhatsNew, nullptr, nullptr, nullptr},
        {"onHelpSupportCenter", nullptr, L"support", nullptr, nullptr},
        {"onHelpWebHome", nullptr, L"home", nullptr, nullptr},
        {"onHelpNews", nullptr, L"news", nullptr, nullptr},
        {"onHelpAboutFerlo", nullptr, L"about ferlo", nullptr, nullptr},
        {"onHelpAskQuestions", nullptr, L"ask questions", nullptr, nullptr},
        {"onHelpArea", nullptr, L"area", nullptr, nullptr},
        {"onHelpDesignCommunity", nullptr, L"design", nullptr, nullptr},
        {"onHelpBetaCommunity", nullptr, L"beta", nullptr, nullptr},
        {"onHelpReportBug", nullptr, L"bug", nullptr, nullptr},
        {"onHelpUpdates", &M::onHelpUpdates, nullptr, nullptr, nullptr},
        {"onHelpCheckForUpdates", &M::onHelpCheckForUpdates, nullptr, nullptr, nullptr},
        {"onActionStartRecording", &M::onActionStartRecording, nullptr, &M::canActionStartRecording, nullptr},
        {"onActionStop", &M::onActionStop, nullptr, &M::canActionStop, nullptr},
        {"onActionPlayback", &M::onActionPlayback, nullptr, &M::canActionPlayback, nullptr},
        {"onActionSaveRecording", &M::onActionSaveRecording, nullptr, &M::canActionSaveRecording, nullptr},
        {"onActionLoadRecording", &M::onActionLoadRecording, nullptr, &M::canActionLoadRecording, nullptr},
        {"onActionLoopParameters", &M::onActionLoopParameters, nullptr, nullptr, nullptr},
    };
    return rows;
}

// Walks the dispatcher's rows in order and returns the first match, or null when no row has the
// command. A caller that uses the result without a check must name a command known to be in the
// table.
const D::Row* rowNamed(const char* command)
{
    // The conversion to std::string makes this a comparison of characters. Comparing the two
    // pointers could fail for equal names stored in different places.
    for (const D::Row& row : D::rows())
        if (std::string(row.command) == command)
            return &row;
    return nullptr;
}

// Every service offered; each perform is counted with its argument.
class CountingServices final : public TpServiceLink {
public:
    // Installs itself for as long as it lives. The destructor leaves no link installed rather than
    // the one from before, so two of these must not overlap in one test.
    CountingServices() { TpServiceLink::sInstall(this); }
    ~CountingServices() override { TpServiceLink::sInstall(nullptr); }
    // Offering everything keeps items from being disabled for want of a supplier, so a trigger can
    // be followed through to perform.
    bool canPerform(Service) override { return true; }
    void perform(Service service, const awString::IString& argument) override
    {
        // Writes the service's number, then a space and the argument if there is one. A web link
        // for "support" is recorded as the number of eWebLink followed by " support", and the
        // about box as its number alone.
        performed.push_back(std::to_string(service) + (argument.isEmpty() ? std::string() : std::string(" ") + argument.asUTF8()));
    }
    std::vector<std::string> performed;
};

// Titles come in bar order with their & mnemonics kept, so expected lists have to spell them as
// "&File".
QStringList menuTitles(QMenuBar& bar)
{
    QStringList titles;
    for (QAction* menu : bar.actions())
        titles << menu->text();
    return titles;
}

} // namespace

TEST(TpQtSketchMenuDispatcher, EveryRowOfTheMenuTableHasItsItem)
{
    for (const ExpectedRow& expected : expectedRows()) {
        SCOPED_TRACE(expected.command);
        const D::Row* row = rowNamed(expected.command);
        // Ends the whole test at the first missing row, because the lines below dereference it.
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->perform == expected.perform);
        // Checked in one direction: a row expected to have no web key is not examined for one. The
        // wide strings are compared by content, not by address.
        if (expected.webKey != nullptr) {
            ASSERT_NE(row->webKey, nullptr);
            EXPECT_EQ(std::wstring(row->webKey), std::wstring(expected.webKey));
        }
        // Where the table names a query, the item asks it; items the table leaves always
        // enabled ask only whether their supplier exists.
        if (expected.enabled != nullptr) {
            EXPECT_TRUE(row->enabled == expected.enabled);
        }
        // Compared even when null, so an item that gains a mark the table does not give it fails
        // here.
        EXPECT_TRUE(row->checked == expected.checked);
    }
}

TEST(TpQtSketchMenuDispatcher, EachItemPerformsItsServiceOnce)
{
    InteractiveApp app;
    QMenuBar bar;
    TpSketchMenuManager manager;
    D menus(&bar, &manager);
    // Installed after the menus are built, so the items have to look the link up when they are
    // triggered. Being declared last, it is also removed before the menus go.
    CountingServices services;
    // The numbers come from the enumerators, so reordering the services does not break the test.
    // The text after a number is the argument that the item must pass.
    const std::map<std::string, std::string> expected = {
        {"onAbout", std::to_string(S::eAboutBox)},
        {"onHelp", std::to_string(S::eWebLink) + " application help document"},
        {"onHelpIndex", std::to_string(S::eHelpIndex)},
        {"onHelpKeyboardShortcuts", std::to_string(S::eHelpTopic) + " Help_Hotkeys"},
        {"onHelpWhatsNew", std::to_string(S::eHelpTopic) + " Help_TopicWhatsNew"},
        {"onHelpSupportCenter", std::to_string(S::eWebLink) + " support"},
        {"onHelpReportBug", std::to_string(S::eWebLink) + " bug"},
        {"onHelpUpdates", std::to_string(S::eCheckForUpdateNow)},
        {"onHelpCheckForUpdates", std::to_string(S::eCheckForUpdates)},
        {"onColorEditorToggle", std::to_string(S::eColorEditor)},
        {"onFerloLibraryToggle", std::to_string(S::eMarkerColorLibrary)},
        {"onColorPuckToggle", std::to_string(S::eColorPad)},
        {"onBrushPuckToggle", std::to_string(S::eBrushResizePad)},
        {"onEditPenPressureRange", std::to_string(S::ePenPressureDialog)},
    };
    for (const auto& [command, performed] : expected) {
        SCOPED_TRACE(command);
        // Leaves only the next item's calls in the list. The comparison with a one-element list
        // then fails for no call, for two calls and for a wrong argument alike.
        services.performed.clear();
        QAction* item = menus.action(command.c_str());
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_EQ(services.performed, std::vector<std::string>{performed});
    }
}

TEST(TpQtSketchMenuDispatcher, StartUpPrunesTheBar)
{
    InteractiveApp app;
    for (const bool actionMenu : {false, true}) {
        SCOPED_TRACE(actionMenu);
        // Set before the menus are built and prepared, since the startup pruning is what reads its
        // effect. It is the first object in the loop body, so it is undone after the menus are
        // gone.
        awTest::ScopedEnv env("QVX_ACTION", actionMenu ? "1" : nullptr);
        QMenuBar bar;
        TpSketchMenuManager manager;
        D menus(&bar, &manager);
        menus.prepareAtStartup(QStringLiteral("Velloquine Pro"), QStringLiteral("en"));
        QStringList expected = {"&File", "&Edit", "&Image", "&Window", "&Help"};
        // Index 4 is where Help stands in the short list, so the insertion gives File, Edit,
        // Image, Window, Action, Help.
        if (actionMenu)
            expected.insert(4, "&Action");
        // No Application menu: the sibling application is not installed here.
        EXPECT_EQ(menuTitles(bar), expected);
        for (const char* gone : {"onHelpBetaCommunity", "onHelpReportBug", "onHelpAboutFerlo"})
            EXPECT_EQ(menus.action(gone), nullptr) << gone;
        // The separators above them went with them: none twice in a row, none last.
        const QList<QAction*> help = menus.menu(D::eHelpMenu)->actions();
        // Starts at 1 because each entry is compared with the one before it. Pruned items that
        // stood between two separators would otherwise leave the pair side by side.
        for (qsizetype i = 1; i < help.size(); ++i)
            EXPECT_FALSE(help[i]->isSeparator() && help[i - 1]->isSeparator()) << i;
        EXPECT_FALSE(help.last()->isSeparator());
        // The beta and bug items come between these two in the table. With both gone, a single
        // entry is left between them: if the updates item is at index 9, the design community item
        // must be at 7.
        EXPECT_EQ(menus.action("onHelpDesignCommunity"), help[help.indexOf(menus.action("onHelpUpdates")) - 2]);

        if (actionMenu) {
            // Refreshes the states directly, without opening the menu. With nothing recorded yet,
            // a recording can be started, but there is nothing to stop or play back.
            menus.updateStates(menus.menu(D::eActionMenu));
            EXPECT_TRUE(menus.action("onActionStartRecording")->isEnabled());
            EXPECT_FALSE(menus.action("onActionStop")->isEnabled());
            EXPECT_FALSE(menus.action("onActionPlayback")->isEnabled());
        } else {
            EXPECT_EQ(menus.action("onActionStartRecording"), nullptr);
        }
        // Removing the mail item twice is harmless.
        const int fileItems = menus.menu(D::eFileMenu)->actions().size();
        menus.removeSendMailMenuItem();
        EXPECT_EQ(menus.action("onFileSendMail"), nullptr);
        // The first call takes two entries out, the mail item and one more: a menu of 12 becomes
        // 10. The second call must find the item gone and leave the count at 10, not 8.
        EXPECT_EQ(menus.menu(D::eFileMenu)->actions().size(), fileItems - 2);
        menus.removeSendMailMenuItem();
        EXPECT_EQ(menus.menu(D::eFileMenu)->actions().size(), fileItems - 2);
    }
}

TEST(TpQtSketchMenuDispatcher, ProductNameInTitlesByLanguage)
{
    InteractiveApp app;
    struct Case {
        const char* language;
        const char* about;
        const char* quit;
        const char* help;
    };
    // The language code decides on which side of the product name the word stands: quit comes
    // before the name in English and after it in the other two cases. The texts are compared
    // exactly, so spaces count.
    const Case cases[] = {
        {"en", "About Velloquine Pro", "Quit Velloquine Pro", "Velloquine Pro Help"},
        {"de", "About Velloquine Pro", "Velloquine Pro Quit", " HelpVelloquine Pro"},
        {"ja", "Velloquine Pro About ", "Velloquine Pro Quit", "Velloquine Pro Help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // A new bar for each language, so that the name is put into untouched titles and not into
        // those left by the case before.
        QMenuBar bar;
        TpSketchMenuManager manager;
        D menus(&bar, &manager);
        menus.setMenuItemsWithProductName(QStringLiteral("Velloquine Pro"), QString::fromLatin1(c.language));
        EXPECT_EQ(menus.action("onAbout")->text().toStdString(), c.about);
        EXPECT_EQ(menus.action("quit")->text().toStdString(), c.quit);
        EXPECT_EQ(menus.action("onHelp")->text().toStdString(), c.help);
        // Changing the title must not cost the item its shortcut.
        EXPECT_EQ(menus.action("quit")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    }
    // The value depends on the machine the test runs on, so all that can be asked is that there is
    // one.
    EXPECT_FALSE(D::userLanguage().isEmpty());
}

TEST(TpQtSketchMenuDispatcher, StatesFollowTheQueriesAndDisabledSymmetryKeepsItsMark)
{
    InteractiveApp app;
    QMenuBar bar;
    TpSketchMenuManager manager;
    D menus(&bar, &manager);
    // No document, no canvas: symmetry is disabled, and its mark stays as it was.
    QAction* symmetry = menus.action("onToggleXSymmetry");
    // The mark is set against the state in PaintCore on purpose. If the refresh copied that state
    // to a disabled item, the mark would go out and the check below would fail.
    symmetry->setChecked(true);
    PaintCore.m_xSymmetry = false;
    // Emitting the signal by hand runs the refresh that opening the menu would cause, with no
    // popup on the screen.
    emit menus.menu(D::eImageMenu)->aboutToShow();
    EXPECT_FALSE(symmetry->isEnabled());
    EXPECT_TRUE(symmetry->isChecked());
    // Triggering a disabled command does nothing.
    menus.dispatch(*rowNamed("onToggleXSymmetry"));
    // dispatch was given the row directly, not through the menu item, so the refusal has to come
    // from dispatch itself.
    EXPECT_FALSE(PaintCore.m_xSymmetry);
    // Once the menu closes the items are enabled again, so that their shortcuts reach dispatch.
    emit menus.menu(D::eImageMenu)->aboutToHide();
    // Enabled does not mean available at this point. Canvas and document are still absent, and it
    // is left to dispatch to turn the command down.
    EXPECT_TRUE(symmetry->isEnabled());

    // The undo and redo items show their shortcuts; print needs a canvas view.
    EXPECT_EQ(menus.action("onEditUndo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(menus.action("onEditRedo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    // States are refreshed menu by menu, so the File menu needs its own signal before its items
    // are read.
    emit menus.menu(D::eFileMenu)->aboutToShow();
    EXPECT_FALSE(menus.action("print")->isEnabled());
    EXPECT_TRUE(menus.action("quit")->isEnabled());
    EXPECT_TRUE(menus.action("onFileNew")->isEnabled());
}

// --- Services

namespace {

// Takes the place of the platform's help and writes down what it is asked to show: the topic's
// text, or "help" for a call without one. The destructor takes it out again, so that later calls
// do not reach a dead object.
class CountingHelp final : public awHelp {
public:
    CountingHelp()
    {
        awHelp::installPlatformHelp(this);
        awHelp::makeMeTheOne();
    }
    ~CountingHelp() override { awHelp::installPlatformHelp(nullptr); }
    void showHelpTopic(const awString::IString& topic) override { topics.push_back(topic.asUTF8()); }
    void showHelp() override { topics.push_back("help"); }
    bool showPDFHelp(const awString::IString&) override { return false; }
    std::vector<std::string> topics;
};

} // namespace

TEST(TpQtServiceLink, OffersHelpAndWebLinksOnly)
{
    InteractiveApp app;
    TpQtServiceLink services;
    // Nothing here installed the link, so its constructor must have done so.
    EXPECT_EQ(TpServiceLink::sInstalled(), &services);
    // Goes through the services by number, from 0 up to eServiceCount, so a service added later is
    // expected not to be offered until it is named in the line below.
    for (int s = 0; s < S::eServiceCount; ++s) {
        const bool offered = s == S::eHelpIndex || s == S::eHelpTopic || s == S::eWebLink;
        EXPECT_EQ(services.canPerform(static_cast<S::Service>(s)), offered) << s;
    }
    CountingHelp help;
    QMenuBar bar;
    TpSketchMenuManager manager;
    D menus(&bar, &manager);
    emit menus.menu(D::eHelpMenu)->aboutToShow();
    EXPECT_TRUE(menus.action("onHelpIndex")->isEnabled());
    // The about box needs eAboutBox, which this link does not offer, so the item is disabled
    // although the table gives it no query.
    EXPECT_FALSE(menus.action("onAbout")->isEnabled());
    EXPECT_FALSE(menus.action("onHelpUpdates")->isEnabled());
    menus.action("onHelpIndex")->trigger();
    menus.action("onHelpKeyboardShortcuts")->trigger();
    // The shortcuts item asks for the topic Help_Hotkeys, yet "index" arrives for it as well: the
    // link answers a topic with the help index.
    EXPECT_EQ(help.topics, (std::vector<std::string>{"index", "index"}));
    // Dialog items stay disabled.
    emit menus.menu(D::eEditMenu)->aboutToShow();
    // The table names no query for this item. It is disabled because the link does not offer the
    // pen pressure dialog.
    EXPECT_FALSE(menus.action("onEditPenPressureRange")->isEnabled());
    EXPECT_FALSE(menus.action("onPreferences")->isEnabled());

    // The web-link items open their key's page in the browser through the application's links.
    struct Browser final : awWebBrowser {
        bool openURL(const awString::CString& url) override
        {
            urls.emplace_back(url.asChar());
            return true;
        }
        std::vector<std::string> urls;
    } browser;
    // The browser below is a local object, so the earlier one is kept here and put back as soon as
    // both items have been triggered.
    awWebBrowser* previousBrowser = awWeb::browser();
    awWeb::setBrowser(&browser);
    menus.action("onHelp")->trigger();
    menus.action("onHelpSupportCenter")->trigger();
    awWeb::setBrowser(previousBrowser);
    // The expected pages are asked of TpWeb rather than spelled out, so a page can change its
    // address without breaking the test. Their order is the order of the two triggers.
    EXPECT_EQ(browser.urls, (std::vector<std::string>{std::string(TpWeb::fixedUrl(TpWeb::HELP_LINK).asUTF8()),
                                                      std::string(TpWeb::fixedUrl(awString::IString()).asUTF8())}));

    // The coordinates item switches the canvas viewer's overlay (its own answer, installed by
    // the viewer's library); without a viewer it is disabled.
    struct Coords final : TpServiceLink::CoordsOverlay {
        bool available() override { return true; }
        bool isShown() override { return shown; }
        void toggle() override
        {
            shown = !shown;
            ++toggles;
        }
        bool shown = false;
        int toggles = 0;
    } coords;
    emit menus.menu(D::eWindowMenu)->aboutToShow();
    EXPECT_FALSE(menus.action("onToggleCoords")->isEnabled());
    TpServiceLink::sInstallCoordsOverlay(&coords);
    // Installing the overlay does not by itself change the item. The states are read again when
    // the menu is about to show, so the signal is sent after each change.
    emit menus.menu(D::eWindowMenu)->aboutToShow();
    EXPECT_TRUE(menus.action("onToggleCoords")->isEnabled());
    EXPECT_FALSE(menus.action("onToggleCoords")->isChecked());
    menus.action("onToggleCoords")->trigger();
    EXPECT_EQ(coords.toggles, 1);
    emit menus.menu(D::eWindowMenu)->aboutToShow();
    // The trigger turned the overlay on, and after the refresh the mark must agree with what
    // isShown answers.
    EXPECT_TRUE(menus.action("onToggleCoords")->isChecked());
    // The overlay object is local to the test, so it must be taken out before the test returns.
    TpServiceLink::sInstallCoordsOverlay(nullptr);

    // The help book the index opens is shipped beside the program, and so are the about box's
    // credits, which the box reads through the resource manager.
    EXPECT_TRUE(std::filesystem::exists(VQ_HELP_INDEX)) << VQ_HELP_INDEX;
    // Goes up two levels from the index file to the folder that holds the credits: for
    // a/b/index.html that is a.
    const std::filesystem::path resources = std::filesystem::path(VQ_HELP_INDEX).parent_path().parent_path();
    awFolderResourceManager credits(awString::IString(resources.string().c_str(), awString::eUTF8));
    const std::string text = credits.loadText(awString::IString(L"CopyrightOEM.txt")).asUTF8();
    EXPECT_NE(text.find("Copyright"), std::string::npos) << "the credits in " << resources;
    EXPECT_NE(text.find("Qt 6"), std::string::npos);
}

// --- File panels

namespace {

// Runs action once the dialog's event loop is up.
template <class Dialog>
void whenShown(Dialog& dialog, std::function<void(Dialog&)> action)
{
    // A zero timer fires once an event loop runs, which here is the dialog's own. The dialog is
    // the timer's context, so the action is dropped if the dialog dies first. The action is
    // copied, because the parameter is gone by the time it runs; whatever it captured by reference
    // must still be alive then.
    QTimer::singleShot(0, &dialog, [&dialog, action] { action(dialog); });
}

// The name is the one Qt's own file dialog gives its field. A native panel has no such child, and
// the result is then null.
QLineEdit* nameField(QFileDialog& dialog) { return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// Declare it first in a test. The destructor also runs when an assertion ends the test early,
// which matters because the hooks hold references to the test's locals and would otherwise be
// called by the next test's panel.
struct PanelFixture {
    InteractiveApp app;
    awTest::TempFolder folder{"vqPanels"};
    PanelFixture() { TpQtSystemFileBrowserControllerImpl::sInstall(nullptr); }
    ~PanelFixture()
    {
        TpQtSystemFileBrowserControllerImpl::sUninstall();
        TpQtSystemFileBrowserControllerImpl::sSetDialogHook(nullptr);
        TpQtSystemFileBrowserControllerImpl::sSetOptionsDialogHook(nullptr);
    }
};

} // namespace

TEST(TpQtSystemFileBrowserControllerImpl, SavePanelOffersTheWritableFormatsWithSettings)
{
    PanelFixture fixture;
    *awUserPreferenceBool::sGet(L"Default save format is Tiff") = true;
    QStringList filters;
    std::vector<bool> settingsEnabled;
    QString title;
    // The hook sees the dialog fully set up but not yet running, so filters and title can be read
    // at once. Anything that needs the running dialog goes through whenShown.
    TpQtSystemFileBrowserControllerImpl::sSetDialogHook([&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        title = dialog.windowTitle();
        whenShown<QFileDialog>(dialog, [&](QFileDialog& shown) {
            auto* settings = shown.findChild<QPushButton*>(QStringLiteral("settingsButton"));
            auto* types = shown.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(settings, nullptr);
            ASSERT_NE(types, nullptr);
            EXPECT_EQ(shown.selectedNameFilter(), filters.first()); // TIFF by the preference
            // Tries each format in turn and notes whether it has settings. This leaves the last
            // format selected, which is why JPEG is chosen again afterwards.
            for (int i = 0; i < types->count(); ++i) {
                types->setCurrentIndex(i);
                settingsEnabled.push_back(settings->isEnabled());
            }
            types->setCurrentIndex(1); // JPEG
            QLineEdit* name = nameField(shown);
            ASSERT_NE(name, nullptr);
            // The field starts with the default name, and typing would otherwise mix with it.
            name->clear();
            // Typed without an extension: the panel adds the one of the selected format, so "out"
            // under JPEG becomes out.jpg, although the default name ended in .tif.
            QTest::keyClicks(name, QStringLiteral("out"));
            QTest::keyClick(name, Qt::Key_Return);
        });
    });
    awString::IString path;
    TpFileBrowserController browser;
    browser.setDefaultDirectory(awString::IString(fixture.folder.path().c_str(), awString::eUTF8));
    browser.setDefaultName(awString::IString(L"Image000.tif"));
    ASSERT_TRUE(browser.showSave(true));
    EXPECT_EQ(browser.getFilePath().asUTF8(), fixture.folder / "out.jpg");
    EXPECT_EQ(title.toStdString(), "Save a Copy As");
    // The lines below index the list, so a short one ends the test here.
    ASSERT_GE(filters.size(), 4);
    EXPECT_EQ(filters[0].toStdString(), "TIFF (*.tif *.tiff *.TIF *.TIFF)");
    EXPECT_EQ(filters[1].toStdString(), "JPEG (*.jpg *.jpeg *.jpe *.JPG *.JPEG *.JPE)");
    EXPECT_FALSE(filters.join(' ').contains("GIF"));
    ASSERT_GE(settingsEnabled.size(), 4u);
    // Only the first four formats are compared, as more may follow them. TIFF and the fourth have
    // no settings; JPEG and the third do.
    EXPECT_EQ(std::vector<bool>(settingsEnabled.begin(), settingsEnabled.begin() + 4),
              (std::vector<bool>{false, true, true, false}));
    // Saving does not record a recent file.
    for (const awString::IString& recent : TpSketchWindowController::recentFiles())
        EXPECT_NE(recent.asUTF8(), fixture.folder / "out.jpg");
}

TEST(TpQtSystemFileBrowserControllerImpl, OpenPanelRecordsTheFileAndCancelChoosesNothing)
{
    PanelFixture fixture;
    const std::string file = fixture.folder / "picture.png";
    // The panel only has to find the file, so its content need not be a picture. The stream is a
    // temporary and closes at the end of the line, before the panel opens.
    std::ofstream(file) << "x";
    TpQtSystemFileBrowserControllerImpl::sSetDialogHook([&](QFileDialog& dialog) {
        // The typing below needs Qt's own dialog, whose fields can be found as children.
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_TRUE(dialog.nameFilters().join(' ').contains("*.PNG"));
        whenShown<QFileDialog>(dialog, [&](QFileDialog& shown) {
            QLineEdit* name = nameField(shown);
            ASSERT_NE(name, nullptr);
            QTest::keyClicks(name, QStringLiteral("picture.png"));
            QTest::keyClick(name, Qt::Key_Return);
        });
    });
    TpFileBrowserController browser;
    browser.setDefaultDirectory(awString::IString(fixture.folder.path().c_str(), awString::eUTF8));
    ASSERT_TRUE(browser.showOpen());
    EXPECT_EQ(browser.getFilePath().asUTF8(), file);
    // A newly opened file is at the end of the recent list.
    EXPECT_EQ(TpSketchWindowController::recentFiles().back().asUTF8(), file);

    TpQtSystemFileBrowserControllerImpl::sSetDialogHook(
        [](QFileDialog& dialog) { whenShown<QFileDialog>(dialog, [](QFileDialog& shown) { shown.reject(); }); });
    TpFileBrowserController cancelled;
    EXPECT_FALSE(cancelled.showOpen());
}

TEST(TpQtSystemFileBrowserControllerImpl, OptionsDialogEditsTheExportSettings)
{
    PanelFixture fixture;
    awQuickTimeImageIO::ExportSettings& settings = awImageFileManager::makeMeTheOne()->exportSettings();
    // A copy, while settings refers to the manager's live values. The copy is written back at the
    // end, so that other tests do not inherit the qualities set here.
    const awQuickTimeImageIO::ExportSettings old = settings;

    // A noisy picture, so that the quality shows in the file size.
    aw::Reference<ilSPMemoryImg> image = new ilSPMemoryImg(ilSize(64, 64, 1, 4), ilUChar, ilInterleaved);
    auto* bytes = static_cast<std::uint8_t*>(image->getDataPtr());
    // The generator's sequence is fixed by the C++ standard, so the same seed gives the same
    // picture on every platform.
    std::mt19937 random(7);
    for (int i = 0; i < 64 * 64; ++i) {
        for (int c = 0; c < 3; ++c)
            bytes[i * 4 + c] = static_cast<std::uint8_t>(random());
        // Each pixel takes four bytes, so pixel 10 has bytes 40 to 43. The last of them stays at
        // 255 and the noise goes into the first three.
        bytes[i * 4 + 3] = 255;
    }
    // Sets the quality through the dialog, saves the picture and returns the file's size. The save
    // is given no quality, so a difference in size shows that it uses the setting the dialog
    // wrote.
    auto sizeAt = [&](int quality, const char* name) {
        TpQtSystemFileBrowserControllerImpl::sSetOptionsDialogHook([quality](QDialog& dialog) {
            whenShown<QDialog>(dialog, [quality](QDialog& shown) {
                auto* value = shown.findChild<QSpinBox*>(QStringLiteral("optionValue"));
                ASSERT_NE(value, nullptr);
                EXPECT_EQ(value->maximum(), 100);
                value->setValue(quality);
                shown.accept();
            });
        });
        EXPECT_TRUE(TpQtSystemFileBrowserControllerImpl::sRunOptionsDialog("JPEG", nullptr));
        EXPECT_EQ(settings.jpegQuality, quality);
        const std::string path = fixture.folder / name;
        EXPECT_TRUE(awImageFileManager::makeMeTheOne()->saveFlattenedImageToFile(
            *image, awOS::Filename(awString::IString(path.c_str(), awString::eUTF8)), awString::CString("JPEG"),
            nullptr));
        return std::filesystem::file_size(path);
    };
    // C++ does not fix which call runs first. That does no harm, because each one sets its own
    // quality and writes its own file.
    EXPECT_LT(sizeAt(50, "q50.jpg"), sizeAt(90, "q90.jpg"));

    // PNG compression 0 to 9; Cancel keeps the old value.
    settings.pngCompression = 6;
    TpQtSystemFileBrowserControllerImpl::sSetOptionsDialogHook([](QDialog& dialog) {
        whenShown<QDialog>(dialog, [](QDialog& shown) {
            auto* value = shown.findChild<QSpinBox*>(QStringLiteral("optionValue"));
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->maximum(), 9);
            // Differs from the 6 set above, so a value written in spite of the cancel would be
            // noticed.
            value->setValue(1);
            shown.reject();
        });
    });
    EXPECT_FALSE(TpQtSystemFileBrowserControllerImpl::sRunOptionsDialog("PNG", nullptr));
    EXPECT_EQ(settings.pngCompression, 6);
    settings = old;
}

// --- The window controller

#include "TpQtSketchWindowController.h"
#include "awAlertMessage.h"

#include <QMainWindow>

namespace {

// Answers alerts at once with press and keeps their titles, so a prompt returns without anyone at
// the screen. Set press before the call that asks.
class AnsweringAlerts final : public awAlertBackend {
public:
    AnsweringAlerts() { awAlertMessage::setBackend(this); }
    ~AnsweringAlerts() override { awAlertMessage::setBackend(nullptr); }
    int run(const Request& request) override
    {
        titles.push_back(request.title.asUTF8());
        return press;
    }
    void beep() override {}
    int press = 0;
    std::vector<std::string> titles;
};

} // namespace

TEST(TpQtSketchWindowController, TitleFullScreenPromptsAndMenus)
{
    InteractiveApp app;
    TpQtSketchWindowController controller;
    ASSERT_TRUE(controller.init());
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    // The [*] is Qt's placeholder for the modified mark. windowTitle returns it as written, and
    // the window shows an asterisk there only while it is marked as modified.
    EXPECT_EQ(window->windowTitle().toStdString(), "Untitled @ 100.0 %[*]");
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(window->windowFilePath().isEmpty());
    controller.setDocumentEdited(true);
    EXPECT_TRUE(window->isWindowModified());

    // The canvas reaches the window through TpCanvasWindow.
    ASSERT_EQ(TpCanvasWindow::sInstalled(), &controller);
    // The title shows the factor as a percentage with one decimal: 0.198 becomes 19.8 %.
    TpCanvasWindow::sInstalled()->setZoomLevel(0.198f);
    EXPECT_EQ(window->windowTitle().toStdString(), "Untitled @ 19.8 %[*]");
    EXPECT_TRUE(controller.showWindow());
    TpCanvasWindow::sInstalled()->setFullScreen(true);
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_TRUE(controller.isFullScreen());
    TpCanvasWindow::sInstalled()->setFullScreen(false);
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_FALSE(controller.isFullScreen());
    // A general reset puts the window back: out of full screen, on the screen's free area.
    TpCanvasWindow::sInstalled()->setFullScreen(true);
    // Called while the window is in full screen, so that the two checks below can tell whether the
    // reset reached the controller.
    awPersistentData::reset(8);
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_FALSE(controller.isFullScreen());
    EXPECT_EQ(*awUserPreferenceInt::sGet(L"Last Open Save Panel"), 1);

    // The menu bar is pruned at start-up; the services and the system panels are installed.
    auto* main = qobject_cast<QMainWindow*>(window);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->menuBar(), controller.menus()->menuBar());
    // A pruned item shows that init has already run the start-up preparation; the test did not
    // call it.
    EXPECT_EQ(controller.menus()->action("onHelpReportBug"), nullptr);
    EXPECT_TRUE(TpServiceLink::sCanPerform(TpServiceLink::eHelpIndex));
    EXPECT_FALSE(controller.isCloudFile(awString::IString(L"/a.tif")));

    AnsweringAlerts alerts;
    alerts.press = 2;
    // Answer 2 to the closing prompt comes back as -1, while answer 0 to the revert prompt comes
    // back as 0.
    EXPECT_EQ(controller.promptToSaveChanges(TpSketchWindowController::eCloseWindow), -1);
    alerts.press = 0;
    EXPECT_EQ(controller.promptToSaveChanges(TpSketchWindowController::eCloseForRevert), 0);
    // Two titles for two prompts: each asked once, and the reason passed in chose the wording.
    EXPECT_EQ(alerts.titles, (std::vector<std::string>{"Do you want to save changes to this document before closing?",
                                                       "Revert to saved version of this document?"}));
}

TEST(TpQtSketchWindowController, RecordingPanelsAskForZipOrXml)
{
    InteractiveApp app;
    awTest::TempFolder folder("vqRecordings");
    TpQtSketchWindowController controller;
    ASSERT_TRUE(controller.init());
    QStringList filters;
    TpQtSketchWindowController::sSetRecordingPanelHook([&](QWidget& widget) {
        // The hook is handed a plain widget. The cast holds because both recording panels are file
        // dialogs.
        auto& panel = static_cast<QFileDialog&>(widget);
        filters = panel.nameFilters();
        // The folder is set on the panel itself, so that the typed name lands in the temporary
        // folder.
        panel.setDirectory(QString::fromStdString(folder.path()));
        whenShown<QFileDialog>(panel, [](QFileDialog& shown) {
            QLineEdit* name = nameField(shown);
            ASSERT_NE(name, nullptr);
            QTest::keyClicks(name, QStringLiteral("take"));
            QTest::keyClick(name, Qt::Key_Return);
        });
    });
    awString::IString path;
    ASSERT_TRUE(controller.promptForSaveRecordingFile(path));
    // "take" has no extension and the single filter allows both kinds, so the panel has to settle
    // on one: xml.
    EXPECT_EQ(std::string(path.asUTF8()), folder / "take.xml");
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters[0].contains("*.zip") && filters[0].contains("*.xml"));
    // Replaces the typing hook before the open panel is asked for. Rejecting is what Cancel does,
    // and the prompt must then return false.
    TpQtSketchWindowController::sSetRecordingPanelHook(
        [](QWidget& widget) { whenShown<QFileDialog>(static_cast<QFileDialog&>(widget), [](QFileDialog& s) { s.reject(); }); });
    EXPECT_FALSE(controller.promptForOpenRecordingFile(path));
    // The hook is static and would stay in force for later tests.
    TpQtSketchWindowController::sSetRecordingPanelHook(nullptr);
}
