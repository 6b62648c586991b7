// The brush pane's logic over the factory brush library: the pane controller's brush records and
// notices, the brush palette rules and editing operations through the brush-set marking menu
// (answers scripted), message boxes, file prompts and the rename dialog answered from scripts,
// the recorded change-brush actions, and a pane view that logs what it is asked.

#include "IQuickAccessBrushesDataProvider.h"
#include "TpBrushMM.h"
#include "TpBrushPaletteControllerProxy.h"
#include "TpBrushPaneController.h"
#include "TpBrushPaneView.h"
#include "TpBrushPanelPart.h"
#include "TpBrushPersistenceHandler.h"
#include "TpRenameBrushSetController.h"

#include "ActionTestSupport.h"
#include "RecordingStrokeCalls.h"
#include "TpBrush.h"
#include "TpBrushLink.h"
#include "TpBrushManager.h"
#include "TpBrushPresetEngine.h"
#include "TpBrushPresets.h"
#include "TpChangeBrushAction.h"
#include "TpCustomBrushManager.h"
#include "TpMMControls.h"
#include "TpMarkingMenu.h"
#include "TpMemoryZazevaDeroController.h"
#include "TpPanelLinkRouter.h"
#include "TpServiceOffer.h"
#include "TpToolLink.h"
#include "awAlertMessage.h"
#include "awMarkItem.h"
#include "awMarkMenu.h"
#include "awPlaybackManager.h"
#include "awPortableMarkMenu.h"
#include "awTestFiles.h"
#include "awUITimer.h"
#include "awTestTempFolder.h"
#include "awZIPFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TpBrushPanelsTestLocal {

using awString::IString;

// The std::string is passed on as a C string, so text after an embedded NUL would be lost. The
// tests use this and utf8() to keep their expectations in plain UTF-8 strings.
IString wide(const std::string& s) { return IString(s.c_str(), awString::eUTF8); }
std::string utf8(const IString& s) { return s.asUTF8(); }

// Logs each box as "title | message" and presses the queued buttons (else the default).
class BrushPanelsAlerts final : public awAlertBackend {
public:
    // Construction installs this object as the alert backend and destruction sets the backend to
    // null instead of putting an earlier one back, so two of these must not be alive at the same
    // time.
    BrushPanelsAlerts() { awAlertMessage::setBackend(this); }
    ~BrushPanelsAlerts() override { awAlertMessage::setBackend(nullptr); }
    // The result is the index of the button within the request, not the button's own value. With
    // eCancel queued and the buttons listed as OK, Cancel, the loop matches at i = 1 and returns
    // 1. With nothing queued the first button is taken.
    int run(const Request& request) override
    {
        boxes.push_back(utf8(request.title) + " | " + utf8(request.message));
        if (answers.empty())
            return 0;
        const awAlertMessage::Button wanted = answers.front();
        // The answer leaves the queue before the search, so one that matches no button is used up
        // as well and can't be applied to the next box.
        answers.pop_front();
        for (int i = 0; i < request.count; ++i)
            if (request.buttons[i] == wanted)
                return i;
        // A wrong script marks the test as failed, yet the code under test still gets a valid
        // index and carries on. A fatal assertion can't be used here because the function returns
        // a value.
        ADD_FAILURE() << "no such button";
        return 0;
    }
    void beep() override {}
    std::vector<std::string> boxes;
    std::deque<awAlertMessage::Button> answers;
};

// The brush tool's switching, without the tool.
class BrushPanelsBrushLink final : public TpBrushLink {
public:
    // These calls forward to TpBrush's static state, so a switch made through the link is the same
    // one the tests read back with TpBrush::queueHead().
    const awBrushPreset& GetBrushPreset() override { return TpBrush::GetBrushPreset(); }
    unsigned getQueueHead() override { return TpBrush::queueHead(); }
    bool SetAndEnqueueBrush(std::uint32_t id) override { return TpBrush::SetAndEnqueueBrush(id); }
    int getCaptureMode() override { return captureMode; }
    int captureMode = 0;
};

// The marking-menu tool as far as the rules ask it.
class BrushPanelsMenuTool final : public TpMarkingMenuRole {
public:
    // This is the id under which BrushPanelsToolLink::getTool hands the menu tool out; the two
    // numbers have to stay the same.
    int getToolName() const override { return 1; }
    void* getMM(int) override { return nullptr; }
    void checkMMState(void*) override {}
    int popUp(void*, float, float) override { return 0; }
    void OnMMCmd(int) override {}
    // Tests put brush ids into the set to make them count as used in a menu, which is what turns
    // the delete rules to false.
    bool isCommandUsed(std::uint32_t id) const override { return used.count(id) != 0; }
    void notifyAllCustomBrushesDeleted() override { ++allDeleted; }
    std::set<std::uint32_t> used;
    int allDeleted = 0;
};

// A tool manager that logs what the brush logic asks of it.
class BrushPanelsToolLink final : public TpToolLink {
public:
    // The menu tool exists for the brush logic only while withMenuTool is true; any other id gives
    // null. The pointer refers to a member, so it must not be deleted or kept beyond the fixture.
    TpToolRole* getTool(int id) override { return id == 1 && withMenuTool ? &menuTool : nullptr; }
    void exitProblemModes(bool) override { log.emplace_back("exitProblemModes"); }
    void onUndo() override {}
    void onRedo() override {}
    void onCurrentLayerChanged() override {}
    // The id is written into the entry, so asking for tool 6 logs "tool 6". Calls of different
    // kinds share one list, which lets a test check their order as well as their presence.
    void makeToolCurrent(int id) override { log.push_back("tool " + std::to_string(id)); }
    void deactivateShapeTools() override { log.emplace_back("deactivateShapeTools"); }
    BrushPanelsMenuTool menuTool;
    bool withMenuTool = false;
    std::vector<std::string> log;
};

class LoggingBrushPaneView final : public TpBrushPaneView {
public:
    TpPane* pane() override { return nullptr; }
    void refreshAllBrushes() override { log.emplace_back("refreshAllBrushes"); }
    void refreshBrushGroupes() override { log.emplace_back("refreshBrushGroupes"); }
    // The force flag shows up as a suffix: brush 5 gives "updateActiveBrush 5", and
    // "updateActiveBrush 5 force" when forced. Expectations compare whole strings, so a change of
    // wording here breaks them.
    void updateActiveBrush(std::uint32_t id, bool force) override
    {
        log.push_back("updateActiveBrush " + std::to_string(id) + (force ? " force" : ""));
    }
    void updateActiveBrushGroup(int group) override { log.push_back("updateActiveBrushGroup " + std::to_string(group)); }
    void refreshBrush(std::uint32_t id) override { log.push_back("refreshBrush " + std::to_string(id)); }
    void updateBrushPreview() override { log.emplace_back("updateBrushPreview"); }
    void hideLibrary() override { log.emplace_back("hideLibrary"); }
    awUI::Rectangle getPaletteFrame() override { return awUI::Rectangle(); }
    std::vector<std::string> log;
};

