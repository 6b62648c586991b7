/*
 * Drives the application object through resets of its preferences, hiding and showing the panels,
 * opening files, and storing and loading its user data files. The fixture destroys the singleton
 * before and after each test, points XDG_DATA_HOME at a temporary folder and puts fakes in place
 * of the panels and the "Nub" action. The fake actions report through one static pointer to the
 * fixture's record, so it is set before the application is made and cleared after it is destroyed.
 * Tests of stored data also read the files on disk, so they check what was written as well as what
 * is loaded back.
 */
#include "TpApplication.h"

#include "ActionTestSupport.h"
#include "FakeLinks.h"
#include "TpBrushPresets.h"
#include "awActionFactory.h"
#include "awAlertMessage.h"
#include "awDictionary.h"
#include "awNumberValue.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"
#include "awUserPreference.h"
#include "awUserPreferenceIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

// What the "Nub" actions made during a test were given, and the log their performing writes.
struct NubRecord {
    // The first two flags start as true and are expected to be false, so the checks on them pass
    // only if the maker ran and read the properties.
    int made = 0;
    bool isNub = true, isFullScreen = true, isLeftHanded = false;
    actiontest::ActionLog log;
};

namespace {

// The factory takes a plain function, which has no room for a test object, so the maker finds the
// running test's record here. Null between tests.
NubRecord* s_nubRecord = nullptr;

// A missing dictionary, a missing key and a stored false give the same result, so a false flag
// does not prove that the key was there.
bool nubFlag(awDictionary* properties, const wchar_t* key)
{
    awNumberValue* value = properties ? properties->numberValueForKey(key) : nullptr;
    return value && value->booleanValue();
}

awAction* makeRecordedNub(awDictionary* properties, const aw::vector<awActionEvent*>&)
{
    // Outside a test there is no record to write to, so no action is made.
    if (!s_nubRecord)
        return nullptr;
    ++s_nubRecord->made;
    s_nubRecord->isNub = nubFlag(properties, L"isNub");
    s_nubRecord->isFullScreen = nubFlag(properties, L"isFullScreen");
    s_nubRecord->isLeftHanded = nubFlag(properties, L"isLeftHanded");
    // The log belongs to the same record, so the number made and the number performed can be
    // compared.
    return new actiontest::FakeAction(&s_nubRecord->log, "nub");
}

} // namespace

// A fresh application object for each test, with fake panels and a data folder of its own.
class TpApplicationTest : public testing::Test {
protected:
    // Declared first, so it is destroyed last of the members; by then TearDown has already
    // destroyed the application.
    actiontest::ScopedActionRegistrations standIns;
    void SetUp() override
    {
        // Drops an instance left from before, so that theOne() below builds one that sees this
        // test's folder, fakes and registrations.
        TpApplication::destroy();
        standIns.add("Nub", &makeRecordedNub);
        // Set before the application exists, so that a Nub asked for while it is being built would
        // be recorded, not refused.
        s_nubRecord = &nubs;
        app = TpApplication::theOne();
    }
    void TearDown() override
    {
        // gtest calls TearDown before the fixture's members are destroyed, so the application goes
        // while the fakes, the folder and the record still exist. The pointer is cleared after
        // that, since the record dies with the fixture.
        TpApplication::destroy();
        s_nubRecord = nullptr;
    }

    // data must stay above xdg: members are initialised in order of declaration, and xdg takes its
    // value from data.path().
    awTest::TempFolder data;
    awTest::ScopedEnv xdg{"XDG_DATA_HOME", data.path().c_str()};
    actiontest::ScopedActionSeams seams;
    ScopedFakeLinks links;
    NubRecord nubs;
    TpApplication* app = nullptr;
};

