// The window controller's image commands with scripted dialogs (canvas size, image size, image
// colours), the recordings, and the canvas view's wheel and cursor.

#include "WindowControllerTestSupport.h"

#include "ActionTestSupport.h"

#include "LayerStackTransform.h"
#include "TpAddImageAction.h"
#include "TpMemoryZazevaDeroController.h"
#include "TpServiceLink.h"
#include "TpToolLink.h"
#include "TpUnits.h"
#include "awNumberValue.h"

#include <cmath>
#include <functional>
#include <utility>

using namespace WindowControllerTestSupport;

namespace imagecommandstest {

// Every action the commands issued, with its properties ("key=value" in key order).
std::vector<std::string> s_imageCommands;

// Takes the place of a real action: it succeeds and changes nothing, so a test sees what a command
// asked for while the document keeps its size and colours.
class LoggedAction final : public awAction {
public:
    bool performAction() override { return true; }
    awString::CString stringName() const override { return "Logged"; }
};

// A factory for one action name. It turns the property dictionary into one line of text, such as
// "ImageColor parm1=0 parm2=0.1 parm3=0 parm4=0 type=0", and appends it to s_imageCommands. The
// name is a template argument because the function receives only the properties and the events,
// not the name it was registered under.
template <const char* Name>
awAction* logIssue(awDictionary* properties, const aw::vector<awActionEvent*>&)
{
    std::string line = Name;
    awDictionary::Enumerator entries = properties->enumerator();
    awString::IString key;
    awValue* value = nullptr;
    while (entries.next(key, value)) {
        std::string text = value->stringValue().asUTF8();
        // Numbers are formatted again with %g, so that 0.1f, which as a double is about
        // 0.1000000015, reads as 0.1 and whole values carry no decimals. Other values, such as the
        // unit text pixels/cm, keep their own text.
        if (auto* number = dynamic_cast<awNumberValue*>(value)) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%g", number->doubleValue());
            text = buffer;
        }
        line += " " + narrow(key) + "=" + text;
    }
    s_imageCommands.push_back(line);
    return new LoggedAction;
}

// These are arrays with static storage and not string literals, since a literal cannot be a
// template argument and logIssue needs the name as one.
constexpr char kCanvasSizeAction[] = "CanvasSize";
constexpr char kImageSizeAction[] = "ImageSize";
constexpr char kImageColorAction[] = "ImageColor";

// The dialogs library as the test scripts it: each dialog is a function of its request.
class ScriptedDialogs final : public TpServiceLink {
public:
    // Installs itself for its lifetime; the destructor leaves no link installed at all, not the
    // earlier one.
    ScriptedDialogs() { TpServiceLink::sInstall(this); }
    ~ScriptedDialogs() override { TpServiceLink::sInstall(nullptr); }
    bool canPerform(Service) override { return true; }
    void perform(Service, const awString::IString&) override {}
    // The comma counts the run first and then returns the script's answer. Calling an empty
    // std::function throws, so a test has to assign a script for each dialog it lets open.
    bool runCanvasSizeDialog(CanvasSizeDialog& dialog) override { return ++runs, canvasSize(dialog); }
    bool runImageSizeDialog(ImageSizeDialog& dialog) override { return ++runs, imageSize(dialog); }
    bool runImageColorDialog(ImageColorDialog& dialog) override { return ++runs, imageColor(dialog); }

    std::function<bool(CanvasSizeDialog&)> canvasSize;
    std::function<bool(ImageSizeDialog&)> imageSize;
    std::function<bool(ImageColorDialog&)> imageColor;
    int runs = 0;
};

// The marking-menu tool (its zoom to fit) and the brush resize tool, with the commits counted.
class MenuTool final : public TpMarkingMenuRole {
public:
    int getToolName() const override { return eToolMarkingMenu; }
    void* getMM(int) override { return nullptr; }
    void checkMMState(void*) override {}
    int popUp(void*, float, float) override { return 0; }
    void OnMMCmd(int command) override { commands.push_back(command); }
    std::vector<int> commands;
};

