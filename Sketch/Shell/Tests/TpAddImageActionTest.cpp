/*
 * Tests adding a picture to a drawing, both by running TpAddImageAction directly and through the
 * controller's onAddImage, which first asks for a file. SelectionTools takes the place of the tool
 * link: it hands out two PastingTools that keep what was pasted, and it notes tool changes in the
 * order they come. A test sets the current tool, queues file answers in controller.openFiles where
 * the command is used, acts, and then reads the pastes, steps, prompts and alert boxes. The cases
 * include layers that refuse a paste, missing, damaged and oversize files, layered files and
 * recording for playback.
 */
#include "WindowControllerTestSupport.h"

#include "FakeToolLink.h"
#include "TpAddImageAction.h"
#include "awDamagedJpegHeaders.h"
#include "awHarmlessJpegs.h"
#include "PSD/awPsdFileIO.h"
#include "PSD/awQvxFileIO.h"
#include "TpToolLink.h"
#include "awTestFiles.h"

#include <cstdint>
#include <filesystem>
#include <map>

using namespace WindowControllerTestSupport;

namespace addimagetest {

// A selection tool that only counts its pastes.
class PastingTool final : public NullSelectTool {
public:
    explicit PastingTool(int id) : NullSelectTool(id) {}
    // A null image still counts as a paste but leaves the size and pixels of the last one. The
    // pixels are copied as width times height 32-bit values without row padding, so a test can
    // compare them after the image is gone.
    void performPaste(ilSPMemoryImg* image) override
    {
        ++pastes;
        if (image != nullptr) {
            width = image->getWidth();
            height = image->getHeight();
            const auto* p = static_cast<const std::uint32_t*>(image->getDataPtr());
            firstPixel = *p;
            pixels.assign(p, p + static_cast<std::size_t>(width) * height);
        }
    }
    int pastes = 0;
    int width = 0, height = 0;
    // The first pixel in memory is the bottom left one of the picture, which the last test relies
    // on.
    std::uint32_t firstPixel = 0;
    std::vector<std::uint32_t> pixels;
};

// The two selection tools, one of them (or another tool) current.
class SelectionTools final : public TpToolLink {
public:
    SelectionTools() { TpToolLink::sInstall(this); }
    // Takes the link away again so that it never points at a destroyed object.
    ~SelectionTools() override { TpToolLink::sInstall(nullptr); }
    TpToolRole* getTool(int id) override
    {
        return id == eToolLassoSelect ? static_cast<TpToolRole*>(&lasso)
               : id == eToolRectSelect ? static_cast<TpToolRole*>(&rectangle)
                                       : nullptr;
    }
    // This and the other calls that add to steps are the ones whose order the command test
    // compares; undo, redo and layer changes leave no note.
    void exitProblemModes(bool) override { steps.push_back("commit"); }
    void onUndo() override {}
    void onRedo() override {}
    void onCurrentLayerChanged() override {}
    bool isToolActive(int id) override { return id == current; }
    bool lineShapeToolIsActive() override { return shapeToolOn; }
    void deactivateShapeTools() override { steps.push_back("shapes off"); }
    void deactivateEllipseRulerTools() override { steps.push_back("guides off"); }
    void makeToolCurrent(int id) override
    {
        // Updating current makes later isToolActive calls see the switch, as with a real tool
        // change.
        current = id;
        steps.push_back("tool " + std::to_string(id));
    }
    PastingTool lasso{eToolLassoSelect};
    PastingTool rectangle{eToolRectSelect};
    int current = eToolBrush;
    bool shapeToolOn = false;
    std::vector<std::string> steps;
};

} // namespace addimagetest

using addimagetest::PastingTool;

