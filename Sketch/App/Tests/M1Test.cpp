// The program end to end: recordings replayed headless with no display variables and no platform
// chosen, the result read back with libtiff; and the bad inputs, each ending with its status.

#include "LayeredTiffReading.h"
#include "ProgramRun.h"
#include "awTestFiles.h"
#include "awTestImageCompare.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace layeredtiff;

namespace {

std::string recording(const char* name) { return std::string(TESTDATA_DIR) + "/" + name; }

// The picture equals the committed reference; without a reference the picture is kept in the
// test output folder, to be looked at and committed.
::testing::AssertionResult matchesReference(const TiffDirectory& picture, const std::string& reference)
{
    if (picture.rgba.empty())
        return ::testing::AssertionFailure() << "the pixels of " << reference << " could not be read";
    const std::string path = recording(reference.c_str());
    if (!awTest::exists(path)) {
        const std::string kept = awTest::testOutputFolder() + "/" + reference;
        awTest::writePng(kept, picture.view());
        return ::testing::AssertionFailure() << "no reference " << path << "; the picture made is " << kept;
    }
    return awTest::rgbaMatchesPng(picture.view(), path, reference);
}

} // namespace

TEST(M1, ANewDrawingPlayedHeadlessIsSavedAsLayeredTiff)
{
    for (const char* name : {"file-new.xml", "flip-undo.xml", "change-brush.xml"}) {
        SCOPED_TRACE(name);
        awTest::TempFolder folder;
        const ProgramRun run = runVelloquine(folder.path(), "--testrecording '" + recording(name) + "' --testsaveimage out.tif");
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("\nElipseTime="), std::string::npos) << run.out;
        const std::string out = folder.path() + "/out.tif";
        const std::vector<TiffDirectory> dirs = readDirectories(out);
        ASSERT_EQ(dirs.size(), 3u) << "composite, thumbnail, one layer";
        EXPECT_EQ(dirs[0].software, "Orbel MultiLayer TIFF V1.1");
        EXPECT_EQ(dirs[0].width, 640u);
        EXPECT_EQ(dirs[0].height, 480u);
        EXPECT_EQ(dirs[1].width, 192u);
        EXPECT_EQ(dirs[1].height, 144u);
        EXPECT_EQ(dirs[1].pageName, "Thumbnail");
        // The outside readers, when installed, read it too.
        for (const char* tool : {"tiffinfo", "identify"}) {
            SCOPED_TRACE(tool);
            const std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
            if (std::system(probe.c_str()) != 0)
                continue;
            const std::string read = std::string(tool) + " '" + out + "' >/dev/null 2>&1";
            EXPECT_EQ(std::system(read.c_str()), 0);
        }
    }
}

namespace {

// No temporary file left anywhere the program writes: beside the result, in its caches.
void expectNoTemporaryLeft(const std::string& folder)
{
    const std::string leftovers = "ls -A '" + folder +
                                  "' | grep -v -e '^out.tif$' -e '^.stderr$' -e '^.data$' -e '^.cache$' -e '^.run$'";
    EXPECT_NE(std::system(leftovers.c_str()), 0) << "a temporary file was left in " << folder;
    const std::string cached = "test -z \"$(find '" + folder + "/.cache' -type f 2>/dev/null)\"";
    EXPECT_EQ(std::system(cached.c_str()), 0) << "a temporary file was left in " << folder << "/.cache";
}

} // namespace