// File prompts answered from the test's queue (nothing queued: Cancel).
struct BrushPanelsPrompts {
    // The queue is static because the handler that reads it is created by the installed maker, out
    // of the test's reach. It therefore outlives a test, and SetUp empties it.
    static std::deque<std::optional<std::string>>& answers()
    {
        static std::deque<std::optional<std::string>> queue;
        return queue;
    }
    static std::vector<std::string>& asked()
    {
        static std::vector<std::string> log;
        return log;
    }
};

class ScriptedBrushPersistence final : public TpBrushPersistenceHandler {
public:
    bool promptForImportFile(IString& path, TpBrushPaletteController::AMOUNT amount) override
    {
        return answer("import", path, amount);
    }
    bool promptForExportFile(IString& path, TpBrushPaletteController::AMOUNT amount) override
    {
        return answer("export", path, amount);
    }

private:
    // There are two ways to cancel. An empty queue cancels and stays empty, while a queued nullopt
    // cancels once and is removed, so a later entry answers the next prompt. On a cancel the path
    // is left untouched.
    static bool answer(const char* kind, IString& path, TpBrushPaletteController::AMOUNT amount)
    {
        // The prompt is logged before it is answered, so cancelled prompts are counted too. The
        // amount is written as its number, as in "import 2".
        BrushPanelsPrompts::asked().push_back(std::string(kind) + " " + std::to_string(amount));
        auto& queue = BrushPanelsPrompts::answers();
        // The emptiness test has to come first, since front() on an empty deque is undefined.
        if (queue.empty() || !queue.front()) {
            if (!queue.empty())
                queue.pop_front();
            return false;
        }
        path = wide(*queue.front());
        queue.pop_front();
        return true;
    }
};

// The rename dialog answered from a queue: the names it was opened with are logged.
struct BrushPanelsRenames {
    // run() is installed by its address and has no object to keep state in, so its answers and its
    // log are static and are cleared in SetUp.
    static std::deque<std::optional<std::string>>& answers()
    {
        static std::deque<std::optional<std::string>> queue;
        return queue;
    }
    static std::vector<std::string>& shown()
    {
        static std::vector<std::string> log;
        return log;
    }
    // The name is both input and output. What the dialog was opened with is logged first, because
    // an answer then overwrites it; on a cancel the name keeps its incoming value. The two
    // integers are not used.
    static bool run(IString& name, int, int)
    {
        shown().push_back(utf8(name));
        auto& queue = answers();
        if (queue.empty() || !queue.front()) {
            if (!queue.empty())
                queue.pop_front();
            return false;
        }
        name = wide(*queue.front());
        queue.pop_front();
        return true;
    }
};

// An archive as a machine without the zip programs has it.
class BrushPanelsNoZip final : public awZIPFile {
public:
    using awZIPFile::awZIPFile;
    // Creating and closing succeed while adding a file fails, so an exporter that looked only at
    // create() and close() would take the archive for a good one.
    bool create() override { return true; }
    bool close() override { return true; }
    bool addFile(const IString&) override { return false; }
    bool extractFilesTo(const IString&) override { return false; }
    bool extractFileTo(const IString&, const IString&) override { return false; }
    bool extractEntriesTo(const std::vector<IString>&, const IString&) override { return false; }
};

// Both constants have the "title | message" form that BrushPanelsAlerts::run builds, so they can
// be compared with its log entries directly.
const char kImportFailure[] = "Custom brush imports failure. | Either the brush already exists in the palette or the "
                              "file is not a valid brush file.";
// The trailing separator belongs to the expected text: the box has an empty message, and run()
// writes the separator regardless.
const char kBlankName[] = "The brush set name is already used or empty. Please rename it. | ";

