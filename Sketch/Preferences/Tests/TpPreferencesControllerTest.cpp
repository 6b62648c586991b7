/*
 * Tests the preferences logic without a real dialog: first the static range checks, then a
 * controller whose window side is replaced by a fake. On OK the fake's edit callback plays the
 * user's entries; the controller then applies and stores them, and the tests look at the call log,
 * the live values and the files on disk. Scripted alerts answer the reset questions while a
 * witness records what the reset handlers are told. The alert backend, the handler list, the
 * application and the dialog maker are shared by the whole process, so each is put back after use.
 */
#include "TpPreferencesController.h"

#include "TpLagoonEditorController.h"
#include "TpLagoonWorld.h"

#include "TpApplication.h"
#include "TpLagoonMMData.h"
#include "TpMM.h"
#include "TpMMLagoonOverlay.h"
#include "TpServiceLink.h"

#include "PaintManager.h"
#include "awAlertMessage.h"
#include "awPersistentDataMap.h"
#include "awTestFiles.h"
#include "awUserPreference.h"
#include "awUserPreferenceIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

static std::string prefsU8(const awString::IString& text) { return text.asUTF8(); }

// --- The checks

struct PrefsDimensionCase {
    const char* what;
    float value;
    TpUnits::LengthUnit unit;
    // Length of the other side in pixels; 0 leaves the area limit out, so 30000 is accepted on its
    // own.
    float otherSide;
    bool accepted;
    float substitute; // when refused
};

TEST(TpPreferencesValidation, NewCanvasSidesKeepTheEnginesLimits)
{
    // The value is turned into whole pixels before it is compared with 16 and 30000: 0.1 inch at
    // 100 ppi is 10 pixels, so 16 pixels, or 0.16 inch, is offered; 400 inch is 40000 pixels, so
    // 300 inch is. Beside 20000 pixels, 2048 passes (40,960,000 pixels in all) and 3000 does not
    // (60,000,000). NaN compares false with everything, so it needs an answer of its own: the
    // upper end.
    const PrefsDimensionCase cases[] = {
        {"15.4 px rounds to 15", 15.4f, TpUnits::ePixel, 0, false, 16},
        {"16 px", 16, TpUnits::ePixel, 0, true, 0},
        {"30000.4 px rounds to 30000", 30000.4f, TpUnits::ePixel, 0, true, 0},
        {"30000.6 px rounds to 30001", 30000.6f, TpUnits::ePixel, 0, false, 30000},
        {"3000 px beside 20000 px is too large an area", 3000, TpUnits::ePixel, 20000, false, 2048},
        {"2048 px beside 20000 px", 2048, TpUnits::ePixel, 20000, true, 0},
        {"0.1 inch at 100 ppi is below the minimum", 0.1f, TpUnits::eInch, 0, false, 0.16f},
        {"400 inch at 100 ppi is above the maximum", 400, TpUnits::eInch, 0, false, 300},
        {"negative", -5, TpUnits::ePixel, 0, false, 16},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), TpUnits::ePixel, 0, false, 30000},
        {"a huge value", 1e30f, TpUnits::ePixel, 0, false, 30000},
    };
    for (const PrefsDimensionCase& c : cases) {
        // No case expects -1, so a refusal that leaves the substitute unwritten is noticed.
        float substitute = -1;
        awString::IString message;
        const bool accepted = TpPreferencesController::validateNewCanvasDimension(
            c.value, c.unit, 100.0f, TpUnits::ePixelsPerInch, substitute, message, c.otherSide);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        if (!c.accepted) {
            // Compared with a tolerance, because 0.16 has no exact binary form.
            EXPECT_NEAR(substitute, c.substitute, 1e-4) << c.what;
            EXPECT_NE(prefsU8(message).find("is required. The nearest value was substituted."), std::string::npos)
                << c.what << ": " << prefsU8(message);
        } else {
            EXPECT_TRUE(message.isEmpty()) << c.what;
        }
    }
}

