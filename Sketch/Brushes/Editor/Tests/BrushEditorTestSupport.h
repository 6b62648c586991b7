/*
 * Lets tests run the brush editor's logic without real windows or message boxes. FakeEditorWindow
 * turns display calls into strings in a single list, and its public fields supply the answers to
 * the controller's questions. LoggedAlerts stands in as the alert backend for as long as it lives.
 * EditorFolders puts a temporary root under EditorFolderSet, which installs the resource manager
 * and points the brush managers at its folders.
 */
#pragma once
// The brush editor as the tests drive it: a window that records each display call the controller
// makes (and answers the capture pop-up and its visibility as told), message boxes logged and
// answered OK, and private folders for the user's textures, the texture icons and the
// application's pictures (the icon frames as the build draws them).

#include "BrushEditorFolders.h"
#include "TpBrushEditorController.h"
#include "TpTextureIconFrames.h"
#include "TpTextureIconGenerator.h"

#include "TpBrushPresetIconManager.h"
#include "TpBrushPresets.h"
#include "TpCustomBrushManager.h"

#include "awAlertMessage.h"
#include "awFolderResourceManager.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace brusheditortest {

// Both directions use UTF-8, so names outside ASCII can be compared as plain strings.
inline awString::IString wide(const std::string& text) { return awString::IString(text.c_str(), awString::eUTF8); }
inline std::string narrow(const awString::IString& text) { return text.asUTF8(); }

// %g keeps six significant digits and drops trailing zeros: 10 gives "10", and 0.1f gives "0.1"
// although its double value is slightly larger. Expected strings in tests must be written in this
// form.
inline std::string number(float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}

// Each display call as "name value[s]".
class FakeEditorWindow : public TpBrushEditorController {
public:
    static TpBrushEditorController* make() { return new FakeEditorWindow(); }
    // Null when existing() gives null or a controller of another type.
    static FakeEditorWindow* window() { return dynamic_cast<FakeEditorWindow*>(TpBrushEditorController::existing()); }

    // The calls named name, in order, without the name.
    std::vector<std::string> shown(const std::string& name) const
    {
        std::vector<std::string> out;
        // The space after the name is part of the match, so "setMaxSize" finds "setMaxSize 5" and
        // returns "5" but skips "setMaxSizeRange 1 10". A call recorded without a value adds an
        // empty string, so the size of the result is still the number of calls.
        for (const std::string& c : calls)
            if (c.compare(0, name.size() + 1, name + " ") == 0)
                out.push_back(c.substr(name.size() + 1));
            else if (c == name)
                out.emplace_back();
        return out;
    }
    // The last value shown by name ("" when never).
    std::string last(const std::string& name) const
    {
        const std::vector<std::string> all = shown(name);
        return all.empty() ? std::string("<none>") : all.back();
    }