class TpAddImageActionTest : public WindowControllerFixture {
protected:
    // A 12 by 7 blue picture of that type in the work folder, under that name.
    std::string picture(const char* name = "stamp.png", const char* type = "PNG")
    {
        const std::string file = work / name;
        aw::Reference<ilSPMemoryImg> image = filledImage(12, 7, DocumentTestSupport::kBlue);
        // EXPECT_TRUE is needed because ASSERT_TRUE works only in functions returning void. After
        // a failed save the path is still returned, and the test goes on with a recorded failure.
        EXPECT_TRUE(awImageFileManager::makeMeTheOne()->saveFlattenedImageToFile(*image, awOS::Filename(wide(file)),
                                                                                type, nullptr));
        return file;
    }
    // As a member it is installed once the base fixture is constructed and removed before the base
    // is destroyed.
    addimagetest::SelectionTools tools;
};

TEST_F(TpAddImageActionTest, PastesThroughTheLassoOnlyWhenItIsCurrent)
{
    ASSERT_TRUE(controller.doFileNew(nullptr));
    const std::string file = picture();
    for (const int current : {eToolBrush, eToolLassoSelect, eToolRectSelect}) {
        SCOPED_TRACE(current);
        tools.current = current;
        // Both counters start each round at 0, so the checks below read exactly one paste in one
        // tool and none in the other.
        tools.lasso.pastes = tools.rectangle.pastes = 0;
        TpAddImageAction action(wide(file));
        ASSERT_TRUE(action.performAction());
        EXPECT_EQ(tools.lasso.pastes, current == eToolLassoSelect ? 1 : 0);
        EXPECT_EQ(tools.rectangle.pastes, current == eToolLassoSelect ? 0 : 1);
        const PastingTool& used = current == eToolLassoSelect ? tools.lasso : tools.rectangle;
        EXPECT_EQ(used.width, 12);
        EXPECT_EQ(used.height, 7);
    }
    EXPECT_TRUE(alerts.boxes.empty());
}

TEST_F(TpAddImageActionTest, RefusesAHiddenOrLockedLayerSilently)
{
    ASSERT_TRUE(controller.doFileNew(nullptr));
    const std::string file = picture();
    const int stack = shownStack();
    const int layer = PaintCore.GetCurrentLayer(stack);
    for (const bool lock : {false, true}) {
        SCOPED_TRACE(lock);
        if (lock) {
            // The first round left the layer hidden. Showing it again before locking makes the
            // lock the only reason for the second refusal.
            PaintCore.SetLayerActive(true, layer, stack, 0);
            PaintCore.SetLayerLocked(true, layer, stack);
        } else {
            PaintCore.SetLayerActive(false, layer, stack, 0);
        }
        TpAddImageAction action(wide(file));
        EXPECT_FALSE(action.performAction());
    }
    EXPECT_EQ(tools.rectangle.pastes, 0);
    EXPECT_TRUE(alerts.boxes.empty());
}

TEST_F(TpAddImageActionTest, UnreadableFileIsReportedExceptInPlayback)
{
    ASSERT_TRUE(controller.doFileNew(nullptr));
    const std::string file = work / "missing.png";
    TpAddImageAction action(wide(file));
    EXPECT_FALSE(action.performAction());
    // The box names the cause where the format tells one, as an open's does.
    EXPECT_EQ(alerts.boxes, (std::vector<std::string>{"Couldn't add the image file \"" + file + "\". | Cannot open \"" +
                                                      file + "\": No such file or directory"}));
    // During playback the message goes to standard output instead of a box, so the output is
    // captured around the replay. The box count below stays at the 1 left by the direct run.
    testing::internal::CaptureStdout();
    EXPECT_EQ(replay({new TpAddImageAction(wide(file))}), 1);
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(alerts.boxes.size(), 1u);
    EXPECT_NE(logged.find("Couldn't add the image file"), std::string::npos) << logged;
    EXPECT_EQ(tools.rectangle.pastes, 0);
}

