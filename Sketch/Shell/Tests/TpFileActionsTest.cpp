/*
 * Checks that file actions survive being recorded: their settings are written into a dictionary of
 * properties, and an action made from it by name through the factory has to carry the same
 * settings. reloaded does that second half and fails the test when the factory gives another type.
 * Dictionaries are counted by reference, so they are held in a pointer that releases them. The
 * last test turns to the list of recent files, which is kept in preferences shared by the process
 * and is therefore cleared before each case and at the end.
 */
#include "TpAddImageAction.h"
#include "TpFileNewAction.h"
#include "TpFileNextAction.h"
#include "TpFilePrevAction.h"
#include "TpOpenFileAction.h"
#include "TpSaveFileAction.h"
#include "TpSketchWindowController.h"
#include "awActionFactory.h"
#include "awDictionary.h"
#include "awNumberValue.h"
#include "awStringValue.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

// Gives back one reference in place of a delete, since others may still hold the dictionary.
struct Released {
    void operator()(awDictionary* d) const { d->release(); }
};
using Dictionary = std::unique_ptr<awDictionary, Released>;

// A sorted set, so tests compare which keys there are, whatever order the enumerator gives; the
// values are not looked at.
std::set<std::string> keysOf(awDictionary* d)
{
    std::set<std::string> keys;
    awDictionary::Enumerator e = d->enumerator();
    awString::IString key;
    awValue* value = nullptr;
    while (e.next(key, value))
        keys.insert(key.asUTF8());
    return keys;
}

// The action of that name made from the properties, as a recording file's reader makes it.
template <class A>
std::unique_ptr<A> reloaded(awDictionary* properties)
{
    // The action is looked up by its name, so this also fails when the class is not registered
    // under that name. The empty list means no recorded events.
    awAction* made = awActionFactory::instance()->createAction(A::sName(), properties, {});
    // An action of another type gives null here. The failed expectation does not stop the test, so
    // callers check the result with ASSERT_TRUE before use.
    auto* typed = dynamic_cast<A*>(made);
    EXPECT_NE(typed, nullptr);
    if (typed == nullptr)
        awAction::destroy(made);
    return std::unique_ptr<A>(typed);
}

} // namespace

TEST(TpFileNewActionTest, CanvasKeysOnlyForAGivenSizeAndResolution)
{
    const std::set<std::string> base{"fileToSave", "okToFlatten", "saveAsCopy", "saveAnswer"};
    // sizeKeys and resolutionKeys say which pair of keys is expected. A pair is written whole or
    // not at all: 0 by 480 writes neither width nor height, and 72 with no unit writes neither
    // resolution key. The two pairs do not depend on each other.
    struct Case {
        int width, height;
        float resolution;
        TpUnits::ResolutionUnit unit;
        bool sizeKeys, resolutionKeys;
    } cases[] = {
        {640, 480, 100.0f, TpUnits::ePixelsPerInch, true, true},
        {0, 480, 100.0f, TpUnits::ePixelsPerCentimeter, false, true},
        {640, 0, 0.0f, TpUnits::ePixelsPerInch, false, false},
        {640, 480, 72.0f, TpUnits::eNoResolutionUnit, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.resolution << " " << c.unit);
        TpFileNewAction action;
        action.setCanvasSize(c.width, c.height);
        action.setCanvasResolution(c.resolution, c.unit);
        action.setSaveAnswer(1);
        // d takes over the reference that properties() returns and releases it at the end of the
        // case.
        Dictionary d(action.properties());
        std::set<std::string> expected = base;
        if (c.sizeKeys)
            expected.insert({"canvasWidth", "canvasHeight"});
        if (c.resolutionKeys)
            expected.insert({"canvasResolution", "canvasResolutionUnit"});
        EXPECT_EQ(keysOf(d.get()), expected);

        auto again = reloaded<TpFileNewAction>(d.get());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->saveAnswer(), 1);
        // A side that was given is lost together with the missing one: 0 by 480 comes back as 0 by
        // 0.
        EXPECT_EQ(again->canvasWidth(), c.sizeKeys ? c.width : 0);
        EXPECT_EQ(again->canvasHeight(), c.sizeKeys ? c.height : 0);
        // Likewise 72 without a unit comes back as 0.
        EXPECT_EQ(again->canvasResolution(), c.resolutionKeys ? c.resolution : 0.0f);
        EXPECT_EQ(again->canvasResolutionUnit(), c.resolutionKeys ? c.unit : TpUnits::eNoResolutionUnit);
    }
    // The unit is written by name; a name that is none of the units loads as none.
    TpFileNewAction action;
    action.setCanvasSize(640, 480);
    action.setCanvasResolution(118.0f, TpUnits::ePixelsPerCentimeter);
    Dictionary d(action.properties());
    EXPECT_EQ(std::string(d->stringValueForKey(L"canvasResolutionUnit").asUTF8()), "pixels/cm");
    // Swaps the unit in the dictionary already written, leaving the other keys as they were.
    d->setValueForKey(L"canvasResolutionUnit", new awStringValue(L"furlongs"));
    auto again = reloaded<TpFileNewAction>(d.get());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->canvasResolutionUnit(), TpUnits::eNoResolutionUnit);
}

