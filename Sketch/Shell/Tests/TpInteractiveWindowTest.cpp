// The portable side of the interactive window: the title and the save-changes question, the
// gallery thumbnail sizes, the save panel's formats, the remembered tool windows, the file
// browsers' ask-again loop and the controller as the canvas's window.

#include "FakeLinks.h"
#include "TpFileBrowserController.h"
#include "TpModelessDialogManager.h"
#include "TpSavePanelFormats.h"
#include "TpSketchWindowTexts.h"
#include "WindowControllerTestSupport.h"
#include "awImageFileManager.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <set>

using namespace WindowControllerTestSupport;

namespace interactivewindowtest {

std::string utf8(const awString::IString& text) { return text.asUTF8(); }

// A window that takes full screen when allowed to, and a title built as the platform's is.
class FakeWindowController final : public TpSketchWindowController {
public:
    bool init() override { return true; }
    bool showWindow() override { return true; }
    void closeWindow() override {}
    int promptToSaveChanges(CloseDocumentReason) override { return eAnswerCancel; }
    bool makeWindowFullScreen(bool on) override
    {
        // Noted before the answer, so refused requests are listed too.
        requests.push_back(on);
        return !refuses;
    }
    // The text is stored only when the controller calls this, so a test reading `title` also
    // proves that the change was passed on to the window.
    void updateWindowTitle() override { title = utf8(windowTitleText()); }
    bool promptForOpenRecordingFile(awString::IString&) override { return false; }
    bool promptForSaveRecordingFile(awString::IString&) override { return false; }

    bool refuses = false;
    std::vector<bool> requests;
    std::string title;
};

} // namespace interactivewindowtest

using namespace interactivewindowtest;

// The zoom is a factor shown as a percentage with one decimal, so 0.198 becomes 19.8 %. An empty
// name reads "Untitled", and the read-only and cloud marks stand between the name and the zoom.
TEST(TpSketchWindowTexts, TitleNamesTheDocumentAndTheZoom)
{
    EXPECT_EQ(utf8(TpSketchWindowTexts::windowTitle(awString::IString(), false, false, 1.0f)), "Untitled @ 100.0 %");
    EXPECT_EQ(utf8(TpSketchWindowTexts::windowTitle(wide("a"), true, false, 1.0f)), "a [Read Only] @ 100.0 %");
    EXPECT_EQ(utf8(TpSketchWindowTexts::windowTitle(wide("drawing.tif"), false, false, 0.198f)),
              "drawing.tif @ 19.8 %");
    EXPECT_EQ(utf8(TpSketchWindowTexts::windowTitle(wide("c.tif"), false, true, 2.0f)), "c.tif (iCloud) @ 200.0 %");
    EXPECT_EQ(utf8(TpSketchWindowTexts::displayName(wide("/home/u/drawing.tif"))), "drawing.tif");
}

TEST(TpSketchWindowTexts, ControllerIsTheCanvasWindowAndItsZoomReachesTheTitle)
{
    FakeWindowController controller;
    // Constructing the controller is enough to install it; nothing else in the test does so.
    ASSERT_EQ(TpCanvasWindow::sInstalled(), &controller);
    TpCanvasWindow::sInstalled()->setZoomLevel(0.198f);
    EXPECT_EQ(controller.title, "Untitled @ 19.8 %");
    EXPECT_EQ(TpCanvasWindow::sInstalled()->rotateCanvasInForce(), TpApplication::theOne()->rotateCanvasInForce());
    {
        FakeWindowController newer;
        EXPECT_EQ(TpCanvasWindow::sInstalled(), &newer);
    }
    // The newer window replaced the older one for good: when it goes, the slot becomes empty and
    // does not fall back to `controller`, which is still alive.
    EXPECT_EQ(TpCanvasWindow::sInstalled(), nullptr);
}