class TpBrushPanelsTest : public ::testing::Test {
protected:
    // The order matters. Texture folders come before the library, the links and scripted dialogs
    // before the pane controller, and recording starts last so that nothing done here counts among
    // the actions a test reads.
    void SetUp() override
    {
        // The recording engine leaves the library empty: the factory library is built after it.
        TpCustomBrushManager& textures = TpCustomBrushManager::sInstance();
        // The texture manager is a singleton, so it is pointed at temporary folders for the length
        // of the test. Web.tif, written next, is the texture that userSet() refers to by name.
        textures.setCommonTexturesDirectory(wide(stock.path()));
        textures.setPreferenceFolder(wide(preferences.path()));
        awTest::writeFile(stock / "Web.tif", "web texture bytes");
        // The factory library, custom ids from 10001 again.
        store().reset();
        (void)TpBrushManager::instance().getQuickAccessBrushes(true);
        TpMMControls::sInit();
        TpBrushLink::sInstall(&brushLink);
        TpToolLink::sInstall(&tools);
        // These queues and logs are static and would otherwise carry leftovers from the test
        // before.
        BrushPanelsPrompts::answers().clear();
        BrushPanelsPrompts::asked().clear();
        BrushPanelsRenames::answers().clear();
        BrushPanelsRenames::shown().clear();
        TpBrushPersistenceHandler::sInstallMaker([]() -> TpBrushPersistenceHandler* { return new ScriptedBrushPersistence; });
        TpRenameBrushSetController::sInstallRunner(&BrushPanelsRenames::run);
        // Brush 0 is the known starting point. It is set before recording begins, so it leaves no
        // entry for recordedBrushes().
        ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(0));
        // The controller is a singleton; destroying it first makes instance() build a new one,
        // without the selection or the quick list of the test before.
        TpBrushPaneController::sDestroy();
        controller = TpBrushPaneController::instance();
        controller->setView(&view);
        playback = awPlaybackManager::instance();
        playback->startRecording();
    }
    // The singletons were given pointers to fixture members, which are destroyed after this
    // function. Each hook is taken out here so that none is left pointing at a dead view, link or
    // tool manager.
    void TearDown() override
    {
        playback->stopRecording();
        TpBrushPaneController::sDestroy();
        TpBrushPersistenceHandler::sInstallMaker(nullptr);
        TpRenameBrushSetController::sInstallRunner(nullptr);
        TpServiceOffer::sOfferNewCustomBrushDialog(nullptr);
        TpToolLink::sInstall(nullptr);
        TpBrushLink::sInstall(nullptr);
        awPortableMarkMenu::scriptCommands({});
        TpCustomBrushManager& textures = TpCustomBrushManager::sInstance();
        // The temporary folders go away with the fixture, so the texture manager must not keep
        // their paths.
        textures.setCommonTexturesDirectory(IString());
        textures.setPreferenceFolder(IString());
    }

    // Being static, this can be called from lambdas that capture nothing, which is how most brush
    // conditions in the tests are written.
    static TpBrushPresets& store() { return *TpBrushPresets::theOne(); }
    TpBrushPaletteController& palette() { return controller->paletteController(); }
    // The change-brush actions recorded since the test began, by brush id.
    std::vector<std::uint32_t> recordedBrushes()
    {
        // Actions of other types are skipped by the cast, and the ids come out in the order of the
        // action list. An empty result thus means that no change of brush was recorded, not that
        // nothing was recorded at all.
        std::vector<std::uint32_t> ids;
        awActionList& list = playback->getActions();
        for (int i = 0; i < list.numItems(); ++i)
            if (auto* change = dynamic_cast<TpChangeBrushAction*>(list.at(i)))
                ids.push_back(change->brushId());
        return ids;
    }
    // Makes id current and selects it in its set.
    void choose(std::uint32_t id)
    {
        // The switch goes straight to TpBrush and not through controller->changeBrush(), so it
        // adds no action and asks for no tool; tests can call this first and still expect an empty
        // record. A failed assertion here leaves only this helper, and the test body runs on.
        ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(id));
        // The set index is looked up in the library, so the selected brush and the selected set
        // agree, as the delete and copy rules need.
        palette().setSelected(static_cast<int>(id), store().getGroupIndex(id), false);
    }
    // The first brush of the library with the property, and one without it.
    template <class F>
    std::uint32_t firstBrush(F wanted)
    {
        // Sets are searched in library order and brushes in their order within the set, so the
        // result is the same on each run over the same library. If nothing matches, the test is
        // marked failed and 0 is returned, which is itself the id of a real brush.
        for (int g = 0; g < store().getGroupCount(); ++g)
            for (int i = 0; i < store().getBrushCount(g); ++i)
                if (wanted(store().getId(g, i)))
                    return store().getId(g, i);
        ADD_FAILURE() << "no such brush";
        return 0;
    }
    // One command is queued as the user's choice and the menu is started, so the chosen operation
    // has already run when this returns. A command of 0 starts the menu without running anything.
    // The position 10, 20 is checked by one of the tests.
    int menu(int command)
    {
        awPortableMarkMenu::scriptCommands({command});
        return controller->startBrushMM(10, 20);
    }
    // A user set after the selected one with n brushes copied from brush 1 (the last textured with
    // the stock "Web.tif"), selected; its index.
    int userSet(int n, bool textured)
    {
        // The anchor is the last set, so the new one lands at the end whatever is selected. With
        // 10 sets the anchor is 9, the count becomes 11 and the new index is 10.
        if (!store().insertGroup(IString(), store().getGroupCount() - 1, false)) {
            ADD_FAILURE() << "no new set";
            return -1;
        }
        const int g = store().getGroupCount() - 1;
        for (int i = 0; i < n; ++i) {
            // Each brush begins with fresh default values of the media type, so no setting carries
            // over from the one before. With n = 3 the names are "Mine 1", "Mine 2" and "Mine 3".
            awBrushPreset values = TpBrushPresetEngine::brushDefaultForMediaType(awBrushPreset::eBrush);
            values.personalizedName = wide("Mine " + std::to_string(i + 1));
            // Only the last brush gets the texture: with n = 3 that is i = 2, the brush the export
            // test looks up afterwards at position 2.
            if (textured && i == n - 1) {
                values.textureName = L"Web.tif";
                values.textureType = L"texture";
            }
            std::uint32_t id = 0;
            EXPECT_TRUE(store().createBrush(g, values, values, id, false, false, IString()));
        }
        // The first brush is selected, so n must be at least 1. It is not made the current brush;
        // a test that needs that calls choose().
        palette().setSelected(static_cast<int>(store().getId(g, 0)), g, false);
        return g;
    }
    // Compares display names over the whole library, so a brush is found even if it has moved to
    // another set or come back under a new id.
    static bool hasBrushNamed(const std::string& name)
    {
        for (int g = 0; g < store().getGroupCount(); ++g)
            for (int i = 0; i < store().getBrushCount(g); ++i)
                if (utf8(store().getBrushDisplayName(store().getId(g, i))) == name)
                    return true;
        return false;
    }

    // Members in order: the engine stand-in empties the library first.
    brushtest::RecordingStrokeCalls engine;
    awTest::TempFolder stock;
    awTest::TempFolder preferences;
    awTest::TempFolder files;
    actiontest::ScopedActionSeams seams;
    // The backend is in place from construction to destruction, so a box raised during SetUp or
    // TearDown is answered and logged too.
    BrushPanelsAlerts alerts;
    BrushPanelsBrushLink brushLink;
    BrushPanelsToolLink tools;
    LoggingBrushPaneView view;
    // The brush menu needs a current canvas controller to start. Without one it answers -1, as the
    // test outside this fixture shows.
    TpMemoryZazevaDeroController canvas;
    // Both pointers refer to singletons fetched in SetUp; the fixture does not delete them
    // directly.
    TpBrushPaneController* controller = nullptr;
    awPlaybackManager* playback = nullptr;
};

} // namespace TpBrushPanelsTestLocal

using namespace TpBrushPanelsTestLocal;

// --- Brush records

