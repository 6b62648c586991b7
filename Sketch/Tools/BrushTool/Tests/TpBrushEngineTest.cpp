// The brush tool on the real engine, headless: pen samples through the memory canvas controller
// paint the current layer; a recording of the strokes replayed into a new canvas paints the
// same pixels; each stroke is one step of the document's undo history.

#include "CanvasTestSupport.h"

#include "BlendDither.h"

#include "ActionTestSupport.h"
#include "PenRowFeeder.h"
#include "RecordingStrokeCalls.h"
#include "TpBrush.h"
#include "TpBrushAction.h"
#include "TpBrushLink.h"
#include "TpBrushPresets.h"
#include "TpPaintCoreStrokeCalls.h"

#include "PntUndoList.h"
#include "PntUndoOper.h"
#include "TpDocumentManager.h"
#include "TpEventFactory.h"
#include "TpPaintCoreCommand.h"
#include "TpRedoAction.h"
#include "TpSketchDocument.h"
#include "TpUndoAction.h"
#include "awActionIO.h"
#include "awActionList.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

using brushtest::PenRow;

namespace {

// The real engine's calls, keeping the canvas points the brush hands the engine's stroke entry.
class CanvasPointSpy final : public TpPaintCoreStrokeCalls {
public:
    CanvasPointSpy() { TpBrush::sInstallCalls(this); }
    ~CanvasPointSpy() override { TpBrush::sInstallCalls(nullptr); }
    CanvasPointSpy(const CanvasPointSpy&) = delete;
    CanvasPointSpy& operator=(const CanvasPointSpy&) = delete;
    void AddCanvasStrokePoint(float x, float y, float radius, float opacity, float squish, float angle) override
    {
        points.emplace_back(x, y);
        TpPaintCoreStrokeCalls::AddCanvasStrokePoint(x, y, radius, opacity, squish, angle);
    }
    std::vector<std::pair<float, float>> points;
};

// A view of the canvas: zoom, turn (degrees, about the middle of the 640 by 480 view) and scroll;
// a negative horizontal zoom shows it mirrored.
struct ViewCase {
    const char* name;
    float scaleX, scaleY, rotation, offsetX, offsetY;
};
constexpr ViewCase kViews[] = {
    {"as it is", 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    {"zoom 0.5, scrolled", 0.5f, 0.5f, 0.0f, -40.25f, 13.0f},
    {"zoom 3, scrolled", 3.0f, 3.0f, 0.0f, 250.0f, 200.0f},
    {"turned 30 degrees at zoom 1.25", 1.25f, 1.25f, 30.0f, -11.0f, 5.5f},
    {"turned 200 degrees at zoom 3", 3.0f, 3.0f, 200.0f, 300.0f, 250.0f},
    {"mirrored", -1.0f, 1.0f, 0.0f, -600.0f, 0.0f},
};

void showView(const ViewCase& v)
{
    LayerStackTransform t;
    t.scaleX = v.scaleX;
    t.scaleY = v.scaleY;
    t.rotation = v.rotation;
    t.centerX = 320.0f;
    t.centerY = 240.0f;
    t.offsetX = v.offsetX;
    t.offsetY = v.offsetY;
    t.RegenMatrix();
    PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
}

// One pen stroke given on the canvas; each point lies in the middle of a 1/256-pixel cell, the
// unit the recording keeps, so that the view's rounding cannot move it to another cell.
struct CanvasRow {
    float x, y, pressure;
    int ms;
};
const std::vector<CanvasRow> kCanvasStroke = {
    {120.25f, 140.5f, 0.4f, 0},  {126.5f, 143.75f, 0.5f, 10}, {139.0f, 150.25f, 0.7f, 10},
    {158.75f, 161.0f, 0.8f, 10}, {181.5f, 168.5f, 0.6f, 10},  {203.25f, 170.0f, 0.5f, 10},
    {214.0f, 166.75f, 0.3f, 10},
};

// The rows as the pen gives them on the view now shown.
std::vector<PenRow> onTheView(const std::vector<CanvasRow>& rows)
{
    std::vector<PenRow> pen;
    for (const CanvasRow& r : rows) {
        float x = r.x + 1.0f / 512.0f, y = r.y + 1.0f / 512.0f;
        PaintCore.LayerStackToScreenCoords(x, y, PaintManager::kCurrentSlot);
        pen.push_back({x, y, r.pressure, r.ms});
    }
    return pen;
}

} // namespace

class TpBrushEngine : public CanvasFixture {
protected:
    void TearDown() override
    {
        tool.reset();
        TpBrush::sResetSwitching();
        TpBrushPresets::theOne()->clearLibrary();
        CanvasFixture::TearDown();
    }
    void startCanvas()
    {
        makeCanvas(640, 480);
        // The blends' dither moves on with every blend the process made: both runs start it alike.
        BlendDitherCounter = 0;
        BlendDitherUsed = false;
        tool = std::make_unique<TpBrush>();
        ASSERT_TRUE(tool->init());
        TpBrush::SetEffectiveBrushPreset(awBrushPreset::brushMedium);
    }
    // The action and engine clocks advance by each row's milliseconds.
    void stroke(const std::vector<PenRow>& rows)
    {
        brushtest::feedStroke(*controller, rows, [this](double seconds) {
            seams.time.advance(seconds);
            advance(seconds);
        });
        advance(0.1);
    }
    void paintBlack()
    {
        const float black[4] = {0, 0, 0, 1};
        tool->setColor(black);
        PaintCore.SetColor(PaintColor{0, 0, 0, 1}, true);
    }
    std::vector<unsigned char> layerBytes()
    {
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        if (image == nullptr)
            return {};
        std::vector<unsigned char> bytes(640u * 480u * 4u);
        if (image->getTile3D(0, 0, 0, 640, 480, 1, bytes.data()) != ilStatusOK)
            return {};
        return bytes;
    }
    static bool anyPaint(const std::vector<unsigned char>& bytes)
    {
        for (unsigned char b : bytes)
            if (b != 0)
                return true;
        return false;
    }

