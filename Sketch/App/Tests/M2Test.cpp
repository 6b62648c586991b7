// The interactive program end to end on a real display (label gl): the driver uses velloquine's
// start-up and window as a person would (M2InteractiveDriver.cpp) in two runs, the second opening
// what the first saved; the saved file is read back with libtiff.

#include "LayeredTiffReading.h"
#include "ProgramRun.h"

#include <cstdio>
#include "awTestDisplay.h"
#include "awTestFiles.h"
#include "awTestImageCompare.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace layeredtiff;

namespace {

// One run of the driver in folder, with its own user data and Qt runtime folder; standard error
// joins the output.
//
// Now and then LeakSanitizer's own tracer crashes while it stops the driver's threads at exit
// (the display libraries' threads ending under it): the leak check then never ran, it found
// nothing. When every check of the run passed and only that crash made the status non-zero, the
// run counts as passed and says so.
// With wm, a window manager (openbox) runs for it and ends after it.
ProgramRun runDriver(const std::string& folder, const char* phase, bool wm = false)
{
    const std::string driver = "env XDG_DATA_HOME='" + folder + "/.data' XDG_RUNTIME_DIR='" + folder +
                               "/.run' QT_QPA_PLATFORM=xcb '" + VQ_M2_DRIVER + "' " + phase + " '" + folder + "' 2>&1";
    ProgramRun run = runShellCommand("cd '" + folder + "' && mkdir -p -m 700 .run && " +
                                     (wm ? windowManagerStarted(folder) + driver +
                                               "; status=$?; kill $wm; wait $wm 2>/dev/null; exit $status"
                                         : driver));
    const bool tracerCrashed = run.out.find("LeakSanitizer has encountered a fatal error") != std::string::npos &&
                               run.out.find("Tracer caught signal") != std::string::npos;
    if (run.status != 0 && tracerCrashed && run.out.find("FAIL") == std::string::npos &&
        run.out.find("ERROR: LeakSanitizer: detected memory leaks") == std::string::npos) {
        std::fprintf(stderr, "note: the %s run's checks passed; LeakSanitizer's tracer crashed at its exit\n", phase);
        run.status = 0;
    }
    return run;
}

std::string m2Reference(const char* name) { return std::string(TESTDATA_DIR) + "/../m2/" + name; }

// A run of the driver in folder whose checks all passed, among them the one saying ok.
::testing::AssertionResult runPasses(const std::string& folder, const char* phase, const char* ok, bool wm = false)
{
    const ProgramRun run = runDriver(folder, phase, wm);
    if (run.status != 0 || run.out.find("FAIL") != std::string::npos) {
        awTest::keepPictures(folder, std::string(phase) + "-");  // the run's folder goes with the test
        return ::testing::AssertionFailure() << "the " << phase << " run failed (status " << run.status << "):\n" << run.out;
    }
    if (run.out.find(std::string("ok: ") + ok) == std::string::npos)
        return ::testing::AssertionFailure() << "the " << phase << " run did not check \"" << ok << "\":\n" << run.out;
    return ::testing::AssertionSuccess();
}

// The drawing's one layer, laid on its canvas, equals the committed reference; without one the
// picture is kept in the test output folder, to be looked at and committed.
::testing::AssertionResult layerMatches(const std::string& file, const char* reference)
{
    const std::vector<TiffDirectory> dirs = readDirectories(file, true);
    std::vector<const TiffDirectory*> layers;
    for (std::size_t i = 1; i < dirs.size(); ++i)
        if (dirs[i].pageName != "Thumbnail")
            layers.push_back(&dirs[i]);
    if (dirs.empty() || layers.size() != 1)
        return ::testing::AssertionFailure() << file << " holds " << layers.size() << " layers, not 1";
    const TiffDirectory layer = onCanvas(*layers[0], dirs[0].width, dirs[0].height);
    const std::string path = m2Reference(reference);
    if (!awTest::exists(path)) {
        const std::string kept = awTest::testOutputFolder() + "/" + reference;
        awTest::writePng(kept, layer.view());
        return ::testing::AssertionFailure() << "no reference " << path << "; the picture made is " << kept;
    }
    return awTest::rgbaMatchesPng(layer.view(), path, reference);
}

// The file's top layer laid on its canvas (rows from the bottom); empty without layers.
TiffDirectory topLayerOnCanvas(const std::string& file, float& middleX, float& middleY)
{
    const std::vector<TiffDirectory> dirs = readDirectories(file, true);
    const TiffDirectory* top = nullptr;
    for (std::size_t i = 1; i < dirs.size(); ++i)
        if (dirs[i].subfile == 0) // not a thumbnail nor an auxiliary picture
            top = &dirs[i];
    if (top == nullptr)
        return {};
    middleX = top->x + static_cast<float>(top->width) * 0.5f;
    middleY = top->y + static_cast<float>(top->height) * 0.5f;
    return onCanvas(*top, dirs[0].width, dirs[0].height);
}

// Which canvas pixels hold ink (alpha from 128).
std::vector<bool> inkOf(const TiffDirectory& canvas)
{
    std::vector<bool> ink(std::size_t(canvas.width) * canvas.height);
    for (std::size_t i = 0; i < ink.size(); ++i)
        ink[i] = canvas.rgba[i * 4 + 3] >= 128;
    return ink;
}

// The share of a's ink that has ink of b within two pixels.
double shareNear(const std::vector<bool>& a, const std::vector<bool>& b, int width, int height)
{
    int inked = 0, near = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!a[std::size_t(y) * width + x])
                continue;
            ++inked;
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx) {
                    const int u = x + dx, v = y + dy;
                    found = u >= 0 && v >= 0 && u < width && v < height && b[std::size_t(v) * width + u];
                }
            near += found ? 1 : 0;
        }
    return inked > 0 ? double(near) / inked : 0.0;
}

} // namespace