TEST_F(TpApplicationTest, ResetsItsKeysByGroupAndPlacesTheLagoonAgain)
{
    // Each bool says whether that group goes back to its default, or a Nub is made, under the
    // given kind. kind is a set of bits: 15 is 1 + 2 + 4 + 8, and its row is the union of the rows
    // for 1, 2 and 8.
    struct Case {
        unsigned kind;
        bool leftHanded, brushKeys, generalKeys, nub;
    };
    const Case cases[] = {
        {1, false, true, false, false},
        {2, false, false, false, false},
        {8, true, false, true, true},
        {16, true, false, false, true},
        {15, true, true, true, true},
    };
    // The loop first moves each checked key off its default, so that a key that was reset can be
    // told from one left alone. Kind 1 turns the resize key from true to false and the brightness
    // key from false to true, while the multiplier stays at 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        *app->leftHanded() = true;
        *app->enableBrushResizeOpacity() = true;
        *app->enableColorBrightnessSaturation() = false;
        *app->enableRotateCanvas() = false;
        *app->penPressureMultiplier() = 3.0f;
        // Compared as a difference, because the record runs on through the cases and would also
        // hold a Nub made at start-up.
        const int madeBefore = nubs.made;
        awPersistentData::reset(c.kind);
        // The hand was set to true and its default is false, so the expected value is the negated
        // flag; for the keys below that default to true it is the flag itself.
        EXPECT_EQ(*app->leftHanded(), !c.leftHanded);
        EXPECT_EQ(*app->enableBrushResizeOpacity(), !c.brushKeys);
        EXPECT_EQ(*app->enableColorBrightnessSaturation(), c.brushKeys);
        EXPECT_EQ(*app->enableRotateCanvas(), c.generalKeys);
        EXPECT_EQ(*app->penPressureMultiplier(), c.generalKeys ? 1.0f : 3.0f);
        // Kinds 1 and 2 leave the hand alone and make no Nub; 8, 16 and 15 reset it and make
        // exactly one, even where the general keys are reset along with it.
        EXPECT_EQ(nubs.made - madeBefore, c.nub ? 1 : 0);
        if (c.nub) {
            // Made after every handler's reset: the hand is the reset one.
            EXPECT_FALSE(nubs.isNub);
            EXPECT_FALSE(nubs.isFullScreen);
            EXPECT_EQ(nubs.isLeftHanded, *app->leftHanded());
        }
    }
    // Each one issued was performed.
    EXPECT_EQ(static_cast<int>(nubs.log.names().size()), nubs.made);
    // "Steady Stroke Smoothness" belongs to no group.
    *app->steadyStrokeSmoothness() = 0.7f;
    // 31 sets the bits 1, 2, 4, 8 and 16 together, so 0.7 surviving shows that none of them
    // reaches this key.
    awPersistentData::reset(31);
    EXPECT_EQ(*app->steadyStrokeSmoothness(), 0.7f);
    *app->steadyStrokeSmoothness() = 0.2f;
}

TEST_F(TpApplicationTest, HidingTheInterfaceRemembersWhatWasShown)
{
    // A reference to the fixture's fake, so the test sets the starting state and reads the outcome
    // in the same place.
    FakePanelLink& panels = links.panels;
    panels.visible[TpPanelLink::eBrushPalette] = true;
    panels.visible[TpPanelLink::eColorPad] = true;
    panels.visible[TpPanelLink::eLayersEditor] = true;

    app->toggleUIVisibility();
    EXPECT_FALSE(app->isUIVisible());
    // Runs over the whole array, not just the three panels that were opened.
    for (bool shown : panels.visible)
        EXPECT_FALSE(shown);
    EXPECT_TRUE(panels.nub);

    // Quitting while hidden records the panels shown before hiding as visible.
    app->persistWindowStatus();
    // The vector is compared in order, so the panels have to be recorded in this sequence. The
    // fake shows none of them at this moment; the list can come only from what was remembered at
    // hiding.
    EXPECT_EQ(panels.persisted, (std::vector<TpPanelLink::Panel>{TpPanelLink::eBrushPalette, TpPanelLink::eColorPad,
                                                                 TpPanelLink::eLayersEditor}));

    app->toggleUIVisibility();
    EXPECT_TRUE(app->isUIVisible());
    // Checks the closed panels as well: showing again must bring back the three that were open and
    // open no others.
    for (int p = 0; p < TpPanelLink::ePanelCount; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(panels.visible[p], p == TpPanelLink::eBrushPalette || p == TpPanelLink::eColorPad ||
                                         p == TpPanelLink::eLayersEditor);
    }
    EXPECT_FALSE(panels.nub);

    // A lagoon folded before hiding stays folded; while shown nothing is recorded.
    panels.persisted.clear();
    // The interface is shown now, so the list cleared just above has to stay empty.
    app->persistWindowStatus();
    EXPECT_TRUE(panels.persisted.empty());
    // Two rounds of hide and show. In the first the nub flag is down beforehand and comes back
    // down; in the second it is up beforehand and has to come back up, so showing restores the
    // earlier state and does not simply clear it.
    app->hideUI();
    app->showUI();
    EXPECT_FALSE(panels.nub);
    panels.nub = true;
    app->hideUI();
    app->showUI();
    EXPECT_TRUE(panels.nub);
}