// A layered file gives the composite of its layers (here one empty layer of the test's QVX
// reader), at the size of its flattened picture, not the flattened picture itself.
TEST_F(TpAddImageActionTest, LayeredFilePastesTheCompositeOfItsLayers)
{
    ASSERT_TRUE(controller.doFileNew(nullptr));
    const std::string png = picture();
    const std::string layered = work / "layered.qvx";
    // The bytes are still those of the blue PNG; the .qvx name brings in the layered reader.
    // Pasting the flattened picture would therefore give blue, while the empty layer's composite
    // gives 0.
    std::filesystem::copy_file(png, layered);
    const int stack = shownStack();
    TpAddImageAction action(wide(layered));
    ASSERT_TRUE(action.performAction());
    ASSERT_EQ(tools.rectangle.pastes, 1);
    EXPECT_EQ(tools.rectangle.width, 12);
    EXPECT_EQ(tools.rectangle.height, 7);
    EXPECT_EQ(tools.rectangle.firstPixel, 0u);
    // Reading the file's layers must leave the drawing's own stack current.
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), stack);

    // The flattened picture itself for a file without layers.
    TpAddImageAction flat(wide(png));
    ASSERT_TRUE(flat.performAction());
    EXPECT_EQ(tools.rectangle.firstPixel, DocumentTestSupport::kBlue);
}