// The brush library on a real display: a first start builds it and paints with its pencil; quit
// stores it; the next start reads it back whole; a library file the user's brush 0 was changed in
// paints that brush.
TEST(M2, Brushes)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2b");
    const std::string data = folder / ".data/Varnholt/Velloquine Pro/6.0";

    const ProgramRun first = runDriver(folder.path(), "brushes");
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.out.find("FAIL"), std::string::npos) << first.out;
    const std::string library = awTest::readFile(folder / "library.txt");
    EXPECT_EQ(library.substr(0, library.find('\n')), "8 groups, 36 quick, last custom 10000");
    EXPECT_TRUE(layerMatches(folder / "brushes.tif", "brushes-pencil-layer.png"));
    const std::string stored = awTest::readFile(data + "/brushPresets.xml");
    ASSERT_FALSE(stored.empty()) << "quit stores the library";
    EXPECT_TRUE(awTest::exists(data + "/ferloPresets.xml")) << "and the marker colours";

    const ProgramRun second = runDriver(folder.path(), "brushes");
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(awTest::readFile(folder / "library.txt"), library) << "the second start reads the same library";
    EXPECT_TRUE(layerMatches(folder / "brushes.tif", "brushes-pencil-layer.png"));

    // The user's file with brush 0 grown to a radius of 8.
    const std::string pencil = "<brush name=\"Pencil\">";
    const std::size_t at = stored.find(pencil);
    ASSERT_NE(at, std::string::npos);
    std::string edited = stored;
    const std::size_t radius = edited.find("maxRadius=\"", at);
    ASSERT_NE(radius, std::string::npos);
    const std::size_t end = edited.find('"', radius + 11);
    edited.replace(radius + 11, end - (radius + 11), "8.000000");
    ASSERT_TRUE(awTest::writeFile(data + "/brushPresets.xml", edited));
    const ProgramRun third = runDriver(folder.path(), "brushes");
    EXPECT_EQ(third.status, 0) << third.out;
    EXPECT_TRUE(layerMatches(folder / "brushes.tif", "brushes-radius8-layer.png"));
}