TEST(M1, BadInputEndsWithItsStatusAndMessage)
{
    enum Before { eNothing,
                  eOldFile,
                  eFolder,
                  eFifo,          // a FIFO nobody reads
                  eLinkToDevice }; // what is at out.tif before the run
    struct Case {
        const char* what;
        std::string args;
        std::string prefix; // shell words run before the program (limits)
        Before before;
        int status;
        std::string err, out; // expected within standard error and output
        int errLines = 1;
    };
    const std::string missing = "nowhere/missing.xml";
    const std::string noRecording = "velloquine: out.tif: no recording to play (--testrecording FILE is missing)";
    const Case cases[] = {
        {"missing recording", "--testrecording " + missing + " --testsaveimage out.tif", "", eNothing, 2,
         "velloquine: " + missing + ": the recording cannot be loaded", ""},
        {"truncated XML", "--testrecording '" + recording("truncated.xml") + "' --testsaveimage out.tif", "", eNothing, 2,
         "truncated.xml: the recording cannot be loaded", "fatal error"},
        {"unknown action", "--testrecording '" + recording("unknown-action.xml") + "' --testsaveimage out.tif", "",
         eNothing, 2, "the recording cannot be loaded", "invalid action type: Foo"},
        // A test option without its recording would wait for ever without a display.
        {"save image without a recording", "--testsaveimage out.tif", "", eNothing, 2, noRecording, ""},
        {"recording option misspelt", "--testrecroding '" + recording("file-new.xml") + "' --testsaveimage out.tif", "",
         eNothing, 2, noRecording, "", 2},
        {"folder of the result missing",
         "--testrecording '" + recording("file-new.xml") + "' --testsaveimage gone/out.tif", "", eNothing, 4,
         "velloquine: gone/out.tif: the drawing cannot be saved", ""},
        {"file size limit", "--testrecording '" + recording("file-new.xml") + "' --testsaveimage out.tif",
         "trap '' XFSZ; ulimit -f 8;", eOldFile, 4, "velloquine: out.tif: the drawing cannot be saved", ""},
        // The signal at its default action: the program ignores it itself.
        {"file size limit, signal at its default", "--testrecording '" + recording("file-new.xml") + "' --testsaveimage out.tif", "ulimit -f 8;", eOldFile, 4, "velloquine: out.tif: the drawing cannot be saved",
         ""},
        {"result is a folder", "--testrecording '" + recording("file-new.xml") + "' --testsaveimage out.tif", "",
         eFolder, 4, "velloquine: out.tif: the drawing cannot be saved", ""},
        // Never written, never replaced, never waited on.
        {"result is a FIFO", "--testrecording '" + recording("file-new.xml") + "' --testsaveimage out.tif", "",
         eFifo, 4, "velloquine: out.tif: the drawing cannot be saved: it is a FIFO", ""},
        {"result is a link to a device", "--testrecording '" + recording("file-new.xml") + "' --testsaveimage out.tif",
         "", eLinkToDevice, 4, "velloquine: out.tif: the drawing cannot be saved: it is a device", ""},
    };
    const std::string oldBytes = "not a drawing yet, and must stay exactly so\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        awTest::TempFolder folder;
        const std::string out = folder.path() + "/out.tif";
        if (c.before == eOldFile)
            awTest::writeFile(out, oldBytes);
        if (c.before == eFolder) {
            ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
        }
        if (c.before == eFifo) {
            ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
        }
        if (c.before == eLinkToDevice) {
            ASSERT_EQ(::symlink("/dev/null", out.c_str()), 0);
        }
        const ProgramRun run = runVelloquine(folder.path(), c.args, c.prefix);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        // One line on standard error (and the parser's own for an unknown option), and never a
        // report of success.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.errLines) << run.err;
        if (c.before == eOldFile) {
            EXPECT_EQ(awTest::readFile(out), oldBytes);
        } else if (c.before == eFolder) {
            EXPECT_TRUE(std::filesystem::is_empty(out));
        } else if (c.before == eFifo) {
            EXPECT_TRUE(std::filesystem::is_fifo(out));
        } else if (c.before == eLinkToDevice) {
            EXPECT_TRUE(std::filesystem::is_symlink(out));
            EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
        } else {
            EXPECT_FALSE(awTest::exists(out));
        }
        expectNoTemporaryLeft(folder.path());
    }
}

// A quit signal during a headless playback (of a recording whose only action would come after
// 30 years), SIGTERM or a hang-up, stops it at the next event, saves nothing, and ends with the
// status of an interrupted run.
TEST(M1, ASignalDuringPlaybackStopsItAndSavesNothing)
{
    struct Case {
        const char* name;
        const char* mask; // the signal's bit in /proc's SigCgt
    };
    for (const Case c : {Case{"TERM", "0x4000"}, Case{"HUP", "0x1"}}) {
        SCOPED_TRACE(c.name);
        awTest::TempFolder folder, recordings;
        const std::string forever = recordings / "forever.xml";
        ASSERT_TRUE(awTest::writeFile(
            forever,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<recording version=\"1.2\">"
            "<duration>1000000001.000000</duration><actions><action><type>FileNew</type><start>1000000000.000000</start>"
            "</action></actions></recording>\n"));
        // The signal goes once the program has its handler (SigCgt); a watchdog ends a program
        // that ignores it, so that the test fails instead of hanging.
        const std::string command =
            velloquineCommand(folder.path(), "--testrecording '" + forever + "' --testsaveimage out.tif") +
            " & pid=$!; (trap 'kill $s; exit' TERM; sleep 60 & s=$!; wait $s; kill -KILL $pid) >/dev/null 2>&1 & "
            "watchdog=$!; n=0; "
            "while [ $n -lt 6000 ]; do mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' /proc/$pid/status 2>/dev/null); "
            "[ -n \"$mask\" ] && [ $(( 0x$mask & " +
            std::string(c.mask) + " )) -ne 0 ] && break; n=$((n + 1)); sleep 0.01; done; "
                                  "kill -" +
            std::string(c.name) + " $pid; wait $pid; status=$?; kill $watchdog 2>/dev/null; exit $status";
        const ProgramRun run = runInProgramFolder(folder.path(), command);
        EXPECT_EQ(run.status, 5) << run.out << run.err;
        EXPECT_EQ(run.err, "velloquine: " + forever + ": interrupted by a signal; nothing saved\n");
        EXPECT_FALSE(awTest::exists(folder / "out.tif"));
        expectNoTemporaryLeft(folder.path());
    }
}