// makeWindowFullScreen answers whether the request was carried out, not which state the window is
// in: leaving full screen also returns true. The controller takes over the requested state only on
// that answer, so the refused third request leaves it windowed.
TEST(TpSketchWindowTexts, FullScreenKeepsWhatTheWindowReports)
{
    FakeWindowController controller;
    TpCanvasWindow::sInstalled()->setFullScreen(true);
    EXPECT_TRUE(controller.isFullScreen());
    TpCanvasWindow::sInstalled()->setFullScreen(false);
    EXPECT_FALSE(controller.isFullScreen());
    controller.refuses = true;
    TpCanvasWindow::sInstalled()->setFullScreen(true);
    EXPECT_FALSE(controller.isFullScreen());
    EXPECT_EQ(controller.requests, (std::vector<bool>{true, false, true}));
}

namespace interactivewindowtest {

// Answers the box with a scripted button index and keeps the request.
class PressingAlerts final : public awAlertBackend {
public:
    PressingAlerts() { awAlertMessage::setBackend(this); }
    ~PressingAlerts() override { awAlertMessage::setBackend(nullptr); }
    int run(const Request& r) override
    {
        // A copy is kept so that the texts can be checked after the question has been answered.
        request = r;
        return press;
    }
    void beep() override {}
    int press = 0;
    Request request;
};

} // namespace interactivewindowtest