// The lagoon on a real display: drawn over the canvas as composed, MM2's menu by a quick mark
// north-west gives red, a stroke paints red, the undo button takes it away (the driver's checks).
TEST(M2, Lagoon)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2l");
    const ProgramRun run = runDriver(folder.path(), "lagoon");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ok: the undo button takes the stroke away"), std::string::npos) << run.out;
}

TEST(M2, Interactive)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2");

    const ProgramRun paint = runDriver(folder.path(), "paint");
    EXPECT_EQ(paint.status, 0) << paint.out;
    EXPECT_EQ(paint.out.find("FAIL"), std::string::npos) << paint.out;

    // The saved drawing: its composite is the engine's, and it has one layer.
    const std::vector<TiffDirectory> dirs = readDirectories(folder / "out.tif", true);
    ASSERT_GE(dirs.size(), 2u) << "composite and at least one layer";
    int layers = 0;
    for (std::size_t i = 1; i < dirs.size(); ++i)
        layers += dirs[i].pageName != "Thumbnail";
    EXPECT_EQ(layers, 1);
    awTest::RgbaPicture engine;
    ASSERT_TRUE(awTest::readPng(folder / "composite.png", engine));
    ASSERT_EQ(int(dirs[0].width), engine.width);
    ASSERT_EQ(int(dirs[0].height), engine.height);
    int worst = 0;
    const awTest::RgbaView saved = dirs[0].view();
    for (int y = 0; y < engine.height; ++y) {
        const int savedRow = saved.bottomUp ? engine.height - 1 - y : y;
        for (int x = 0; x < engine.width * 4; ++x)
            if (x % 4 != 3)
                worst = std::max(worst, std::abs(int(saved.pixels[savedRow * saved.rowBytes + x]) -
                                                 int(engine.pixels[std::size_t(y) * engine.width * 4 + x])));
    }
    EXPECT_LE(worst, 1) << "the saved composite against the engine's, in " << folder.path();

    const ProgramRun reopen = runDriver(folder.path(), "reopen");
    EXPECT_EQ(reopen.status, 0) << reopen.out;
    EXPECT_EQ(reopen.out.find("FAIL"), std::string::npos) << reopen.out;
}

// The line tool on a real display: dragging shows a thin outline, the release paints the line in
// the current brush (the screenshot equals the engine's canvas), Ctrl+Z removes it.
TEST(M2, Shapes)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2s");
    const ProgramRun shapes = runDriver(folder.path(), "shapes");
    EXPECT_EQ(shapes.status, 0) << shapes.out;
    EXPECT_EQ(shapes.out.find("FAIL"), std::string::npos) << shapes.out;
}

// Action > Start Recording, a rectangle, a line and a brush stroke, Stop, Save Recording; File >
// New; Playback: the played drawing holds all three, as drawn.
TEST(M2, RecordedShapesPlayBack)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2r");
    EXPECT_TRUE(runPasses(folder.path(), "recordshapes", "the played drawing holds the rectangle, the line and the stroke"));
}