TEST(TpPreferencesValidation, TheRangeMessageNamesBothEndsInTheFieldsUnit)
{
    float substitute = 0;
    awString::IString message;
    // The other side of 20000 pixels pulls the upper end down from 30000 to 2048, and the message
    // has to name that reduced limit.
    ASSERT_FALSE(TpPreferencesController::validateNewCanvasDimension(3000, TpUnits::ePixel, 100, TpUnits::ePixelsPerInch,
                                                                     substitute, message, 20000));
    const std::string text = prefsU8(message);
    // Position 0 means that the text begins with these words.
    EXPECT_EQ(text.find("A value between 16"), 0u) << text;
    EXPECT_NE(text.find("2048"), std::string::npos) << text;
}

TEST(TpPreferencesValidation, ResolutionOutOfRangeGetsTheUnitsDefault)
{
    // Both ends, 0.001 and 100000, are still accepted. A refused value gets its unit's default,
    // not the nearest limit: 100001 per inch becomes 100, not 100000. The default depends on the
    // unit: 100 per inch, 50 per centimetre, 5 per millimetre.
    const struct {
        float value;
        TpUnits::ResolutionUnit unit;
        bool accepted;
        float substitute;
    } cases[] = {
        {0.001f, TpUnits::ePixelsPerInch, true, 0},
        {100000, TpUnits::ePixelsPerInch, true, 0},
        {0, TpUnits::ePixelsPerCentimeter, false, 50},
        {100001, TpUnits::ePixelsPerInch, false, 100},
        {-3, TpUnits::ePixelsPerMillimeter, false, 5},
        {std::numeric_limits<float>::quiet_NaN(), TpUnits::ePixelsPerInch, false, 100},
    };
    for (const auto& c : cases) {
        float substitute = -1;
        awString::IString message;
        EXPECT_EQ(TpPreferencesController::validateNewCanvasResolution(c.value, c.unit, substitute, message), c.accepted)
            << c.value;
        if (!c.accepted) {
            EXPECT_EQ(substitute, c.substitute) << c.value;
            EXPECT_EQ(prefsU8(message), "The default value was substituted.");
        }
    }
}

TEST(TpPreferencesValidation, UndoQueueSizeIsOneToSeventyFive)
{
    // 4000000000 does not fit a signed 32-bit int. Read as one it would turn negative and get 1,
    // so the expected 75 keeps the comparison unsigned.
    const struct {
        unsigned value;
        bool accepted;
        unsigned substitute;
    } cases[] = {{0, false, 1}, {1, true, 0}, {75, true, 0}, {76, false, 75}, {4000000000u, false, 75}};
    for (const auto& c : cases) {
        unsigned substitute = 999;
        awString::IString message;
        EXPECT_EQ(TpPreferencesController::validateUndoQueueSize(c.value, substitute, message), c.accepted) << c.value;
        if (!c.accepted) {
            EXPECT_EQ(substitute, c.substitute);
            EXPECT_EQ(prefsU8(message), "A value between 1 and 75 is required. The nearest value was substituted.");
        }
    }
}

// --- The controller

// Answers every alert with the button given, noting each title.
class PrefsScriptedAlerts final : public awAlertBackend {
public:
    // The backend is global and held by pointer, so the object must stay alive while alerts can
    // appear; its destructor takes it out again.
    explicit PrefsScriptedAlerts(awAlertMessage::Button answer) : m_answer(answer) { awAlertMessage::setBackend(this); }
    ~PrefsScriptedAlerts() override { awAlertMessage::setBackend(nullptr); }
    int run(const Request& request) override
    {
        titles.push_back(prefsU8(request.title));
        // The caller expects the position of the button, not its value. An alert that lacks the
        // wanted button is answered with its first one.
        for (int i = 0; i < request.count; ++i)
            if (request.buttons[i] == m_answer)
                return i;
        return 0;
    }
    void beep() override {}
    std::vector<std::string> titles;

private:
    awAlertMessage::Button m_answer;
};