    // Records the stroke on the plain view, then replays it into a new canvas on each view of
    // kViews; prepare runs after each canvas is made. Each replay paints what the stroke did.
    template <class Prepare>
    void recordThenReplayOnEveryView(const std::vector<CanvasRow>& rows, Prepare prepare)
    {
        startCanvas();
        paintBlack();
        prepare();
        awPlaybackManager* manager = awPlaybackManager::instance();
        manager->startRecording();
        stroke(onTheView(rows));
        ASSERT_TRUE(tool->exit());
        manager->stopRecording();
        const std::vector<unsigned char> live = layerBytes();
        ASSERT_TRUE(anyPaint(live));
        for (const ViewCase& v : kViews) {
            SCOPED_TRACE(v.name);
            tool.reset();
            TpBrush::sResetSwitching();
            CanvasFixture::TearDown();
            startCanvas();
            paintBlack();
            prepare();
            showView(v);
            awPlaybackStats stats;
            EXPECT_TRUE(manager->playback(stats));
            EXPECT_TRUE(layerBytes() == live) << "the replay painted other pixels";
        }
    }

    actiontest::ScopedActionSeams seams;
    std::unique_ptr<TpBrush> tool;
};

TEST_F(TpBrushEngine, RecordedStrokesReplayIntoANewCanvasByteForByte)
{
    startCanvas();
    // The paint colour as the colour choice sets it: the tool's and the engine's.
    const float black[4] = {0, 0, 0, 1};
    tool->setColor(black);
    PaintCore.SetColor(PaintColor{0, 0, 0, 1}, true);
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->startRecording();
    const std::vector<std::vector<PenRow>> strokes = {
        {{100, 100, 0.5f, 0}, {120, 110, 0.6f, 10}, {160, 130, 0.8f, 10}, {220, 140, 0.7f, 10}},
        {{300, 300, 0.9f, 200}, {310, 280, 0.9f, 10}, {330, 250, 0.4f, 10}},
        {{500, 60, 0.3f, 200}, {520, 90, 0.5f, 10}, {540, 120, 0.5f, 10}, {560, 150, 0.2f, 10}},
    };
    for (const auto& s : strokes)
        stroke(s);
    ASSERT_TRUE(tool->exit());
    manager->stopRecording();
    const std::vector<unsigned char> live = layerBytes();
    ASSERT_FALSE(live.empty());
    ASSERT_TRUE(anyPaint(live));

    // Written to a recording file and read back, played into a new canvas with another brush.
    ASSERT_GT(manager->getActions().numItems(), 0);
    TpEventFactory::sInstall();
    awTest::TempFolder folder;
    const awString::IString path((folder / "strokes.xml").c_str(), awString::eUTF8);
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(path));
    tool.reset();
    TearDown();
    startCanvas();
    TpBrush::SetEffectiveBrushPreset(awBrushPreset::airbrushLarge);
    ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(path));
    awPlaybackStats stats;
    EXPECT_TRUE(manager->playback(stats));
    const std::vector<unsigned char> replayed = layerBytes();
    ASSERT_EQ(replayed.size(), live.size());
    std::size_t differing = 0, painted = 0;
    int worst = 0;
    for (std::size_t i = 0; i < live.size(); ++i) {
        differing += replayed[i] != live[i];
        painted += replayed[i] != 0;
        worst = std::max(worst, std::abs(int(replayed[i]) - int(live[i])));
        if (replayed[i] != live[i] && differing < 5)
            ADD_FAILURE() << "at " << (i / 4) % 640 << "," << (i / 4) / 640 << " " << int(live[i]) << " " << int(replayed[i]);
    }
    EXPECT_EQ(worst, 0);
    EXPECT_EQ(differing, 0u) << painted << " bytes painted by the replay";
}