// Layers from the keyboard on a real display: Ctrl+L adds a layer, Alt+[ goes to the one below,
// and the saved file holds the two layers with one stroke each.
TEST(M2, Layers)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2l");
    const ProgramRun run = runDriver(folder.path(), "layers");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;

    const std::vector<TiffDirectory> dirs = readDirectories(folder / "out.tif", true);
    ASSERT_GE(dirs.size(), 3u) << "composite and two layers";
    // Painted pixels of each layer in the upper and the lower half of the canvas.
    std::vector<std::pair<int, int>> halves;
    for (std::size_t i = 1; i < dirs.size(); ++i) {
        if (dirs[i].pageName == "Thumbnail")
            continue;
        const TiffDirectory layer = onCanvas(dirs[i], dirs[0].width, dirs[0].height);
        int upper = 0, lower = 0;
        for (uint32_t r = 0; r < layer.height; ++r) {
            const bool top = (layer.bottomUp ? layer.height - 1 - r : r) < layer.height / 2;
            for (uint32_t c = 0; c < layer.width; ++c)
                if (layer.rgba[(std::size_t(r) * layer.width + c) * 4 + 3] != 0)
                    ++(top ? upper : lower);
        }
        halves.emplace_back(upper, lower);
    }
    ASSERT_EQ(halves.size(), 2u);
    // The first stroke (upper) on the added layer, the second (lower) on the first layer.
    const int withUpper = halves[0].first > 0 ? 0 : 1;
    EXPECT_GT(halves[withUpper].first, 100);
    EXPECT_EQ(halves[withUpper].second, 0);
    EXPECT_EQ(halves[1 - withUpper].first, 0);
    EXPECT_GT(halves[1 - withUpper].second, 100);
}

// The tool pane on a real display: the start-up docks it at the top of the window, the screen
// shows its picture, its undo button follows a stroke, and clicks on undo and redo take the
// stroke back and forth.
TEST(M2, ToolPane)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2t");
    const ProgramRun run = runDriver(folder.path(), "toolpane");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
}

// The paint tools on a real display: the brush-resize pad dragged from its centre grows the brush
// and shows its size, "]" steps it, a fill inside a rectangle paints it red, Alt-click on the red
// makes the next stroke red, Ctrl+Z takes the stroke and the fill back (the driver's checks, with
// screenshots against the engine's canvas).
TEST(M2, PaintTools)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2p");
    const ProgramRun run = runDriver(folder.path(), "painttools");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ok: Ctrl+Z twice"), std::string::npos) << run.out;
}

// The colour pad on a real display, as a new user tries it: shown on a first start, the Window
// menu's item, the disc dragged and clicked, the ring and the diamond, the fade, the pick button;
// the second start finds the pad where the first left it.
TEST(M2, ColorPad)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2c");
    const ProgramRun first = runDriver(folder.path(), "color");
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.out.find("FAIL"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("ok: dragging the ring moves the pad"), std::string::npos) << first.out;
    const ProgramRun second = runDriver(folder.path(), "color-again");
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(second.out.find("FAIL"), std::string::npos) << second.out;
}

// The brush editor on a real display, as a new user tries it: the brush pane's property toggle
// opens it beside the canvas with brush 0 and its preview; the size slider dragged right changes
// the preview and widens the next stroke; Cancel gives the old width back; moved, it opens there
// on the next start.
TEST(M2, BrushEditor)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2e");
    const ProgramRun first = runDriver(folder.path(), "editor");
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.out.find("FAIL"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("ok: the next canvas stroke is wider"), std::string::npos) << first.out;
    const ProgramRun second = runDriver(folder.path(), "editor-again");
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(second.out.find("FAIL"), std::string::npos) << second.out;
}

