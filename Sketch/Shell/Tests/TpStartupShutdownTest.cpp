#include "TpApplication.h"

#include "ActionTestSupport.h"
#include "FakeLinks.h"
#include "TpSketchMenuManager.h"
#include "TpTestHarness.h"
#include "awAction.h"
#include "awActionFactory.h"
#include "awActionList.h"
#include "awPlaybackManager.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"
#include "awUserPreference.h"
#include "awUserPreferenceIO.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Where every step of start-up and shutdown writes its name, in order.
std::vector<std::string>* s_steps = nullptr;

// Steps that run outside a fixture's set-up and tear-down find no list and are dropped.
void note(const std::string& step)
{
    if (s_steps)
        s_steps->push_back(step);
}

// Takes the place of the registered "FileNew" action, so that the first new drawing of a start
// shows up as one entry in the list.
class NewFileAction final : public awAction {
public:
    bool performAction() override
    {
        note("new");
        return true;
    }
    awString::CString stringName() const override { return "FileNew"; }
};

awAction* makeNewFile(awDictionary*, const aw::vector<awActionEvent*>&) { return new NewFileAction(); }

// A start-up test that only notes that it ran.
struct NotingSteps final : TpTestHarness::Steps {
    void resizeCanvasImage(int, int) override {}
    void fitToView() override {}
    bool loadRecording(const awString::IString&) override
    {
        // Loading is the only step that writes a name, so one "test" entry stands for one run of
        // the start-up test.
        note("test");
        return true;
    }
    void setPlaybackSpeed(float) override {}
    // No failed actions, so the run goes on to save when a save image is set.
    int playback() override { return 0; }
    bool saveAs(const awString::IString&) override { return true; }
    void startClock() override {}
    double elapsedSeconds() override { return 0.0; }
};

// A recorded step that notes its name and, when given one, runs a quit as it comes in the middle
// of a playback (a signal's, the close box's or Ctrl+Q's question, taken in the playback's pump).
class QuittingStep final : public awAction {
public:
    QuittingStep(std::string name, std::function<void()> quit) : m_name(std::move(name)), m_quit(std::move(quit))
    {
        setStartTime(0.0f);
    }
    bool performAction() override
    {
        note(m_name);
        // The second step of the recording has no quit, and calling an empty std::function would
        // throw.
        if (m_quit)
            m_quit();
        return true;
    }
    awString::CString stringName() const override { return "QuittingStep"; }

private:
    std::string m_name;
    std::function<void()> m_quit;
};

} // namespace

// Each test gets its own application, data folder and list of steps. The hooks refer to the
// fixture, so the application has to be destroyed before the fixture is.
class TpStartupShutdownTest : public testing::Test {
protected:
    actiontest::ScopedActionRegistrations standIns;
    void SetUp() override
    {
        // Anything left over from an earlier test is dropped first, so that the next call of
        // theOne() makes an application that has not been started.
        TpApplication::destroy();
        TpTestHarness::theOne()->reset();
        standIns.add("FileNew", &makeNewFile);
        s_steps = &steps;
        app = TpApplication::theOne();
        app->setHooks(hooks());
    }
    // The list is detached last: a step noted while the application is destroyed still finds it,
    // and nothing can write to it once the fixture is gone.
    void TearDown() override
    {
        TpApplication::destroy();
        TpTestHarness::theOne()->reset();
        s_steps = nullptr;
    }