TEST(TpOpenFileActionTest, CarriesTheKeysOfItsBasesAndItsOwnFlags)
{
    TpOpenFileAction action;
    action.setFileToOpen(awOS::Filename(awString::IString(L"/pictures/Sketch.tif")));
    action.setOpenAsTemplate(true); // a template that is no pen sketch
    action.setSaveAnswer(-1);
    action.setFileToSave(awOS::Filename(awString::IString(L"/pictures/old.tif")));
    Dictionary d(action.properties());
    // The first four keys are the same as for a new-file action. Flags are written even when
    // false, as openAsReadOnly and isTarvexFile are here.
    EXPECT_EQ(keysOf(d.get()), (std::set<std::string>{"fileToSave", "okToFlatten", "saveAsCopy", "saveAnswer",
                                                       "fileToOpen", "openAsReadOnly", "openAsTemplate",
                                                       "isTarvexFile"}));
    auto again = reloaded<TpOpenFileAction>(d.get());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->openAsTemplate());
    EXPECT_FALSE(again->isTarvexFile());
    EXPECT_FALSE(again->openAsReadOnly());
    EXPECT_EQ(again->saveAnswer(), -1);
    // Used for both paths: each successful call replaces what it holds.
    awOS::Filename file;
    ASSERT_TRUE(again->getFileToOpen(file));
    EXPECT_EQ(std::string(file.path().asUTF8()), "/pictures/Sketch.tif");
    ASSERT_TRUE(again->getFileToSave(file));
    EXPECT_EQ(std::string(file.path().asUTF8()), "/pictures/old.tif");
}

TEST(TpOpenFileActionTest, AnEmptyPathLeavesTheCallersName)
{
    Dictionary empty(new awDictionary);
    // Dictionary releases one reference at its end. A dictionary made with new gets this retain to
    // balance it; those from properties() are used without one.
    empty->retain();
    auto open = reloaded<TpOpenFileAction>(empty.get());
    ASSERT_TRUE(open);
    // Starts with a name, so the checks can tell an untouched argument from one that was cleared.
    awOS::Filename file(awString::IString(L"/kept/name.tif"));
    // False means that no path was recorded, and the caller can go on with the name it had.
    EXPECT_FALSE(open->getFileToOpen(file));
    EXPECT_FALSE(open->getFileToSave(file));
    EXPECT_EQ(std::string(file.path().asUTF8()), "/kept/name.tif");
    // An action made directly, not loaded, behaves the same when no file was set.
    TpSaveFileAsAction save;
    EXPECT_FALSE(save.getFileToSave(file));
    EXPECT_EQ(std::string(file.path().asUTF8()), "/kept/name.tif");
}