// The layer pane on a real display: shown from the Window menu, its rows drawn on the screen as
// its own picture has them, a row selected, moved up by its handle (the row's picture as the
// pointer), faded by its slider, a layer added by the footer, one hidden by its eye, "Multiply"
// set by the blend strip, the drawing saved, the pane made shorter by its resize bar, a layer
// deleted by its row's marking menu, and Ctrl+Z back through each step, the first stroke and the
// two layers Ctrl+L added included. The saved file keeps the layers as the pane showed them: their
// order, visibility, opacity and blend mode.
TEST(M2, LayerPane)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2p");
    const ProgramRun run = runDriver(folder.path(), "layerpane");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
    for (const char* wanted : {"ok: Esc closes the layer menu", "ok: the layer menu leaves nothing on the screen"})
        EXPECT_NE(run.out.find(wanted), std::string::npos) << wanted << "\n" << run.out;

    // The layer directories, bottom layer first: opacity, visible and blend mode of each.
    struct Shown {
        float opacity;
        int visible, blend;
    };
    std::vector<Shown> layers;
    std::vector<std::string> names;
    const std::vector<TiffDirectory> dirs = readDirectories(folder / "out.tif");
    for (std::size_t i = 1; i < dirs.size(); ++i) {
        if (dirs[i].attributes.empty())
            continue;
        names.push_back(dirs[i].pageName);
        Shown shown{};
        unsigned fill = 0;
        int locked = 0, aux = 0, zero = 0, flags = 0;
        ASSERT_EQ(std::sscanf(dirs[i].attributes.c_str(), "%f, %x, %d, %d, %d, %d, %d, %d", &shown.opacity, &fill,
                              &shown.visible, &locked, &aux, &zero, &flags, &shown.blend),
                  8)
            << dirs[i].attributes;
        layers.push_back(shown);
    }
    // The hidden first layer, the moved one at 40 %, the added one in Multiply, the last one.
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0].visible, 0);
    EXPECT_FLOAT_EQ(layers[0].opacity, 1.0f);
    EXPECT_EQ(layers[0].blend, 0);
    EXPECT_EQ(layers[1].visible, 1);
    EXPECT_NEAR(layers[1].opacity, 0.4f, 0.03f);
    EXPECT_EQ(layers[1].blend, 0);
    EXPECT_EQ(layers[2].visible, 1);
    EXPECT_FLOAT_EQ(layers[2].opacity, 1.0f);
    EXPECT_EQ(layers[2].blend, 1) << "Multiply";
    EXPECT_EQ(layers[3].visible, 1);
    EXPECT_EQ(layers[3].blend, 0);
    // The order the pane showed at the save (bottom first): the first layer, moved up by its
    // handle, is second.
    std::vector<std::string> shownNames;
    {
        const std::string listed = awTest::readFile(folder / "names.txt");
        std::size_t at = 0;
        for (std::size_t end; (end = listed.find('\n', at)) != std::string::npos; at = end + 1)
            shownNames.push_back(listed.substr(at, end - at));
    }
    EXPECT_EQ(names, shownNames);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[1], "Background");
}

// Work that must not look lost, on a real display. Delete with a rectangle selected clears what
// is inside it and nothing else, as Edit > Clear does over the same rectangle.
TEST(M2, DeleteClearsOnlyTheSelection)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2d");
    EXPECT_TRUE(runPasses(folder.path(), "clear", "Edit > Clear over the same rectangle gives what Delete gave"));
}

// A text file named like a PSD opened over an edited drawing.psd: the message, and the edited
// drawing still open, on the screen as before.
TEST(M2, FailedOpenKeepsTheDrawing)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2f");
    EXPECT_TRUE(runPasses(folder.path(), "failedopen", "the edited drawing.psd is still the open document"));
}

// A save into a read-only folder, a save onto a full disk, an open of a damaged file and Ctrl+O
// of a JPEG damaged in its scan (answered Don't Save) each show the person the file and the
// cause, and the edited drawing stays.
TEST(M2, FileErrorsShowTheFileAndTheCause)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2e");
    EXPECT_TRUE(runPasses(folder.path(), "fileerrors", "after Ctrl+O of a damaged JPEG: the window shows the edited drawing"));
}

// A text layer has its row in the layer pane, to select, hide, rename and delete it; and again
// after the drawing is saved as TIFF and opened.
TEST(M2, TextLayerRows)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2t");
    EXPECT_TRUE(runPasses(folder.path(), "textrows", "a north-east flick on the text row deletes the text layer"));
    EXPECT_TRUE(runPasses(folder.path(), "textrows-again", "each layer of the opened file has its row"));
}

// The edited mark says whether the drawing differs from its file: stroke A saved, Ctrl+Z, stroke
// B, and the title shows it edited, Ctrl+Q asks and Cancel keeps stroke B; the same after a text
// layer's text is edited.
TEST(M2, EditedMarkAfterAnUndoPastTheSaveAndATextEdit)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2s");
    EXPECT_TRUE(runPasses(folder.path(), "savedstate", "after stroke B: Ctrl+Q asks whether to save"));
    EXPECT_TRUE(runPasses(folder.path(), "savedtext", "after the text edit: Ctrl+Q asks whether to save"));
}