    // Returns a new set on each call, so a test can replace single hooks before installing it. The
    // answers for the window controller and the prompt are read when a hook runs, which lets a
    // test change them after the hooks are installed.
    TpApplication::Hooks hooks()
    {
        TpApplication::Hooks h;
        h.createWindowController = [this] {
            note("window controller");
            return windowControllerMade;
        };
        h.destroyWindowController = [] { note("destroy window controller"); };
        h.openFile = [](const awString::IString& path) {
            note(std::string("open ") + path.asUTF8());
            return true;
        };
        h.closeForQuit = [this] {
            note("save prompt");
            return promptAnswer;
        };
        h.restorePanels = [] { note("restore panels"); };
        h.connectDevices = [] { note("connect devices"); };
        h.disconnectDevices = [] { note("disconnect devices"); };
        h.stopEngineTimers = [] { note("stop timers"); };
        h.destroyMarkingMenus = [] { note("destroy marking menus"); };
        h.deleteAllTools = [] { note("delete tools"); };
        h.startUpdateChecks = [] { note("update checks"); };
        h.shutdownUpdateChecks = [] { note("update shutdown"); };
        return h;
    }

    awTest::TempFolder data;
    // Declared after the folder because its initializer needs the folder's path. Members are
    // destroyed in reverse order, so it also goes before the folder does.
    awTest::ScopedEnv xdg{"XDG_DATA_HOME", data.path().c_str()};
    actiontest::ScopedActionSeams seams;
    ScopedFakeLinks links;
    std::vector<std::string> steps;
    bool windowControllerMade = true;
    bool promptAnswer = true;
    TpApplication* app = nullptr;
};

TEST_F(TpStartupShutdownTest, StartsInOrderWithTheFirstNewBeforeTheCommandLineFile)
{
    // A file given at launch waits for the start-up.
    EXPECT_TRUE(app->openFile(L"/drawings/given.tif"));
    // The call above returned true although no file was opened yet: the path is only kept until
    // the start.
    EXPECT_TRUE(steps.empty());
    *app->enableRotateCanvas() = false;
    ASSERT_TRUE(app->startup());
    EXPECT_TRUE(app->isStarted());
    EXPECT_FALSE(app->rotateCanvasInForce());
    ASSERT_NE(app->menuManager(), nullptr);
    EXPECT_EQ(steps, (std::vector<std::string>{"window controller", "new", "open /drawings/given.tif",
                                               "restore panels", "connect devices", "update checks"}));
    // Later files go straight to the window controller.
    steps.clear();
    app->openFile(L"/drawings/later.tif");
    EXPECT_EQ(steps, std::vector<std::string>{"open /drawings/later.tif"});

    steps.clear();
    // This only asks. The steps after "save prompt" in the list below come from shutdown(), which
    // also ends the object, so app must not be used after it.
    EXPECT_TRUE(app->shouldTerminate());
    app->shutdown();
    EXPECT_EQ(steps, (std::vector<std::string>{"save prompt", "disconnect devices", "stop timers",
                                               "destroy marking menus", "delete tools", "destroy window controller",
                                               "update shutdown"}));
}

TEST_F(TpStartupShutdownTest, CancelAtTheQuitPromptRunsNoShutdownStep)
{
    ASSERT_TRUE(app->startup());
    steps.clear();
    promptAnswer = false;
    EXPECT_FALSE(app->shouldTerminate());
    EXPECT_EQ(steps, std::vector<std::string>{"save prompt"});
    // Preferences are written by the shutdown, so neither the start nor a cancelled quit may leave
    // the file behind.
    EXPECT_FALSE(awTest::exists(data / "Varnholt/Velloquine Pro/6.0/userPreferences.xml"));
    EXPECT_NE(app->menuManager(), nullptr);
}