TEST_F(TpBrushEngine, ALiveEraserStrokeReplayedUnderAnotherBrushErasesTheSamePixels)
{
    brushtest::registerStockBrushes();
    const std::vector<PenRow> ground = {{100, 200, 1.0f, 0}, {300, 210, 1.0f, 10}, {500, 220, 1.0f, 10}};
    const std::vector<PenRow> erase = {{200, 150, 0.8f, 100}, {260, 230, 0.8f, 10}, {320, 260, 0.8f, 10}};
    startCanvas();
    paintBlack();
    stroke(ground);
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->startRecording();
    ASSERT_TRUE(TpBrush::DoFlip()); // the pen's eraser end
    stroke(erase);
    ASSERT_TRUE(tool->exit());
    manager->stopRecording();
    const std::vector<unsigned char> live = layerBytes();

    tool.reset();
    TpBrush::sResetSwitching();
    CanvasFixture::TearDown();
    startCanvas();
    paintBlack();
    stroke(ground);
    ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(0)); // the pencil is brush 0
    const std::vector<unsigned char> before = layerBytes();
    ASSERT_NE(before, live) << "the eraser took something away";
    awPlaybackStats stats;
    EXPECT_TRUE(manager->playback(stats));
    EXPECT_EQ(layerBytes(), live);
}