TEST(TpFileNextActionTest, DistanceDefaultsToOneFileBothWays)
{
    Dictionary empty(new awDictionary);
    empty->retain();
    // The dictionary has no keys, so the distances checked below can come only from the actions'
    // own defaults.
    auto next = reloaded<TpFileNextAction>(empty.get());
    auto previous = reloaded<TpFilePrevAction>(empty.get());
    ASSERT_TRUE(next && previous);
    EXPECT_EQ(next->distance(), 1);
    // The distance is 1 backwards too, not -1: the direction lies in the type of the action.
    EXPECT_EQ(previous->distance(), 1);

    next->setDistance(3);
    Dictionary d(next->properties());
    EXPECT_EQ(keysOf(d.get()).count("distance"), 1u);
    EXPECT_EQ(keysOf(d.get()).count("saveAnswer"), 1u);
    auto again = reloaded<TpFileNextAction>(d.get());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->distance(), 3);
}

TEST(TpFileActionsTest, EveryFileActionIsRegisteredAndKeepsItsFlags)
{
    // Actions are made by these names, so changing one would leave recordings that use it without
    // their action.
    for (const char* name : {"SaveFileAs", "SaveFile", "FileNew", "FileNext", "FilePrev", "OpenFile", "AddImage"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(awActionFactory::instance()->isRegistered(name));
    }
    TpSaveFileAction save;
    save.setOkToFlatten(true);
    save.setSaveAsCopy(true);
    Dictionary d(save.properties());
    auto again = reloaded<TpSaveFileAction>(d.get());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->okToFlatten());
    EXPECT_TRUE(again->saveAsCopy());

    TpAddImageAction add(L"/pictures/stamp.png");
    Dictionary a(add.properties());
    auto added = reloaded<TpAddImageAction>(a.get());
    ASSERT_TRUE(added);
    EXPECT_EQ(std::string(added->filePath().asUTF8()), "/pictures/stamp.png");
}

// The recent files are preferences only; no controller is needed.
TEST(TpSketchWindowControllerRecentFilesTest, ANameMovesToTheEndOnceAndTheOldestDropsOut)
{
    // The newest name is last. Adding B to a, b, c gives a, c, B: names match without regard to
    // case, and the new spelling is kept. The list holds five, so f pushes out a; adding A to the
    // same five takes the place of a, so nothing else drops out.
    struct Case {
        std::vector<std::string> before;
        std::string added;
        std::vector<std::string> after;
    } cases[] = {
        {{}, "a", {"a"}},
        {{"a", "b", "c"}, "B", {"a", "c", "B"}},
        {{"a", "b", "c"}, "c", {"a", "b", "c"}},
        {{"a", "b", "c", "d", "e"}, "f", {"b", "c", "d", "e", "f"}},
        {{"a", "b", "c", "d", "e"}, "A", {"b", "c", "d", "e", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        // Entries of the case before would otherwise mix in with this one's.
        awPersistentData::reset(awPersistentData::eResetAllPreferences);
        // Builds the starting list by the same call that is tested, from oldest to newest.
        for (const std::string& entry : c.before)
            TpSketchWindowController::addMRU(awString::IString(entry.c_str(), awString::eUTF8));
        TpSketchWindowController::addMRU(awString::IString(c.added.c_str(), awString::eUTF8));
        std::vector<std::string> got;
        for (const awString::IString& entry : TpSketchWindowController::recentFiles())
            got.push_back(entry.asUTF8());
        EXPECT_EQ(got, c.after);
    }
    // Still the state left by the last case: five names with the newest in slot 05, so the slots
    // are numbered from the oldest.
    EXPECT_EQ(std::string(awUserPreferenceString::sGet(L"Most Recent Used 05")->asUTF8()), "A");
    // Leaves no recent files behind for the tests that follow.
    awPersistentData::reset(awPersistentData::eResetAllPreferences);
}
