/*
 * Drives the sketch menu manager through its can, is and on methods and checks which items are
 * offered, which are checked and what a chosen item sets off. A command ends in one of a few
 * recorded places: an issued action becomes a text line in s_issued, while calls to tools,
 * services, panels and window prompts show up as counters, lists or flags in the fakes. The
 * fixture registers the recording actions and installs the fake tools before a test, then clears
 * the links and the manager's static playback settings after it. Tests describe a document and a
 * layer by setting plain fields, and the menus read them on their next call. The playback manager,
 * the application and PaintCore are shared between tests, so a test that changes them has to put
 * them back.
 */
#include "TpSketchMenuManager.h"

#include "FakeToolLink.h"
#include "TpApplication.h"
#include "TpMemoryZazevaDeroController.h"
#include "TpPanelLink.h"
#include "TpSketchWindowController.h"

#include "ActionTestSupport.h"
#include "FakeLinks.h"
#include "TpServiceLink.h"
#include "TpToolLink.h"
#include "TpXFormMatrix.h"
#include "awAction.h"
#include "awActionFactory.h"
#include "awDictionary.h"
#include "awNumberValue.h"
#include "awPlaybackManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every action the menus issued, with its properties ("key=value" in key order).
std::vector<std::string> s_issued;

// Stands in for a real action once its issue has been logged. Performing it only reports success,
// so a command or a playback can run it without changing a drawing.
class RecordedAction final : public awAction {
public:
    // Keeps the pointer, not a copy of the text, so the name must outlive the action. The
    // constants below and string literals both do.
    explicit RecordedAction(const char* name) : m_name(name) {}
    bool performAction() override { return true; }
    awString::CString stringName() const override { return m_name; }

private:
    const char* m_name;
};

// The name is a template argument because the registration takes a plain function, which has
// nowhere to keep a name of its own. Each name therefore gets its own function.
template <const char* Name>
awAction* recordIssue(awDictionary* properties, const aw::vector<awActionEvent*>&)
{
    // Builds one line from the name and the properties: SaveFileAs with a saveAsCopy property of 1
    // becomes "SaveFileAs saveAsCopy=1".
    std::string line = Name;
    // An action issued without properties is logged as its bare name, as "FileNew" is.
    if (properties) {
        awDictionary::Enumerator entries = properties->enumerator();
        awString::IString key;
        awValue* value = nullptr;
        while (entries.next(key, value)) {
            // Numbers are written through intValue, so flags and counts read as 0 or 1 and so on.
            // Other values use their own text, as the path in fileToOpen does.
            auto* number = dynamic_cast<awNumberValue*>(value);
            line += std::string(" ") + key.asUTF8() + "=" +
                    (number ? std::to_string(number->intValue()) : std::string(value->stringValue().asUTF8()));
        }
    }
    // Logged when the action is created, not when it is performed, so s_issued shows what the
    // menus asked for even if the action is never run.
    s_issued.push_back(line);
    return new RecordedAction(Name);
}

// These have to be named arrays at namespace scope: a string literal cannot be a template
// argument, and recordIssue needs the address at compile time.
constexpr char kFileNew[] = "FileNew";
constexpr char kOpenFile[] = "OpenFile";
constexpr char kSaveFile[] = "SaveFile";
constexpr char kSaveFileAs[] = "SaveFileAs";
constexpr char kUndo[] = "Undo";
constexpr char kCut[] = "Cut";
constexpr char kCopy[] = "Copy";
constexpr char kRotate[] = "RotateCanvas";
constexpr char kFlip[] = "FlipCanvas";
constexpr char kImageColor[] = "ImageColor";
constexpr char kNub[] = "Nub";

// The recording stand-ins, registered for one test (the real actions come back after it).
void registerRecorders(actiontest::ScopedActionRegistrations& recorders)
{
    // The constant is given twice on each line, as the registered name and as the name that gets
    // logged. If the two differed, an issue would be logged under another action's name.
    recorders.add(kFileNew, &recordIssue<kFileNew>);
    recorders.add(kOpenFile, &recordIssue<kOpenFile>);
    recorders.add(kSaveFile, &recordIssue<kSaveFile>);
    recorders.add(kSaveFileAs, &recordIssue<kSaveFileAs>);
    recorders.add(kUndo, &recordIssue<kUndo>);
    recorders.add(kCut, &recordIssue<kCut>);
    recorders.add(kCopy, &recordIssue<kCopy>);
    recorders.add(kRotate, &recordIssue<kRotate>);
    recorders.add(kFlip, &recordIssue<kFlip>);
    recorders.add(kImageColor, &recordIssue<kImageColor>);
    recorders.add(kNub, &recordIssue<kNub>);
    // "Clear" stays unregistered: its supplier is missing.
}

} // namespace

// A selection tool whose state the test sets through selected and transform, and which counts the
// edits handed to it. Whatever else a selection tool must answer comes from NullSelectTool.
class FakeSelect final : public NullSelectTool {
public:
    explicit FakeSelect(int id) : NullSelectTool(id) {}
    bool isRegionSelected() override { return selected; }
    void onPaste() override { ++pastes; }
    void onSelectAll() override { ++selectAlls; }
    void onCrop() override { ++crops; }
    // Only the forward matrix follows the test's transform; the inverse is a default matrix
    // whatever transform holds. A test that needs a matching inverse has to extend this.
    void getXForm(TpXFormMatrix& xform, TpXFormMatrix& inverse) override
    {
        xform = transform;
        inverse = TpXFormMatrix();
    }