TEST_F(TpBrushEngine, EachStrokeIsOneUndoStep)
{
    // The application's bridge from the engine's undo records to the document's undo groups, as
    // start-up installs it; the list stays the process's.
    if (PntUndoDB() == nullptr) {
        ASSERT_TRUE(SetupPntUndoList(&TpPaintCoreCommand::addUndoOperCallback));
    }
    ASSERT_NE(PaintUndoList(), nullptr);
    ASSERT_EQ(PaintUndoList()->GetCallback(), &TpPaintCoreCommand::addUndoOperCallback);
    startCanvas();
    TpSketchDocument* document = TpDocumentManager::theOne()->createNewSketchDocument();
    struct ReleaseDocument {
        TpSketchDocument* document;
        ~ReleaseDocument()
        {
            (void)TpDocumentManager::theOne()->releaseSketchDocument(document);
            PaintUndoList()->FlushUndoDatabase();
        }
    } release{document};
    awUndo::Manager* undo = document->undoManager();
    ASSERT_NE(undo, nullptr);
    paintBlack();

    // Crossing strokes, the second a mouse's (its first sample held back for the pressure ramp):
    // an undo that took more or less than its own stroke shows.
    const std::vector<std::vector<PenRow>> strokes = {
        {{100, 100, 0.5f, 0}, {160, 130, 0.8f, 10}, {220, 160, 0.7f, 10}, {280, 190, 0.6f, 10}},
        {{120, 200, 1.0f, 200}, {180, 150, 1.0f, 10}, {240, 110, 1.0f, 10}, {300, 80, 1.0f, 10}},
        {{200, 60, 0.3f, 200}, {200, 120, 1.0f, 10}, {205, 180, 0.8f, 10}, {210, 240, 0.5f, 10}},
    };
    std::vector<std::vector<unsigned char>> after = {layerBytes()};
    for (const auto& s : strokes) {
        stroke(s);
        after.push_back(layerBytes());
        ASSERT_NE(after.back(), after[after.size() - 2]) << "stroke " << after.size() - 1 << " painted nothing";
    }
    ASSERT_EQ(undo->getNumGroups(false), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(undo->getGroup(i)->getName(), "GenericPaintCore");
        EXPECT_EQ(undo->getGroup(i)->getNumCommands(), 1);
    }
    EXPECT_EQ(PaintUndoList()->GetCount(), 3);

    for (std::size_t i = strokes.size(); i > 0; --i) {
        SCOPED_TRACE(i);
        TpUndoAction::OnUndo();
        EXPECT_TRUE(layerBytes() == after[i - 1]) << "undo of stroke " << i << " left other pixels";
    }
    EXPECT_FALSE(undo->undoAvailable());
    for (std::size_t i = 1; i <= strokes.size(); ++i) {
        SCOPED_TRACE(i);
        TpRedoAction::OnRedo();
        EXPECT_TRUE(layerBytes() == after[i]) << "redo of stroke " << i << " left other pixels";
    }
}

// The pen sample is a canvas position from the recorded event down to the engine's stroke entry:
// whatever the view's zoom, turn, scroll or mirroring, the engine gets the same canvas points, the
// press and the release exactly where the pen touched and left the canvas (the recorded 1/256
// pixel plus the half pixel the action adds).
TEST_F(TpBrushEngine, TheEngineGetsTheSameCanvasPointsOnAnyView)
{
    std::vector<std::pair<float, float>> reference;
    for (const ViewCase& v : kViews) {
        SCOPED_TRACE(v.name);
        startCanvas();
        paintBlack();
        showView(v);
        std::vector<std::pair<float, float>> points;
        {
            CanvasPointSpy spy;
            stroke(onTheView(kCanvasStroke));
            points = spy.points;
        }
        ASSERT_GE(points.size(), kCanvasStroke.size());
        EXPECT_EQ(points.front(), std::make_pair(kCanvasStroke.front().x + 0.5f, kCanvasStroke.front().y + 0.5f));
        EXPECT_EQ(points.back(), std::make_pair(kCanvasStroke.back().x + 0.5f, kCanvasStroke.back().y + 0.5f));
        if (reference.empty())
            reference = points;
        else
            EXPECT_EQ(points, reference) << "the canvas points differ from those of the plain view";
        tool.reset();
        TearDown();
    }
}

// A recording made on one view replays on another, zoomed and turned, to the same pixels.
TEST_F(TpBrushEngine, ARecordingReplaysToTheSamePixelsOnAnotherView)
{
    recordThenReplayOnEveryView(kCanvasStroke, [] {});
}