TEST_F(TpBrushPanelsTest, QuickAccessBrushesFollowTheQuickListAndRefreshOnlyWhenAsked)
{
    std::vector<BrushIconInfo> quick;
    // The second argument asks for the list to be read anew. Passing false further down returns
    // the list from the last read, even though the library has changed since.
    controller->getQuickAccessBrushes(quick, true);
    ASSERT_EQ(quick.size(), 36u);
    ASSERT_EQ(store().getQuickBrushCount(), 36);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(quick[i].id, store().getQuickBrushId(i)) << i;
    EXPECT_EQ(quick[0].id, 0u);
    EXPECT_EQ(quick[1].id, 2u);
    EXPECT_EQ(quick[35].id, 218u);
    for (const BrushIconInfo& info : quick) {
        const std::string normal = utf8(info.normalIcon);
        // The length is checked before the subtraction below, which would wrap round for a shorter
        // name and make substr throw.
        ASSERT_GT(normal.size(), 4u) << info.id;
        ASSERT_EQ(normal.substr(normal.size() - 4), ".png") << info.id;
        // The other icon names are built from the name without its four-character extension:
        // "a.png" gives "a_over.png" and "a_press.png".
        const std::string base = normal.substr(0, normal.size() - 4);
        EXPECT_EQ(utf8(info.selectedIcon), base + "_over.png") << info.id;
        EXPECT_EQ(utf8(info.disabledIcon), base + "_press.png") << info.id;
        EXPECT_TRUE(info.fourthIcon.isEmpty()) << info.id;
        EXPECT_EQ(utf8(info.displayName), utf8(store().getBrushDisplayName(info.id))) << info.id;
    }

    // A brush outside the quick list takes the place of the first quick brush.
    const std::uint32_t outside = firstBrush([](std::uint32_t id) { return !store().isQuickBrush(id); });
    // The first argument is the brush that comes in and the second the one that gives up its
    // place. The new brush must land at position 0, where the old one was.
    ASSERT_TRUE(controller->replacePaletteBrush(outside, quick[0].id));
    std::vector<BrushIconInfo> kept;
    controller->getQuickAccessBrushes(kept, false);
    ASSERT_EQ(kept.size(), 36u);
    EXPECT_EQ(kept[0].id, 0u) << "the list read last";
    std::vector<BrushIconInfo> fresh;
    controller->getQuickAccessBrushes(fresh, true);
    ASSERT_EQ(fresh.size(), 36u);
    EXPECT_EQ(fresh[0].id, outside);
    // By now the outside brush is in the quick list, so the second argument is a valid target and
    // the refusal comes from the unknown first id.
    EXPECT_FALSE(controller->replacePaletteBrush(999999, outside)) << "an unknown brush";
}

TEST_F(TpBrushPanelsTest, GroupRecordsComeInLibraryOrder)
{
    std::vector<BrushGroupInfo> groups;
    EXPECT_TRUE(controller->getAllPreDefinedGroupInfo(groups));
    ASSERT_EQ(static_cast<int>(groups.size()), store().getGroupCount());
    for (int g = 0; g < store().getGroupCount(); ++g) {
        EXPECT_EQ(utf8(groups[g].displayName), utf8(controller->getGroupDisplayName(g)));
        ASSERT_EQ(static_cast<int>(groups[g].brushes.size()), store().getBrushCount(g));
        // front() needs a set with at least one brush. That holds for the factory library as SetUp
        // builds it, but would not hold once a test had added an empty set.
        EXPECT_EQ(groups[g].brushes.front().id, store().getId(g, 0));
    }
    // An id that is not in the library gives an empty type text.
    EXPECT_EQ(controller->getBrushDisplayType(987654), IString());
}

// --- Rules

TEST_F(TpBrushPanelsTest, RulesFollowTheLibraryTheLagoonAndTheQuickList)
{
    const auto isNonCopyable = [](std::uint32_t id) {
        return store().isFloodFill(id) || store().isFloodFillAll(id) || store().isBlur(id) || store().isSharpen(id);
    };
    // The four checks share one signature, so their member pointers fit in one list and each kind
    // is tested with the first brush that has it.
    for (auto kind : {&TpBrushPresets::isFloodFill, &TpBrushPresets::isFloodFillAll, &TpBrushPresets::isBlur,
                      &TpBrushPresets::isSharpen}) {
        const std::uint32_t id = firstBrush([kind](std::uint32_t b) { return (store().*kind)(b); });
        choose(id);
        EXPECT_FALSE(palette().canCopyBrush()) << id;
    }
    const std::uint32_t plain = firstBrush([&](std::uint32_t id) { return !isNonCopyable(id); });
    choose(plain);
    EXPECT_TRUE(palette().canCopyBrush());
    EXPECT_FALSE(palette().canCreateBrush()) << "no new-brush dialog offered";
    // The offered dialog answers false, as a cancel would. The rule turns true all the same: it
    // depends on a dialog being offered, not on what it would answer.
    TpServiceOffer::sOfferNewCustomBrushDialog([](TpServiceLink::NewCustomBrushDialog&) { return false; });
    EXPECT_TRUE(palette().canCreateBrush());
    EXPECT_TRUE(controller->canRenameBrush()) << "a factory brush is renamed too";

    // Below 23 no brush is deleted; a stock brush in the quick list only through the palette.
    choose(0);
    EXPECT_FALSE(palette().canDeleteBrush());
    // Ids from 201 up are clear of the range that can't be deleted, so the quick list alone
    // decides between this brush and freeStock below.
    const std::uint32_t quickStock = firstBrush([](std::uint32_t id) { return id >= 201 && store().isQuickBrush(id); });
    choose(quickStock);
    EXPECT_TRUE(palette().canDeleteBrush());
    // The controller is stricter than the palette: it also refuses what is in the quick list. The
    // menu uses the controller's answer for both of its delete items.
    EXPECT_FALSE(controller->canDeleteBrush());
    const std::uint32_t freeStock = firstBrush([](std::uint32_t id) { return id >= 201 && !store().isQuickBrush(id); });
    choose(freeStock);
    EXPECT_TRUE(controller->canDeleteBrush());
    // A brush in a lagoon menu stays.
    tools.withMenuTool = true;
    // Nothing else about the brush has changed since it was deletable two steps earlier, so the
    // refusal can come only from its use in a menu.
    tools.menuTool.used.insert(freeStock);
    EXPECT_FALSE(palette().canDeleteBrush());
    EXPECT_FALSE(controller->canDeleteBrush());
    tools.menuTool.used.clear();

    // A set with a quick brush is deleted only through the palette; one with a standard brush
    // not while the marking-menu tool exists.
    const int quickSet = store().getGroupIndex(quickStock);
    palette().selectGroup(quickSet);
    // Confirms the premise of the two checks that follow; without a quick brush in the set, the
    // palette and the controller would have no reason to differ.
    EXPECT_TRUE(store().containsQuickBrush(quickSet));
    EXPECT_TRUE(palette().canDeleteGroup());
    EXPECT_FALSE(controller->canDeleteGroup());
    palette().selectGroup(store().getGroupIndex(0));
    // The menu tool has been switched on since the lagoon check above, which is what blocks this
    // set. Switching it off lets the same set be deleted.
    EXPECT_FALSE(palette().canDeleteGroup());
    tools.withMenuTool = false;
    EXPECT_TRUE(palette().canDeleteGroup());

    // Eighteen sets with the selected one full.
    while (store().getGroupCount() < TpBrushPaletteController::kMaxGroups)
        ASSERT_TRUE(store().insertGroup(IString(), store().getGroupCount() - 1, false));
    choose(plain);
    const int set = store().getGroupIndex(plain);
    EXPECT_TRUE(palette().canCopyBrush()) << "room in the set";
    // Lowering the limit to the present count fills the set without adding brushes: a set of 9
    // gets a limit of 9. Copying is refused only now, with the set full and no further set
    // allowed; either kind of room would be enough.
    store().setBrushMaxCount(set, store().getBrushCount(set));
    EXPECT_FALSE(palette().canCopyBrush());
    EXPECT_FALSE(palette().canCreateGroup());
    EXPECT_FALSE(palette().canImportGroup());
    EXPECT_TRUE(palette().canExportGroup());
    EXPECT_TRUE(palette().canRenameGroup());
    // An index of -1 stands for no selected set, which leaves nothing to export or rename.
    palette().selectGroup(-1);
    EXPECT_FALSE(palette().canExportGroup());
    EXPECT_FALSE(palette().canRenameGroup());
}