    // One list for all methods keeps their relative order. A test can clear it to see only what
    // the next step shows.
    std::vector<std::string> calls;
    // Follows show and hide, and is what isVisible answers.
    bool visible = false;
    // The answer of isCaptureMode. setCaptureMode only records its call and leaves this alone, so
    // a test sets it to play the user's click; captureType is likewise untouched by
    // setCaptureType.
    bool captureButton = false;
    int captureType = 0;
    // What setBrushIcon returns; false plays an icon that cannot be loaded.
    bool iconLoads = true;

// #name records the method under its own name, so setSlant(0.5f) becomes "setSlant 0.5". The
// override in these macros makes the build fail if a signature no longer matches the base class.
#define VQ_FAKE_FLOAT(name)                                                                                            \
    void name(float v) override { calls.push_back(#name " " + number(v)); }
// The low and high values are parted by a space, as in "setSlantRange 0 90".
#define VQ_FAKE_RANGE(name)                                                                                            \
    void name(float a, float b) override { calls.push_back(#name " " + number(a) + " " + number(b)); }
// The text is recorded as it is, spaces included. An empty one leaves "setBrushName " with its
// trailing space, which shown() returns as an empty value.
#define VQ_FAKE_TEXT(name)                                                                                             \
    void name(const awString::IString& t) override { calls.push_back(#name " " + narrow(t)); }
// The std::string is needed because two character pointers cannot be added.
#define VQ_FAKE_BOOL(name)                                                                                             \
    void name(bool on) override { calls.push_back(#name " " + std::string(on ? "1" : "0")); }
    VQ_FAKE_FLOAT(setMaxSize)
    VQ_FAKE_FLOAT(setMinSize)
    VQ_FAKE_FLOAT(setMaxOpacity)
    VQ_FAKE_FLOAT(setMinOpacity)
    VQ_FAKE_FLOAT(setRoundness)
    VQ_FAKE_FLOAT(setSlant)
    VQ_FAKE_FLOAT(setStampSpacing)
    VQ_FAKE_FLOAT(setSpaceNoise)
    VQ_FAKE_FLOAT(setOpacityJitter)
    VQ_FAKE_FLOAT(setRadiusJitter)
    VQ_FAKE_FLOAT(setColorJitterH)
    VQ_FAKE_FLOAT(setColorJitterS)
    VQ_FAKE_FLOAT(setColorJitterL)
    VQ_FAKE_FLOAT(setRotationJitter)
    VQ_FAKE_FLOAT(setWetness)
    VQ_FAKE_RANGE(setMaxSizeRange)
    VQ_FAKE_RANGE(setMinSizeRange)
    VQ_FAKE_RANGE(setMaxOpacityRange)
    VQ_FAKE_RANGE(setMinOpacityRange)
    VQ_FAKE_RANGE(setRoundnessRange)
    VQ_FAKE_RANGE(setSlantRange)
    VQ_FAKE_RANGE(setStampSpacingRange)
    VQ_FAKE_RANGE(setSpaceNoiseRange)
    VQ_FAKE_RANGE(setOpacityJitterRange)
    VQ_FAKE_RANGE(setRadiusJitterRange)
    VQ_FAKE_RANGE(setColorJitterHRange)
    VQ_FAKE_RANGE(setColorJitterSRange)
    VQ_FAKE_RANGE(setColorJitterLRange)
    VQ_FAKE_RANGE(setRotationJitterRange)
    VQ_FAKE_RANGE(setWetnessRange)
    VQ_FAKE_TEXT(setBrushName)
    VQ_FAKE_TEXT(setCaptureType)
    VQ_FAKE_TEXT(addBrushEdgeType)
    VQ_FAKE_TEXT(addCaptureType)
    VQ_FAKE_TEXT(deleteCaptureType)
    VQ_FAKE_BOOL(setBrushIsPersonalizable)
    VQ_FAKE_BOOL(setUseMarkerBlend)
    VQ_FAKE_BOOL(setBrushRotate)
    VQ_FAKE_BOOL(setCaptureMode)
    VQ_FAKE_BOOL(setColorlessBlenderMode)
    VQ_FAKE_BOOL(setUseColorProperties)
#undef VQ_FAKE_FLOAT
#undef VQ_FAKE_RANGE
#undef VQ_FAKE_TEXT
#undef VQ_FAKE_BOOL
    bool setBrushIcon(const awString::IString& name) override
    {
        // The call is recorded whether or not the icon is said to load.
        calls.push_back("setBrushIcon " + narrow(name));
        return iconLoads;
    }
    void setBrushEdgeType(int index) override { calls.push_back("setBrushEdgeType " + std::to_string(index)); }
    void showStandardMediaTypeView(int count) override
    {
        calls.push_back("showStandardMediaTypeView " + std::to_string(count));
    }
    void showCustomMediaTypeView() override { calls.push_back("showCustomMediaTypeView"); }
    void setMetaParameterRange(int i, float lo, float hi, float step) override
    {
        // The index comes first in the record, so shown("setMetaParameterRange") yields entries
        // such as "0 1 10 0.5". last() does not tell the indices apart: it returns the latest call
        // for whichever parameter that was.
        calls.push_back("setMetaParameterRange " + std::to_string(i) + " " + number(lo) + " " + number(hi) + " " +
                        number(step));
    }
    void setMetaParameterSliderValue(int i, float v) override
    {
        calls.push_back("setMetaParameterSliderValue " + std::to_string(i) + " " + number(v));
    }
    void setMetaParameterText(int i, const awString::IString& t) override
    {
        calls.push_back("setMetaParameterText " + std::to_string(i) + " " + narrow(t));
    }
    void setAdvParameterText(int i, const awString::IString& t) override
    {
        calls.push_back("setAdvParameterText " + std::to_string(i) + " " + narrow(t));
    }
    void setPreview() override { calls.push_back("setPreview"); }
    void setCapturePreview() override { calls.push_back("setCapturePreview"); }
    void show() override
    {
        calls.push_back("show");
        visible = true;
    }
    void hide() override
    {
        calls.push_back("hide");
        visible = false;
    }
    bool isVisible() override { return visible; }
    bool isCaptureMode() override { return captureButton; }
    int getCaptureType() override { return captureType; }
};

// Logs every box's main text ("title") and informative text, answering its default button.
class LoggedAlerts final : public awAlertBackend {
public:
    // Keep one instance at a time: the destructor sets the backend to null and does not restore an
    // earlier one.
    LoggedAlerts() { awAlertMessage::setBackend(this); }
    ~LoggedAlerts() override { awAlertMessage::setBackend(nullptr); }
    int run(const Request& request) override
    {
        // The four lists grow together, so the same index in each describes the same box.
        titles.push_back(narrow(request.title));
        details.push_back(narrow(request.message));
        styles.push_back(request.style);
        buttonCounts.push_back(request.count);
        // Returned at once, so the code under test never waits for a user.
        return 0;
    }
    void beep() override {}
    std::vector<std::string> titles;
    std::vector<std::string> details;
    std::vector<int> styles;
    std::vector<int> buttonCounts;
};

// A temporary folder, made before the folders below it and removed after them.
struct EditorTempRoot {
    awTest::TempFolder root{"vqBrushEditor"};
};

// Private folders for the user's textures and the generated icons, and the application's
// pictures with the icon frames (scale 2 too unless told), installed as the resources.
class EditorFolders : private EditorTempRoot, public EditorFolderSet {
public:
    // The root is a base and not a member because bases are built first, in the order listed, and
    // EditorFolderSet needs root.path() in its constructor. Destruction runs the other way, so the
    // resource manager is uninstalled before the folder goes.
    explicit EditorFolders(bool withScaleTwo = true) : EditorFolderSet(root.path(), withScaleTwo)
    {
        // EXPECT and not ASSERT, since the fatal form returns a value-less statement that a
        // constructor does not allow; the test goes on after a failure.
        EXPECT_TRUE(framesWritten);
    }
    // The names of the files in folder, sorted.
    static std::vector<std::string> files(const std::string& folder)
    {
        std::vector<std::string> names;
        // With an error code a missing folder gives an empty list instead of an exception.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so sorting makes the lists comparable.
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace brusheditortest