TEST_F(TpApplicationTest, OpenFileWaitsForTheWindowController)
{
    // With no handler set, the call reports success and keeps the path as the start-up file.
    EXPECT_TRUE(app->openFile(L"/drawings/first.tif"));
    EXPECT_EQ(app->startupFile(), awString::IString(L"/drawings/first.tif"));
    std::vector<awString::IString> opened;
    // The false returned here can be told from the true given for a path that was only kept, so
    // the check below shows that the handler's answer is passed on.
    app->setOpenFileHandler([&](const awString::IString& path) {
        opened.push_back(path);
        return false;
    });
    EXPECT_FALSE(app->openFile(L"/drawings/second.tif"));
    // One entry: setting the handler did not hand it the first path, which stays in startupFile().
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], awString::IString(L"/drawings/second.tif"));
    EXPECT_EQ(app->startupFile(), awString::IString(L"/drawings/first.tif"));
}

TEST_F(TpApplicationTest, UserDataFilesAreWrittenAndReadInThePreferenceFolder)
{
    // This path is relative; the files below appear at the same path under the fixture's data
    // folder, which XDG_DATA_HOME names.
    EXPECT_EQ(app->preferencePath().path(), awString::IString(L"Varnholt/Velloquine Pro/6.0"));
    *app->penPressureMultiplier() = 2.5f;
    ASSERT_TRUE(app->storeUserPreferences());
    const std::string file = data / "Varnholt/Velloquine Pro/6.0/userPreferences.xml";
    EXPECT_NE(awTest::readFile(file).find("Pen Pressure Multiplier"), std::string::npos);

    *app->penPressureMultiplier() = 1.0f;
    // The value in memory was put back to 1, so the 2.5 read afterwards can have come only from
    // the file.
    EXPECT_TRUE(app->loadPersistentData());
    EXPECT_EQ(*app->penPressureMultiplier(), 2.5f);
    *app->penPressureMultiplier() = 1.0f;

    // The brush library is built at start-up and stored beside the preferences; the other files
    // join with their owners, and until then they are neither read nor written.
    EXPECT_GE(TpBrushPresets::theOne()->getGroupCount(), 8);
    EXPECT_EQ(TpBrushPresets::theOne()->getQuickBrushCount(), 36);
    EXPECT_TRUE(app->storeBrushPreferences());
    EXPECT_TRUE(awTest::exists(data / "Varnholt/Velloquine Pro/6.0/brushPresets.xml"));
    // Both calls report failure while no lagoon file has been added; the same two succeed further
    // down, once addUserDataFile has run.
    EXPECT_FALSE(app->storeLagoonPreferences());
    EXPECT_FALSE(app->readLagoonPreferences());
    // Static because the getter below hands out a reference to it, and the application outlives
    // the locals of this test until TearDown. It also lets the lambda name the map without a
    // capture.
    static awPersistentDataMap lagoonMap;
    awUserPreferenceBool::sCreateWithMap(L"Lagoon Entry", true, lagoonMap);
    app->addUserDataFile({TpApplication::eLagoonMenuFile,
                          [] {
                              // Made anew at each call and handed to the caller as the base type,
                              // so the file name is set while the derived type is still at hand.
                              auto io = std::make_unique<awUserPreferenceIO>();
                              io->testSetFilename(awOS::Filename(awString::IString(L"lagoonMenus.xml")));
                              return std::unique_ptr<awPersistentDataIO>(std::move(io));
                          },
                          []() -> awPersistentDataMap& { return lagoonMap; }, false});
    EXPECT_TRUE(app->storeLagoonPreferences());
    EXPECT_TRUE(awTest::exists(data / "Varnholt/Velloquine Pro/6.0/lagoonMenus.xml"));
    EXPECT_TRUE(app->readLagoonPreferences());
    // The lagoon file added above is one of the four.
    EXPECT_EQ(app->userDataFiles().size(), 4u);
}