// What is taken back leaves the drawing as its file holds it: the opacity slider dragged on an
// opened file and undone leaves no edited mark and Quit asks nothing; a warp dragged and cancelled
// keeps the redo of the stroke undone before it, and on a saved drawing leaves no edited mark.
TEST(M2, LiveChangeUndoneAndWarpCancelledLeaveTheDrawingUnedited)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2l");
    // Under a window manager, which moves the activation between the pane's window and the
    // drawing's: the pane's drag must still end at its own release.
    ASSERT_EQ(std::system("command -v openbox >/dev/null 2>&1"), 0) << "openbox (scripts/deps.sh installs it)";
    EXPECT_TRUE(runPasses(folder.path(), "liveundo", "after the opacity's undo: Ctrl+Q quits without asking", true));
    EXPECT_TRUE(runPasses(folder.path(), "warpcancel", "after the cancelled warp: Ctrl+Q quits without asking"));
}

// An opacity drag held while something else comes ends there as a step of its own, and the edited
// mark says whether the drawing differs from its file: Quit's question (the button let go while it
// is up), Cancel, a second stroke and Ctrl+Z leave the drawing edited and its file as saved; a
// save during the drag writes the faded layer, and letting go there leaves no mark.
TEST(M2, AnInterruptedOpacityDragEndsAsAStepOfItsOwn)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    ASSERT_EQ(std::system("command -v openbox >/dev/null 2>&1"), 0) << "openbox (scripts/deps.sh installs it)";
    const struct {
        const char* phase;
        const char* ok;
        bool fadedInFile;
    } rows[] = {
        {"livequit", "after the opacity's undo: Ctrl+Q quits without asking", false},
        {"livesave", "after the save and the release: Ctrl+Q quits without asking", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.phase);
        awTest::TempFolder folder("vqM2i");
        EXPECT_TRUE(runPasses(folder.path(), row.phase, row.ok, true));
        std::vector<float> opacities;
        // The layers after the composite, bottom first: the one whose slider was dragged.
        const std::vector<TiffDirectory> dirs = readDirectories(folder / "d.tif");
        for (std::size_t i = 1; i < dirs.size(); ++i) {
            float opacity = 0;
            if (!dirs[i].attributes.empty() && std::sscanf(dirs[i].attributes.c_str(), "%f,", &opacity) == 1)
                opacities.push_back(opacity);
        }
        ASSERT_EQ(opacities.size(), 1u) << "d.tif has the layer";
        if (row.fadedInFile)
            EXPECT_LT(opacities[0], 0.9f) << "d.tif holds the faded layer";
        else
            EXPECT_EQ(opacities[0], 1.0f) << "d.tif holds the layer as saved";
    }
}

// A command that comes while a press is held (a stroke, a shape, a selection, a float, a layer
// moved with v, a warp grip; Undo, Redo, Save, New, Quit, a quit signal, a tool key) ends the
// press first as if let go there: an undone step never comes back, Undo all gives the new
// drawing, Redo all the drawing shown, and the edited mark and Quit's question count the press.
TEST(M2, ACommandDuringAPressEndsThePressFirst)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2h");
    EXPECT_TRUE(runPasses(folder.path(), "heldpress", "every press was held through every command"));
}

// A layer's row follows its layer once the pen is up and the engine's thumbnail delay has passed:
// after a stroke (the pointer moving on over the canvas), quick strokes, Mirror Layer, a fill and
// Ctrl+Z, the row shows what the layer gives now, and the screen shows the row.
TEST(M2, LayerThumbnailsFollow)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2h");
    EXPECT_TRUE(runPasses(folder.path(), "thumbnails", "after Ctrl+Z the row shows the layer"));
}

