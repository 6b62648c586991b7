// Makes the recordings and the layered file that the program's end-to-end tests replay, by
// using the application as a person would: velloquine started headless, recording started,
// then File > New, pen strokes through the canvas controller (so every sample goes through the
// brush tool's recorded "Brush" action), Flip Canvas, Undo, File > Open. The action clock is a
// manual one advanced by each pen row's milliseconds, so the same program writes the same bytes.
//
//     m1_recording_generator FOLDER
//
// writes into FOLDER:
// - new-strokes.xml: a new 640 by 480 drawing at 100 pixels/inch, three pressure strokes (a 2B
//   pencil, a small round brush, a 4B pencil, each its own colour), Flip Canvas, a fourth stroke
//   (a wide red brush) and Undo, which takes the fourth stroke away;
// - two-layers.tif: a 320 by 240 drawing of two named layers ("Paper wash" under "Ink", the
//   upper one at 80 % opacity), each with a stroke, saved as layered TIFF;
// - open-strokes.xml: File > Open of "two-layers.tif" (a path relative to the folder the
//   recording is played in) and one stroke on the upper layer.
//
// Run it with a private XDG_DATA_HOME, so no preferences of the user take part.

#include "PCoreMemMgr.h"
#include "PaintManager.h"
#include "PenRowFeeder.h"
#include "TpBrush.h"
#include "TpCanvasLink.h"
#include "TpCoords.h"
#include "TpDocumentManager.h"
#include "TpFileNewAction.h"
#include "TpFlipAction.h"
#include "TpHeadlessWindowController.h"
#include "TpMemoryZazevaDeroController.h"
#include "TpOpenFileAction.h"
#include "TpQtApplication.h"
#include "TpSketchDocument.h"
#include "TpUndoAction.h"
#include "TpZazevaDeroController.h"
#include "awActionIO.h"
#include "awActionTimeSource.h"
#include "awBrushPreset.h"
#include "awPlaybackManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using brushtest::PenRow;

// The recording clock, advanced only by the pen rows and the pauses between commands.
class SteppedClock final : public awActionTimeSource {
public:
    double now() const override { return m_now; }
    void sleepMilliseconds(int ms) override { m_now += ms * 0.001; }
    void advance(double seconds) { m_now += seconds; }

private:
    double m_now = 10.0;
};

struct Colour {
    float r, g, b;
};

class Generator {
public:
    explicit Generator(SteppedClock& clock) : m_clock(clock) {}

    TpMemoryZazevaDeroController* canvas() const
    {
        return dynamic_cast<TpMemoryZazevaDeroController*>(TpZazevaDeroController::currentZazevaDeroController());
    }

    void pause(double seconds) { m_clock.advance(seconds); }

    // The brush and colour of the next strokes, as the brush panel and colour picker set them.
    void chooseBrush(const awBrushPreset& preset, Colour c)
    {
        TpBrush::SetEffectiveBrushPreset(preset);
        const float rgba[4] = {c.r, c.g, c.b, 1.0f};
        if (TpBrush* tool = TpBrush::sTool())
            tool->setColor(rgba);
        PaintCore.SetColor(PaintColor{c.r, c.g, c.b, 1.0f}, true);
    }

    // A stroke along points given in canvas pixels (y up), each row's pressure and milliseconds.
    void stroke(std::vector<PenRow> rows)
    {
        for (PenRow& row : rows)
            TpCoords::convertToScreenCoords(row.x, row.y);
        brushtest::feedStroke(*canvas(), rows, [this](double seconds) { m_clock.advance(seconds); });
        pause(0.15);
    }

    void perform(awAction* action)
    {
        awPlaybackManager::instance()->addAction(action, true);
        pause(0.2);
    }

    // False when the drawing made has another size (the new drawing was refused).
    bool newDrawing(int width, int height)
    {
        auto* action = new TpFileNewAction();
        action->setCanvasSize(width, height);
        action->setCanvasResolution(100.0f, TpUnits::ePixelsPerInch);
        action->setSaveAnswer(0); // discard the drawing before, if it was changed
        perform(action);
        fitToView();
        int madeWidth = 0, madeHeight = 0;
        if (TpCanvasLink* canvas = TpCanvasLink::sInstalled())
            canvas->getCanvasSize(madeWidth, madeHeight);
        return madeWidth == width && madeHeight == height;
    }

    void fitToView()
    {
        if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
            controller->onFitToView();
    }

    bool saveRecording(const std::string& path)
    {
        awPlaybackManager::instance()->stopRecording();
        return awActionIO::instance()->saveActionsToFile(awString::IString(path.c_str(), awString::eUTF8));
    }

private:
    SteppedClock& m_clock;
};

// A curve sampled every 8 ms: f(t) for t from 0 to 1 in count steps, pressure p(t).
template <class Curve, class Pressure>
std::vector<PenRow> sampled(int count, Curve&& curve, Pressure&& pressure)
{
    std::vector<PenRow> rows;
    for (int i = 0; i <= count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(count);
        float x = 0, y = 0;
        curve(t, x, y);
        rows.push_back(PenRow{x, y, pressure(t), i == 0 ? 0 : 8});
    }
    return rows;
}

// Light at both ends, full in the middle.
float swell(float t) { return 0.15f + 0.85f * std::sin(3.14159265f * t); }