namespace {

// Records the boxes shown; answers each at once.
class NoticeAlerts final : public awAlertBackend {
public:
    // Installed for the lifetime of the object; the destructor clears the pointer, which would
    // otherwise point at a dead object.
    NoticeAlerts() { awAlertMessage::setBackend(this); }
    ~NoticeAlerts() override { awAlertMessage::setBackend(nullptr); }
    int run(const Request& request) override
    {
        messages.push_back(request.message.asUTF8());
        return 0;
    }
    void beep() override {}
    std::vector<std::string> messages;
};

} // namespace

TEST_F(TpApplicationTest, ADamagedUserFileIsMovedAsideAndToldOnceNeverWrittenOver)
{
    const std::string folder = data / "Varnholt/Velloquine Pro/6.0";
    // Because no bytes means a FIFO, the row for an empty file holds a single space instead. cause
    // is the wording expected in the notice right after the file's name.
    const struct {
        const char* name;
        const char* file;
        std::string bytes; // empty: a FIFO
        const char* cause;
    } cases[] = {
        {"preferences not XML", "userPreferences.xml", "\x01\x02garbage", "the file is damaged"},
        {"preferences cut short", "userPreferences.xml",
         "<?xml version=\"1.0\"?>\n<userPreferences version=\"1.1\">\n  <float name=\"Pen Pressure Multiplier\" val",
         "the file is damaged"},
        {"preferences with a rectangle that does not read", "userPreferences.xml",
         "<userPreferences version=\"1.1\"><rect name=\"R\" value=\"x\" default=\"0,0,0,0\"/></userPreferences>",
         "the file is damaged"},
        {"preferences a FIFO", "userPreferences.xml", "", "it is a FIFO"},
        {"marker colours not closed", "ferloPresets.xml",
         "<ferloPresets version=\"1.2\"><ferlo name=\"Custom_001\"><color r=\"1\"", "the file is damaged"},
        {"marker colours empty file", "ferloPresets.xml", std::string(" "), "the file is damaged"},
        {"marker colours a FIFO", "ferloPresets.xml", "", "it is a FIFO"},
    };
    // Each case acts out a start, a quit and a second start on the fixture's one application
    // object.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder + "/" + c.file;
        // Also removes the .bad file kept by the case before, so the checks below see only what
        // this case leaves.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (c.bytes.empty()) {
            // A plain open for reading blocks on a FIFO that has no writer, so a loader that
            // opened the file before looking at its kind would hang in these rows.
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        } else {
            ASSERT_TRUE(awTest::writeFile(file, c.bytes));
        }
        // Lives for one case, so the count of messages starts at zero each time.
        NoticeAlerts alerts;
        (void)app->loadPersistentData();
        TpApplication::showUserDataNotices();
        ASSERT_EQ(alerts.messages.size(), 1u);
        // The notice has to give the full path in quotes followed by the cause, and also the new
        // name, which is the old one with .bad added.
        EXPECT_NE(alerts.messages[0].find("\"" + file + "\": " + c.cause), std::string::npos) << alerts.messages[0];
        EXPECT_NE(alerts.messages[0].find("\"" + file + ".bad\""), std::string::npos) << alerts.messages[0];
        if (c.bytes.empty()) {
            // Still a FIFO under the new name: it was moved, not replaced by a regular file.
            EXPECT_TRUE(std::filesystem::is_fifo(file + ".bad"));
        } else {
            EXPECT_EQ(awTest::readFile(file + ".bad"), c.bytes);
        }
        // Quit writes a new file beside the kept one; the next start reads it and says nothing.
        EXPECT_TRUE(app->storeUserPreferences());
        // Both files are stored in each case, so the one damaged here is among them and the next
        // check works for either.
        EXPECT_TRUE(app->storeMarkerColorPreferences());
        EXPECT_TRUE(std::filesystem::is_regular_file(file));
        (void)app->loadPersistentData();
        TpApplication::showUserDataNotices();
        // The count covers both loads: it is still the one message from the first.
        EXPECT_EQ(alerts.messages.size(), 1u);
        if (!c.bytes.empty()) {
            // The kept file has to survive the quit and the second load byte for byte. A FIFO has
            // no bytes to compare, so those rows skip this.
            EXPECT_EQ(awTest::readFile(file + ".bad"), c.bytes);
        }
    }
}