TEST_F(TpBrushPanelsTest, TheMenusItemsAreEnabledByTheRulesAtEachStart)
{
    // A dialog must be offered, or the new-brush item would be disabled for each brush and the
    // comparison would show nothing about the other conditions.
    TpServiceOffer::sOfferNewCustomBrushDialog([](TpServiceLink::NewCustomBrushDialog&) { return false; });
    const struct {
        int location;
        int command;
    } items[] = {{0, 529}, {2, 528}, {4, 527}, {6, 524}, {8, 526}, {10, 525}, {12, 530}, {14, 531}};
    // Gives the rule behind each command. The two deletes ask the controller, whose rules also
    // protect the quick list, and the others ask the palette. The default branch stands for 531,
    // the one command of the table without a case.
    const auto expected = [&](int command) {
        TpBrushPaletteController& p = palette();
        switch (command) {
        case 529: return p.canRenameGroup();
        case 528: return controller->canDeleteGroup();
        case 527: return p.canCreateGroup();
        case 524: return p.canCreateBrush();
        case 526: return p.canCopyBrush();
        case 525: return controller->canDeleteBrush();
        case 530: return p.canImportGroup();
        default: return p.canExportGroup();
        }
    };
    const std::uint32_t fill = firstBrush([](std::uint32_t id) { return store().isFloodFill(id); });
    const std::uint32_t freeStock = firstBrush([](std::uint32_t id) { return id >= 201 && !store().isQuickBrush(id); });
    // The three brushes make the rules differ: brush 0 can't be deleted, a fill brush can't be
    // copied, and a stock brush outside the quick list can be both copied and deleted.
    for (std::uint32_t current : {0u, fill, freeStock}) {
        SCOPED_TRACE(current);
        choose(current);
        // Starting with command 0 brings the items up to date without running an operation, so the
        // library is unchanged when the rules are asked again below.
        EXPECT_EQ(menu(0), 0);
        TpMarkingMenu* made = controller->brushMM()->menu();
        ASSERT_NE(made, nullptr);
        for (const auto& item : items) {
            awMarkItem* libraryItem = made->markingMenu()->itemAtCompass(item.location);
            ASSERT_NE(libraryItem, nullptr) << item.location;
            EXPECT_EQ(made->markingMenu()->cmdAtCompass(item.location), item.command);
            EXPECT_EQ(libraryItem->selectionState() != awMarkItem::eDisabled, expected(item.command)) << item.command;
        }
    }
    // A fill brush: no copy and no new brush.
    choose(fill);
    (void)menu(0);
    // The loop compares the menu with the rules, so it would still pass if both were wrong
    // together. These two checks fix the actual outcome for a fill brush.
    EXPECT_EQ(controller->brushMM()->menu()->markingMenu()->itemAtCompass(8)->selectionState(), awMarkItem::eDisabled);
    EXPECT_EQ(controller->brushMM()->menu()->markingMenu()->itemAtCompass(6)->selectionState(), awMarkItem::eDisabled);
}

// --- The menu

TEST_F(TpBrushPanelsTest, TheMenuAnswersTheChoiceAndIsGoneForGoodAfterDestroy)
{
    choose(0);
    const int groups = store().getGroupCount();
    EXPECT_EQ(menu(0), 0);
    EXPECT_TRUE(recordedBrushes().empty()) << "nothing runs";
    EXPECT_EQ(menu(526), 526);
    EXPECT_EQ(recordedBrushes().size(), 1u) << "the copy";
    // The count may stay the same or grow, since a copy goes into the selected set if there is
    // room and into a new set if there is none.
    EXPECT_GE(store().getGroupCount(), groups);
    ASSERT_FALSE(awPortableMarkMenu::calls().empty());
    EXPECT_EQ(awPortableMarkMenu::calls().back().x, 10.0f);
    EXPECT_EQ(awPortableMarkMenu::calls().back().y, 20.0f);
    EXPECT_TRUE(awPortableMarkMenu::calls().back().shouldPreview);
    EXPECT_EQ(menu(12345), 12345) << "any other answer passes unchanged";

    controller->destroyBrushMM();
    EXPECT_EQ(controller->brushMM()->menu(), nullptr);
    // The command is scripted as before, but with the menu destroyed the start answers -1, and the
    // unchanged record shows that no copy ran. The menu is not built again on demand.
    EXPECT_EQ(menu(526), -1);
    EXPECT_EQ(recordedBrushes().size(), 1u);
}

TEST(TpBrushPanelsMenu, WithoutACanvasControllerThereIsNoMenu)
{
    // The fixture is left out on purpose of its canvas member; this checks that no other
    // controller is current, as the two results below depend on that.
    ASSERT_EQ(TpZazevaDeroController::currentZazevaDeroController(), nullptr);
    TpBrushMM menu;
    EXPECT_EQ(menu.start(0, 0), -1);
    EXPECT_EQ(menu.menu(), nullptr);
}

// --- Operations