TEST(M1, RecordedStrokesPlayedHeadlessGiveTheReferencePictures)
{
    awTest::TempFolder folder;
    const ProgramRun run =
        runVelloquine(folder.path(), "--testrecording '" + recording("new-strokes.xml") + "' --testsaveimage out.tif");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\nElipseTime="), std::string::npos) << run.out;
    // A first start writes the factory lagoon menus at once.
    EXPECT_TRUE(awTest::exists(folder.path() + "/.data/Varnholt/Velloquine Pro/6.0/LagoonMMDefinition.xml"));
    const std::vector<TiffDirectory> dirs = readDirectories(folder.path() + "/out.tif", true);
    ASSERT_EQ(dirs.size(), 3u) << "composite, thumbnail, one layer";
    EXPECT_EQ(dirs[0].software, "Orbel MultiLayer TIFF V1.1");
    EXPECT_EQ(dirs[0].width, 640u);
    EXPECT_EQ(dirs[0].height, 480u);
    EXPECT_EQ(dirs[1].pageName, "Thumbnail");
    EXPECT_EQ(dirs[1].width, 192u);
    EXPECT_EQ(dirs[1].height, 144u);
    // Three strokes, flipped upside down; the fourth stroke was undone.
    EXPECT_TRUE(matchesReference(dirs[0], "new-strokes-composite.png"));
    EXPECT_TRUE(matchesReference(onCanvas(dirs[2], 640, 480), "new-strokes-layer.png"));
}

// A recorded shape played headless: the program knows the "Shape" action and paints the
// rectangle's outline from its canvas corners (100, 140) and (300, 340), nothing inside.
TEST(M1, ARecordedShapePlayedHeadlessPaintsItsOutline)
{
    awTest::TempFolder folder;
    const ProgramRun run =
        runVelloquine(folder.path(), "--testrecording '" + recording("shape.xml") + "' --testsaveimage out.tif");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<TiffDirectory> dirs = readDirectories(folder.path() + "/out.tif", true);
    ASSERT_EQ(dirs.size(), 3u) << "composite, thumbnail, one layer";
    const TiffDirectory layer = onCanvas(dirs[2], 640, 480);
    const auto alpha = [&layer](int x, int y) { return layer.rgba[(std::size_t(y) * 640 + std::size_t(x)) * 4 + 3]; };
    // The rectangle lies as far from the top as from the bottom: its rows read the same either way.
    for (int y : {150, 240, 330}) {
        SCOPED_TRACE(y);
        EXPECT_GT(alpha(100, y), 0) << "the left edge";
        EXPECT_GT(alpha(300, y), 0) << "the right edge";
        EXPECT_EQ(alpha(200, y), 0) << "an outline, not a filled box";
    }
    for (int x : {110, 200, 290}) {
        SCOPED_TRACE(x);
        EXPECT_GT(alpha(x, 140), 0) << "one horizontal edge";
        EXPECT_GT(alpha(x, 340), 0) << "the other";
    }
    EXPECT_EQ(alpha(50, 240), 0) << "nothing outside";
    EXPECT_EQ(alpha(400, 240), 0) << "nothing outside";
}