// A stroke drawn with both symmetries on, or steadied by the Smooth tool, played from its
// recording file where they are off, is painted as drawn (mirror images, steadying); the playback
// leaves them off. A pen-down of a recording from before they were kept replays with those in force.
TEST_F(TpBrushEngine, AStrokeReplaysWithTheSymmetryAndSteadyingItWasDrawnWith)
{
    struct AllOff {
        ~AllOff() { set(false); }
        static void set(bool on)
        {
            PaintCore.m_xSymmetry = PaintCore.m_ySymmetry = on;
            TpBrushLink::setSteadyStroke(on);
        }
    } off;
    const struct {
        const char* name;
        void (*turnOn)();
    } cases[] = {
        {"symmetry", [] { PaintCore.m_xSymmetry = PaintCore.m_ySymmetry = true; }},
        {"steady stroke", [] { TpBrushLink::setSteadyStroke(true); }},
    };
    awPlaybackManager* manager = awPlaybackManager::instance();
    TpEventFactory::sInstall();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tool.reset();
        TpBrush::sResetSwitching();
        CanvasFixture::TearDown();
        startCanvas();
        paintBlack();
        c.turnOn();
        manager->startRecording();
        stroke(onTheView(kCanvasStroke));
        ASSERT_TRUE(tool->exit());
        manager->stopRecording();
        AllOff::set(false);
        const std::vector<unsigned char> live = layerBytes();
        ASSERT_TRUE(anyPaint(live));

        awTest::TempFolder folder;
        const std::string file = folder / "recorded.xml";
        ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(awString::IString(file.c_str(), awString::eUTF8)));
        const auto replay = [&](const std::string& path) {
            tool.reset();
            TpBrush::sResetSwitching();
            CanvasFixture::TearDown();
            startCanvas();
            paintBlack();
            EXPECT_TRUE(awActionIO::instance()->loadActionsFromFile(awString::IString(path.c_str(), awString::eUTF8)));
            awPlaybackStats stats;
            EXPECT_TRUE(manager->playback(stats));
            EXPECT_FALSE(PaintCore.m_xSymmetry || PaintCore.m_ySymmetry || TpBrushLink::steadyStroke())
                << "the person's symmetry and steadying are back";
            return layerBytes();
        };
        EXPECT_TRUE(replay(file) == live) << "the replay painted other pixels";

        // The same recording without those keys: played as it was before they were kept.
        const std::string text = std::regex_replace(
            awTest::readFile(file), std::regex("<key>(xSymmetry|ySymmetry|steadyStroke)</key>\\s*<(true|false)/>"), "");
        ASSERT_EQ(text.find("<key>steadyStroke</key>"), std::string::npos);
        ASSERT_TRUE(awTest::writeFile(folder / "older.xml", text));
        const std::vector<unsigned char> older = replay(folder / "older.xml");
        EXPECT_TRUE(anyPaint(older));
        EXPECT_FALSE(older == live) << "painted as without them";
    }
}

// A symmetric stroke that stops at the centre lines keeps to the quarter its first point chose,
// whatever the view: it crosses both centre lines of the 640 by 480 canvas, and its recording
// replays on every view to the same pixels, mirror images included.
TEST_F(TpBrushEngine, ASymmetricStrokeReplaysToTheSamePixelsOnAnotherView)
{
    struct SymmetryOff {
        ~SymmetryOff() { PaintCore.m_xSymmetry = PaintCore.m_ySymmetry = PaintCore.m_symmetryStopsAtCentre = false; }
    } off;
    const std::vector<CanvasRow> crossing = {
        {300.25f, 200.5f, 0.6f, 0},   {308.5f, 220.75f, 0.7f, 10}, {318.0f, 240.25f, 0.7f, 10},
        {326.75f, 262.5f, 0.6f, 10}, {334.5f, 281.0f, 0.5f, 10},
    };
    recordThenReplayOnEveryView(crossing, [] {
        PaintCore.m_xSymmetry = PaintCore.m_ySymmetry = true;
        PaintCore.m_symmetryStopsAtCentre = true;
    });
    // The last replay's canvas: the start's three mirror images are painted.
    const std::vector<unsigned char> bytes = layerBytes();
    ASSERT_EQ(bytes.size(), 640u * 480u * 4u);
    for (const auto& [x, y] : {std::pair{339, 201}, std::pair{300, 279}, std::pair{339, 279}})
        EXPECT_NE(bytes[(static_cast<std::size_t>(y) * 640u + static_cast<std::size_t>(x)) * 4u + 3u], 0)
            << "no mirror image at " << x << "," << y;
}