// The tool link the controller sees: it hands out the marking-menu tool and no other, reports the
// one tool in current as active, and counts the calls to exitProblemModes.
class Tools final : public TpToolLink {
public:
    Tools() { TpToolLink::sInstall(this); }
    ~Tools() override { TpToolLink::sInstall(nullptr); }
    TpToolRole* getTool(int id) override { return id == eToolMarkingMenu ? &menu : nullptr; }
    void exitProblemModes(bool) override { ++exits; }
    void onUndo() override {}
    void onRedo() override {}
    void onCurrentLayerChanged() override {}
    bool isToolActive(int id) override { return id == current; }
    MenuTool menu;
    int current = eToolBrush;
    int exits = 0;
};

} // namespace imagecommandstest

using namespace imagecommandstest;

// Starts each test with a new document, logging factories for the three image actions, scripted
// dialogs and counted tools. width and height hold the size of that document's canvas, from which
// the tests build what they expect.
class TpWindowImageCommandsTest : public WindowControllerFixture {
protected:
    void SetUp() override
    {
        WindowControllerFixture::SetUp();
        recorders.add(kCanvasSizeAction, &logIssue<kCanvasSizeAction>);
        recorders.add(kImageSizeAction, &logIssue<kImageSizeAction>);
        recorders.add(kImageColorAction, &logIssue<kImageColorAction>);
        s_imageCommands.clear();
        ASSERT_TRUE(controller.doFileNew(nullptr));
        canvasSize(width, height);
    }

    actiontest::ScopedActionRegistrations recorders;
    ScriptedDialogs dialogs;
    Tools tools;
    int width = 0, height = 0;
};