// Strokes a pixel or two wide on a new layer show in its row: a pencil stroke up the canvas and one
// across each show as a line in the row's thumbnail once the thumbnail delay has passed, the screen
// showing the row; after Ctrl+Z the row is empty again and Ctrl+Shift+Z brings the line back.
TEST(M2, ThinStrokesShowInTheirRows)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2s");
    EXPECT_TRUE(runPasses(folder.path(), "thinstrokes", "after Ctrl+Z twice the row is empty again"));
}

// A lasso's loop over strokes on a layer, Delete, then Ctrl+Z twice (the clear, the selection):
// once the thumbnail delay has passed the layer's row shows the layer whole again, as the canvas
// does, and a stroke after that reaches the row too.
TEST(M2, ThumbnailFollowsTheUndoOfADelete)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2u");
    EXPECT_TRUE(runPasses(folder.path(), "deleteundo", "a stroke after the undos reaches the row"));
}

// A menu of the menu bar opened by a click closes with Esc, and the first stroke after it paints.
TEST(M2, MenuClosedWithEscapeKeepsTheNextStroke)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2m");
    EXPECT_TRUE(runPasses(folder.path(), "menuesc", "the first stroke after it paints (onToolBarToggle)"));
}

// With the layer pane shown, a TZD of many empty layers opens, and takes a layer added by Ctrl+L,
// in about the time of one of few layers: the pane's work is the rows it shows. Generous bounds
// relative to the same run (a busy two-core machine, a sanitized build).
TEST(M2, LayerPaneKeepsPaceWithLongStacks)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2k");
    const ProgramRun run = runDriver(folder.path(), "panescale");
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
    ASSERT_NE(run.out.find("ok: scrolled to the top, each row shows its own layer"), std::string::npos) << run.out;
    struct Figures {
        int layers = 0;
        double open = 0, add = 0;
    };
    std::vector<Figures> runs;
    for (std::size_t at = 0; (at = run.out.find("panescale: ", at)) != std::string::npos; ++at) {
        Figures f;
        if (std::sscanf(run.out.c_str() + at, "panescale: layers %d open %lf s add %lf s", &f.layers, &f.open, &f.add) == 3)
            runs.push_back(f);
    }
    ASSERT_EQ(runs.size(), 2u) << run.out;
    EXPECT_LE(runs[1].open, 4 * runs[0].open + 3.0) << runs[0].layers << " and " << runs[1].layers << " layers";
    EXPECT_LE(runs[1].add, 4 * runs[0].add + 1.0) << runs[0].layers << " and " << runs[1].layers << " layers";
}

// The layer pane over a long stack scrolled by its scroll bar under a window manager, with the
// mouse through the X server: the thumb dragged to the bar's end shows the last row and back to
// the top the first, clicks in the track page by the rows shown less one passing over no layer,
// and after each, the wheel too, the thumb stands where the list does (the driver's checks).
TEST(M2, LayerPaneScrollBarDragsAndPagesALongStack)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    ASSERT_EQ(std::system("command -v openbox >/dev/null 2>&1"), 0) << "openbox (scripts/deps.sh installs it)";
    awTest::TempFolder folder("vqM2s");
    EXPECT_TRUE(runPasses(folder.path(), "panescroll", "the wheel scrolls the list", true));
    awTest::keepPictures(folder.path(), "panescroll-");
}

// The layer pane used with the mouse: its resize bar's up-down pointer, the arrow again over a
// row, the pane shortened and lengthened by dragging the bar.
TEST(M2, LayerPaneResizedByTheMouse)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2r");
    EXPECT_TRUE(runPasses(folder.path(), "paneresize", "dragging it down gives the row back"));
}

// The drawing on screen through the Image menu's dialogs on a real display: after Hue /
// Saturation / Lightness and then Canvas Size the screen shows the engine's canvas (it went
// black), and beside the About box and File > Open's panel the window keeps showing the drawing
// (it went grey) (the driver's checks).
TEST(M2, DisplayUnderDialogs)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2d");
    const ProgramRun run = runDriver(folder.path(), "display");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ok: after Canvas Size the drawing shows"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ok: beside the About box"), std::string::npos) << run.out;
}