    // The flag is independent of which tool is current, so a test can leave a selection behind in
    // a tool that is no longer in use.
    bool selected = false;
    TpXFormMatrix transform;
    int pastes = 0, selectAlls = 0, crops = 0;
};

// Symmetry guide that starts switched on. Tests set initialized to false to describe a guide that
// is off, then look at whether a command called init or updateSymmetry.
class FakeSymmetry final : public TpSymmetryRole {
public:
    int getToolName() const override { return eToolSymmetry; }
    // The single equals sign is meant: it switches the guide on and returns true as the result.
    bool init() override { return initialized = true; }
    bool isInitialized() const override { return initialized; }
    void updateSymmetry(bool) override { ++updates; }
    bool initialized = true;
    int updates = 0;
};

// Carries nothing but its id. That is enough for crop, smudge and warp, where the tests only look
// at whether the tool is found and whether it is made current.
class PlainTool final : public TpToolRole {
public:
    explicit PlainTool(int id) : m_id(id) {}
    int getToolName() const override { return m_id; }

private:
    int m_id;
};

// The marking-menu tool: the commands it is handed.
class FakeMarkingMenu final : public TpMarkingMenuRole {
public:
    int getToolName() const override { return eToolMarkingMenu; }
    void* getMM(int) override { return nullptr; }
    void checkMMState(void*) override {}
    int popUp(void*, float, float) override { return 0; }
    void OnMMCmd(int command) override { commands.push_back(command); }
    std::vector<int> commands;
};

// Hands the menus their tools and records the calls that switch or leave tools. Commands find it
// through TpToolLink once the fixture has installed it.
class FakeTools final : public TpToolLink {
public:
    TpToolRole* getTool(int id) override
    {
        // The two selection tools and the symmetry guide are there from the start. The others
        // return null until a test sets their flag, which is how an item whose tool is missing is
        // described.
        switch (id) {
        case eToolRectSelect: return &rect;
        case eToolLassoSelect: return &lasso;
        case eToolSymmetry: return &symmetry;
        case eToolCrop: return cropAndSmudge ? &crop : nullptr;
        case eToolSmudge: return cropAndSmudge ? &smudge : nullptr;
        case eToolMarkingMenu: return withMarkingMenu ? &markingMenu : nullptr;
        case eToolWarp: return withWarp ? &warp : nullptr;
        default: return nullptr;
        }
    }
    void exitModalessTools() override { ++modelessExits; }
    void exitProblemModes(bool) override { ++exits; }
    void onUndo() override { ++undos; }
    void onRedo() override {}
    void onCurrentLayerChanged() override {}
    // Answers from the same field makeToolCurrent writes, so a tool the menus have just switched
    // to counts as active on the next command.
    bool isToolActive(int id) override { return current == id; }
    void makeToolCurrent(int id) override
    {
        current = id;
        // Each switch is logged, even to the tool already current, so a needless second activation
        // shows up as a second entry.
        activations.push_back(id);
    }
    void deactivateShapeTools() override { ++shapeOffs; }

    // Starting on the brush means no selection tool is current until a test or a command picks
    // one.
    int current = eToolBrush;
    FakeSelect rect{eToolRectSelect}, lasso{eToolLassoSelect};
    FakeSymmetry symmetry;
    PlainTool crop{eToolCrop}, smudge{eToolSmudge}, warp{eToolWarp};
    FakeMarkingMenu markingMenu;
    bool cropAndSmudge = false; // the tool manager has not got them yet
    bool withMarkingMenu = false, withWarp = false;
    // exits counts exitProblemModes and modelessExits counts exitModalessTools. They are kept
    // apart because the commands do not all call both.
    int exits = 0, undos = 0, shapeOffs = 0, modelessExits = 0;
    std::vector<int> activations;
};

// The menus over a document and a current layer the test describes.
class TestMenus final : public TpSketchMenuManager {
public:
    DocumentState document;
    // The defaults describe a layer that can be edited and a clipboard with an image, so a test
    // only sets what should stand in the way.
    bool layerActive = true, layerLocked = false, textLayer = false, clipboard = true;

protected:
    // Answered afresh from the fields at each call, so a change made between two menu calls takes
    // effect without telling the menus.
    DocumentState documentState() const override { return document; }
    bool currentLayerWritable() const override { return layerActive && !layerLocked; }
    // Stricter than writable: an active, unlocked text layer is writable but not editable.
    bool currentLayerEditable() const override { return currentLayerWritable() && !textLayer; }
    bool clipboardHasImage() const override { return clipboard; }
};

// Starts each test with an open, non-empty document, an editable layer, the brush as current tool
// and an empty issue log.
class TpSketchMenuManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        registerRecorders(recorders);
        // The log belongs to the whole file, not to the fixture, so lines from an earlier test
        // would still be in it.
        s_issued.clear();
        TpToolLink::sInstall(&tools);
        menus.document.exists = true;
        menus.document.empty = false;
    }
    void TearDown() override
    {
        // Runs before the members are destroyed, so the link is cleared while the fake tools still
        // exist.
        TpToolLink::sInstall(nullptr);
        // The services fake of one test is a local of its body and has gone by now. Clearing the
        // link keeps the next test from reaching it.
        TpServiceLink::sInstall(nullptr);
        // These three are static and would carry over. The playback tests set the loop count and
        // the speed, and a Stop leaves m_stopLoop true.
        TpSketchMenuManager::m_loopCount = 1;
        TpSketchMenuManager::m_playbackSpeed = 1.0f;
        TpSketchMenuManager::m_stopLoop = false;
    }

    // Members are destroyed in reverse order, so menus goes first, while the tools, links and
    // registrations it may reach are still there.
    actiontest::ScopedActionSeams seams;
    actiontest::ScopedActionRegistrations recorders;
    ScopedFakeLinks links;
    FakeTools tools;
    TestMenus menus;
};