// Presses every button of every question in turn and checks both the wording and the number the
// caller gets.
TEST(TpSketchWindowTexts, SaveChangesQuestionForEachReason)
{
    using C = TpSketchWindowController;
    PressingAlerts alerts;
    struct Case {
        C::CloseDocumentReason reason;
        const char* title;
        const char* message;
        std::vector<std::string> buttons;
        // The answer for each button, by position. Save gives 1, Don't Save 0 and Cancel -1. The
        // OK of the revert question gives 0 like Don't Save, since both let the changes go.
        std::vector<int> answers;
    };
    // Must outlive `cases`, which keep only a pointer into this string.
    const std::string ifNot = "If you don't save, your changes will be lost.";
    const Case cases[] = {
        {C::eCloseForRevert, "Revert to saved version of this document?", "Reverting will lose your current changes.",
         {"OK", "Cancel"}, {0, -1}},
        {C::eCloseForSnapshot,
         "A screen capture image is being opened. Do you want to save changes to the current document before closing?",
         ifNot.c_str(), {"Save", "Don't Save", "Cancel"}, {1, 0, -1}},
        {C::eCloseWindow, "Do you want to save changes to this document before closing?", ifNot.c_str(),
         {"Save", "Don't Save", "Cancel"}, {1, 0, -1}},
        {C::eCloseForOpen, "Do you want to save changes to this document before closing?", ifNot.c_str(),
         {"Save", "Don't Save", "Cancel"}, {1, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        for (std::size_t press = 0; press < c.answers.size(); ++press) {
            alerts.press = static_cast<int>(press);
            EXPECT_EQ(TpSketchWindowTexts::askSaveChanges(c.reason), c.answers[press]);
        }
        EXPECT_EQ(utf8(alerts.request.title), c.title);
        EXPECT_EQ(utf8(alerts.request.message), c.message);
        // Fatal on a mismatch, because the loop below indexes the expected buttons by the
        // request's count.
        ASSERT_EQ(alerts.request.count, static_cast<int>(c.buttons.size()));
        for (int i = 0; i < alerts.request.count; ++i)
            EXPECT_EQ(utf8(alerts.request.titles[i]), c.buttons[i]);
        // Escape presses the button of kind Cancel, which answers -1.
        EXPECT_EQ(alerts.request.buttons[alerts.request.count - 1], awAlertMessage::eCancel);
        // A backend answer outside the buttons is the default one.
        alerts.press = 7;
        // With 7 the revert question gives 0, as its OK does, and the other three give 1, as Save
        // does.
        EXPECT_EQ(TpSketchWindowTexts::askSaveChanges(c.reason), c.answers[0]);
    }
}

TEST(TpSketchWindowTexts, ThumbnailAndPreviewSizes)
{
    using TpSketchWindowTexts::PictureSize;
    // The longer side takes the limit and the other follows in proportion, rounded to the nearest:
    // 256 * 1000 / 3000 is 85.3 and gives 85, while 128 * 1000 / 3000 is 42.7 and gives 43.
    EXPECT_EQ(TpSketchWindowTexts::thumbnailSize(3000, 1000, 256), (PictureSize{256, 85}));
    EXPECT_EQ(TpSketchWindowTexts::thumbnailSize(3000, 1000, 128), (PictureSize{128, 43}));
    // In proportion the width would be 256 / 5000, about 0.05; a side never drops below one pixel.
    EXPECT_EQ(TpSketchWindowTexts::thumbnailSize(1, 5000, 256), (PictureSize{1, 256}));
    EXPECT_EQ(TpSketchWindowTexts::thumbnailSize(1, 5000, 128), (PictureSize{1, 128}));
    // Only the orientation of the picture counts here, not its proportions: a 3:1 picture still
    // gets a 4:3 area.
    EXPECT_EQ(TpSketchWindowTexts::previewComputedSize(3000, 1000), (PictureSize{1024, 768}));
    EXPECT_EQ(TpSketchWindowTexts::previewComputedSize(1000, 3000), (PictureSize{768, 1024}));
    // Takes no picture size, so this one is upright even for a wide picture.
    EXPECT_EQ(TpSketchWindowTexts::previewStoredSize(), (PictureSize{768, 1024}));
}

// --- Save panel formats

namespace interactivewindowtest {

// Claims to write exactly the types it is given, so a test can decide which rows of the format
// table survive.
class FakeRegistry final : public awImageFileManager {
public:
    explicit FakeRegistry(std::set<std::string> types) : awImageFileManager(false), m_types(std::move(types)) {}
    bool canWriteImageFileType(const awString::CString& type) override { return m_types.count(type.asChar()) != 0; }

private:
    std::set<std::string> m_types;
};

std::vector<std::string> titles(const std::vector<const TpSavePanelFormats::Format*>& rows)
{
    std::vector<std::string> out;
    for (const auto* row : rows)
        out.push_back(row->title);
    return out;
}

} // namespace interactivewindowtest

// The registry is only asked whether it can write each type, so the order has to come from the
// format table. The fake holds its types in a sorted set, and the second registry names PNG first,
// yet TIFF leads both lists.
TEST(TpSavePanelFormats, OffersWhatTheRegistryWritesInTheTablesOrder)
{
    FakeRegistry all({"TIFF", "JPEG", "PNG", "BMP", "PSD", "TZD", "GIF", "QVX"});
    const auto rows = TpSavePanelFormats::offered(all);
    // No GIF, no mobile (QVX) item; TZD right after PSD.
    EXPECT_EQ(titles(rows),
              (std::vector<std::string>{"TIFF", "JPEG", "PNG", "BMP", "Adobe Photoshop PSD", "Tamzo TZD"}));
    std::vector<bool> settings;
    for (const auto* row : rows)
        settings.push_back(TpSavePanelFormats::hasSettings(*row));
    // In the order of the rows above: only JPEG and PNG have settings.
    EXPECT_EQ(settings, (std::vector<bool>{false, true, true, false, false, false}));

    FakeRegistry some({"PNG", "TIFF", "PSD"});
    const auto fewer = TpSavePanelFormats::offered(some);
    EXPECT_EQ(titles(fewer), (std::vector<std::string>{"TIFF", "PNG", "Adobe Photoshop PSD"}));
    // The index counts the offered rows, not the table's: PSD is at 4 in the full list but at 2
    // here.
    EXPECT_EQ(TpSavePanelFormats::indexOfTitle(fewer, wide("Adobe Photoshop PSD")), 2);
    EXPECT_EQ(TpSavePanelFormats::indexOfTitle(fewer, wide("PNG")), 1);
    // A title matching nothing (JPEG is not offered here) selects TIFF.
    EXPECT_EQ(TpSavePanelFormats::indexOfTitle(fewer, wide("JPEG")), 0);
    // With no rows there is no TIFF to fall back on, so callers must be ready for -1.
    EXPECT_EQ(TpSavePanelFormats::indexOfTitle({}, wide("TIFF")), -1);

    // Each extension is given in lower and in upper case.
    EXPECT_EQ(utf8(TpSavePanelFormats::filterPatterns(*rows[1])), "*.jpg *.jpeg *.jpe *.JPG *.JPEG *.JPE");

    // The application's own registry writes at least the single-picture formats.
    const auto real = TpSavePanelFormats::offered(*awImageFileManager::makeMeTheOne());
    const auto realTitles = titles(real);
    for (const char* title : {"TIFF", "JPEG", "PNG", "BMP"})
        EXPECT_NE(std::find(realTitles.begin(), realTitles.end(), title), realTitles.end()) << title;
}

TEST(TpSavePanelFormats, DefaultTitleFollowsTheDocumentPreference)
{
    // Points at the live preference, so each write below takes effect at once and lasts beyond the
    // test unless it is put back.
    bool* tiff = awUserPreferenceBool::sGet(L"Default save format is Tiff");
    const bool old = *tiff;
    *tiff = true;
    EXPECT_EQ(utf8(TpSavePanelFormats::defaultTitle()), "TIFF");
    *tiff = false;
    EXPECT_EQ(utf8(TpSavePanelFormats::defaultTitle()), "Adobe Photoshop PSD");
    *tiff = old;
}

// --- Remembered windows

namespace interactivewindowtest {

// A snapshot of the remembered layout, taken before and after a reset. The test refers to entries
// by index, so the order in which readState fills them is part of the contract with its case
// table.
struct DialogState {
    // Index 2 holds the brush palette's size, not a position; it is kept here because it is reset
    // together with the brush positions.
    awPoint positions[8];
    bool visible[6];
    int docks[2];
};

DialogState readState(TpModelessDialogManager& m)
{
    DialogState s{};
    m.getBrushEditorPosition(s.positions[0].x, s.positions[0].y);
    m.getBrushPalettePosition(s.positions[1].x, s.positions[1].y);
    m.getBrushPaletteSize(s.positions[2].x, s.positions[2].y);
    m.getFerloLibraryPosition(s.positions[3].x, s.positions[3].y);
    m.getColorEditorPosition(s.positions[4].x, s.positions[4].y);
    m.getLayersEditorPosition(s.positions[5].x, s.positions[5].y);
    m.getImageColorEditorPosition(s.positions[6].x, s.positions[6].y);
    m.getToolPalettePosition(s.positions[7].x, s.positions[7].y);
    s.visible[0] = m.getBrushEditorVisible();
    s.visible[1] = m.getBrushPaletteVisible();
    s.visible[2] = m.getFerloLibraryVisible();
    s.visible[3] = m.getColorEditorVisible();
    s.visible[4] = m.getLayersEditorVisible();
    s.visible[5] = m.getToolPaletteVisible();
    s.docks[0] = m.getBrushPaletteDockPosition();
    s.docks[1] = m.getToolPaletteDockPosition();
    return s;
}

// Gives every remembered value something a reset would change. The numbers all differ, so a
// mixed-up getter or setter shows, and the visibilities are the reverse of the fresh ones: the
// brush and tool palettes are hidden and the others shown.
void moveEverything(TpModelessDialogManager& m)
{
    m.setBrushEditorPosition(1, 2);
    m.setBrushPalettePosition(3, 4);
    m.setBrushPaletteSize(5, 6);
    m.setFerloLibraryPosition(7, 8);
    m.setColorEditorPosition(9, 10);
    m.setLayersEditorPosition(11, 12);
    m.setImageColorEditorPosition(13, 14);
    m.setImageColorEditorSize(15, 16);
    m.setToolPalettePosition(17, 18);
    m.setBrushEditorVisible(true);
    m.setBrushPaletteVisible(false);
    m.setFerloLibraryVisible(true);
    m.setColorEditorVisible(true);
    m.setLayersEditorVisible(true);
    m.setToolPaletteVisible(false);
    m.setBrushPaletteDockPosition(9);
    m.setToolPaletteDockPosition(9);
}

} // namespace interactivewindowtest

TEST(TpModelessDialogManager, FreshPreferencesReopenTheBrushAndToolPalettesOnly)
{
    TpModelessDialogManager& manager = TpModelessDialogManager::theOne();
    // The manager and its preferences are shared by the whole process, so the test starts from the
    // defaults and puts them back at its end.
    awPersistentData::reset(awPersistentData::eResetWindowLayout);
    int x = 0, y = 0;
    manager.getColorEditorPosition(x, y);
    // A window without a stored place reports this marker in both coordinates, so callers must
    // test for it before using them as a position.
    EXPECT_EQ(x, TpModelessDialogManager::kNeverPlaced);
    EXPECT_EQ(y, TpModelessDialogManager::kNeverPlaced);

    FakePanelLink panels;
    TpPanelLink::sInstall(&panels);
    manager.restoreStatesAtStartup();
    std::vector<int> shown;
    // Collects in the order of the panel enumeration, which is also the order of the expected
    // list.
    for (int p = 0; p < TpPanelLink::ePanelCount; ++p)
        if (panels.visible[p])
            shown.push_back(p);
    EXPECT_EQ(shown, (std::vector<int>{TpPanelLink::eBrushPalette, TpPanelLink::eToolPalette}));

    // What the panel link records for the next start is stored here.
    manager.persistVisible(TpPanelLink::eMarkerColorLibrary);
    // The colour pad's visibility is not remembered, so this call leaves no trace. The marker
    // library's is, under the Ferlo library's setting.
    manager.persistVisible(TpPanelLink::eColorPad);
    EXPECT_TRUE(manager.getFerloLibraryVisible());
    EXPECT_FALSE(manager.isVisible(TpPanelLink::eColorPad));
    // Takes the link away before the local `panels` goes out of scope.
    TpPanelLink::sInstall(nullptr);
    manager.restoreStatesAtStartup(); // without a link: nothing, no crash
    awPersistentData::reset(awPersistentData::eResetWindowLayout);
}

TEST(TpModelessDialogManager, ResetsWholeGroups)
{
    TpModelessDialogManager& manager = TpModelessDialogManager::theOne();
    awPersistentData::reset(awPersistentData::eResetWindowLayout);
    // Measured after a reset instead of written out, so the cases below follow the defaults if
    // these change.
    const DialogState fresh = readState(manager);
    EXPECT_EQ(fresh.docks[0], 4);
    EXPECT_EQ(fresh.docks[1], 1);
    EXPECT_EQ(*awUserPreferencePoint::sGet(L"Color Editor Palette Size"), (awPoint{0, 180}));

    struct Case {
        awPersistentData::PrefResetType type;
        std::vector<int> resetPositions; // indexes into DialogState::positions
        std::vector<int> resetVisible;
        std::vector<int> resetDocks;
    };
    // Each type is one bit. 1 resets the brush windows, 2 the library and the colour editor, 8 the
    // layers, image colour and tool windows, and 16 all of them; 4 touches nothing that is watched
    // here.
    const Case cases[] = {
        {16, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5}, {0, 1}},
        {2, {3, 4}, {2, 3}, {}},
        {1, {0, 1, 2}, {0, 1}, {0}},
        {8, {5, 6, 7}, {4, 5}, {1}},
        {4, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Needed in each round, because the previous reset has put part of the layout back.
        moveEverything(manager);
        *awUserPreferencePoint::sGet(L"Color Editor Size") = awPoint{1, 1};
        const DialogState moved = readState(manager);
        awPersistentData::reset(c.type);
        const DialogState after = readState(manager);
        for (int i = 0; i < 8; ++i) {
            // Listed entries must be back at the default and all others must keep the moved value,
            // so a reset that reaches too far fails as well. For type 2, positions 3 and 4 go back
            // while 0, 1, 2, 5, 6 and 7 stay.
            const bool reset = std::count(c.resetPositions.begin(), c.resetPositions.end(), i) != 0;
            EXPECT_EQ(after.positions[i], reset ? fresh.positions[i] : moved.positions[i]) << "position " << i;
        }
        for (int i = 0; i < 6; ++i) {
            const bool reset = std::count(c.resetVisible.begin(), c.resetVisible.end(), i) != 0;
            EXPECT_EQ(after.visible[i], reset ? fresh.visible[i] : moved.visible[i]) << "visible " << i;
        }
        for (int i = 0; i < 2; ++i) {
            const bool reset = std::count(c.resetDocks.begin(), c.resetDocks.end(), i) != 0;
            EXPECT_EQ(after.docks[i], reset ? fresh.docks[i] : moved.docks[i]) << "dock " << i;
        }
        // 0x12 is 16 | 2, the two types that reach the colour windows. The editor's size is not
        // part of DialogState and is therefore checked on its own.
        const bool colorGroup = (c.type & 0x12) != 0;
        EXPECT_EQ(*awUserPreferencePoint::sGet(L"Color Editor Size"),
                  colorGroup ? (awPoint{32767, 32767}) : (awPoint{1, 1}));
    }
    awPersistentData::reset(awPersistentData::eResetWindowLayout);
}

// --- File browsers

namespace interactivewindowtest {

// The system panels as a script: each question is logged and answered from the script.
struct PanelScript {
    std::vector<std::string> log;
    int answer = TpFileBrowserControllerImpl::eChosen;
    std::string path = "/chosen/file.tif";
};

// Keeps a reference to the fixture's script, because the factory makes a new panel object on each
// call and the log has to outlive them all.
class ScriptedSystemPanels final : public TpSystemFileBrowserControllerImpl {
public:
    explicit ScriptedSystemPanels(PanelScript& script) : m_script(script) {}
    int showOpen() override { return answer("open in " + utf8(m_defaultDirectory)); }
    int showSave(bool asCopy) override
    {
        return answer("save " + utf8(m_defaultName) + " in " + utf8(m_defaultDirectory) + (asCopy ? " copy" : ""));
    }

private:
    int answer(const std::string& what)
    {
        m_script.log.push_back(what);
        // The path is filled in for a chosen file only, so a test can tell a cancelled question
        // from one that returned a name.
        if (m_script.answer == eChosen)
            m_filePath = wide(m_script.path);
        return m_script.answer;
    }
    PanelScript& m_script;
};

struct GalleryScript {
    std::vector<int> results; // the dialog's answers, in turn
    std::string selected;
    int runs = 0;
};

class FakeGallery final : public TpGalleryFileBrowserControllerImpl {
public:
    explicit FakeGallery(GalleryScript& script) : m_script(script) {}

protected:
    int runGalleryDialog(bool, const awString::IString&, bool, awString::IString& selected) override
    {
        // Filled in whatever the answer is, so the browser has to judge by the result and not by
        // whether a path came back.
        selected = wide(m_script.selected);
        // Throws when the dialog is run more often than the script foresees, which turns an
        // unwanted repeat into a failed test.
        return m_script.results.at(m_script.runs++);
    }

private:
    GalleryScript& m_script;
};

// Installs scripted panels for each test and offers no gallery until a test calls offerGallery.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory captures the fixture and is stored globally, so TearDown has to remove it
        // before the fixture is gone.
        TpSystemFileBrowserControllerImpl::sSetFactory(
            [this] { return std::make_unique<ScriptedSystemPanels>(system); });
    }
    void TearDown() override
    {
        TpSystemFileBrowserControllerImpl::sSetFactory(nullptr);
        TpGalleryFileBrowserControllerImpl::sSetFactory(nullptr);
    }
    void offerGallery()
    {
        TpGalleryFileBrowserControllerImpl::sSetFactory([this] { return std::make_unique<FakeGallery>(gallery); });
    }
    PanelScript system;
    GalleryScript gallery;
};

} // namespace interactivewindowtest