TEST_F(TpBrushPanelsTest, CopyIntoAFullSetMakesANewSetRightAfterIt)
{
    const std::uint32_t source = firstBrush([](std::uint32_t id) { return id >= 201 && !store().isQuickBrush(id); });
    choose(source);
    const int set = store().getGroupIndex(source);
    // With the limit at the present count the set is full, while the library still has room for
    // another set, so the copy has to create one.
    store().setBrushMaxCount(set, store().getBrushCount(set));
    const int groups = store().getGroupCount();
    tools.log.clear();

    EXPECT_EQ(menu(TpBrushMM::kCopyBrush), TpBrushMM::kCopyBrush);
    ASSERT_EQ(store().getGroupCount(), groups + 1);
    EXPECT_EQ(utf8(store().getGroupDisplayName(set + 1)), "Set 01");
    ASSERT_EQ(store().getBrushCount(set + 1), 1);
    // SetUp resets the library, so custom ids start again and the first brush made in the test
    // gets 10001.
    EXPECT_EQ(store().getId(set + 1, 0), 10001u);
    EXPECT_EQ(utf8(store().getBrushDisplayName(10001)), utf8(store().getBrushDisplayName(source)) + " copy");
    EXPECT_EQ(recordedBrushes(), std::vector<std::uint32_t>{10001});
    // The copy becomes the current brush and is recorded once, although the palette's selection
    // stays on the original set.
    EXPECT_EQ(TpBrush::queueHead(), 10001u);
    EXPECT_TRUE(tools.log.empty()) << "the active tool stays";
    EXPECT_EQ(palette().getSelectedGroupId(), set) << "the selection is not changed";
}

TEST_F(TpBrushPanelsTest, ChangeBrushSelectsAndSwitchesToTheToolThatPaintsWithIt)
{
    const std::uint32_t fill = firstBrush([](std::uint32_t id) { return store().isFloodFill(id); });
    const std::uint32_t fillAll = firstBrush([](std::uint32_t id) { return store().isFloodFillAll(id); });
    const struct {
        std::uint32_t id;
        // Fill brushes belong to tool 6, fill-all brushes to tool 7 and ordinary ones, here brush
        // 5, to tool 0.
        const char* tool;
    } cases[] = {{fill, "tool 6"}, {fillAll, "tool 7"}, {5, "tool 0"}};
    for (const auto& c : cases) {
        tools.log.clear();
        controller->changeBrush(static_cast<int>(c.id));
        // The whole log is compared, so leaving the problem modes has to come before the tool is
        // chosen, and nothing else may be asked.
        EXPECT_EQ(tools.log, (std::vector<std::string>{"exitProblemModes", c.tool})) << c.id;
        EXPECT_EQ(TpBrush::queueHead(), c.id);
        EXPECT_EQ(palette().getSelectedBrushId(), static_cast<int>(c.id));
        EXPECT_EQ(palette().getSelectedGroupId(), store().getGroupIndex(c.id));
    }
}

TEST_F(TpBrushPanelsTest, DeleteAsksFirstAndTheNextBrushOfTheSetTakesItsPlace)
{
    const int set = userSet(3, false);
    ASSERT_GE(set, 0);
    // The ids are read before the deletion, because the positions shift afterwards: the second
    // brush then stands at position 0.
    const std::uint32_t first = store().getId(set, 0);
    const std::uint32_t second = store().getId(set, 1);
    choose(first);
    // Each deletion shows one box and uses one answer, so the queue is filled again before the
    // second attempt. The menu returns the command in both cases; whether anything was deleted
    // shows only in the library and the record.
    alerts.answers = {awAlertMessage::eCancel};
    EXPECT_EQ(menu(TpBrushMM::kDeleteBrush), TpBrushMM::kDeleteBrush);
    EXPECT_EQ(alerts.boxes, std::vector<std::string>{"Are you sure you want to delete this brush? | "});
    EXPECT_TRUE(store().isValid(first));
    EXPECT_TRUE(recordedBrushes().empty());

    alerts.answers = {awAlertMessage::eOK};
    EXPECT_EQ(menu(TpBrushMM::kDeleteBrush), TpBrushMM::kDeleteBrush);
    EXPECT_FALSE(store().isValid(first));
    EXPECT_EQ(TpBrush::queueHead(), second);
    EXPECT_EQ(palette().getSelectedGroupId(), set);
    // One entry in total: the cancelled attempt recorded nothing, and the confirmed one recorded
    // the move to the next brush.
    EXPECT_EQ(recordedBrushes(), std::vector<std::uint32_t>{second});
}

TEST_F(TpBrushPanelsTest, DeletingASetAsksFirstAndMovesToABrushOutsideIt)
{
    const int set = userSet(2, false);
    ASSERT_GE(set, 0);
    choose(store().getId(set, 0));
    alerts.answers = {awAlertMessage::eCancel};
    const int groups = store().getGroupCount();
    EXPECT_EQ(menu(TpBrushMM::kDeleteBrushSet), TpBrushMM::kDeleteBrushSet);
    EXPECT_EQ(store().getGroupCount(), groups);
    alerts.answers = {awAlertMessage::eOK};
    EXPECT_EQ(menu(TpBrushMM::kDeleteBrushSet), TpBrushMM::kDeleteBrushSet);
    EXPECT_EQ(store().getGroupCount(), groups - 1);
    // This must be fatal, since the lines below index the first entry.
    ASSERT_EQ(recordedBrushes().size(), 1u);
    // The index is looked up after the set is gone. Any result but -1 means that the brush now in
    // use is still in the library and so was not one of those deleted.
    EXPECT_NE(store().getGroupIndex(recordedBrushes()[0]), -1);
    EXPECT_EQ(palette().getSelectedGroupId(), store().getGroupIndex(recordedBrushes()[0]));
}

TEST_F(TpBrushPanelsTest, NewSetFollowsTheSelectedOneAndNewBrushUsesTheOfferedDialog)
{
    const int set = store().getGroupIndex(0);
    choose(0);
    const int groups = store().getGroupCount();
    EXPECT_EQ(menu(TpBrushMM::kNewBrushSet), TpBrushMM::kNewBrushSet);
    ASSERT_EQ(store().getGroupCount(), groups + 1);
    // The new set takes the place right after the selected one, so it is found at set + 1 and not
    // at the end of the library.
    EXPECT_EQ(utf8(store().getGroupDisplayName(set + 1)), "Set 01");
    EXPECT_EQ(store().getBrushCount(set + 1), 0);

    // Cancel in the dialog changes nothing.
    static int s_dialogs = 0;
    // The dialog's lambda captures nothing, so its script and its counter are static locals. Both
    // are assigned before use, which keeps a repeated run of the test from starting with old
    // values.
    static int s_answerType = -1;
    s_dialogs = 0;
    TpServiceOffer::sOfferNewCustomBrushDialog([](TpServiceLink::NewCustomBrushDialog& dialog) {
        ++s_dialogs;
        // A negative type plays the cancelled dialog; any other value is passed on as the chosen
        // media type, with the current brush not taken as the model.
        if (s_answerType < 0)
            return false;
        dialog.currentBrush = false;
        dialog.mediaType = s_answerType;
        return true;
    });
    palette().selectGroup(set + 1);
    s_answerType = -1;
    // The result is true even when the dialog is cancelled, so it does not tell whether a brush
    // was made. The dialog count and the brush count do.
    EXPECT_TRUE(palette().createCustomBrush());
    EXPECT_EQ(s_dialogs, 1);
    EXPECT_EQ(store().getBrushCount(set + 1), 0);
    EXPECT_TRUE(recordedBrushes().empty());
    // A new brush of a media type lands in the selected (empty, custom) set and becomes current.
    s_answerType = awBrushPreset::eBrush;
    EXPECT_TRUE(palette().createCustomBrush());
    ASSERT_EQ(store().getBrushCount(set + 1), 1);
    const std::uint32_t made = store().getId(set + 1, 0);
    EXPECT_EQ(recordedBrushes(), std::vector<std::uint32_t>{made});
    EXPECT_EQ(palette().getSelectedBrushId(), static_cast<int>(made));
    EXPECT_EQ(palette().getSelectedGroupId(), set + 1);
}