TEST_F(TpWindowImageCommandsTest, CanvasSizeRoundsTheDialogsSizeAndRecordsOnlyAChange)
{
    struct Case {
        const char* what;
        bool ok;
        float dw, dh;
        int anchorX, anchorY;
        std::string recorded; // with W and H for the canvas's own size
    };
    // The dialog's size is rounded to whole pixels before it is compared with the canvas: 36.4
    // more becomes 36 more, 10.6 less becomes 11 less, and 0.4 less or 0.49 more is no change. A
    // moved anchor by itself records nothing.
    const Case cases[] = {
        {"cancelled", false, 36.0f, 0.0f, 1, 1, ""},
        {"the same size rounded, the anchor moved", true, -0.4f, 0.49f, 1, -1, ""},
        {"wider", true, 36.4f, -0.4f, 1, -1, "CanvasSize anchorX=1 anchorY=-1 height=H width=W+36"},
        {"shorter about the centre", true, 0.0f, -10.6f, 0, 0, "CanvasSize anchorX=0 anchorY=0 height=H-11 width=W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_imageCommands.clear();
        tools.exits = 0;
        TpServiceLink::CanvasSizeDialog shown;
        dialogs.canvasSize = [&](TpServiceLink::CanvasSizeDialog& d) {
            shown = d;
            d.newWidth = static_cast<float>(d.width) + c.dw;
            d.newHeight = static_cast<float>(d.height) + c.dh;
            d.anchorX = c.anchorX;
            d.anchorY = c.anchorY;
            return c.ok;
        };
        // The result tells whether the dialog was accepted, not whether anything changed: the
        // second case returns true and records nothing.
        EXPECT_EQ(controller.onCanvasSize(), c.ok);
        EXPECT_EQ(shown.width, width);
        EXPECT_EQ(shown.height, height);
        std::string expected = c.recorded;
        // The longer marks are replaced first. Were W handled before W+36, it would match inside
        // it and leave the +36 in the text. The search is case-sensitive, so the words width and
        // height in the line are not touched.
        for (auto [from, to] : {std::pair<std::string, std::string>{"W+36", std::to_string(width + 36)},
                                {"H-11", std::to_string(height - 11)},
                                {"W", std::to_string(width)},
                                {"H", std::to_string(height)}})
            if (const auto at = expected.find(from); at != std::string::npos)
                expected.replace(at, from.size(), to);
        EXPECT_EQ(s_imageCommands, expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
        // Problem modes are left once when an action is recorded; a cancelled or unchanged dialog
        // does not disturb the current tool.
        EXPECT_EQ(tools.exits, expected.empty() ? 0 : 1);
    }
}

TEST_F(TpWindowImageCommandsTest, DialogSizesBeyondAnyCanvasAreRefusedWithoutOverflow)
{
    dialogs.canvasSize = [](TpServiceLink::CanvasSizeDialog& d) {
        // Neither this value nor the next fits an int, and converting such a float would be
        // undefined behaviour. They have to be replaced first: the huge width arrives as 1e+09 and
        // the height that is not a number as -1.
        d.newWidth = 1.0e20f;
        d.newHeight = std::nanf("");
        return true;
    };
    EXPECT_TRUE(controller.onCanvasSize());
    // Out of range for the action, which refuses it; nothing was converted out of range here.
    EXPECT_EQ(s_imageCommands, (std::vector<std::string>{"CanvasSize anchorX=0 anchorY=0 height=-1 width=1e+09"}));
}

TEST_F(TpWindowImageCommandsTest, WithoutADocumentOrADialogNothingIsAsked)
{
    dialogs.canvasSize = [](TpServiceLink::CanvasSizeDialog&) { return true; };
    dialogs.imageSize = [](TpServiceLink::ImageSizeDialog&) { return true; };
    dialogs.imageColor = [](TpServiceLink::ImageColorDialog&) { return true; };
    TpServiceLink::sInstall(nullptr);
    EXPECT_FALSE(controller.onCanvasSize());
    EXPECT_FALSE(controller.onImageSize());
    EXPECT_FALSE(controller.onImageColorBC());
    // Puts the link back before closing the document, so that the missing document is the one
    // cause left for the refusals below.
    TpServiceLink::sInstall(&dialogs);
    ASSERT_TRUE(controller.closeDocument(true));
    EXPECT_FALSE(controller.onCanvasSize());
    EXPECT_FALSE(controller.onImageSize());
    EXPECT_FALSE(controller.onImageColorHS());
    // The scripts would all accept, so a count of zero shows that the dialogs were not opened at
    // all, rather than opened and cancelled.
    EXPECT_EQ(dialogs.runs, 0);
    EXPECT_TRUE(s_imageCommands.empty());
}

TEST_F(TpWindowImageCommandsTest, ImageSizeRecordsAUnitChangeAndZoomsToFit)
{
    float resolution = 0.0f;
    TpUnits::ResolutionUnit unit = TpUnits::eNoResolutionUnit;
    controller.document()->getResolution(resolution, unit);
    ASSERT_EQ(unit, TpUnits::ePixelsPerInch);
    // The same resolution in the other unit: the value is divided by 2.54, the centimetres in an
    // inch, so 254 per inch would be 100 per centimetre.
    const float perCm = TpUnits::convertResolution(resolution, TpUnits::ePixelsPerInch, TpUnits::ePixelsPerCentimeter);

    struct Case {
        const char* what;
        float newResolution;
        TpUnits::ResolutionUnit newUnit;
        bool recorded;
    };
    // The second case changes neither the pixels nor the real density, but the document would hold
    // another unit, so it counts as a change.
    const Case cases[] = {
        {"nothing changed", resolution, TpUnits::ePixelsPerInch, false},
        {"only the unit, with the equivalent value", perCm, TpUnits::ePixelsPerCentimeter, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_imageCommands.clear();
        tools.menu.commands.clear();
        TpServiceLink::ImageSizeDialog shown;
        dialogs.imageSize = [&](TpServiceLink::ImageSizeDialog& d) {
            shown = d;
            // Both offsets are below half a pixel and round away, which leaves the resolution and
            // its unit as the only things that can differ.
            d.newWidth = static_cast<float>(d.width) + 0.3f;
            d.newHeight = static_cast<float>(d.height) - 0.3f;
            d.newResolution = c.newResolution;
            d.newResolutionUnit = c.newUnit;
            return true;
        };
        EXPECT_TRUE(controller.onImageSize());
        EXPECT_EQ(shown.width, width);
        EXPECT_EQ(shown.resolution, resolution);
        EXPECT_EQ(shown.pixelsPerInch, resolution);
        if (c.recorded) {
            char expected[160];
            std::snprintf(expected, sizeof expected, "ImageSize height=%d resolution=%g resolutionUnit=pixels/cm width=%d",
                          height, static_cast<double>(perCm), width);
            EXPECT_EQ(s_imageCommands, std::vector<std::string>{expected});
            // One command goes to the marking-menu tool with a recorded change, and none when
            // nothing was recorded.
            EXPECT_EQ(tools.menu.commands, std::vector<int>{501});
        } else {
            EXPECT_TRUE(s_imageCommands.empty());
            EXPECT_TRUE(tools.menu.commands.empty());
        }
    }

    // A document in pixels per centimetre: the dialog also gets the resolution per inch.
    ASSERT_TRUE(controller.document()->setResolution(40.0f, TpUnits::ePixelsPerCentimeter));
    TpServiceLink::ImageSizeDialog shown;
    dialogs.imageSize = [&](TpServiceLink::ImageSizeDialog& d) {
        shown = d;
        return false;
    };
    EXPECT_FALSE(controller.onImageSize());
    EXPECT_EQ(shown.resolutionUnit, TpUnits::ePixelsPerCentimeter);
    // 40 per centimetre times 2.54 is 101.6 per inch; the tolerance covers the rounding of the
    // float.
    EXPECT_NEAR(shown.pixelsPerInch, 101.6f, 1e-3f);
}

TEST_F(TpWindowImageCommandsTest, ColourDialogsRecordNothingForAllZeroValues)
{
    struct Case {
        const char* what;
        int kind;
        bool ok;
        float values[3];
        bool flag;
        std::string recorded;
    };
    // The three values become parm1 to parm3, the flag parm4 and the dialog's kind type. The flag
    // does not count as a change by itself: balance with zeros and the flag set records nothing,
    // but the same flag goes along as parm4=1 once a value is 3.
    const Case cases[] = {
        {"brightness and contrast 0", 0, true, {0.0f, 0.0f, 0.0f}, false, ""},
        // Brightness and contrast are two values: a third the dialog left set does not count.
        {"brightness and contrast 0, stray third value", 0, true, {0.0f, 0.0f, 7.0f}, true, ""},
        {"contrast 0.1 alone", 0, true, {0.0f, 0.1f, 0.0f}, false, "ImageColor parm1=0 parm2=0.1 parm3=0 parm4=0 type=0"},
        {"cancelled", 0, false, {0.5f, 0.5f, 0.0f}, false, ""},
        {"lightness alone", 1, true, {0.0f, 0.0f, -20.0f}, false, "ImageColor parm1=0 parm2=0 parm3=-20 parm4=0 type=1"},
        {"balance: the flag alone", 2, true, {0.0f, 0.0f, 0.0f}, true, ""},
        {"balance with its flag", 2, true, {0.0f, 3.0f, 0.0f}, true, "ImageColor parm1=0 parm2=3 parm3=0 parm4=1 type=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_imageCommands.clear();
        int shownKind = -1;
        dialogs.imageColor = [&](TpServiceLink::ImageColorDialog& d) {
            shownKind = d.kind;
            std::copy(std::begin(c.values), std::end(c.values), d.values);
            d.flag = c.flag;
            return c.ok;
        };
        // kind picks the command here, and the check on shownKind then proves that the command
        // asked for the matching dialog.
        const bool result = c.kind == 0   ? controller.onImageColorBC()
                            : c.kind == 1 ? controller.onImageColorHS()
                                          : controller.onImageColorBalance();
        EXPECT_EQ(result, c.ok);
        EXPECT_EQ(shownKind, c.kind);
        EXPECT_EQ(s_imageCommands, c.recorded.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.recorded});
    }
}

TEST_F(TpWindowImageCommandsTest, RecordingsThatCannotBeReadOrWrittenAreReported)
{
    awPlaybackManager* playback = awPlaybackManager::instance();
    awActionList list;
    auto* recorded = new TpAddImageAction(L"/pictures/a.png");
    recorded->setStartTime(0.0f);
    list.addAction(recorded);
    playback->setActions(list);

    const std::string unwritable = "/no-such-folder/recording.xml";
    const std::string missing = work / "missing.xml";
    const std::string good = work / "recording.xml";
    // One entry answers each file prompt in turn, and the empty name stands for a cancelled one.
    controller.recordingFiles = {"", unwritable, good};
    controller.onSaveRecording(); // cancelled
    controller.onSaveRecording();
    controller.onSaveRecording();
    EXPECT_TRUE(std::filesystem::exists(good));

    controller.recordingFiles = {"", missing, good};
    controller.onLoadRecording(); // cancelled
    controller.onLoadRecording();
    // The failed load kept the recording.
    EXPECT_EQ(playback->getActions().numItems(), 1);
    controller.onLoadRecording();
    // Still one: a load replaces the actions held before and does not add to them.
    ASSERT_EQ(playback->getActions().numItems(), 1);
    auto* loaded = dynamic_cast<TpAddImageAction*>(playback->getActions().at(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(narrow(loaded->filePath()), "/pictures/a.png");

    // Only the unwritable and the missing file raise a box; the cancelled prompts and the two that
    // worked stay silent.
    EXPECT_EQ(alerts.boxes,
              (std::vector<std::string>{
                  "Recording Save Error | Sorry, couldn't save the recording to the file:\n" + unwritable,
                  "Recording Load Error | Sorry, couldn't load a recording from the file:\n" + missing}));
    EXPECT_EQ(controller.prompts.size(), 6u);
}

namespace imagecommandstest {

// The canvas controller with its wheel calls logged.
class WheelCanvas final : public TpMemoryZazevaDeroController {
public:
    void onMouseWheel(int x, int y, int delta, bool zoom) override
    {
        wheels.push_back(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(delta) +
                         (zoom ? " zoom" : ""));
    }
    std::vector<std::string> wheels;
};

// The canvas controller without a view, its redraw switch and redraws kept.
class RedrawingCanvas final : public TpMemoryZazevaDeroController {
public:
    // Returns the state from before the call, so a caller that blocks can later put back what it
    // found.
    bool blockRedraw(bool block) override { return std::exchange(blocked, block); }
    bool isRedrawBlocked() override { return blocked; }
    // A redraw asked for while blocked is not counted. The count of 1 expected after a switch thus
    // needs a redraw made once the block is lifted.
    void redrawAll() override { redraws += blocked ? 0 : 1; }
    bool blocked = false;
    int redraws = 0;
};

} // namespace imagecommandstest

TEST_F(TpWindowImageCommandsTest, WheelIsIgnoredDuringAStrokeOrABrushResize)
{
    // Nothing below hands this object to the window controller: constructing it is what makes the
    // wheel calls arrive here.
    WheelCanvas canvas;
    // The fixture's canvas link stays the documents' canvas.
    TpCanvasLink::sInstall(&links.canvas);
    controller.onMouseWheel(3, 4, 2);
    // The flag belongs to the global paint core, so it has to be cleared again before the next
    // call and the next test.
    PaintCore.m_inBrushStroke = true;
    controller.onMouseWheel(5, 6, 0);
    PaintCore.m_inBrushStroke = false;
    tools.current = eToolBrushResize;
    controller.onMouseWheel(7, 8, 0);
    tools.current = eToolBrush;
    controller.onMouseWheel(9, 10, 1);
    // The calls made in a stroke or with the brush resize tool active are dropped, not held back
    // for later. The two that pass carry the zoom flag.
    EXPECT_EQ(canvas.wheels, (std::vector<std::string>{"3,4,2 zoom", "9,10,1 zoom"}));

    const int cursors = canvas.setCursorCount();
    controller.onSetCursor();
    EXPECT_EQ(canvas.setCursorCount(), cursors + 1);
}

TEST_F(TpWindowImageCommandsTest, ZoomLevelUpdatesTheTitle)
{
    const int titles = controller.titleUpdates;
    controller.setZoomLevel(0.5f);
    EXPECT_EQ(controller.zoomLevel(), 0.5f);
    EXPECT_EQ(controller.titleUpdates, titles + 1);
}

TEST_F(TpWindowImageCommandsTest, FullScreenKeepsTheDrawingWhereItWasOnTheScreen)
{
    RedrawingCanvas canvas;
    // The fixture's canvas link stays the documents' canvas.
    TpCanvasLink::sInstall(&links.canvas);
    canvas.setUseScrollBar(false);
    canvas.setWindowRectangle(40, 300, 200, 100);
    bool* stored = awUserPreferenceBool::sGet(L"IsFullScreen");
    // The platform: the window's frame goes, so the view's origin moves 22 up on the screen.
    std::vector<bool> requests;
    bool refuse = false;
    // Plays the platform's part. The canvas rectangle changes inside this call, so to hold the
    // drawing still the controller has to know its position from before the call and correct it
    // afterwards. A refusal returns before anything has moved.
    controller.fullScreenWindow = [&](bool on) {
        requests.push_back(on);
        if (refuse)
            return false;
        canvas.setWindowRectangle(40, on ? 322 : 300, 200, 100);
        return true;
    };
    // Where a canvas point is on the screen: through the view transform, then the view's origin.
    const auto onScreen = [&canvas](float x, float y) {
        PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot)
            ->XformCoords(x, y, LayerStackTransform::eScaleAlways, false);
        canvas.convertViewportToScreenCoord(x, y);
        return std::pair<float, float>(x, y);
    };
    // The one reference position for all later comparisons. When the origin goes from 300 to 322,
    // the view transform has to make up the 22 for the point to stay here.
    const std::pair<float, float> before = onScreen(10.0f, 20.0f);

    refuse = true;
    EXPECT_FALSE(controller.setFullScreen(true));
    EXPECT_FALSE(controller.isFullScreen());
    EXPECT_FALSE(*stored);
    // The block has to be lifted on the refused path too, or the canvas would stay without
    // redraws.
    EXPECT_FALSE(canvas.isRedrawBlocked());
    EXPECT_EQ(canvas.redraws, 0);
    EXPECT_EQ(onScreen(10.0f, 20.0f), before);

    refuse = false;
    EXPECT_TRUE(controller.setFullScreen(true));
    EXPECT_TRUE(controller.isFullScreen());
    EXPECT_TRUE(*stored);
    EXPECT_FALSE(canvas.isRedrawBlocked());
    EXPECT_EQ(canvas.redraws, 1);
    EXPECT_EQ(onScreen(10.0f, 20.0f), before);
    // Already so: the window is not asked.
    EXPECT_TRUE(controller.setFullScreen(true));
    // Two requests: the refused one and the one that worked. The repeated call returned true
    // without adding a third.
    EXPECT_EQ(requests, (std::vector<bool>{true, true}));

    EXPECT_TRUE(controller.setFullScreen(false));
    EXPECT_FALSE(controller.isFullScreen());
    EXPECT_FALSE(*stored);
    EXPECT_EQ(onScreen(10.0f, 20.0f), before);
    EXPECT_EQ(requests, (std::vector<bool>{true, true, false}));
}