TEST_F(BrowserTest, WithoutACloudEveryQuestionUsesTheSystemPanels)
{
    FakeWindowController controller;
    awString::IString path;
    EXPECT_TRUE(controller.promptForOpenFile(wide("/pictures"), path, wide("Add Image")));
    EXPECT_EQ(utf8(path), "/chosen/file.tif");
    EXPECT_TRUE(controller.promptForSaveFile(wide("/out"), wide("Image001.psd"), path, true));
    system.answer = TpFileBrowserControllerImpl::eCancelled;
    // A marker that shows whether a cancelled question writes to the caller's path.
    path = wide("untouched");
    EXPECT_FALSE(controller.promptForSaveFile(wide("/out"), wide("b.tif"), path, false));
    EXPECT_EQ(utf8(path), "untouched");
    // A system panel that asks to be asked again would loop for ever: cancelled.
    system.answer = TpFileBrowserControllerImpl::eAskSystem;
    EXPECT_FALSE(controller.promptForOpenFile(wide("/x"), path, awString::IString()));
    // One entry per question: the last one, answered with eAskSystem, was not repeated. The suffix
    // " copy" appears only where the save was asked for as a copy.
    EXPECT_EQ(system.log, (std::vector<std::string>{"open in /pictures", "save Image001.psd in /out copy",
                                                    "save b.tif in /out", "open in /x"}));
    EXPECT_EQ(gallery.runs, 0);

    // No platform panels at all (a run without a window): nothing is chosen.
    TpSystemFileBrowserControllerImpl::sSetFactory(nullptr);
    EXPECT_FALSE(controller.promptForOpenFile(wide("/x"), path, awString::IString()));
}