TEST_F(TpBrushPanelsTest, ExportAndImportMessages)
{
    // An empty set: the message, no prompt, no file.
    palette().selectGroup(store().getGroupIndex(0));
    ASSERT_TRUE(palette().createCustomGroup());
    // Creating the set is not relied on to select it; the test selects it itself, and the check
    // below makes sure that it is the empty one.
    palette().selectGroup(store().getGroupIndex(0) + 1);
    ASSERT_EQ(store().getBrushCount(palette().getSelectedGroupId()), 0);
    EXPECT_EQ(menu(TpBrushMM::kExportBrushSet), TpBrushMM::kExportBrushSet);
    EXPECT_EQ(alerts.boxes, std::vector<std::string>{"This brush set is empty. No brushes are exported. | "});
    // The emptiness is noticed before the file prompt, so the user is not asked for a name that
    // would go unused.
    EXPECT_TRUE(BrushPanelsPrompts::asked().empty());

    // A damaged archive.
    alerts.boxes.clear();
    const std::string damaged = files / "damaged.zip";
    // The text starts with the signature of a ZIP file, so a look at the first bytes alone would
    // accept it. The space after the second escape matters: a hexadecimal digit there would be
    // read as part of the escape.
    awTest::writeFile(damaged, "PK\x03\x04 not really an archive");
    BrushPanelsPrompts::answers() = {damaged};
    const int groups = store().getGroupCount();
    EXPECT_EQ(menu(TpBrushMM::kImportBrushSet), TpBrushMM::kImportBrushSet);
    EXPECT_EQ(BrushPanelsPrompts::asked(), std::vector<std::string>{"import 2"});
    EXPECT_EQ(alerts.boxes, std::vector<std::string>{kImportFailure});
    // A failed import must not leave an empty set behind.
    EXPECT_EQ(store().getGroupCount(), groups);

    // A cancelled prompt: nothing at all.
    alerts.boxes.clear();
    // The one queued path was used by the import above, so this prompt finds an empty queue and
    // counts as cancelled.
    EXPECT_FALSE(palette().importCustomGroup());
    EXPECT_TRUE(alerts.boxes.empty());
}

TEST_F(TpBrushPanelsTest, RenameAsksAgainUntilTheKeptNameIsNotEmpty)
{
    const int set = userSet(1, false);
    ASSERT_GE(set, 0);
    const std::string before = utf8(store().getGroupDisplayName(set));
    // Each refused name opens the dialog again with its trimmed form. "   " becomes "" and is
    // refused; " <&> " is shown again as "<&>" and is refused, as nothing of it is kept; "  Inks
    // " is stored as "Inks". That makes three dialogs and two boxes.
    BrushPanelsRenames::answers() = {std::string("   "), std::string(" <&> "), std::string("  Inks  ")};
    EXPECT_EQ(menu(TpBrushMM::kRenameBrushSet), TpBrushMM::kRenameBrushSet);
    EXPECT_EQ(BrushPanelsRenames::shown(), (std::vector<std::string>{before, "", "<&>"}));
    EXPECT_EQ(alerts.boxes, (std::vector<std::string>{kBlankName, kBlankName}));
    EXPECT_EQ(utf8(store().getGroupDisplayName(set)), "Inks");

    // Cancel keeps the name.
    BrushPanelsRenames::answers() = {std::nullopt};
    EXPECT_FALSE(palette().renameCustomGroup());
    EXPECT_EQ(utf8(store().getGroupDisplayName(set)), "Inks");
}

TEST_F(TpBrushPanelsTest, AnExportedSetComesBackAfterAResetWithItsTexture)
{
    const int set = userSet(3, true);
    ASSERT_GE(set, 0);
    // The names are kept because the ids are of no use after the reset: the imported brushes are
    // looked up by their position in the new set.
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i)
        names.push_back(utf8(store().getBrushDisplayName(store().getId(set, i))));
    const std::string archive = files / "mine.zip";
    BrushPanelsPrompts::answers() = {archive};
    EXPECT_EQ(menu(TpBrushMM::kExportBrushSet), TpBrushMM::kExportBrushSet);
    EXPECT_TRUE(alerts.boxes.empty());
    ASSERT_TRUE(awTest::exists(archive));

    awPersistentData::reset(awPersistentData::eResetBrushPalette);
    // Without this check the import below could seem to work merely because the original brushes
    // had survived.
    for (const std::string& name : names)
        EXPECT_FALSE(hasBrushNamed(name)) << "gone after the reset: " << name;
    EXPECT_NE(std::find(view.log.begin(), view.log.end(), "refreshAllBrushes"), view.log.end());

    const int groups = store().getGroupCount();
    // The last set is selected, so the imported one, which goes after the selection, gets the old
    // count as its index. With 10 sets the new one is at 10.
    palette().selectGroup(groups - 1);
    // The export took its answer off the queue, so the same path has to be queued again.
    BrushPanelsPrompts::answers() = {archive};
    EXPECT_EQ(menu(TpBrushMM::kImportBrushSet), TpBrushMM::kImportBrushSet);
    ASSERT_EQ(store().getGroupCount(), groups + 1);
    EXPECT_EQ(palette().getSelectedGroupId(), groups);
    ASSERT_EQ(store().getBrushCount(groups), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(utf8(store().getBrushDisplayName(store().getId(groups, i))), names[i]);
    // Position 2 holds the brush that userSet() gave the texture. Its texture name is resolved to
    // a file and the bytes are compared with those SetUp wrote, so a name that leads to no file
    // would not pass.
    const awBrushPreset& textured = store().getPresetById(store().getId(groups, 2));
    awOS::Filename file;
    ASSERT_TRUE(TpCustomBrushManager::sInstance().getBrushTextureFile(textured.textureName, file));
    EXPECT_EQ(awTest::readFile(file.path().asUTF8()), "web texture bytes");
}