bool makeNewStrokes(Generator& g, const std::string& folder)
{
    awPlaybackManager::instance()->startRecording();
    g.pause(0.1);
    if (!g.newDrawing(640, 480))
        return false;

    // A 2B pencil wave across the upper part, pressure swelling and fading.
    g.chooseBrush(awBrushPreset::pencil2B, {0.05f, 0.05f, 0.1f});
    g.stroke(sampled(
        60,
        [](float t, float& x, float& y) {
            x = 60 + 520 * t;
            y = 380 + 40 * std::sin(6.2831853f * 1.5f * t);
        },
        swell));
    // A small round brush in blue, a loop in the lower left, pressure rising.
    g.chooseBrush(awBrushPreset::brushSmall, {0.1f, 0.3f, 0.85f});
    g.stroke(sampled(
        70,
        [](float t, float& x, float& y) {
            const float a = 6.2831853f * 1.2f * t;
            x = 150 + 90 * std::cos(a) + 60 * t;
            y = 170 + 70 * std::sin(a);
        },
        [](float t) { return 0.2f + 0.8f * t; }));
    // A 4B pencil diagonal in dark green, pressure falling.
    g.chooseBrush(awBrushPreset::pencil4B, {0.05f, 0.45f, 0.2f});
    g.stroke(sampled(
        50,
        [](float t, float& x, float& y) {
            x = 360 + 220 * t;
            y = 80 + 200 * t + 25 * std::sin(6.2831853f * t);
        },
        [](float t) { return 1.0f - 0.85f * t; }));

    g.perform(new TpFlipAction(true, false));

    // A wide red stroke over everything, which the Undo below takes away again.
    g.chooseBrush(awBrushPreset::brushMedium, {0.9f, 0.1f, 0.1f});
    const auto across = [](float t, float& x, float& y) {
        x = 40 + 560 * t;
        y = 240;
    };
    g.stroke(sampled(30, across, [](float) { return 1.0f; }));
    g.perform(new TpUndoAction());
    return g.saveRecording(folder + "/new-strokes.xml");
}

bool makeTwoLayerFile(Generator& g, const std::string& folder)
{
    // As if the drawing before had been saved: nobody is there to answer the save prompt.
    if (TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument())
        document->setDirty(false);
    if (!g.newDrawing(320, 240))
        return false;
    g.chooseBrush(awBrushPreset::brushSmall, {0.95f, 0.75f, 0.3f});
    g.stroke(sampled(
        40, [](float t, float& x, float& y) {
            x = 30 + 260 * t;
            y = 60 + 30 * t;
        },
        swell));
    PaintCore.SetLayerName("Paper wash", 1, PaintManager::kCurrentSlot);
    (void)PaintCore.AddLayer(nullptr, nullptr, false, false, true, PaintManager::kCurrentSlot, false, 0, 0, -2, true,
                             false, true);
    PaintCore.SetCurrentLayer(2, PaintManager::kCurrentSlot, true, true);
    PaintCore.SetLayerName("Ink", 2, PaintManager::kCurrentSlot);
    PaintCore.SetLayerOpacity(0.8f, 2, PaintManager::kCurrentSlot);
    g.chooseBrush(awBrushPreset::pencil2B, {0.0f, 0.0f, 0.0f});
    g.stroke(sampled(
        40, [](float t, float& x, float& y) {
            x = 40 + 240 * t;
            y = 190 - 40 * t;
        },
        swell));
    TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument();
    const std::string path = folder + "/two-layers.tif";
    return document && document->saveAs(awString::IString(path.c_str(), awString::eUTF8));
}

bool makeOpenStrokes(Generator& g, const std::string& folder)
{
    // The file is named as the recording will find it: relative to the folder it is played in.
    if (::chdir(folder.c_str()) != 0)
        return false;
    awPlaybackManager::instance()->startRecording();
    g.pause(0.1);
    auto* open = new TpOpenFileAction();
    open->setFileToOpen(awOS::Filename(awString::IString(L"two-layers.tif")));
    open->setSaveAnswer(0);
    g.perform(open);
    g.fitToView();
    PaintCore.SetCurrentLayer(2, PaintManager::kCurrentSlot, true, true);
    g.chooseBrush(awBrushPreset::brushSmall, {0.6f, 0.1f, 0.6f});
    const auto rising = [](float t, float& x, float& y) {
        x = 60 + 200 * t;
        y = 40 + 160 * t * t;
    };
    g.stroke(sampled(40, rising, [](float t) { return 0.3f + 0.7f * t; }));
    return g.saveRecording(folder + "/open-strokes.xml");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: m1_recording_generator FOLDER\n");
        return 2;
    }
    const std::string folder = std::filesystem::absolute(argv[1]).string();
    std::filesystem::create_directories(folder);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    PCoreMemMgr::startup();
    int qtArgc = 1;
    TpQtApplication app(qtArgc, argv, true);
    SteppedClock clock;
    awActionTimeSource::sInstall(&clock);
    if (!app.start({})) {
        std::fprintf(stderr, "m1_recording_generator: the application did not start\n");
        return 1;
    }
    Generator g(clock);
    bool ok = g.canvas() != nullptr;
    const char* failed = "the canvas controller";
    if (ok && !(ok = makeNewStrokes(g, folder)))
        failed = "new-strokes.xml";
    if (ok && !(ok = makeTwoLayerFile(g, folder)))
        failed = "two-layers.tif";
    if (ok && !(ok = makeOpenStrokes(g, folder)))
        failed = "open-strokes.xml";
    // Quit without the save prompt: the drawing is not wanted.
    if (TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument())
        document->setDirty(false);
    const int status = app.finish();
    awActionTimeSource::sInstall(nullptr);
    if (!ok) {
        std::fprintf(stderr, "m1_recording_generator: %s could not be made\n", failed);
        return 1;
    }
    std::printf("wrote new-strokes.xml, two-layers.tif and open-strokes.xml in %s\n", folder.c_str());
    return status;
}