// Registers itself for as long as it lives and keeps the two notifications apart, so a test can
// see that data and window were each told, and how often.
class PrefsResetWitness final : public awPreferenceResetEventHandler {
public:
    PrefsResetWitness() { awPersistentData::registerResetHandler(this); }
    ~PrefsResetWitness() override { awPersistentData::revokeResetHandler(this); }
    void OnToResetData(awPersistentData::PrefResetType kind) override { data.push_back(kind); }
    void OnToUpdateUI(awPersistentData::PrefResetType kind) override { ui.push_back(kind); }
    std::vector<unsigned> data, ui;
};

// The dialog replaced by the test: extractPrefsFromWindow runs edit; the reach outside that has
// no observable result here is logged.
class PrefsFakeController final : public TpPreferencesController {
public:
    // Returns at once instead of running a window, so showDialog comes back without a user.
    void doModal(TpSketchWindowController*, PreferencePage) override { ++modalRuns; }
    void exitModal() override { ++exits; }
    void extractPrefsFromWindow() override
    {
        // The fields of data() are pointers to the preference values, so the callback writes
        // through them. Without a callback the preferences stay as they are.
        if (edit)
            edit(data());
    }

    std::function<void(TpPreferencesData&)> edit;
    int modalRuns = 0, exits = 0;
    std::vector<std::string> calls;

protected:
    // Logged without calling the base class, while the two menu methods below log and then do the
    // real work, since their effect on the menus is tested.
    void showScrollBars(bool show) override { calls.push_back(show ? "scroll bars on" : "scroll bars off"); }
    void setupAllMenus(bool reload) override
    {
        calls.push_back(reload ? "menus from the file" : "menus");
        TpPreferencesController::setupAllMenus(reload);
    }
    void resetMenusToFactoryDefaults() override
    {
        calls.push_back("factory menus");
        TpPreferencesController::resetMenusToFactoryDefaults();
    }
    void recordNubAction() override { calls.push_back("nub"); }
};

class TpPreferencesControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops an application left by an earlier test, so theOne() makes a new one that starts
        // with this test's folder.
        TpApplication::destroy();
        app = TpApplication::theOne();
        // The lagoon menu file joins the application's files as the program's start-up adds it.
        TpMM::sRegister();
        (void)app->loadPersistentData();
    }
    // Runs before the members are destroyed, so the application goes while the world and its
    // folder still exist. The app pointer must not be used after this.
    void TearDown() override { TpApplication::destroy(); }

    // Lies below the test's temporary path; the final slash lets callers append a file name
    // directly.
    std::string folder() const { return world.tmp.path() + "/Varnholt/Velloquine Pro/6.0/"; }
    std::string preferenceFile() const { return folder() + "userPreferences.xml"; }

    TpLagoonWorld world;
    TpApplication* app = nullptr;
};

static int countOf(const std::vector<std::string>& calls, const std::string& call)
{
    int n = 0;
    // The comparison yields 0 or 1, so adding it counts the matches.
    for (const std::string& c : calls)
        n += c == call;
    return n;
}

TEST_F(TpPreferencesControllerTest, OkWritesThePreferencesAndAppliesThem)
{
    PrefsFakeController controller;
    controller.edit = [](TpPreferencesData& d) {
        *d.undoQueueSize = 42;
        *d.useScrollBar = true;
        *d.defaultSymmetryStopAtCenter = true;
    };
    // Set to the opposite of what the callback enters, so a true value afterwards can come from
    // onOk alone.
    PaintCore.m_symmetryStopsAtCentre = false;
    controller.onOk();

    EXPECT_EQ(controller.exits, 1);
    EXPECT_EQ(countOf(controller.calls, "scroll bars on"), 1);
    EXPECT_TRUE(PaintCore.m_symmetryStopsAtCentre);
    // This is a global, so it is put back for the tests that follow.
    PaintCore.m_symmetryStopsAtCentre = false;

    // The file reads back into a fresh map with every value as it is now.
    ASSERT_TRUE(std::filesystem::exists(preferenceFile())) << preferenceFile();
    // Reading through a new reader into a separate map makes sure that the values come from the
    // file and not from memory.
    awUserPreferenceIO io;
    ASSERT_TRUE(io.setLocation(app->preferencePath()));
    awPersistentDataMap fresh;
    ASSERT_TRUE(io.read(fresh));
    int compared = 0;
    for (const auto& pair : awUserPreference::sPreferenceMap()) {
        const auto* live = dynamic_cast<const awUserPreference*>(pair.second);
        awPersistentData* const* read = fresh.findValue(pair.first);
        // Must stop the test when the entry is missing, because the pointer is followed on the
        // next lines.
        ASSERT_TRUE(read && *read) << prefsU8(pair.first);
        const auto* back = dynamic_cast<const awUserPreference*>(*read);
        ASSERT_TRUE(live && back);
        EXPECT_EQ(back->asString(), live->asString()) << prefsU8(pair.first);
        ++compared;
    }
    // Guards the loop above: with an empty preference map it would pass without having compared
    // anything.
    EXPECT_GE(compared, 24);
    const auto* undo = dynamic_cast<const awUserPreference*>(*fresh.findValue(awString::IString(L"Undo Queue Size")));
    EXPECT_EQ(prefsU8(undo->asString()), "42");
    // Nothing of the lagoon was touched.
    EXPECT_FALSE(std::filesystem::exists(folder() + "LagoonMMDefinition.xml"));
}