// A quit signal taken while Ctrl+Q's save prompt is up (its socket is read by the prompt's own
// event loop) shows no second prompt over the first; the prompt shown decides.
TEST_F(TpStartupShutdownTest, AQuitAskedForDuringTheQuitPromptShowsNoSecondPrompt)
{
    ASSERT_TRUE(app->startup());
    steps.clear();
    // Starts as true so that the check below passes only if the inner call really ran and was
    // refused.
    bool nested = true;
    int prompts = 0;
    TpApplication::Hooks h = hooks();
    h.closeForQuit = [this, &nested, &prompts] {
        note("save prompt");
        // Only the first prompt asks again. If the inner quit did reach a prompt, it would add a
        // second "save prompt" to the list instead of recursing without end.
        if (++prompts == 1)
            nested = app->shouldTerminate();
        return promptAnswer;
    };
    app->setHooks(h);
    promptAnswer = false;
    EXPECT_FALSE(app->shouldTerminate());
    EXPECT_FALSE(nested);
    EXPECT_EQ(steps, std::vector<std::string>{"save prompt"});
    // The prompt is down again: the next quit asks.
    promptAnswer = true;
    steps.clear();
    // The hook counts the next prompt as 2, so it does not ask from inside the prompt again.
    prompts = 1;
    EXPECT_TRUE(app->shouldTerminate());
    EXPECT_EQ(steps, std::vector<std::string>{"save prompt"});
}

// A quit while Action > Playback loops stops the playback as Action > Stop does before its
// question: the question sees no playback running, and whatever the answer (Cancel included) no
// later step and no later run plays.
TEST_F(TpStartupShutdownTest, AQuitDuringAPlaybackStopsItBeforeTheQuestion)
{
    ASSERT_TRUE(app->startup());
    awPlaybackManager* playback = awPlaybackManager::instance();
    // With three loops, a quit that ended only the current run would show up as another "first" in
    // the list.
    TpSketchMenuManager::m_loopCount = 3;
    // Cancel comes first because the same application is used for both passes and has to be able
    // to play and quit again afterwards.
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        bool playingAtQuestion = true;
        TpApplication::Hooks h = hooks();
        h.closeForQuit = [this, &playingAtQuestion] {
            note("save prompt");
            playingAtQuestion = awPlaybackManager::instance()->isPlaying();
            return promptAnswer;
        };
        app->setHooks(h);
        promptAnswer = answer;
        // Set to the opposite of the expected answer, so a step that never ran cannot pass the
        // check.
        bool quitting = !answer;
        awActionList list;
        list.addAction(new QuittingStep("first", [this, &quitting] { quitting = app->shouldTerminate(); }));
        list.addAction(new QuittingStep("second", nullptr));
        playback->setActions(list);
        steps.clear();
        app->menuManager()->onActionPlayback();
        EXPECT_EQ(quitting, answer);
        EXPECT_FALSE(playingAtQuestion);
        EXPECT_FALSE(playback->isPlaying());
        // "second" is missing because the rest of the run was skipped, and "first" appears once
        // because loops two and three never began.
        EXPECT_EQ(steps, (std::vector<std::string>{"first", "save prompt"}));
        // Drops the recording.
        playback->startRecording();
        playback->stopRecording();
    }
    // These are static and outlive the application object, so the tests that follow would
    // otherwise see three loops or a loop already told to stop.
    TpSketchMenuManager::m_loopCount = 1;
    TpSketchMenuManager::m_stopLoop = false;
}

TEST_F(TpStartupShutdownTest, WithoutAWindowControllerTheStartFailsAndShutdownSkipsItsSteps)
{
    windowControllerMade = false;
    EXPECT_FALSE(app->startup());
    EXPECT_FALSE(app->isStarted());
    EXPECT_EQ(app->menuManager(), nullptr);
    EXPECT_EQ(steps, std::vector<std::string>{"window controller"});
    steps.clear();
    // Without a window controller there is nothing to ask about: the quit is allowed and the list
    // gets no "save prompt".
    EXPECT_TRUE(app->shouldTerminate());
    app->shutdown();
    EXPECT_EQ(steps, std::vector<std::string>{"update shutdown"});
    EXPECT_FALSE(awTest::exists(data / "Varnholt/Velloquine Pro/6.0/userPreferences.xml"));
}