TEST(M1, AnOpenedTwoLayerDrawingKeepsItsLayersAndTakesTheStrokeOnTheUpperOne)
{
    awTest::TempFolder folder;
    // The recording names the file relative to the folder it is played in.
    std::filesystem::copy_file(recording("two-layers.tif"), folder.path() + "/two-layers.tif");
    const ProgramRun run =
        runVelloquine(folder.path(), "--testrecording '" + recording("open-strokes.xml") + "' --testsaveimage out.tif");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // A drawing this small has no thumbnail: the composite, then the layers bottom first.
    const std::vector<TiffDirectory> before = readDirectories(recording("two-layers.tif"), true);
    const std::vector<TiffDirectory> after = readDirectories(folder.path() + "/out.tif", true);
    ASSERT_EQ(before.size(), 3u) << "composite, two layers";
    ASSERT_EQ(after.size(), 3u) << "composite, two layers";
    EXPECT_EQ(after[0].width, 320u);
    EXPECT_EQ(after[0].height, 240u);
    EXPECT_EQ(after[1].pageName, "Paper wash");
    EXPECT_EQ(after[2].pageName, "Ink");
    for (size_t layer : {1u, 2u}) {
        SCOPED_TRACE(before[layer].pageName);
        EXPECT_EQ(after[layer].pageName, before[layer].pageName);
        EXPECT_EQ(after[layer].model, before[layer].model) << "opacity, visibility, lock, blend mode";
    }
    // The lower layer as it was; the stroke on the upper one.
    EXPECT_TRUE(awTest::rgbaEqual(onCanvas(after[1], 320, 240).view(), onCanvas(before[1], 320, 240).view(), "lower layer"));
    EXPECT_NE(onCanvas(after[2], 320, 240).rgba, onCanvas(before[2], 320, 240).rgba);
    EXPECT_TRUE(matchesReference(onCanvas(after[2], 320, 240), "open-strokes-upper-layer.png"));
}

TEST(M1, AColourChangeReplayedWithoutTheMarkerCatalogueStillPaints)
{
    // The program in a folder of its own, without the resources folder beside it: the colour
    // change reaches the marker colour library, which builds its store from a missing catalogue.
    awTest::TempFolder folder;
    const std::string program = folder.path() + "/bin/velloquine";
    std::filesystem::create_directories(folder.path() + "/bin");
    std::error_code linked;
    std::filesystem::create_hard_link(VQ_VELLOQUINE, program, linked);
    if (linked)
        std::filesystem::copy_file(VQ_VELLOQUINE, program);
    std::string text = awTest::readFile(recording("new-strokes.xml"));
    const std::size_t afterFileNew = text.find("</action>") + std::string("</action>\n").size();
    text.insert(afterFileNew, "    <action>\n      <type>ChangeColor</type>\n      <start>0.200000</start>\n"
                              "      <properties>\n        <dict>\n          <key>color</key>\n"
                              "          <array><real>1</real><real>0</real><real>0</real></array>\n"
                              "        </dict>\n      </properties>\n    </action>\n");
    ASSERT_TRUE(awTest::writeFile(folder.path() + "/red-strokes.xml", text));

    std::string command = velloquineCommand(folder.path(), "--testrecording red-strokes.xml --testsaveimage out.tif");
    command.replace(command.find(VQ_VELLOQUINE), std::string(VQ_VELLOQUINE).size(), program);
    const ProgramRun run = runInProgramFolder(folder.path(), command);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<TiffDirectory> dirs = readDirectories(folder.path() + "/out.tif", true);
    ASSERT_EQ(dirs.size(), 3u);
    // The strokes carry their own colours: the drawing is the recording's as ever.
    EXPECT_TRUE(matchesReference(dirs[0], "new-strokes-composite.png"));
}