// The table amounts to two rules: Save needs a document that is edited or untitled, and Revert
// needs one that is edited and has a file. Save As needs only the document.
TEST_F(TpSketchMenuManagerTest, SaveAndRevertFollowTheDocument)
{
    struct Case {
        bool exists, dirty, untitled, save, revert;
    };
    const Case cases[] = {
        {false, false, true, false, false},
        // Untitled: Save is offered even unchanged; Revert never, even edited.
        {true, false, true, true, false},
        {true, true, true, true, false},
        {true, false, false, false, false},
        {true, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.exists << c.dirty << c.untitled);
        menus.document.exists = c.exists;
        menus.document.dirty = c.dirty;
        menus.document.untitled = c.untitled;
        // The path goes with the untitled flag, since Revert issues an OpenFile of this path.
        menus.document.path = c.untitled ? L"" : L"/tmp/a.tif";
        EXPECT_EQ(menus.canFileSave(), c.save);
        EXPECT_EQ(menus.canFileRevert(), c.revert);
        EXPECT_EQ(menus.canFileSaveAs(), c.exists);
        s_issued.clear();
        // Both commands are called even in rows where their items are off. They must then issue
        // nothing, so a command has to repeat its own test and not rely on the menu being greyed.
        menus.onFileSave();
        menus.onFileRevert();
        std::vector<std::string> expected;
        if (c.save)
            expected.push_back("SaveFile");
        if (c.revert)
            expected.push_back("OpenFile fileToOpen=/tmp/a.tif");
        EXPECT_EQ(s_issued, expected);
    }
    s_issued.clear();
    // The document is still the last row's, edited and titled, yet New issues FileNew straight
    // away: the menu itself asks nothing about the unsaved changes.
    menus.onFileSaveCopyAs();
    menus.onFileNew();
    EXPECT_EQ(s_issued, (std::vector<std::string>{"SaveFileAs saveAsCopy=1", "FileNew"}));
    // None left the tool modes: a chooser, a question or a save keeps the selection.
    EXPECT_EQ(tools.exits, 0);
}