TEST_F(TpPreferencesControllerTest, CancelAfterTheLagoonPageRebuildsTheMenusOnceAndWritesNothing)
{
    PrefsFakeController controller;
    // Set by hand, because the fake has no lagoon page that could report a change.
    controller.setLagoonChanged(true);
    // Changes the button of menu 0, which is selected without a click.
    ASSERT_TRUE(controller.lagoonEditor()->OnOverlaysPenDown(3));
    controller.onCancel();
    // Cancel undoes the lagoon edits by setting the menus up again from the file, once.
    EXPECT_EQ(countOf(controller.calls, "menus from the file"), 1);
    EXPECT_EQ(controller.exits, 1);
    EXPECT_FALSE(std::filesystem::exists(preferenceFile()));

    PrefsFakeController untouched;
    // With the lagoon flag unset Cancel has nothing to undo, so not one logged method is called.
    untouched.onCancel();
    EXPECT_TRUE(untouched.calls.empty());
}

TEST_F(TpPreferencesControllerTest, OkAfterTheLagoonPageStoresTheButtonsAndTheMenuFile)
{
    PrefsFakeController controller;
    controller.setLagoonChanged(true);
    // The centre of menu 2, in lagoon points.
    TpPenEvent mm2(131, 87, 0, 0, TpPenEvent::eDeviceMouse, 1);
    ASSERT_TRUE(controller.lagoonEditor()->OnPenDown(mm2));
    ASSERT_TRUE(controller.lagoonEditor()->OnOverlaysPenDown(3));
    // OK has to do three things for a changed lagoon: put the button names into the stored
    // definitions, write the menu file and clear the flag.
    controller.onOk();
    EXPECT_FALSE(controller.lagoonChanged());
    const aw::vector<awString::IString>& names = TpLagoonMMData::sGet(L"MM2").overlays();
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(prefsU8(names[0]), "EditMM.png");
    EXPECT_EQ(prefsU8(names[3]), "EditMM_pressed.png");
    // Reads the file as plain text, so the check does not depend on the program's own reader.
    const std::string file = awTest::readFile(folder() + "LagoonMMDefinition.xml");
    EXPECT_NE(file.find("EditMM_over.png"), std::string::npos);
}

TEST_F(TpPreferencesControllerTest, AResetTheUserCancelsChangesNothing)
{
    PrefsScriptedAlerts alerts(awAlertMessage::eCancel);
    PrefsResetWitness witness;
    PrefsFakeController controller;
    // Stored first to have a file to compare with.
    ASSERT_TRUE(app->storeUserPreferences());
    const std::string before = awTest::readFile(preferenceFile());
    controller.reset(TpPreferencesController::kResetAll);
    ASSERT_EQ(alerts.titles.size(), 1u);
    EXPECT_EQ(alerts.titles[0], "All preference settings will be reset to factory defaults.");
    EXPECT_TRUE(witness.data.empty());
    EXPECT_FALSE(controller.lagoonChanged());
    // Stored again because a reset could change the values in memory without touching the file;
    // only a second write brings such a change into the comparison.
    ASSERT_TRUE(app->storeUserPreferences());
    EXPECT_EQ(awTest::readFile(preferenceFile()), before);
}