// A file a recording asks for that is refused (a pen sketch asked for as an image, a picture Add
// Image cannot read, a recorded save that fails) is named on standard error with its cause, before
// the playback's own line; the message (on standard output during playback) gives the cause too.
TEST(M1, AFileARecordingAsksForThatIsRefusedIsNamedOnStandardError)
{
    awTest::TempFolder folder;
    const std::string damaged = folder / "damaged.png";
    ASSERT_TRUE(awTest::writeFile(damaged, "\x89PNG\r\n\x1a\n but nothing more of a picture"));
    for (const char* sketch : {"sketch.wac", "sketch.wpi"})
        ASSERT_TRUE(awTest::writeFile(folder / sketch, "pen strokes"));
    const auto openAsImage = [](const std::string& file) {
        return "<type>OpenFile</type><start>0.200000</start><properties><dict><key>fileToOpen</key><string>" + file +
               "</string><key>isTarvexFile</key><false/><key>openAsTemplate</key><false/></dict></properties>";
    };
    const auto saveAs = [](const std::string& file) {
        return "<type>SaveFileAs</type><start>0.200000</start><properties><dict><key>fileToSave</key><string>" + file +
               "</string><key>saveAsCopy</key><false/></dict></properties>";
    };
    const std::string fifo = folder / "pipe.tif";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto addImage = [](const std::string& file) {
        return "<type>AddImage</type><start>0.200000</start><properties><dict><key>filePath</key><string>" + file +
               "</string></dict></properties>";
    };
    const struct {
        const char* what;
        std::string action;
        std::string line; // the refusal's line on standard error, from its start
        std::string box;  // within the message written to standard output
    } cases[] = {
        {"pen sketch .wac opened as an image", openAsImage(folder / "sketch.wac"),
         "velloquine: " + (folder / "sketch.wac") + ": a pen sketch opens only as a new drawing made from it, not as an image\n",
         "A pen sketch opens only as a new drawing made from it"},
        {"pen sketch .wpi opened as an image", openAsImage(folder / "sketch.wpi"),
         "velloquine: " + (folder / "sketch.wpi") + ": a pen sketch opens only as a new drawing made from it, not as an image\n",
         "A pen sketch opens only as a new drawing made from it"},
        {"Add Image of a missing file", addImage(folder / "missing.png"),
         "velloquine: " + (folder / "missing.png") + ": cannot be added: No such file or directory\n",
         "No such file or directory"},
        {"Add Image of a damaged picture", addImage(damaged), "velloquine: " + damaged + ": cannot be added: ",
         "\"" + damaged + "\": "},
        {"recorded save into a missing folder", saveAs(folder / "gone/copy.tif"),
         "velloquine: " + (folder / "gone/copy.tif") + ": the drawing cannot be saved\n",
         "Couldn't save the current document to the file"},
        {"recorded save over a FIFO", saveAs(fifo), "velloquine: " + fifo + ": the drawing cannot be saved: it is a FIFO\n",
         "Couldn't save the current document to the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string rec = folder / "refused.xml";
        ASSERT_TRUE(awTest::writeFile(
            rec, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<recording version=\"1.2\">"
                 "<duration>0.300000</duration><actions><action><type>FileNew</type><start>0.100000</start>"
                 "</action><action>" +
                     c.action + "</action></actions></recording>\n"));
        const ProgramRun run = runVelloquine(folder.path(), "--testrecording '" + rec + "' --testsaveimage out.tif");
        EXPECT_EQ(run.status, 3) << run.out << run.err;
        EXPECT_EQ(run.err.rfind(c.line, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
        EXPECT_NE(run.err.find("velloquine: " + rec + ": 1 action(s) failed during playback\n"), std::string::npos)
            << run.err;
        EXPECT_NE(run.out.find(c.box), std::string::npos) << run.out;
        EXPECT_FALSE(awTest::exists(folder / "out.tif"));
    }
}

// A PSD with a layer group at 80 % made by another program (testdata/ImageFile/psd/README) opens
// headless with the group's layers and none of its records, and says once on standard error what
// the group left out, naming it; saved as PSD it holds no group records either.
TEST(M1, AGroupedPsdOpensWithItsLayersAndSaysOnceWhatItsGroupLeftOut)
{
    awTest::TempFolder folder;
    const std::string psd = folder / "grouped.psd";
    std::filesystem::copy_file(std::string(TESTDATA_DIR) + "/../../ImageFile/psd/group-80.psd", psd);
    const std::string rec = folder / "open.xml";
    ASSERT_TRUE(awTest::writeFile(
        rec, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<recording version=\"1.2\">"
             "<duration>0.200000</duration><actions><action><type>OpenFile</type><start>0.100000</start>"
             "<properties><dict><key>fileToOpen</key><string>" + psd + "</string><key>isTarvexFile</key><false/>"
             "<key>openAsTemplate</key><false/></dict></properties></action></actions></recording>\n"));
    const ProgramRun run = runVelloquine(folder.path(), "--testrecording '" + rec + "' --testsaveimage out.psd");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string line = "The layer groups of " + psd +
                             " are not carried over, so it looks different here. Left out: the group \"Group1\" "
                             "(opacity 80 %).\n";
    const std::size_t at = run.err.find(line);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << "said once: " << run.err;
    const std::string saved = awTest::readFile(folder / "out.psd");
    for (const char* layer : {"Trees", "InnerYellow", "ScreenSmall"})
        EXPECT_NE(saved.find(layer), std::string::npos) << layer;
    EXPECT_EQ(saved.find("Layer group"), std::string::npos);
    EXPECT_EQ(saved.find("Group1"), std::string::npos);
}