// Checks that a selection counts only when it belongs to the tool in use, and that one being moved
// can be cut but not copied merged.
TEST_F(TpSketchMenuManagerTest, SelectionItemsNeedASelectionTool)
{
    struct Case {
        const char* what;
        int current;
        bool selected, transformed;
        bool cut, copyMerged, colour;
    };
    // The cut column also stands for Copy, Deselect and Crop, which share its answer in each row.
    // Colour adjustment runs the other way and is refused while the current tool holds a
    // selection.
    const Case cases[] = {
        {"brush tool", eToolBrush, false, false, false, false, true},
        {"brush tool with a selection left in the rectangle tool", eToolBrush, true, false, false, false, true},
        {"rectangle, nothing selected", eToolRectSelect, false, false, false, false, true},
        {"rectangle with a selection", eToolRectSelect, true, false, true, true, false},
        {"lasso, selection being moved", eToolLassoSelect, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tools.current = c.current;
        // Both selection tools get the same state, so the outcome of a row depends only on which
        // tool is current.
        tools.rect.selected = tools.lasso.selected = c.selected;
        // Differs from the default matrix in one entry, which is enough for the selection to count
        // as being moved.
        const TpXFormMatrix moved(1.0f, 0.0f, 5.0f, 0.0f, 1.0f, 0.0f);
        tools.rect.transform = tools.lasso.transform = c.transformed ? moved : TpXFormMatrix();
        EXPECT_EQ(menus.canEditCut(), c.cut);
        EXPECT_EQ(menus.canEditCopy(), c.cut);
        EXPECT_EQ(menus.canEditDeselect(), c.cut);
        EXPECT_EQ(menus.canImageCrop(), c.cut);
        EXPECT_EQ(menus.canEditCopyMerged(), c.copyMerged);
        EXPECT_EQ(menus.canImageColorAdjust(), c.colour);
        s_issued.clear();
        menus.onEditCopyMerged();
        EXPECT_EQ(s_issued, c.copyMerged ? std::vector<std::string>{"Copy copyShallow=0"} : std::vector<std::string>{});
    }
}

// Checks the items that depend on the layer, then those that depend on an action or service being
// there.
TEST_F(TpSketchMenuManagerTest, LayerTestsAndMissingSuppliersDisableItems)
{
    // The fixture's starting state allows the item, which shows that the refusals below come from
    // what each row changes.
    EXPECT_TRUE(menus.canImageColorAdjust());
    menus.onImageColorInvert();
    EXPECT_EQ(s_issued, (std::vector<std::string>{"ImageColor parm1=0 parm2=0 parm3=0 parm4=0 type=4"}));
    struct Case {
        const char* what;
        bool empty, active, locked, text;
    };
    // Each row departs from the allowed state in exactly one field, so a condition that was
    // dropped fails in its own row.
    const Case cases[] = {
        {"empty drawing", true, true, false, false},
        {"hidden layer", false, false, false, false},
        {"locked layer", false, true, true, false},
        {"text layer", false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        menus.document.empty = c.empty;
        menus.layerActive = c.active;
        menus.layerLocked = c.locked;
        menus.textLayer = c.text;
        EXPECT_FALSE(menus.canImageColorAdjust());
        s_issued.clear();
        menus.onImageColorGrayscale();
        EXPECT_TRUE(s_issued.empty());
    }
    // No supplier: Clear's action is not registered; dialogs, help and mail have no service.
    menus.document.empty = false;
    // The layer is made editable again, so that it is not the reason for the refusals that follow.
    menus.layerActive = true;
    menus.layerLocked = menus.textLayer = false;
    EXPECT_FALSE(menus.canEditClear());
    EXPECT_FALSE(menus.canPreferences());
    EXPECT_FALSE(menus.canFileSendMail());
    EXPECT_FALSE(menus.canEditPenPressureRange());
    EXPECT_FALSE(menus.canHelp(TpServiceLink::eAboutBox));
    // No service link is installed here, so Help > About also has to cope with having nobody to
    // call.
    menus.onEditClear();
    menus.onHelpAbout();
    EXPECT_TRUE(s_issued.empty());
}

namespace {

// Offers everything except mail and logs what it is asked to perform.
class FakeServices final : public TpServiceLink {
public:
    bool canPerform(Service service) override { return service != eSendMail; }
    void perform(Service service, const awString::IString& argument) override
    {
        // The entry is the service number, a colon and the argument, so a request without an
        // argument ends in the colon.
        performed.push_back(std::to_string(service) + ":" + argument.asUTF8());
    }
    bool isBrushCaptureRunning() override { return capture; }
    bool capture = false;
    std::vector<std::string> performed;
};

} // namespace

TEST_F(TpSketchMenuManagerTest, ServicesAreReachedThroughTheirLink)
{
    FakeServices services;
    TpServiceLink::sInstall(&services);
    EXPECT_TRUE(menus.canPreferences());
    EXPECT_FALSE(menus.canFileSendMail());
    menus.onPreferences();
    // With a brush capture running, the same Preferences command leads to the capture warning
    // instead of the dialog, which gives the second entry below.
    services.capture = true;
    menus.onPreferences();
    menus.onHelpWebLink(L"support");
    menus.onHelpKeyboardShortcuts();
    // Mail is refused by canPerform, so this call must leave no fifth entry.
    menus.onFileSendMail();
    EXPECT_EQ(services.performed,
              (std::vector<std::string>{std::to_string(TpServiceLink::ePreferencesDialog) + ":",
                                        std::to_string(TpServiceLink::eBrushCaptureWarning) + ":",
                                        std::to_string(TpServiceLink::eWebLink) + ":support",
                                        std::to_string(TpServiceLink::eHelpTopic) + ":Help_Hotkeys"}));
}

// Goes through the three cases in turn: a locked layer, a selection tool already current, and
// another tool current.
TEST_F(TpSketchMenuManagerTest, PasteGoesThroughTheCurrentSelectionToolUnlessTheLayerIsLocked)
{
    menus.layerLocked = true;
    menus.onEditPaste();
    EXPECT_EQ(tools.rect.pastes + tools.lasso.pastes, 0);
    EXPECT_TRUE(tools.activations.empty());
    EXPECT_FALSE(menus.canEditPaste());

    menus.layerLocked = false;
    EXPECT_TRUE(menus.canEditPaste());
    // The lasso is a selection tool already, so it takes the paste itself and no tool is switched.
    tools.current = eToolLassoSelect;
    menus.onEditPaste();
    EXPECT_EQ(tools.lasso.pastes, 1);
    EXPECT_TRUE(tools.activations.empty());

    // The brush cannot take a paste, so the rectangle tool is made current first and receives it.
    tools.current = eToolBrush;
    menus.onEditPaste();
    EXPECT_EQ(tools.rect.pastes, 1);
    EXPECT_EQ(tools.activations, std::vector<int>{eToolRectSelect});
    // A total for the whole test: three pastes were asked for and two were carried out.
    EXPECT_EQ(tools.shapeOffs, 2);
}

// The rotation is issued all three times. What varies is the update of the guides, which needs
// both a turn to the right and a guide that is switched on.
TEST_F(TpSketchMenuManagerTest, OnlyRotateRightUpdatesTheSymmetryGuides)
{
    menus.onImageRotateLeft();
    EXPECT_EQ(tools.symmetry.updates, 0);
    menus.onImageRotateRight();
    EXPECT_EQ(tools.symmetry.updates, 1);
    tools.symmetry.initialized = false;
    menus.onImageRotateRight();
    EXPECT_EQ(tools.symmetry.updates, 1);
    EXPECT_EQ(s_issued, (std::vector<std::string>{"RotateCanvas rotateRight=0", "RotateCanvas rotateRight=1",
                                                  "RotateCanvas rotateRight=1"}));
}

namespace {

// A recorded action that presses Stop while it is played.
class StopAction final : public awAction {
public:
    // Without menus it is an ordinary action that only counts its plays. The counter is borrowed
    // and must outlive the playback.
    StopAction(TpSketchMenuManager* menus, int* plays) : m_menus(menus), m_plays(plays) { setStartTime(0.0f); }
    bool performAction() override
    {
        // Counted before Stop is pressed, so the run that stops the playback is included and the
        // total is 1, not 0.
        ++*m_plays;
        if (m_menus)
            m_menus->onActionStop();
        return true;
    }
    awString::CString stringName() const override { return "StopTest"; }

private:
    TpSketchMenuManager* m_menus;
    int* m_plays;
};

} // namespace

// Plays a one-action recording with three loops, first to its end and then stopped from inside,
// and afterwards checks the items while recording.
TEST_F(TpSketchMenuManagerTest, PlaybackLoopsUntilStopped)
{
    awPlaybackManager* playback = awPlaybackManager::instance();
    // Relies on the shared playback manager holding no actions, which is why tests that set some
    // drop them again.
    EXPECT_FALSE(menus.canActionPlayback());
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        int plays = 0;
        awActionList list;
        list.addAction(new StopAction(stop ? &menus : nullptr, &plays));
        playback->setActions(list);
        TpSketchMenuManager::m_loopCount = 3;
        TpSketchMenuManager::m_playbackSpeed = 2.0f;
        ASSERT_TRUE(menus.canActionPlayback());
        menus.onActionPlayback();
        // With three loops the action plays three times. When it presses Stop during the first
        // run, the other two are dropped.
        EXPECT_EQ(plays, stop ? 1 : 3);
        EXPECT_EQ(playback->playbackSpeed(), 2.0f);
        // The flag stays set after a stopped playback, and the first pass shows that playing to
        // the end leaves it false.
        EXPECT_EQ(TpSketchMenuManager::m_stopLoop, stop);
        EXPECT_FALSE(playback->isPlaying());
        // Drops the recording (setActions keeps the actions it held).
        playback->startRecording();
        playback->stopRecording();
    }
    menus.onActionStartRecording();
    EXPECT_TRUE(playback->isRecording());
    EXPECT_FALSE(menus.canActionPlayback());
    EXPECT_FALSE(menus.canActionStartRecording());
    EXPECT_TRUE(menus.canActionStop());
    // The same Stop item ends a recording as well as a playback.
    menus.onActionStop();
    EXPECT_FALSE(playback->isRecording());
}

namespace {

// A recorded step of a replayed gesture: it logs itself, may open or close the gesture, and may
// stand for the person giving a command while it plays.
class GestureStep final : public awAction {
public:
    // The log is borrowed and must outlive the step. An empty person means that nobody gives a
    // command while this step plays.
    GestureStep(const char* name, int gesture, std::function<void()> person, std::vector<std::string>* log)
        : m_name(name), m_gesture(gesture), m_person(std::move(person)), m_log(log)
    {
        setStartTime(0.0f);
    }
    bool performAction() override
    {
        m_log->push_back(m_name);
        // The gesture changes before the person acts. A command given in "down" therefore finds
        // the gesture open and has to wait, while one given in "up" finds it just closed.
        if (m_gesture != 0)
            awPlaybackManager::instance()->setGestureOpen(m_gesture > 0);
        if (m_person)
            m_person();
        return true;
    }
    awString::CString stringName() const override { return "GestureStepTest"; }

private:
    const char* m_name;
    int m_gesture; // 1 opens the gesture, -1 closes it
    std::function<void()> m_person;
    std::vector<std::string>* m_log;
};

} // namespace

// The person's command given during Action > Playback: the playback stops as Stop stops it (a
// replayed gesture finished, the runs to come dropped) and the command runs after it, with no
// playback running, so it asks its own questions; without a playback it runs at once.
TEST_F(TpSketchMenuManagerTest, APersonsCommandStopsThePlaybackAndRunsAfterIt)
{
    awPlaybackManager* playback = awPlaybackManager::instance();
    std::vector<std::string> log;
    // The logged name gets " playing" added if the playback is still running at that moment, so a
    // command run too early fails the comparison.
    const auto command = [&](const char* name) {
        return [&log, playback, name] { log.push_back(std::string(name) + (playback->isPlaying() ? " playing" : "")); };
    };
    // The name is captured by copy because the returned function runs long after this call has
    // ended; the rest refers to locals of the test.
    const auto give = [&](const char* name) { return [&, name] { menus.performPersonsCommand(command(name)); }; };
    // In the first row "b" never plays, because "a" gave a command. In the second, New waits from
    // "down" until "up" has closed the gesture, Invert joins it, both run in the order given, and
    // "after" is dropped.
    const struct {
        const char* name;
        std::vector<GestureStep*> steps;
        std::vector<std::string> expected;
    } rows[] = {
        {"a command between actions",
         {new GestureStep("a", 0, give("New"), &log), new GestureStep("b", 0, nullptr, &log)},
         {"a", "New"}},
        {"commands during a gesture wait for its end",
         {new GestureStep("down", 1, give("New"), &log), new GestureStep("up", -1, give("Invert"), &log),
          new GestureStep("after", 0, nullptr, &log)},
         {"down", "up", "New", "Invert"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        log.clear();
        awActionList list;
        for (GestureStep* step : row.steps)
            list.addAction(step);
        playback->setActions(list);
        // A known length that a stray Stop would overwrite, checked after the playback.
        playback->setRecordedDuration(1.0f);
        // With three loops set, runs that were not dropped would show as repeated step names in
        // the log.
        TpSketchMenuManager::m_loopCount = 3;
        menus.onActionPlayback();
        EXPECT_EQ(log, row.expected);
        // The second command, given once the playback had stopped, did not stop anything more (a
        // Stop then would end a recording and take the clock's reading for its length).
        EXPECT_EQ(playback->recordedDuration(), 1.0f);
        EXPECT_FALSE(playback->isRecording());
        // Drops the recording (setActions keeps the actions it held).
        playback->startRecording();
        playback->stopRecording();
    }
    log.clear();
    menus.performPersonsCommand(command("Open"));
    EXPECT_EQ(log, std::vector<std::string>{"Open"});
}

TEST_F(TpSketchMenuManagerTest, ExchangeFileNeedsADocumentAndAName)
{
    // The fixture sets only that the document exists and is not empty, so this call has a document
    // but no path was given to it. The next one has no document either.
    EXPECT_TRUE(menus.saveAsTmpTiffFile().isEmpty());
    menus.document.exists = false;
    EXPECT_TRUE(menus.saveAsTmpTiffFile().isEmpty());
}

TEST_F(TpSketchMenuManagerTest, TheLagoonItemTogglesTheNubForTheUsersHand)
{
    *TpApplication::theOne()->leftHanded() = true;
    // The test flips the panel state by hand because the recorded Nub action changes nothing. The
    // item is checked while the nub is off, and isNub asks for the opposite of the current state.
    links.panels.nub = false;
    EXPECT_TRUE(menus.isWindowLagoonToggle());
    menus.onWindowLagoon();
    links.panels.nub = true;
    EXPECT_FALSE(menus.isWindowLagoonToggle());
    menus.onWindowLagoon();
    EXPECT_EQ(s_issued, (std::vector<std::string>{"Nub isFullScreen=0 isLeftHanded=1 isNub=1",
                                                  "Nub isFullScreen=0 isLeftHanded=1 isNub=0"}));
    // Takes the left-handed setting away with the application object, so it does not reach later
    // tests.
    TpApplication::destroy();
}

namespace {

// A window controller that only logs the prompts the menus lead to.
class MenuWindow final : public TpSketchWindowController {
public:
    // Registers itself for as long as it lives, so declaring one in a test is enough to give the
    // menus a window.
    MenuWindow() { TpApplication::theOne()->setWindowController(this); }
    ~MenuWindow() override { TpApplication::theOne()->setWindowController(nullptr); }
    bool init() override { return true; }
    bool showWindow() override { return true; }
    void closeWindow() override {}
    // This answer and the false results below stand for a person who cancels, so no command goes
    // on to read or write a file.
    int promptToSaveChanges(CloseDocumentReason) override { return eAnswerCancel; }
    bool promptForOpenFile(const awString::IString&, awString::IString&, const awString::IString&) override
    {
        return false;
    }
    bool promptForSaveFile(const awString::IString&, const awString::IString&, awString::IString&, bool) override
    {
        return false;
    }
    bool makeWindowFullScreen(bool) override { return true; }
    void updateWindowTitle() override {}
    bool promptForOpenRecordingFile(awString::IString&) override
    {
        prompts.push_back("open recording");
        return false;
    }
    bool promptForSaveRecordingFile(awString::IString&) override
    {
        prompts.push_back("save recording");
        return false;
    }
    std::vector<std::string> prompts;
};

// Every service offered; the two overlays toggle.
class ToggleServices final : public TpServiceLink {
public:
    // Installs itself on construction and clears the link on destruction, so the services last
    // exactly as long as the local object.
    ToggleServices() { TpServiceLink::sInstall(this); }
    ~ToggleServices() override { TpServiceLink::sInstall(nullptr); }
    bool canPerform(Service) override { return true; }
    // A service not seen before is added to the map as false, so the first request shows it and
    // the second hides it.
    void perform(Service service, const awString::IString&) override { shown[service] = !shown[service]; }
    bool isShown(Service service) override { return shown[service]; }
    std::map<Service, bool> shown;
};

// Left out of registerRecorders, because the test below first needs these two actions to be
// missing.
constexpr char kMenuCanvasSize[] = "CanvasSize";
constexpr char kMenuImageSize[] = "ImageSize";

} // namespace

// Runs the same table twice, first with the suppliers absent and then with all of them in place,
// so an item that ignores its supplier fails the first pass.
TEST_F(TpSketchMenuManagerTest, ItemsWithoutTheirSupplierAreDisabledAndDoNothing)
{
    using Test = bool (TpSketchMenuManager::*)() const;
    // needsDocument marks the items that must go off again when the document is taken away, even
    // with their supplier there.
    const struct {
        const char* item;
        Test test;
        bool needsDocument;
    } items[] = {
        {"add image", &TpSketchMenuManager::canFileAddImage, true},
        {"canvas size", &TpSketchMenuManager::canCanvasSize, true},
        {"image size", &TpSketchMenuManager::canImageSize, true},
        {"colour dialogs", &TpSketchMenuManager::canImageColorDialog, true},
        {"symmetry", &TpSketchMenuManager::canDoSymmetry, true},
        {"transform crop", &TpSketchMenuManager::canImageTransformCrop, false},
        {"smudge", &TpSketchMenuManager::canSmudgeToolInvoked, false},
        {"delete layer", &TpSketchMenuManager::canDeleteLayer, false},
        {"merge down", &TpSketchMenuManager::canMergeLayerWithBelow, false},
        {"merge all", &TpSketchMenuManager::canMergeAll, false},
        {"edit text layer", &TpSketchMenuManager::canEditTextLayer, false},
        {"load recording", &TpSketchMenuManager::canActionLoadRecording, false},
        {"coordinates", &TpSketchMenuManager::canPrototypeToggleCoords, false},
        {"hot spots", &TpSketchMenuManager::canPrototypeToggleHotspots, false},
        {"presentation mode", &TpSketchMenuManager::canPrototypeTogglePresentationMode, false},
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.item);
        EXPECT_FALSE((menus.*item.test)());
    }
    // The operations of disabled items change nothing.
    PaintCore.m_xSymmetry = false;
    // Called although the items are off, as a shortcut might do. The state, the tools and the mode
    // counters must stay as they were.
    menus.onToggleXSymmetry();
    menus.onSmudgeToolInvoked();
    menus.onImageTransformCrop();
    menus.onPrototypeToggleCoords();
    menus.onActionLoadRecording();
    EXPECT_FALSE(menus.isXSymmetryON());
    EXPECT_FALSE(menus.isPrototypeToggleCoords());
    EXPECT_TRUE(tools.activations.empty());
    EXPECT_EQ(tools.exits + tools.modelessExits, 0);

    // Every supplier: the window, the dialogs and overlays, the actions, the crop and smudge
    // tools, the layer panel and the canvas controller.
    MenuWindow window;
    ToggleServices services;
    // Added to the fixture's own registrations, so these two are withdrawn with the others when
    // the test ends.
    recorders.add(kMenuCanvasSize, &recordIssue<kMenuCanvasSize>);
    recorders.add(kMenuImageSize, &recordIssue<kMenuImageSize>);
    tools.cropAndSmudge = true;
    links.panels.allowedLayerTests = {TpPanelLink::eCanDeleteLayer, TpPanelLink::eCanMergeLayerWithBelow,
                                      TpPanelLink::eCanMergeAll, TpPanelLink::eCanEditTextLayer};
    TpMemoryZazevaDeroController canvas;
    // Installed after the controller has been built, so the fake canvas link is the one in force
    // from here on.
    TpCanvasLink::sInstall(&links.canvas);
    for (const auto& item : items) {
        SCOPED_TRACE(item.item);
        EXPECT_TRUE((menus.*item.test)());
        menus.document.exists = false;
        // Without the document, an item that needs one must be off and the others must stay on,
        // hence the negation.
        EXPECT_EQ((menus.*item.test)(), !item.needsDocument);
        menus.document.exists = true;
    }
    // A layer test the panel refuses.
    links.panels.allowedLayerTests.erase(TpPanelLink::eCanMergeAll);
    // Taking one permission away switches off that item alone, which shows that each layer item
    // asks its own question.
    EXPECT_FALSE(menus.canMergeAll());
    EXPECT_TRUE(menus.canDeleteLayer());
}

TEST_F(TpSketchMenuManagerTest, SymmetryTogglesTheEngineAndBringsTheGuideUp)
{
    TpMemoryZazevaDeroController canvas;
    TpCanvasLink::sInstall(&links.canvas);
    // The engine's symmetry flags are global. They are cleared here for a known start and again at
    // the end for the tests that follow.
    PaintCore.m_xSymmetry = PaintCore.m_ySymmetry = false;
    tools.symmetry.initialized = false;
    // With the guide off, the first toggle calls init and no update. The next two find it on and
    // update it, which gives the 2 below.
    menus.onToggleXSymmetry();
    EXPECT_TRUE(menus.isXSymmetryON());
    EXPECT_FALSE(menus.isYSymmetryON());
    // The guide was off: switched on, not updated.
    EXPECT_TRUE(tools.symmetry.initialized);
    EXPECT_EQ(tools.symmetry.updates, 0);
    menus.onToggleYSymmetry();
    // X goes off again while Y stays on, so the two axes are shown to be independent.
    menus.onToggleXSymmetry();
    EXPECT_FALSE(menus.isXSymmetryON());
    EXPECT_TRUE(menus.isYSymmetryON());
    EXPECT_EQ(tools.symmetry.updates, 2);
    // One exit for each of the three toggles, whether it switched an axis on or off.
    EXPECT_EQ(tools.exits, 3);
    PaintCore.m_xSymmetry = PaintCore.m_ySymmetry = false;
}

// Pairs each command with its check mark and its panel, so a command wired to another pane fails
// in its own row.
TEST_F(TpSketchMenuManagerTest, PanesToggleThroughThePanelLink)
{
    const struct {
        void (TpSketchMenuManager::*toggle)();
        bool (TpSketchMenuManager::*shown)() const;
        TpPanelLink::Panel panel;
    } panes[] = {
        {&TpSketchMenuManager::onWindowToolBar, &TpSketchMenuManager::isWindowToolBarToggle, TpPanelLink::eToolPalette},
        {&TpSketchMenuManager::onWindowLayerEditor, &TpSketchMenuManager::isWindowLayerEditorToggle,
         TpPanelLink::eLayersEditor},
        {&TpSketchMenuManager::onWindowBrushPalette, &TpSketchMenuManager::isWindowBrushPaletteToggle,
         TpPanelLink::eBrushPalette},
    };
    EXPECT_TRUE(menus.canWindowPanelToggle());
    for (const auto& pane : panes) {
        SCOPED_TRACE(pane.panel);
        EXPECT_FALSE((menus.*pane.shown)());
        (menus.*pane.toggle)();
        EXPECT_TRUE(links.panels.visible[pane.panel]);
        EXPECT_TRUE((menus.*pane.shown)());
        (menus.*pane.toggle)();
        EXPECT_FALSE(links.panels.visible[pane.panel]);
    }
    // With no panel link the items go off, the command does nothing and the check mark reads as
    // not shown.
    TpPanelLink::sInstall(nullptr);
    EXPECT_FALSE(menus.canWindowPanelToggle());
    menus.onWindowToolBar();
    EXPECT_FALSE(menus.isWindowToolBarToggle());
    // Puts the fixture's fake panels back before the test is torn down.
    TpPanelLink::sInstall(&links.panels);
}

TEST_F(TpSketchMenuManagerTest, SmudgeAndTransformCropSwitchTools)
{
    // The marking menu stays absent here, so Smudge has to make the smudge tool itself current.
    tools.cropAndSmudge = true;
    menus.onSmudgeToolInvoked();
    // Already current: not activated again.
    menus.onSmudgeToolInvoked();
    EXPECT_EQ(tools.activations, std::vector<int>{eToolSmudge});

    menus.onImageTransformCrop();
    // Crop leaves shapes, modeless tools and pending modes once each. These are totals, so the two
    // Smudge calls added nothing to them.
    EXPECT_EQ(tools.shapeOffs, 1);
    EXPECT_EQ(tools.modelessExits, 1);
    EXPECT_EQ(tools.exits, 1);
    EXPECT_EQ(tools.activations, (std::vector<int>{eToolSmudge, eToolCrop}));
}

// The tools without a button of their own: the fill brushes and the Smear brush through their
// marking-menu commands, the warp tool made current as a tool button makes a tool current.
TEST_F(TpSketchMenuManagerTest, FillSmudgeAndWarpItemsReachTheirTools)
{
    using Test = bool (TpSketchMenuManager::*)() const;
    using Perform = void (TpSketchMenuManager::*)();
    const struct {
        const char* item;
        Perform perform;
        Test enabled;
        // Also selects the check below: a value of 0 or more expects a marking-menu command and no
        // tool switch, and -1 expects the reverse.
        int command; // the marking-menu command, or -1 for the warp tool
    } items[] = {
        {"flood fill", &TpSketchMenuManager::onFloodFill, &TpSketchMenuManager::canFloodFill, 522},
        {"flood fill all", &TpSketchMenuManager::onFloodFillAll, &TpSketchMenuManager::canFloodFill, 523},
        {"smudge", &TpSketchMenuManager::onSmudgeToolInvoked, &TpSketchMenuManager::canSmudgeToolInvoked, 519},
        {"warp", &TpSketchMenuManager::onWarpTool, &TpSketchMenuManager::canWarpTool, -1},
    };
    // Without their tools: disabled, and choosing them does nothing.
    for (const auto& item : items) {
        SCOPED_TRACE(item.item);
        EXPECT_FALSE((menus.*item.enabled)());
        (menus.*item.perform)();
    }
    EXPECT_TRUE(tools.markingMenu.commands.empty());
    EXPECT_TRUE(tools.activations.empty());

    // cropAndSmudge stays false, so Smudge has no tool of its own here and goes through the
    // marking menu with command 519.
    tools.withMarkingMenu = tools.withWarp = true;
    for (const auto& item : items) {
        SCOPED_TRACE(item.item);
        EXPECT_TRUE((menus.*item.enabled)());
        // Cleared for each item, so the lists compared below hold only what this item caused.
        tools.markingMenu.commands.clear();
        tools.activations.clear();
        (menus.*item.perform)();
        if (item.command >= 0) {
            EXPECT_EQ(tools.markingMenu.commands, std::vector<int>{item.command});
            EXPECT_TRUE(tools.activations.empty());
        } else {
            EXPECT_TRUE(tools.markingMenu.commands.empty());
            EXPECT_EQ(tools.activations, std::vector<int>{eToolWarp});
        }
    }
    // The warp tool leaves the shapes and pending edits first, and is not switched on twice.
    EXPECT_EQ(tools.shapeOffs, 1);
    EXPECT_EQ(tools.exits, 1);
    // The warp row came last, so warp is still current and its single entry is still in the list.
    // A second entry would mean it was activated twice.
    menus.onWarpTool();
    EXPECT_EQ(tools.activations, std::vector<int>{eToolWarp});
    // The fills and the warp need a drawing.
    menus.document.exists = false;
    // The tools are still there, so only the missing document can be the reason.
    EXPECT_FALSE(menus.canFloodFill());
    EXPECT_FALSE(menus.canWarpTool());
}

// Checks that the toggles read their state back from the services and the window, and that the
// recording items follow the state of the playback manager.
TEST_F(TpSketchMenuManagerTest, PrototypeTogglesAndRecordingsReachTheirOwners)
{
    MenuWindow window;
    ToggleServices services;
    const struct {
        void (TpSketchMenuManager::*toggle)();
        bool (TpSketchMenuManager::*checked)() const;
    } toggles[] = {
        {&TpSketchMenuManager::onPrototypeToggleCoords, &TpSketchMenuManager::isPrototypeToggleCoords},
        {&TpSketchMenuManager::onPrototypeToggleHotspots, &TpSketchMenuManager::isPrototypeToggleHotspots},
        {&TpSketchMenuManager::onPrototypeTogglePresentationMode,
         &TpSketchMenuManager::isPrototypeTogglePresentationMode},
    };
    // On and off again for each toggle, so a check mark stuck in either state fails.
    for (const auto& toggle : toggles) {
        EXPECT_FALSE((menus.*toggle.checked)());
        (menus.*toggle.toggle)();
        EXPECT_TRUE((menus.*toggle.checked)());
        (menus.*toggle.toggle)();
        EXPECT_FALSE((menus.*toggle.checked)());
    }
    // Switched on once more to look at the window itself: the mode belongs to the window
    // controller, not to the menus.
    menus.onPrototypeTogglePresentationMode();
    EXPECT_TRUE(window.isPresentationMode());

    // Saving needs something recorded; loading needs the recorder idle.
    awPlaybackManager* playback = awPlaybackManager::instance();
    EXPECT_FALSE(menus.canActionSaveRecording());
    // Nothing is recorded yet, so the command must not even open the prompt.
    menus.onActionSaveRecording();
    EXPECT_TRUE(window.prompts.empty());
    awActionList list;
    list.addAction(new RecordedAction("Recorded"));
    playback->setActions(list);
    EXPECT_TRUE(menus.canActionSaveRecording());
    // The prompts are cancelled by the fake window, so the recorded action is still there when
    // loading is asked for.
    menus.onActionSaveRecording();
    menus.onActionLoadRecording();
    EXPECT_EQ(window.prompts, (std::vector<std::string>{"save recording", "open recording"}));
    // Recording blocks both items. It also drops the action set above, so the shared manager is
    // left empty for other tests.
    playback->startRecording();
    EXPECT_FALSE(menus.canActionLoadRecording());
    EXPECT_FALSE(menus.canActionSaveRecording());
    playback->stopRecording();
}