TEST_F(TpBrushPanelsTest, AnExportWithoutTheZipProgramIsReportedNotTakenForSuccess)
{
    const int set = userSet(2, false);
    ASSERT_GE(set, 0);
    const std::string archive = files / "none.zip";
    BrushPanelsPrompts::answers() = {archive};
    // The maker is replaced just around the export and reset to null right after it. The check
    // between is not fatal, so the reset also runs when the export gives the wrong result.
    awZIPFile::sSetMaker([](const IString& path) -> awZIPFile* { return new BrushPanelsNoZip(path); });
    EXPECT_FALSE(palette().exportCustomGroup());
    awZIPFile::sSetMaker(nullptr);
    // The message carries the path that could not be written, and this box is the only one shown.
    EXPECT_EQ(alerts.boxes, std::vector<std::string>{"The brush set could not be exported. | " + archive});
    EXPECT_FALSE(awTest::exists(archive));
}

// --- Notices and the refresh timer

TEST_F(TpBrushPanelsTest, RefreshRequestsLeadToOneRebuildThatKeepsTheActiveSet)
{
    choose(5);
    const int set = palette().getSelectedGroupId();
    // Two requests before the tick must lead to one rebuild, which the single
    // "refreshBrushGroupes" in the log below confirms.
    controller->refreshBrushGroupes();
    controller->refreshBrushGroupes();
    EXPECT_TRUE(view.log.empty()) << "nothing before the tick";
    // The timer is fired by hand, so the test neither waits nor depends on a running event loop.
    controller->refreshTimer().sendSignal();
    // After the rebuild the view has to mark the current brush and its set again. The brush is
    // marked with force, and the rebuild comes first because it would otherwise undo the marking.
    EXPECT_EQ(view.log, (std::vector<std::string>{"refreshBrushGroupes", "updateActiveBrush 5 force",
                                                  "updateActiveBrushGroup " + std::to_string(set)}));
    EXPECT_EQ(palette().getSelectedGroupId(), set);
}

TEST_F(TpBrushPanelsTest, BrushNoticesReachThePaneThroughThePanelLink)
{
    // Any link still installed is removed first, so the router is the one that receives the
    // notices; the check below confirms it.
    TpPanelLink::sInstall(nullptr);
    TpPanelLinkRouter::sRouter().setPanelPart(TpPanelLink::eBrushPalette, &TpBrushPanelPart::sPart());
    TpPanelLinkRouter::sInstall();
    ASSERT_EQ(TpPanelLink::sInstalled(), &TpPanelLinkRouter::sRouter());

    // A played-back change of brush: the pane marks it and redraws its preview, once.
    playback->stopRecording();
    // Recording is stopped first, as the action is to be played back and not recorded. The notice
    // reaches the view through the router and the panel part, since the test never calls the
    // controller itself.
    ASSERT_TRUE(actiontest::playAlone(new TpChangeBrushAction(5)));
    EXPECT_EQ(view.log, (std::vector<std::string>{"updateActiveBrush 5", "updateBrushPreview"}));

    // The editor's notice with a changed icon; the colour; the pen-down's folding.
    view.log.clear();
    TpPanelLink::sInstalled()->notifyBrushChanged(true, true);
    TpPanelLink::sNotifyColorChanged(PaintColor{1, 0, 0, 1}, nullptr);
    TpPanelLink::sInstalled()->hideBrushLibrary();
    // The first three entries come from the brush notice, whose changed icon adds the
    // "refreshBrush". The fourth is the colour change, which redraws the preview alone, and the
    // last is the request to hide the library.
    EXPECT_EQ(view.log, (std::vector<std::string>{"refreshBrush 5", "updateActiveBrush 5", "updateBrushPreview",
                                                  "updateBrushPreview", "hideLibrary"}));

    // A shape tool starting gives up a fill brush, and nothing else.
    view.log.clear();
    tools.log.clear();
    // Brush 5 is still current and is no fill brush, so the call must leave the tools alone.
    TpPanelLink::sInstalled()->deactivateFillBrush();
    EXPECT_TRUE(tools.log.empty());
    const std::uint32_t fill = firstBrush([](std::uint32_t id) { return store().isFloodFill(id); });
    choose(fill);
    TpPanelLink::sInstalled()->deactivateFillBrush();
    EXPECT_EQ(TpBrush::queueHead(), 0u);
    // Giving up the fill brush goes back to brush 0 and its tool 0, and the shape tools are
    // deactivated after that switch.
    EXPECT_EQ(tools.log, (std::vector<std::string>{"exitProblemModes", "tool 0", "deactivateShapeTools"}));
    EXPECT_EQ(view.log.back(), "updateActiveBrush 0");

    // The router is shared beyond this test, so the panel part is taken out and the router
    // uninstalled before the fixture goes away.
    TpPanelLinkRouter::sRouter().setPanelPart(TpPanelLink::eBrushPalette, nullptr);
    TpPanelLinkRouter::sUninstall();
}

TEST_F(TpBrushPanelsTest, AResetOfOtherKindsLeavesTheBrushesAlone)
{
    const int set = userSet(1, false);
    ASSERT_GE(set, 0);
    const std::uint32_t mine = store().getId(set, 0);
    choose(mine);
    // Resets of all kinds go through the same call, so the brush logic has to look at the kind. A
    // colour reset must leave the custom brush, the record and the view untouched.
    awPersistentData::reset(awPersistentData::eResetColorPalette);
    EXPECT_TRUE(store().isValid(mine));
    EXPECT_TRUE(recordedBrushes().empty());
    EXPECT_TRUE(view.log.empty());
    // The menu tool has to be present for the brush reset, or there would be nobody to receive the
    // notice counted in allDeleted.
    tools.withMenuTool = true;
    awPersistentData::reset(awPersistentData::eResetBrushPalette);
    EXPECT_FALSE(store().isValid(mine));
    // One notice covers the whole reset, however many custom brushes went with it.
    EXPECT_EQ(tools.menuTool.allDeleted, 1);
    // The brush in effect went with the custom brushes: brush 0.
    EXPECT_EQ(recordedBrushes(), std::vector<std::uint32_t>{0});
    EXPECT_EQ(TpBrush::queueHead(), 0u);
}