TEST_F(BrowserTest, TheGalleryHandsOverToTheSystemPanelWithItsName)
{
    offerGallery();
    // The answer for going to the local files: the browser must then ask the system panel within
    // the same showSave call.
    gallery.results = {3};
    gallery.selected = "/cloud/Documents/typed name.tif";
    TpFileBrowserController browser;
    browser.setDefaultDirectory(wide("/home"));
    browser.setDefaultName(wide("Image000.tif"));
    EXPECT_TRUE(browser.showSave(false));
    EXPECT_EQ(utf8(browser.getFilePath()), "/chosen/file.tif");
    // Only the last part of the gallery's path is carried over. It replaces the default name
    // Image000.tif, while the folder stays /home and not the cloud's.
    EXPECT_EQ(system.log, (std::vector<std::string>{"save typed name.tif in /home"}));
}

TEST_F(BrowserTest, GalleryAnswers)
{
    offerGallery();
    struct Case {
        int result;
        const char* selected;
        bool chosen;
    };
    const Case cases[] = {
        {1, "/cloud/a.tif", true}, // OK with an image
        {1, "", false},            // OK without one counts as cancelled
        {0, "/cloud/a.tif", false},
        {2, "/cloud/a.tif", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // Starts the script afresh with a single answer, so a second run of the dialog in any case
        // would throw.
        gallery = GalleryScript{{c.result}, c.selected, 0};
        TpFileBrowserController browser;
        EXPECT_EQ(browser.showOpen(), c.chosen);
        if (c.chosen) {
            EXPECT_EQ(utf8(browser.getFilePath()), c.selected);
        }
    }
    // None of these answers, not even a cancelled gallery, leads on to the system panels.
    EXPECT_TRUE(system.log.empty());
}