TEST_F(TpPreferencesControllerTest, ConfirmedResetsReachEveryHandlerAndTheMenus)
{
    PrefsScriptedAlerts alerts(awAlertMessage::eOK);
    {
        PrefsResetWitness witness;
        PrefsFakeController controller;
        controller.reset(TpPreferencesController::kResetAll);
        // One element in each list means that a full reset is announced once to the data side and
        // once to the window side, with the same kind, rather than once per part.
        EXPECT_EQ(witness.data, std::vector<unsigned>{15});
        EXPECT_EQ(witness.ui, std::vector<unsigned>{15});
        EXPECT_TRUE(controller.lagoonChanged());
        EXPECT_EQ(countOf(controller.calls, "factory menus"), 1);
        EXPECT_EQ(countOf(controller.calls, "nub"), 1);
    }
    {
        // Brushes and colours concern neither the menus nor the lagoon.
        PrefsFakeController controller;
        // The witness and controller of the first block are gone by now, so the call log checked
        // here starts empty.
        controller.reset(TpPreferencesController::kResetBrushes);
        controller.reset(TpPreferencesController::kResetColors);
        EXPECT_FALSE(controller.lagoonChanged());
        EXPECT_TRUE(controller.calls.empty());
    }
    // Each of the three resets asked exactly once: all, brushes and colours.
    EXPECT_EQ(alerts.titles.size(), 3u);
}

TEST_F(TpPreferencesControllerTest, TheLagoonPagesResetAsksAndPutsTheFactoryButtonsBack)
{
    PrefsScriptedAlerts alerts(awAlertMessage::eOK);
    PrefsFakeController controller;
    TpPreferencesLagoon& lagoon = controller.lagoonEditor()->lagoon();
    // Stock button 9 is put on menu 2 first, and the next line confirms it, so that the reset has
    // something to undo.
    ASSERT_TRUE(lagoon.SetMMOverlay(2, 9));
    ASSERT_EQ(prefsU8(lagoon.menuOverlay(2)->GetImageFilenameForState(TpLagoonOverlay::eNormal)), "Generic5MM.png");
    controller.reset(TpPreferencesController::kResetLagoon);
    // The lagoon reset goes through the same question as the others; its wording is left open
    // here, but it must have a title.
    ASSERT_EQ(alerts.titles.size(), 1u);
    EXPECT_FALSE(alerts.titles[0].empty());
    EXPECT_EQ(prefsU8(lagoon.menuOverlay(2)->GetImageFilenameForState(TpLagoonOverlay::eNormal)), "ColoursMM.png");
    EXPECT_TRUE(controller.lagoonChanged());
}

TEST_F(TpPreferencesControllerTest, ShowDialogRunsOneControllerAndForgetsIt)
{
    // Static so that the lambda can count without a capture, which keeps it convertible to a plain
    // function pointer. It is zeroed separately because a static keeps its value when the test is
    // repeated in one process.
    static int made = 0;
    made = 0;
    TpPreferencesController::sInstallMaker([]() -> TpPreferencesController* {
        ++made;
        return new PrefsFakeController();
    });
    // Installing a maker is what makes the dialog available as a service; taking it away below
    // withdraws the service again.
    EXPECT_TRUE(TpServiceLink::sCanPerform(TpServiceLink::ePreferencesDialog));
    TpPreferencesController::showDialog(nullptr, TpPreferencesController::eLagoonPage);
    EXPECT_EQ(made, 1);
    // The shared pointer to the running controller must be null again once the dialog has ended.
    EXPECT_EQ(TpPreferencesController::sm_theOne, nullptr);
    EXPECT_EQ(TpPreferencesController::m_oldBrushPalColumn, 3);
    // The maker is global, so it is removed before other tests run.
    TpPreferencesController::sInstallMaker(nullptr);
    EXPECT_FALSE(TpServiceLink::sCanPerform(TpServiceLink::ePreferencesDialog));
}