TEST_F(TpStartupShutdownTest, RegisteredStepsRunAfterTheWindowControllerIsMadeAndGone)
{
    // A library registered before the start installed the marking menus' hook: the hooks merged
    // in later keep it.
    TpApplication::Hooks early;
    early.destroyMarkingMenus = [] { note("destroy registered marking menus"); };
    app->mergeHooks(early);
    TpApplication::Hooks late = hooks();
    // An empty hook leaves the installed one in place when merged, while a filled one replaces it.
    // The early merge therefore replaced the hook from the set-up, and this one keeps the early
    // hook.
    late.destroyMarkingMenus = nullptr;
    app->mergeHooks(late);
    app->addStartupStep([] { note("panels"); });
    app->addShutdownStep([] { note("panes teardown"); });
    // Shutdown steps run in the order they were added, after the window controller is destroyed
    // and before the update checks are shut down.
    app->addShutdownStep([] { note("second teardown"); });
    ASSERT_TRUE(app->startup());
    EXPECT_EQ(steps, (std::vector<std::string>{"window controller", "panels", "new", "restore panels", "connect devices",
                                               "update checks"}));
    steps.clear();
    app->shutdown();
    EXPECT_EQ(steps, (std::vector<std::string>{"disconnect devices", "stop timers", "destroy registered marking menus",
                                               "delete tools", "destroy window controller", "panes teardown",
                                               "second teardown", "update shutdown"}));
}

TEST_F(TpStartupShutdownTest, AFailedStartStillTearsDownWhatTheLibrariesMade)
{
    windowControllerMade = false;
    app->addStartupStep([] { note("panels"); });
    app->addShutdownStep([] { note("panes teardown"); });
    EXPECT_FALSE(app->startup());
    app->shutdown();
    // "panels" is missing because start-up steps wait for a window controller. The shutdown step
    // runs regardless, so a step added there must cope with a start that failed.
    EXPECT_EQ(steps, (std::vector<std::string>{"window controller", "panes teardown", "update shutdown"}));
}

TEST_F(TpStartupShutdownTest, AStartupTestAnswersTheStartAndQuitsWithoutThePrompt)
{
    for (bool saveImage : {false, true}) {
        SCOPED_TRACE(saveImage);
        // Run by hand to give each pass a new application and a reset harness, as the framework
        // does this only once per test.
        TearDown();
        SetUp();
        TpTestHarness* harness = TpTestHarness::theOne();
        harness->setSteps(std::make_unique<NotingSteps>());
        std::ostringstream out;
        harness->setStreams(&out, &out);
        // Naming a recording is what gives the harness a test to run at the start.
        harness->setRecordingFile(L"rec.xml");
        if (saveImage)
            harness->setSaveImageFile(L"out.tif");
        app->openFile(L"/drawings/given.tif");
        // With a save image the program has finished its work, so the start returns false; without
        // one it stays open after the playback. Neither case asks at the quit.
        EXPECT_EQ(app->startup(), !saveImage);
        // Nothing after the test: no file opened, no panels, no devices.
        EXPECT_EQ(steps, (std::vector<std::string>{"window controller", "new", "test"}));
        steps.clear();
        EXPECT_TRUE(app->shouldTerminate());
        EXPECT_TRUE(steps.empty());
    }
}

TEST_F(TpStartupShutdownTest, AFirstStartWritesThePreferencesAtQuitButNeverTheLagoonFile)
{
    ASSERT_TRUE(app->startup());
    app->shutdown();
    const std::string folder = data / "Varnholt/Velloquine Pro/6.0";
    // The data folder is the temporary one set through XDG_DATA_HOME, so the file can only come
    // from this run.
    EXPECT_TRUE(awTest::exists(folder + "/userPreferences.xml"));
    EXPECT_FALSE(awTest::exists(folder + "/LagoonMMDefinition.xml"));
    // shutdown ended the object: the next one is fresh.
    TpApplication* fresh = TpApplication::theOne();
    EXPECT_FALSE(fresh->isStarted());
    EXPECT_EQ(fresh->menuManager(), nullptr);
}