// A layer row's marking menu by the screen's right edge and by its bottom edge, under a window
// manager, used as a person does (the driver clicks through the X server): a click on the row
// opens the menu, its items moved clear of the edge, and a click on each item's picture
// highlights that item and runs it: Add, Duplicate, Delete, Rename, Hide, Lock, Merge With Below
// and Merge All, each seen in the layers (Ctrl+Z after each).
TEST(M2, LayerRowMenuAtTheScreensEdgesRunsTheItemClicked)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    ASSERT_EQ(std::system("command -v openbox >/dev/null 2>&1"), 0) << "openbox (scripts/deps.sh installs it)";
    awTest::TempFolder folder("vqM2e");
    const ProgramRun run = runDriver(folder.path(), "layermenu-edges", true);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
    for (const char* edge : {"right", "bottom"})
        for (const char* item : {"Add Layer", "Duplicate Layer", "Delete Layer", "Rename Layer", "Hide Layer",
                                 "Lock Layer", "Merge With Below", "Merge All"}) {
            const std::string wanted = std::string("ok: ") + item + " by the " + edge + " edge: a click on its picture runs it";
            EXPECT_NE(run.out.find(wanted), std::string::npos) << wanted << "\n" << run.out;
        }
    awTest::keepPictures(folder.path(), "");
}

// A text layer made by the tool strip's T+ button and turned by a quarter-turn drag of the layer
// transform puck's ring turns by a quarter, clockwise as the drag went, about its pivot: the
// saved turned layer is the saved upright one turned about the middle of its box.
TEST(M2, TextLayerTurnsAQuarter)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2r");
    EXPECT_TRUE(runPasses(folder.path(), "textturn", "after the release: the text is turned a quarter"));
    float px = 0, py = 0, tx = 0, ty = 0;
    const TiffDirectory upright = topLayerOnCanvas(folder / "upright.tif", px, py);
    const TiffDirectory turned = topLayerOnCanvas(folder / "turned.tif", tx, ty);
    ASSERT_FALSE(upright.rgba.empty());
    ASSERT_EQ(turned.width, upright.width);
    ASSERT_EQ(turned.height, upright.height);
    const int w = int(upright.width), h = int(upright.height);
    EXPECT_NEAR(tx, px, 1.0f) << "the turned text's middle stays on the pivot";
    EXPECT_NEAR(ty, py, 1.0f);
    // Clockwise on the screen with rows counted from the bottom: (dx, dy) becomes (dy, -dx).
    const std::vector<bool> uprightInk = inkOf(upright), turnedInk = inkOf(turned);
    std::vector<bool> expected(uprightInk.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (uprightInk[std::size_t(y) * w + x]) {
                const float dx = float(x) + 0.5f - px, dy = float(y) + 0.5f - py;
                const int u = int(std::floor(px + dy)), v = int(std::floor(py - dx));
                if (u >= 0 && v >= 0 && u < w && v < h)
                    expected[std::size_t(v) * w + u] = true;
            }
    EXPECT_GT(shareNear(expected, turnedInk, w, h), 0.95) << "the upright text turned shows in the saved file";
    EXPECT_GT(shareNear(turnedInk, expected, w, h), 0.95) << "and nothing else";
    if (HasFailure())
        awTest::keepPictures(folder.path(), "textturn-");
}

// A floating selection scaled by its transform puck's inner disc and put down by the tool strip's
// Free brush button leaves the canvas on the screen showing the drawing, nothing of the float
// where a step of the put-down placed it; the same after the put-down's undo and redo.
TEST(M2, ScaledSelectionPutDownShowsTheDrawing)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2p");
    EXPECT_TRUE(runPasses(folder.path(), "putdown", "after Ctrl+Shift+Z: the screenshot equals"));
}