TEST_F(TpAddImageActionTest, AddImageCommandKeepsTheLassoElseTakesTheRectangleSelection)
{
    ASSERT_TRUE(controller.doFileNew(nullptr));
    const std::string file = picture();
    // Read before the first prompt, which opens here because no picture has been added yet.
    const std::string startFolder = narrow(awImageFileManager::makeMeTheOne()->defaultImagesDirectory());
    awPlaybackManager* playback = awPlaybackManager::instance();
    playback->startRecording();
    struct Case {
        int current;
        bool shapeToolOn;
        std::vector<std::string> steps;
    };
    // With the lasso current the command only commits and turns the guides off. With the brush
    // current and a shape tool on, it also turns the shapes off and then switches to tool 2; the
    // order of the steps is part of the check.
    const Case cases[] = {
        {eToolLassoSelect, false, {"commit", "guides off"}},
        {eToolBrush, true, {"commit", "guides off", "shapes off", "tool 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        tools.current = c.current;
        tools.shapeToolOn = c.shapeToolOn;
        tools.steps.clear();
        // Queues the answer to the next open prompt.
        controller.openFiles.push_back(file);
        ASSERT_TRUE(controller.onAddImage());
        EXPECT_EQ(tools.steps, c.steps);
        EXPECT_EQ(tools.lasso.pastes, c.current == eToolLassoSelect ? 1 : 0);
        EXPECT_EQ(tools.rectangle.pastes, c.current == eToolLassoSelect ? 0 : 1);
        tools.lasso.pastes = tools.rectangle.pastes = 0;
    }
    playback->stopRecording();
    // Both recorded with the file, so that a replay asks nothing.
    ASSERT_EQ(playback->getActions().numItems(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* action = dynamic_cast<TpAddImageAction*>(playback->getActions().at(i));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(narrow(action->filePath()), file);
    }
    // The second prompt starts where the first file was.
    const std::string folder = std::filesystem::path(file).parent_path().string();
    EXPECT_EQ(controller.prompts, (std::vector<std::string>{"open in " + startFolder + " titled Add Image",
                                                            "open in " + folder + " titled Add Image"}));
    EXPECT_EQ(narrow(TpSketchWindowController::lastAddImageDirectory()), folder);
    EXPECT_TRUE(alerts.boxes.empty());
}

TEST_F(TpAddImageActionTest, AddImageCommandReportsAnUnreadableOrOversizeFileAndRecordsNothing)
{
    ASSERT_TRUE(controller.doFileNew(nullptr));
    tools.steps.clear();
    const std::string missing = work / "missing.png";
    // A JPEG without its end marker: its pixels are read before anything is pasted.
    const std::string whole = awTest::readFile(picture("whole.jpg", "JPEG"));
    // The end marker is the file's last two bytes, so size minus 2 removes the marker and keeps
    // the scan data.
    const std::string cut = someFile("cut.jpg", whole.substr(0, whole.size() - 2));
    // Damaged in its header: an Exif segment's length lands the reader on its thumbnail's marker
    // (which would paste the thumbnail), a byte inserted in the frame header (its size read from
    // the wrong bytes).
    std::string onThumbnail, shiftedFrame;
    // The variants are picked by words in their names, not by position, so their order in the list
    // does not matter.
    for (const awHarmlessJpegs::Variant& v : awDamagedJpegHeaders::of(
             awDamagedJpegHeaders::withExifThumbnail(whole, awTest::readFile(picture("thumbnail.jpg", "JPEG"))))) {
        if (std::string(v.name).find("at its comment marker") != std::string::npos)
            onThumbnail = someFile("thumbnail-landing.jpg", v.bytes);
        if (std::string(v.name).find("frame header") != std::string::npos)
            shiftedFrame = someFile("shifted-frame.jpg", v.bytes);
    }
    // If a name no longer matched, the path would stay empty, and an empty answer counts as a
    // cancelled prompt. Stopping here keeps that from passing as a file that was tried.
    ASSERT_FALSE(onThumbnail.empty());
    ASSERT_FALSE(shiftedFrame.empty());
    // One pixel wider than any canvas may be.
    const std::string wide = work / "wide.png";
    {
        // The limit is 30000 pixels, so 30001 is the smallest width refused. A single row keeps
        // the picture to about 120 KB at four bytes a pixel.
        aw::Reference<ilSPMemoryImg> image = filledImage(30001, 1, DocumentTestSupport::kBlue);
        // The local string wide hides the helper function of that name, hence the qualified call.
        ASSERT_TRUE(awImageFileManager::makeMeTheOne()->saveFlattenedImageToFile(
            *image, awOS::Filename(WindowControllerTestSupport::wide(wide)), "PNG", nullptr));
    }
    awPlaybackManager* playback = awPlaybackManager::instance();
    playback->startRecording();
    // Answers are taken from the front: the empty one is the cancel, and the five files after it
    // should each bring one alert box.
    controller.openFiles = {"", missing, wide, cut, onThumbnail, shiftedFrame};
    EXPECT_FALSE(controller.onAddImage()); // cancelled
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(controller.onAddImage());
    // No tool was touched.
    EXPECT_TRUE(tools.steps.empty());
    ASSERT_TRUE(controller.closeDocument(true));
    EXPECT_FALSE(controller.onAddImage()); // no document: not even asked
    playback->stopRecording();

    EXPECT_EQ(playback->getActions().numItems(), 0);
    // One cancelled prompt and five failed files make 6; the call without a document adds none.
    EXPECT_EQ(controller.prompts.size(), 6u);
    // Each message names the file and why it cannot be added.
    EXPECT_EQ(alerts.boxes,
              (std::vector<std::string>{"Couldn't open the file \"" + missing + "\". | Cannot open \"" + missing +
                                            "\": No such file or directory",
                                        "Couldn't open the file \"" + wide + "\". | Cannot open \"" + wide +
                                            "\": a picture of 30001 by 1 pixels is larger than a drawing can be",
                                        "Couldn't open the file \"" + cut + "\". | Cannot read \"" + cut +
                                            "\": Premature end of JPEG file",
                                        "Couldn't open the file \"" + onThumbnail + "\". | Cannot read \"" +
                                            onThumbnail + "\": Corrupt JPEG data: a header segment (marker 0xe0) after "
                                                          "the end of the image",
                                        "Couldn't open the file \"" + shiftedFrame + "\". | Cannot read \"" +
                                            shiftedFrame + "\": Bogus marker length"}));
    // Neither a cancel nor a failed file may change the folder where the next prompt starts.
    EXPECT_TRUE(TpSketchWindowController::lastAddImageDirectory().isEmpty());
}

// A JPEG whose extra bytes hold no pixel is pasted as the whole file is, without a word.
TEST_F(TpAddImageActionTest, AddImageCommandPastesAJpegWithBytesOutsideItsScansAsTheWholeFile)
{
    ASSERT_TRUE(controller.doFileNew(nullptr));
    const std::string whole = picture("stamp.jpg", "JPEG");
    controller.openFiles.push_back(whole);
    ASSERT_TRUE(controller.onAddImage());
    const std::vector<std::uint32_t> wholePixels = tools.rectangle.pixels;
    // 84 pixels are required here because an empty reference would equal the cleared vector below,
    // and the comparisons would pass without any paste.
    ASSERT_EQ(wholePixels.size(), 12u * 7u);
    const std::vector<awHarmlessJpegs::Variant> variants = awHarmlessJpegs::of(awTest::readFile(whole));
    ASSERT_EQ(variants.size(), 4u);
    for (const awHarmlessJpegs::Variant& v : variants) {
        SCOPED_TRACE(v.name);
        // Cleared so that a round without a paste cannot pass on the pixels of the round before.
        tools.rectangle.pixels.clear();
        controller.openFiles.push_back(someFile("variant.jpg", v.bytes));
        EXPECT_TRUE(controller.onAddImage());
        EXPECT_EQ(tools.rectangle.pixels, wholePixels);
    }
    // One paste of the whole file and one for each of the 4 variants.
    EXPECT_EQ(tools.rectangle.pastes, 5);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(alerts.boxes.empty()) << alerts.boxes.front();
}

// PSD and QVX files as this program writes them (two layers, through the registry's own readers)
// are pasted as the composite of their layers, at the file's size.
TEST_F(TpAddImageActionTest, LayeredFilesThisProgramWroteArePastedAsTheirComposite)
{
    ASSERT_TRUE(controller.doFileNew(nullptr));
    const int stack = shownStack();
    int width = 0, height = 0;
    canvasSize(width, height);
    addFilledLayer(stack, ilTile(0, 0, 0, width, height, 1), DocumentTestSupport::kRed);
    // The blue 8 by 8 square starts at the origin and lies over the red layer that fills the
    // canvas, so the first pixel of the layers' composite is blue.
    addFilledLayer(stack, ilTile(0, 0, 0, 8, 8, 1), DocumentTestSupport::kBlue);
    // This picture is red throughout, without the blue square, and is saved as the flattened
    // picture. A paste of it would start with red, so a blue first pixel shows that the layers
    // were read.
    aw::Reference<ilSPMemoryImg> composite = filledImage(width, height, DocumentTestSupport::kRed);
    // The registry reads PSD with its own format; QVX goes on from the test's recording format to
    // the real one.
    awImageFileManager* files = awImageFileManager::makeMeTheOne();
    aw::Reference<awImageFileIO> psdReader;
    // Looks for a registered format that can read .psd and adds one only when there is none; of
    // several matches the last is kept.
    for (const aw::Reference<awImageFileIO>& f : files->formats())
        if (f->canRead() && f->matchReadExtension(".psd"))
            psdReader = f;
    if (!psdReader) {
        psdReader = new awPsdFileIO;
        files->addFormat(awImageFileManager::eRankPsd, psdReader.get());
    }
    DocumentTestSupport::recordingFormats().qvx->passTo = new awQvxFileIO;
    awPsdFileIO psd;
    awQvxFileIO qvx;
    const struct {
        const char* name;
        awImageFileIO* writer;
    } cases[] = {{"written.psd", &psd}, {"written.qvx", &qvx}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = work / c.name;
        // Saves the layers of the open drawing's stack together with the red picture, so both are
        // in the file to choose from.
        ASSERT_TRUE(c.writer->save(*composite, awOS::Filename(wide(file)), stack, nullptr, false, nullptr));
        tools.rectangle.pastes = 0;
        TpAddImageAction action(wide(file));
        ASSERT_TRUE(action.performAction());
        ASSERT_EQ(tools.rectangle.pastes, 1);
        EXPECT_EQ(tools.rectangle.width, width);
        EXPECT_EQ(tools.rectangle.height, height);
        EXPECT_EQ(tools.rectangle.firstPixel, DocumentTestSupport::kBlue); // bottom left: the blue square
        EXPECT_EQ(PaintCore.GetCurrentLayerStack(), stack);
        // The layer of the new drawing and the two filled ones make 3. A higher count would mean
        // that layers of the file had ended up in the drawing.
        EXPECT_EQ(PaintCore.GetLayerCount(stack), 3);
    }
    EXPECT_TRUE(alerts.boxes.empty());
}
