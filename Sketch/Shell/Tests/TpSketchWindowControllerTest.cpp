#include "WindowControllerTestSupport.h"

#include "FakeToolLink.h"
#include "TpSaveFileAsAction.h"
#include "TpSketchMenuManager.h"

#include "TpFileNewAction.h"
#include "TpFileNextAction.h"
#include "TpFilePrevAction.h"
#include "TpOpenFileAction.h"
#include "TpSaveFileAction.h"
#include "TpSketchSnapshotImage.h"
#include "TpCommandSupport.h"
#include "TpLockLayerCommand.h"
#include "TpRedoAction.h"
#include "TpUndoAction.h"
#include "awUndoManager.h"
#include "awActionIO.h"
#include "awStringValue.h"
#include "awBrushPreset.h"
#include "awDamagedJpegHeaders.h"
#include "awHarmlessJpegs.h"
#include "awQuickTimeImageIO.h"
#include "awTestFiles.h"

#include <tiffio.h>

#include <filesystem>
#include <functional>

using namespace WindowControllerTestSupport;
using DocumentTestSupport::recordingFormats;

namespace {

bool exists(const std::string& path) { return std::filesystem::exists(path); }

const char* const kOpenTitle = "Couldn't open the file \"%S\".";

std::string withPath(const char* format, const std::string& path)
{
    std::string text = format;
    text.replace(text.find("%S"), 2, path);
    return text;
}

// A layered reader of GIF files that reports the size the test sets, and reads every file as a
// 16 by 16 canvas of one layer. Registered first, so that it answers for GIF.
class SizedFormat final : public awImageFileIO {
public:
    SizedFormat() { readExtensions.emplace_back(L".gif"); }
    bool canRead() const override { return true; }
    bool canWrite() const override { return false; }
    bool willLoseData(int) const override { return false; }
    bool supportMultiLayers() const override { return true; }
    bool getFileMetadata(const awOS::Filename&, awFileMetadata& metadata) const override
    {
        metadata.width = width;
        metadata.height = height;
        return true;
    }
    aw::Reference<ilSPMemoryImg> open(const awOS::Filename&, int stack, bool& layersLoaded, ilSize& size,
                                      awFileMetadata*, awUtil::AsyncTaskProgress*) override
    {
        PaintCore.AddLayer(nullptr, nullptr, false, true, false, stack, false, 0, 0, -2, true, false, true);
        layersLoaded = true;
        size = ilSize(16, 16, 1, 4);
        return aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(size, ilUChar, ilInterleaved));
    }
    bool save(ilSPMemoryImg&, const awOS::Filename&, int, awFileMetadata*, bool, awUtil::AsyncTaskProgress*) override
    {
        return false;
    }
    bool getFlattenedImageSize(const awOS::Filename&, int&, int&) override { return false; }
    aw::Reference<ilSPMemoryImg> readFlattenedImage(const awOS::Filename&, awString::CString&, awFileMetadata*) override
    {
        return nullptr;
    }
    int width = 100, height = 100;
};

// A layered format that writes PSD files and cannot read them back.
class WriteOnlyFormat final : public awImageFileIO {
public:
    WriteOnlyFormat() { writeExtensions.emplace_back(L".psd"); }
    bool canRead() const override { return false; }
    bool canWrite() const override { return true; }
    bool willLoseData(int) const override { return false; }
    bool supportMultiLayers() const override { return true; }
    aw::Reference<ilSPMemoryImg> open(const awOS::Filename&, int, bool&, ilSize&, awFileMetadata*,
                                      awUtil::AsyncTaskProgress*) override
    {
        return nullptr;
    }
    bool save(ilSPMemoryImg&, const awOS::Filename& file, int, awFileMetadata*, bool, awUtil::AsyncTaskProgress*) override
    {
        ++saves;
        std::ofstream(file.path().asUTF8(), std::ios::binary | std::ios::trunc) << "psd";
        return true;
    }
    bool getFlattenedImageSize(const awOS::Filename&, int&, int&) override { return false; }
    aw::Reference<ilSPMemoryImg> readFlattenedImage(const awOS::Filename&, awString::CString&, awFileMetadata*) override
    {
        return nullptr;
    }
    int saves = 0;
};

struct TestFormats {
    SizedFormat* gif;
    WriteOnlyFormat* psd;
};

TestFormats& testFormats()
{
    static TestFormats formats = [] {
        awImageFileManager* manager = awImageFileManager::makeMeTheOne();
        TestFormats f{new SizedFormat, new WriteOnlyFormat};
        // This process's registry reads no PSD, so that PSD is a type written but never read.
        std::vector<awImageFileIO*> psdReaders;
        for (const aw::Reference<awImageFileIO>& format : manager->formats())
            if (format->matchReadExtension(".psd"))
                psdReaders.push_back(format.get());
        for (awImageFileIO* reader : psdReaders)
            manager->removeFormat(reader);
        manager->addFormat(awImageFileManager::eRankLayeredTiff, f.gif);
        manager->addFormat(awImageFileManager::eRankPsd, f.psd);
        return f;
    }();
    return formats;
}

} // namespace

class TpSketchWindowControllerTest : public WindowControllerFixture {
protected:
    void SetUp() override
    {
        WindowControllerFixture::SetUp();
        testFormats().gif->width = testFormats().gif->height = 100;
        testFormats().psd->saves = 0;
    }
    // An open action for path, performed live through the playback manager.
    bool openLive(const std::string& path)
    {
        TpOpenFileAction action;
        action.setFileToOpen(awOS::Filename(wide(path)));
        return controller.doFileOpen(&action);
    }
    // The pixels of the shown drawing's layers, bottom layer first, each over the whole canvas.
    std::vector<std::uint32_t> shownPixels()
    {
        int width = 0, height = 0;
        canvasSize(width, height);
        std::vector<std::uint32_t> pixels;
        for (int n = 1; n <= layerCount(); ++n) {
            std::vector<std::uint32_t> layer(static_cast<std::size_t>(width) * height, 0);
            int x = 0, y = 0;
            if (ilSmartImage* image = PaintCore.GetRawLayerImage(x, y, PaintCore.GetLayerHandle(n, shownStack())))
                (void)image->getTile3D(0, 0, 0, width, height, 1, layer.data());
            pixels.insert(pixels.end(), layer.begin(), layer.end());
        }
        return pixels;
    }
};

TEST_F(TpSketchWindowControllerTest, NewAsksOnlyAboutAnEditedDrawingAndCancelKeepsIt)
{
    ASSERT_TRUE(controller.doFileNew(nullptr));
    TpSketchDocument* clean = controller.document();
    ASSERT_NE(clean, nullptr);
    // Nothing to save: no question.
    ASSERT_TRUE(controller.doFileNew(nullptr));
    EXPECT_TRUE(controller.prompts.empty());

    controller.document()->setDirty(true);
    TpSketchDocument* edited = controller.document();
    TpFileNewAction cancelled;
    controller.saveAnswers = {-1};
    EXPECT_FALSE(controller.doFileNew(&cancelled));
    EXPECT_EQ(controller.prompts, (std::vector<std::string>{"save changes 1"}));
    EXPECT_EQ(controller.document(), edited);
    EXPECT_TRUE(edited->isDirty());
    EXPECT_EQ(cancelled.saveAnswer(), -1);

    // Don't save: replaced, and the action keeps the answer and the canvas made.
    TpFileNewAction discarded;
    controller.saveAnswers = {0};
    EXPECT_TRUE(controller.doFileNew(&discarded));
    EXPECT_EQ(discarded.saveAnswer(), 0);
    EXPECT_FALSE(controller.document()->isDirty());
    EXPECT_EQ(discarded.canvasWidth(), 64);
    EXPECT_EQ(discarded.canvasHeight(), 48);
    EXPECT_GT(discarded.canvasResolution(), 0.0f);

    // Presentation mode discards without asking.
    controller.prompts.clear();
    controller.document()->setDirty(true);
    controller.setPresentationMode(true);
    EXPECT_TRUE(controller.doFileNew(nullptr));
    EXPECT_TRUE(controller.prompts.empty());
    EXPECT_FALSE(controller.document()->isDirty());
    EXPECT_TRUE(alerts.boxes.empty());
}

// Steps, one letter each: e an edit (a layer locked or unlocked), u Undo, r Redo, s Save (Save As
// d.tif the first time), a Save As another file, c Save a Copy As, v Revert (d.tif opened again,
// its changes discarded), x a change no undo takes back. Each sequence starts on a new drawing;
// the limit is the undo queue's (0: none). After it: the edited mark, and whether Quit, Save and
// Revert treat the drawing as edited.
TEST_F(TpSketchWindowControllerTest, TheDrawingIsUneditedOnlyInTheStateLastSavedOrOpened)
{
    const struct {
        const char* steps;
        int limit;
        bool edited;
    } cases[] = {
        {"", 0, false},
        {"e", 0, true},
        {"eu", 0, false},
        {"es", 0, false},
        {"esu", 0, true},
        {"esur", 0, false},
        // The saved edit undone and replaced by another: never the file's state again.
        {"esue", 0, true},
        {"esueu", 0, true},
        {"esueur", 0, true},
        {"eesuue", 0, true},
        {"eeuseu", 0, false},
        // The history trimmed by its limit: what was saved at its beginning cannot come back.
        {"seeeuuu", 2, true},
        {"eseeuu", 2, false},
        {"esev", 0, false},
        {"esevu", 0, false},
        {"esa", 0, false},
        {"esaur", 0, false},
        {"esec", 0, true},
        {"esecu", 0, false},
        {"esc", 0, false},
        {"esx", 0, true},
        {"esxur", 0, true},
        {"esexu", 0, true},
        {"esxs", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        ASSERT_TRUE(controller.doFileNew(nullptr));
        controller.document()->undoManager()->setUndoGroupLimit(c.limit);
        const std::string saved = work / "d.tif";
        std::filesystem::remove(saved);
        // The canvas controller takes a new drawing's mark from it as it is set; the fake keeps
        // only what the drawing tells it afterwards.
        links.canvas.dirtyMarks.clear();
        bool locked = false;
        for (const char* step = c.steps; *step != '\0'; ++step) {
            SCOPED_TRACE(*step);
            switch (*step) {
            case 'e':
                locked = !locked;
                ASSERT_TRUE(TpLockLayerCommand::performCommand(locked, 1));
                break;
            case 'u':
                TpUndoAction::OnUndo();
                break;
            case 'r':
                TpRedoAction::OnRedo();
                break;
            case 's':
                if (controller.document()->path().isEmpty()) {
                    TpSaveFileAsAction action;
                    action.setFileToSave(awOS::Filename(wide(saved)));
                    ASSERT_TRUE(controller.doFileSaveAs(&action));
                } else {
                    ASSERT_TRUE(controller.doFileSave(nullptr));
                }
                break;
            case 'a':
            case 'c': {
                TpSaveFileAsAction action;
                action.setFileToSave(awOS::Filename(wide(work / (*step == 'a' ? "other.tif" : "copy.tif"))));
                action.setSaveAsCopy(*step == 'c');
                ASSERT_TRUE(controller.doFileSaveAs(&action));
                break;
            }
            case 'v':
                controller.saveAnswers = {0};
                ASSERT_TRUE(openLive(saved));
                links.canvas.dirtyMarks.clear();
                locked = PaintCore.isLayerLocked(1, PaintManager::kCurrentSlot);
                break;
            case 'x':
                TpCommandSupport::markDocumentDirtyWithoutUndo();
                break;
            }
        }
        TpSketchDocument* drawing = controller.document();
        EXPECT_EQ(drawing->isDirty(), c.edited);
        EXPECT_EQ(!links.canvas.dirtyMarks.empty() && links.canvas.dirtyMarks.back(), c.edited);
        TpSketchMenuManager menus;
        EXPECT_EQ(menus.canFileRevert(), c.edited && !drawing->path().isEmpty());
        EXPECT_EQ(menus.canFileSave(), c.edited || drawing->path().isEmpty());
        controller.prompts.clear();
        controller.saveAnswers = {-1};
        EXPECT_EQ(controller.onWindowClose(true), !c.edited);
        EXPECT_EQ(controller.prompts, c.edited ? std::vector<std::string>{"save changes 0"} : std::vector<std::string>{});
        if (c.edited) {
            EXPECT_EQ(controller.document(), drawing) << "Cancel keeps the drawing";
        }
    }
}

TEST_F(TpSketchWindowControllerTest, CloseHidesThePanelsUntilTheNextNewDrawing)
{
    links.panels.visible[TpPanelLink::eBrushEditor] = true;
    links.panels.visible[TpPanelLink::eLayersEditor] = true;
    ASSERT_TRUE(controller.doFileNew(nullptr));
    EXPECT_FALSE(controller.panelsToRestore());
    ASSERT_TRUE(controller.closeDocument(false));
    EXPECT_FALSE(links.panels.visible[TpPanelLink::eBrushEditor]);
    EXPECT_FALSE(links.panels.visible[TpPanelLink::eLayersEditor]);
    EXPECT_TRUE(controller.panelsToRestore());
    // Quitting with nothing open stores the remembered panels as visible.
    ASSERT_TRUE(controller.closeDocument(true));
    EXPECT_EQ(links.panels.persisted, (std::vector<TpPanelLink::Panel>{TpPanelLink::eBrushEditor,
                                                                       TpPanelLink::eLayersEditor}));
    ASSERT_TRUE(controller.doFileNew(nullptr));
    EXPECT_TRUE(links.panels.visible[TpPanelLink::eBrushEditor]);
    EXPECT_TRUE(links.panels.visible[TpPanelLink::eLayersEditor]);
    EXPECT_FALSE(links.panels.visible[TpPanelLink::eToolPalette]);
}

TEST_F(TpSketchWindowControllerTest, NewAndOpenRestartTheLayerCounterBeforeTheLayerPanelReads)
{
    ASSERT_TRUE(controller.doFileNew(nullptr));
    EXPECT_EQ(links.panels.layerCounterResets, 1);
    EXPECT_EQ(links.panels.layerPanelRefreshes, 1);
    // An open resets at its end too.
    ASSERT_TRUE(openLive(someFile("counted.qvx")));
    EXPECT_GE(links.panels.layerCounterResets, 2);
    EXPECT_EQ(links.panels.layerCounterResets, links.panels.layerPanelRefreshes);
    // An opacity drag under way ends (its caption goes) with each of them.
    EXPECT_EQ(links.panels.transparencyStops, links.panels.layerCounterResets);
}

TEST_F(TpSketchWindowControllerTest, ReopeningTheOwnFileAsksToRevert)
{
    const std::string file = someFile("mine.qvx");
    ASSERT_TRUE(openLive(file));
    EXPECT_EQ(narrow(controller.document()->path()), file);
    controller.document()->setDirty(true);
    controller.saveAnswers = {0};
    ASSERT_TRUE(openLive(file));
    EXPECT_EQ(controller.prompts, (std::vector<std::string>{"save changes 4"}));
    EXPECT_FALSE(controller.document()->isDirty());
    EXPECT_EQ(recordingFormats().qvx->saved.saves, 0);

    // Another file: reason 2, and the folder and recent files follow the file opened.
    controller.document()->setDirty(true);
    controller.saveAnswers = {0};
    const std::string other = someFile("other.qvx");
    ASSERT_TRUE(openLive(other));
    EXPECT_EQ(controller.prompts.back(), "save changes 2");
    EXPECT_EQ(narrow(TpSketchWindowController::lastDirectory()), work.path());
    EXPECT_EQ(TpSketchWindowController::recentFiles(), (std::vector<awString::IString>{wide(file), wide(other)}));
}

TEST_F(TpSketchWindowControllerTest, OpenWithoutAFileAsksForOneAndRecordsIt)
{
    const std::string file = someFile("asked.qvx");
    controller.openFiles = {file};
    TpOpenFileAction action;
    ASSERT_TRUE(controller.doFileOpen(&action));
    EXPECT_EQ(controller.prompts.size(), 1u);
    awOS::Filename recorded;
    ASSERT_TRUE(action.getFileToOpen(recorded));
    EXPECT_EQ(narrow(recorded.path()), file);
    EXPECT_EQ(narrow(controller.document()->path()), file);

    // Cancelling the dialog keeps the drawing.
    TpSketchDocument* before = controller.document();
    TpOpenFileAction none;
    EXPECT_FALSE(controller.doFileOpen(&none));
    EXPECT_EQ(controller.document(), before);
}

TEST_F(TpSketchWindowControllerTest, ReplayedOpenWithSaveAnswerSavesWithoutAsking)
{
    const std::string target = someFile("target.qvx");
    // A drawing with a file of its own is saved there; an untitled one through save-as to the
    // recorded file.
    for (const bool untitled : {false, true}) {
        SCOPED_TRACE(untitled);
        recordingFormats().resetAll();
        const std::string own = someFile("own.qvx", "old");
        const std::string recordedTarget = work / "named.qvx";
        if (untitled)
            editedDrawing();
        else {
            ASSERT_TRUE(openLive(own));
            controller.document()->setDirty(true);
        }
        auto* action = new TpOpenFileAction;
        action->setFileToOpen(awOS::Filename(wide(target)));
        action->setSaveAnswer(1);
        if (untitled)
            action->setFileToSave(awOS::Filename(wide(recordedTarget)));
        controller.prompts.clear();
        EXPECT_EQ(replay({action}), 0);
        EXPECT_TRUE(controller.prompts.empty());
        EXPECT_EQ(recordingFormats().qvx->saved.saves, 1);
        // Written through a temporary file that then takes the target's place.
        EXPECT_EQ(awTest::readFile(untitled ? recordedTarget : own), "recorded");
        EXPECT_EQ(narrow(controller.document()->path()), target);
    }
}

TEST_F(TpSketchWindowControllerTest, ReplayedSaveAnswerThatFailsToSaveKeepsTheDrawing)
{
    const std::string own = someFile("own.qvx", "old");
    ASSERT_TRUE(openLive(own));
    TpSketchDocument* drawing = controller.document();
    drawing->setDirty(true);
    recordingFormats().qvx->failWrites = true;
    auto* action = new TpFileNewAction;
    action->setSaveAnswer(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(replay({action}), 1);
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(controller.document(), drawing);
    EXPECT_TRUE(drawing->isDirty());
    EXPECT_TRUE(alerts.boxes.empty());
    EXPECT_NE(logged.find(withPath("Couldn't save to the file \"%S\".", own)), std::string::npos) << logged;
}

TEST_F(TpSketchWindowControllerTest, SaveOfAnUntitledDrawingGoesToSaveAs)
{
    editedDrawing();
    *awUserPreferenceString::sGet(L"Last Directory") = wide(work.path());
    const std::string file = work / "first.qvx";
    controller.saveFiles = {file};
    TpSaveFileAction action;
    ASSERT_TRUE(controller.doFileSave(&action));
    EXPECT_EQ(controller.prompts, (std::vector<std::string>{"save Image001.psd in " + work.path()}))
        << "the folder falls back to the default images folder only when Last Directory is empty";
    awOS::Filename recorded;
    ASSERT_TRUE(action.getFileToSave(recorded));
    EXPECT_EQ(narrow(recorded.path()), file);
    EXPECT_EQ(narrow(controller.document()->path()), file);
    EXPECT_FALSE(controller.document()->isDirty());
    EXPECT_EQ(narrow(TpSketchWindowController::lastSaveFileName()), "first.qvx");
    EXPECT_EQ(TpSketchWindowController::recentFiles(), (std::vector<awString::IString>{wide(file)}));

    // With a file, Save asks nothing.
    controller.document()->setDirty(true);
    ASSERT_TRUE(controller.doFileSave(nullptr));
    EXPECT_EQ(controller.prompts.size(), 1u);
    EXPECT_EQ(recordingFormats().qvx->saved.saves, 2);
}

TEST_F(TpSketchWindowControllerTest, CancelledSaveKeepsTheDrawing)
{
    const std::string file = someFile("kept.qvx");
    ASSERT_TRUE(openLive(file));
    TpSketchDocument* drawing = controller.document();
    drawing->setDirty(true);
    // The user presses Cancel in the progress dialog of the save.
    DocumentTestSupport::RecordingFormat& qvx = *recordingFormats().qvx;
    qvx.reportTask = qvx.waitForCancel = true;
    qvx.task = awUtil::AsyncTaskProgress::TaskInfo(4000, 4000, 1);
    links.progress.cancelOnShow = true;

    struct Step {
        const char* name;
        std::function<bool()> run;
    } steps[] = {
        {"new", [&] { TpFileNewAction a; return controller.doFileNew(&a); }},
        {"new without action", [&] { return controller.doFileNew(nullptr); }},
        {"close", [&] { return controller.onWindowClose(true); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        controller.saveAnswers = {1};
        EXPECT_FALSE(step.run());
        EXPECT_EQ(controller.document(), drawing);
        EXPECT_TRUE(drawing->isDirty());
        EXPECT_TRUE(alerts.boxes.empty());
    }
    EXPECT_EQ(links.progress.shows, 3);
    EXPECT_EQ(qvx.saved.saves, 0);
}

TEST_F(TpSketchWindowControllerTest, UnopenableFilesLeaveTheOpenDrawingAsItWas)
{
    const std::string broken = someFile("broken.tif", "not a picture at all");
    const std::string huge = someFile("huge.gif");
    // The message names the file and why it cannot be opened.
    struct Case {
        std::string file;
        int width, height;
        std::string cause;
    } cases[] = {{broken, 100, 100, "it is not a TIFF file"},
                 {huge, 30001, 10, "a picture of 30001 by 10 pixels is larger than a drawing can be"},
                 {huge, 8000, 6000, "a picture of 8000 by 6000 pixels is larger than a drawing can be"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.width));
        testFormats().gif->width = c.width;
        testFormats().gif->height = c.height;
        alerts.boxes.clear();
        // An edited drawing with a filled layer: whatever was answered about saving, a file that
        // cannot be read must not take its place.
        editedDrawing(1);
        TpSketchDocument* drawing = controller.document();
        const int stack = shownStack();
        const int layers = layerCount();
        ASSERT_EQ(layers, 2);
        void* top = PaintCore.GetLayerHandle(layers, stack);
        controller.saveAnswers = {0};
        EXPECT_FALSE(openLive(c.file));
        EXPECT_EQ(alerts.boxes, (std::vector<std::string>{withPath(kOpenTitle, c.file) + " | Cannot open \"" + c.file +
                                                          "\": " + c.cause}));
        EXPECT_EQ(controller.document(), drawing);
        EXPECT_TRUE(drawing->isDirty()) << "nothing was saved or discarded";
        EXPECT_EQ(shownStack(), stack);
        EXPECT_EQ(layerCount(), layers);
        EXPECT_EQ(PaintCore.GetLayerHandle(layers, stack), top) << "the same layers";
        EXPECT_TRUE(TpSketchWindowController::recentFiles().empty());
    }
    // Within the limits the same reader opens it.
    testFormats().gif->width = testFormats().gif->height = 6000;
    EXPECT_TRUE(openLive(huge));
    EXPECT_EQ(narrow(controller.document()->path()), huge);
}

namespace {

// A picture of width x height opaque noise (a fixed sequence): its JPEG's scan is as long as a
// photograph's.
aw::Reference<ilSPMemoryImg> noisePicture(int width, int height)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    auto* p = static_cast<std::uint8_t*>(image->getDataPtr());
    std::uint32_t seed = 99;
    for (int i = 0; i < width * height; ++i, p += 4) {
        for (int c = 0; c < 3; ++c) {
            seed = seed * 1664525u + 1013904223u;
            p[c] = static_cast<std::uint8_t>(seed >> 24);
        }
        p[3] = 255;
    }
    return image;
}

// The middle half of the first strip of the TIFF's first directory (the composite) and of its
// first layer's directory overwritten with 0xFF, as chosen; false when the strips were not found.
bool damageTiffStrips(const std::string& file, bool composite, bool layer)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> strips; // offset, bytes
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    if (!tif)
        return false;
    auto firstStrip = [&] {
        std::uint64_t* offsets = nullptr;
        std::uint64_t* counts = nullptr;
        if (TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) == 1 && TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) == 1)
            strips.emplace_back(offsets[0], counts[0]);
    };
    if (composite)
        firstStrip();
    std::uint16_t count = 0;
    std::uint64_t* subDirectories = nullptr;
    if (layer && TIFFGetField(tif, TIFFTAG_SUBIFD, &count, &subDirectories) == 1 && count > 0) {
        const std::uint64_t first = subDirectories[0];
        if (TIFFSetSubDirectory(tif, first) == 1)
            firstStrip();
    }
    TIFFClose(tif);
    if (strips.size() != (composite ? 1u : 0u) + (layer ? 1u : 0u))
        return false;
    std::string bytes = awTest::readFile(file);
    for (const auto& [offset, length] : strips)
        for (std::uint64_t i = length / 4; i < length * 3 / 4; ++i)
            bytes[offset + i] = '\xFF';
    return awTest::writeFile(file, bytes);
}

} // namespace

// A file that fails only once its pixels are read is read whole before the drawing shown is let
// go: after Don't Save the edited drawing stays as it was, still edited, and the message names
// the file and the cause. A layered TIFF whose layers cannot be read opens flattened only when its
// flattened picture reads whole. A JPEG damaged in its header is such a file, though libjpeg would
// decode another picture from it. A JPEG whose extra bytes hold no pixel is no such file: Open and
// Next and Previous file open it as the whole file, without a word.
TEST_F(TpSketchWindowControllerTest, AFileThatFailsOnceItsPixelsAreReadLeavesTheEditedDrawing)
{
    const std::string jpeg = work / "photo.jpg";
    ASSERT_TRUE(awQuickTimeImageIO::saveImage(wide(jpeg), *noisePicture(160, 120), awQuickTimeImageIO::eTypeJPEG,
                                              nullptr, nullptr));
    const std::string whole = awTest::readFile(jpeg);
    const std::size_t scan = whole.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    ASSERT_GT(whole.size(), scan + 6000);
    std::string overwritten = whole;
    for (std::size_t i = 0; i < 4096; ++i)
        overwritten[scan + 1000 + i] = static_cast<char>(i * 37 + 11);
    const std::string cutJpeg = someFile("cut.jpg", whole.substr(0, whole.size() * 6 / 10));
    const std::string damagedJpeg = someFile("damaged.jpg", overwritten);
    // Damaged in its header: an Exif segment's length lands the reader on its thumbnail's marker
    // (which would open as the thumbnail), a byte inserted in a quantization table (the tables
    // read from the wrong bytes) and in the frame header (its size read from the wrong bytes).
    const std::string thumbnail = work / "thumbnail.jpg";
    ASSERT_TRUE(awQuickTimeImageIO::saveImage(wide(thumbnail), *noisePicture(40, 30), awQuickTimeImageIO::eTypeJPEG,
                                              nullptr, nullptr));
    const std::vector<awHarmlessJpegs::Variant> damagedHeaders =
        awDamagedJpegHeaders::of(awDamagedJpegHeaders::withExifThumbnail(whole, awTest::readFile(thumbnail)));
    const auto damagedHeader = [&](const std::string& name, const char* rows) {
        for (const awHarmlessJpegs::Variant& v : damagedHeaders)
            if (std::string(v.name).find(rows) != std::string::npos)
                return someFile(name, v.bytes);
        ADD_FAILURE() << "no damaged header " << rows;
        return std::string();
    };
    const std::string onThumbnail = damagedHeader("thumbnail-landing.jpg", "at its comment marker");
    const std::string shiftedTables = damagedHeader("shifted-tables.jpg", "quantization table");
    const std::string shiftedFrame = damagedHeader("shifted-frame.jpg", "frame header");
    // A PNG whose pixel data is gone: every chunk left is whole and sound.
    const std::string png = work / "picture.png";
    ASSERT_TRUE(awQuickTimeImageIO::saveImage(wide(png), *noisePicture(16, 8), awQuickTimeImageIO::eTypePNG, nullptr,
                                              nullptr));
    std::string chunks = awTest::readFile(png);
    for (std::size_t at = chunks.find("IDAT"); at != std::string::npos; at = chunks.find("IDAT")) {
        const std::size_t start = at - 4;
        const std::size_t length = (std::uint8_t(chunks[start]) << 24 | std::uint8_t(chunks[start + 1]) << 16 |
                                    std::uint8_t(chunks[start + 2]) << 8 | std::uint8_t(chunks[start + 3]));
        chunks.erase(start, 12 + length);
    }
    const std::string noPixels = someFile("nopixels.png", chunks);
    // Layered TIFF files of two layers, damaged in their layers and, for one, in their
    // composite too.
    editedDrawing(1);
    const std::string layersOnly = work / "layers.tif";
    const std::string both = work / "both.tif";
    for (const std::string& file : {layersOnly, both})
        ASSERT_TRUE(controller.document()->saveAs(wide(file)));
    ASSERT_TRUE(damageTiffStrips(layersOnly, false, true));
    ASSERT_TRUE(damageTiffStrips(both, true, true));

    const struct {
        std::string file;
        const char* cause;
    } cases[] = {
        {cutJpeg, "Premature end of JPEG file"},
        {damagedJpeg, "Cannot read"},
        {onThumbnail, "after the end of the image"},
        {shiftedTables, "extraneous bytes before marker"},
        {shiftedFrame, "Bogus marker length"},
        {noPixels, "Cannot read"},
        {both, "neither its layers nor its flattened picture can be read whole"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        alerts.boxes.clear();
        editedDrawing(1);
        TpSketchDocument* drawing = controller.document();
        const int stack = shownStack();
        const int layers = layerCount();
        void* top = PaintCore.GetLayerHandle(layers, stack);
        controller.saveAnswers = {TpSketchWindowController::eAnswerDiscard};
        testing::internal::CaptureStdout(); // the TIFF library's own messages
        EXPECT_FALSE(openLive(c.file));
        (void)testing::internal::GetCapturedStdout();
        EXPECT_EQ(alerts.boxes.size(), 1u);
        if (alerts.boxes.size() != 1u)
            continue;
        EXPECT_EQ(alerts.boxes[0].rfind(withPath(kOpenTitle, c.file) + " | ", 0), 0u) << alerts.boxes[0];
        const std::string message = alerts.boxes[0].substr(alerts.boxes[0].find(" | ") + 3);
        EXPECT_NE(message.find(c.file), std::string::npos) << message;
        EXPECT_NE(message.find(c.cause), std::string::npos) << message;
        EXPECT_EQ(controller.document(), drawing);
        EXPECT_TRUE(drawing->isDirty());
        EXPECT_EQ(shownStack(), stack);
        EXPECT_EQ(layerCount(), layers);
        EXPECT_EQ(PaintCore.GetLayerHandle(layers, stack), top) << "the same layers";
        EXPECT_TRUE(TpSketchWindowController::recentFiles().empty());
    }
    // The composite whole: the layers' loss is said, and the picture opens flattened.
    alerts.boxes.clear();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(openLive(layersOnly));
    (void)testing::internal::GetCapturedStdout();
    (void)testing::internal::GetCapturedStderr();
    EXPECT_TRUE(controller.document()->isOpenedFlattened());
    // The box says why the layers could not be read, as the reader told.
    EXPECT_EQ(alerts.boxes, std::vector<std::string>{"The layers of " + layersOnly +
                                                     " could not be read; it was opened flattened. | Cannot read the "
                                                     "layers of \"" + layersOnly +
                                                     "\": a layer's strips cannot be read whole"});

    // A JPEG whose extra bytes hold no pixel opens after Don't Save, as the whole file does.
    alerts.boxes.clear();
    ASSERT_TRUE(openLive(jpeg));
    const std::vector<std::uint32_t> wholePixels = shownPixels();
    const std::vector<awHarmlessJpegs::Variant> harmless = awHarmlessJpegs::of(whole);
    ASSERT_EQ(harmless.size(), 4u);
    std::vector<std::string> harmlessFiles;
    for (const awHarmlessJpegs::Variant& v : harmless) {
        SCOPED_TRACE(v.name);
        harmlessFiles.push_back(someFile("photo-" + std::to_string(harmlessFiles.size()) + ".jpg", v.bytes));
        editedDrawing(1);
        controller.saveAnswers = {TpSketchWindowController::eAnswerDiscard};
        EXPECT_TRUE(openLive(harmlessFiles.back()));
        EXPECT_EQ(narrow(controller.document()->path()), harmlessFiles.back());
        EXPECT_EQ(shownPixels(), wholePixels);
    }
    EXPECT_TRUE(alerts.boxes.empty()) << alerts.boxes.front();

    // Next file, answered Don't Save, when the only files after the drawing's are damaged (in
    // their scan or their header): nothing is let go.
    std::filesystem::create_directories(work / "steps");
    const std::string first = work / "steps/a.qvx";
    std::ofstream(first, std::ios::binary) << "recorded";
    std::ofstream(work / "steps/b.jpg", std::ios::binary) << overwritten;
    for (const std::string& file : {onThumbnail, shiftedTables})
        std::filesystem::copy_file(file, work / ("steps/b-" + std::filesystem::path(file).filename().string()));
    ASSERT_TRUE(openLive(first));
    TpSketchDocument* drawing = controller.document();
    drawing->setDirty(true);
    const int beeps = alerts.beeps;
    controller.saveAnswers = {TpSketchWindowController::eAnswerDiscard};
    EXPECT_FALSE(controller.doFileNext(nullptr));
    EXPECT_EQ(controller.document(), drawing);
    EXPECT_TRUE(drawing->isDirty());
    EXPECT_EQ(narrow(drawing->path()), first);
    EXPECT_EQ(alerts.beeps, beeps + 1);

    // Then the harmless JPEGs after them: Next passes over the damaged files to the nearest of
    // them and steps through them, Previous back through them and over the damaged files to the
    // first.
    std::vector<std::string> steps;
    for (const std::string& file : harmlessFiles) {
        steps.push_back(work / ("steps/c-" + std::filesystem::path(file).filename().string()));
        std::filesystem::copy_file(file, steps.back());
    }
    alerts.boxes.clear();
    controller.saveAnswers = {TpSketchWindowController::eAnswerDiscard};
    std::vector<std::string> opened;
    for (const bool next : {true, true, true, true, false, false, false, false}) {
        TpFilePrevAction previous;
        EXPECT_TRUE(next ? controller.doFileNext(nullptr) : controller.doFilePrevious(&previous));
        opened.push_back(narrow(controller.document()->path()));
        if (opened.back() != first) {
            EXPECT_EQ(shownPixels(), wholePixels) << opened.back();
        }
    }
    EXPECT_EQ(opened, (std::vector<std::string>{steps[0], steps[1], steps[2], steps[3], steps[2], steps[1], steps[0], first}));
    EXPECT_TRUE(alerts.boxes.empty()) << alerts.boxes.front();
    EXPECT_EQ(alerts.beeps, beeps + 1);
}

namespace {

// A JPEG-compressed YCbCr TIFF of width x height stored pixels in strips of 16 rows, as libtiff's
// tools write them, with the orientation given: red across, green down.
bool writeJpegTiff(const std::string& file, std::uint32_t width, std::uint32_t height, std::uint16_t orientation)
{
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    bool ok = true;
    for (std::uint32_t y = 0; ok && y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            row[x * 3] = static_cast<std::uint8_t>(x * 255 / width);
            row[x * 3 + 1] = static_cast<std::uint8_t>(y * 255 / height);
            row[x * 3 + 2] = 128;
        }
        ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

} // namespace

// A JPEG-compressed TIFF, which the layered format declines, opens as one picture through the
// flattened read, upright as its orientation says, after the edited drawing's question. One whose
// data is damaged is refused, naming the file and the cause, and the edited drawing stays.
TEST_F(TpSketchWindowControllerTest, AJpegCompressedTiffOpensAsOnePicture)
{
    // Stored 24 x 40, turned a quarter by orientation 6: 40 x 24 upright.
    const std::string turned = work / "turned.tif";
    const std::string damaged = work / "damaged.tif";
    ASSERT_TRUE(writeJpegTiff(turned, 24, 40, ORIENTATION_RIGHTTOP));
    ASSERT_TRUE(writeJpegTiff(damaged, 24, 40, ORIENTATION_TOPLEFT));
    ASSERT_TRUE(damageTiffStrips(damaged, true, false));

    editedDrawing(1);
    TpSketchDocument* drawing = controller.document();
    const int layers = layerCount();
    controller.saveAnswers = {TpSketchWindowController::eAnswerDiscard};
    EXPECT_FALSE(openLive(damaged));
    ASSERT_EQ(alerts.boxes.size(), 1u);
    EXPECT_EQ(alerts.boxes[0].rfind(withPath(kOpenTitle, damaged) + " | Cannot read \"" + damaged +
                                        "\": its picture's data is cut short or damaged",
                                    0),
              0u)
        << alerts.boxes[0];
    EXPECT_EQ(controller.document(), drawing);
    EXPECT_TRUE(drawing->isDirty());
    EXPECT_EQ(layerCount(), layers);

    alerts.boxes.clear();
    controller.saveAnswers = {TpSketchWindowController::eAnswerDiscard};
    ASSERT_TRUE(openLive(turned));
    EXPECT_TRUE(alerts.boxes.empty()) << alerts.boxes.front();
    EXPECT_EQ(narrow(controller.document()->path()), turned);
    EXPECT_FALSE(controller.document()->isOpenedFlattened());
    int width = 0, height = 0;
    canvasSize(width, height);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 24);
    EXPECT_EQ(layerCount(), 1);
}

TEST_F(TpSketchWindowControllerTest, ReplayedFileFailuresCountAsErrorsAndAreLogged)
{
    ASSERT_TRUE(controller.doFileNew(nullptr));
    const std::string missing = work / "missing.tif";
    auto* open = new TpOpenFileAction;
    open->setFileToOpen(awOS::Filename(wide(missing)));
    auto* save = new TpSaveFileAsAction;
    save->setFileToSave(awOS::Filename(wide(work / "nowhere/x.qvx")));
    auto* fine = new TpFileNewAction;

    testing::internal::CaptureStdout();
    const int errors = replay({open, save, fine});
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(errors, 2);
    EXPECT_TRUE(alerts.boxes.empty());
    EXPECT_NE(logged.find(withPath(kOpenTitle, missing)), std::string::npos) << logged;
    EXPECT_NE(logged.find("Couldn't save the current document to the file"), std::string::npos) << logged;
}

TEST_F(TpSketchWindowControllerTest, WhatIsNotARegularFileIsRefusedByNameAndNeverRead)
{
    ASSERT_TRUE(controller.doFileNew(nullptr));
    TpSketchDocument* drawing = controller.document();
    // Nobody ever writes these FIFOs: a reader handed one would wait for ever.
    const std::string fifo = work / "pipe.png", bare = work / "pipe", link = work / "to-pipe.tif",
                      folder = work / "folder.tif";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(bare.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("pipe.png", link.c_str()), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const struct {
        std::string path;
        const char* cause;
    } cases[] = {{fifo, "it is a FIFO"}, {bare, "it is a FIFO"}, {link, "it is a FIFO"}, {folder, "it is a folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(controller.onOpenFile(wide(c.path)));
        EXPECT_EQ(alerts.boxes.back(),
                  withPath(kOpenTitle, c.path) + " | The file cannot be read: " + std::string(c.cause) + ".");
        EXPECT_EQ(controller.document(), drawing);
    }
}

TEST_F(TpSketchWindowControllerTest, DroppedFilesAndMissingNeighbours)
{
    ASSERT_TRUE(controller.doFileNew(nullptr));
    TpSketchDocument* drawing = controller.document();
    const std::string a = someFile("a.qvx"), b = someFile("b.qvx");
    EXPECT_FALSE(controller.onDropFiles({}));
    EXPECT_FALSE(controller.onDropFiles({wide(a), wide(b)}));
    EXPECT_EQ(alerts.boxes, (std::vector<std::string>{"Varnholt Velloquine Pro can only open one file at a time. | "}));
    EXPECT_EQ(controller.document(), drawing);
    EXPECT_FALSE(controller.onOpenFile(wide(work / "notes.txt")));
    EXPECT_EQ(alerts.boxes.back(), "Velloquine Pro does not support this kind of file. | ");

    // An untitled drawing has no neighbours; the last file of the folder has no next one.
    EXPECT_FALSE(controller.doFileNext(nullptr));
    EXPECT_EQ(alerts.beeps, 1);
    ASSERT_TRUE(controller.onDropFiles({wide(b)}));
    EXPECT_EQ(narrow(controller.document()->path()), b);
    EXPECT_FALSE(controller.doFileNext(nullptr));
    EXPECT_EQ(alerts.beeps, 2);
    EXPECT_EQ(narrow(controller.document()->path()), b);
    // The previous one opens, nearest first.
    TpFilePrevAction previous;
    ASSERT_TRUE(controller.doFilePrevious(&previous));
    EXPECT_EQ(narrow(controller.document()->path()), a);
    ASSERT_TRUE(controller.doFileNext(nullptr));
    EXPECT_EQ(narrow(controller.document()->path()), b);
}

TEST_F(TpSketchWindowControllerTest, FlatteningWarningOnlyForSeveralLayersInAFlatFormat)
{
    const std::string flatten = "For this image format, all layers will be merged. | Only the TIFF, PSD and TZD "
                                "formats support layers.";
    editedDrawing();
    const std::string one = work / "one.jpg";
    TpSaveFileAsAction first;
    first.setFileToSave(awOS::Filename(wide(one)));
    ASSERT_TRUE(controller.doFileSaveAs(&first));
    EXPECT_TRUE(alerts.boxes.empty());
    EXPECT_TRUE(exists(one));

    editedDrawing(1);
    const std::string two = work / "two.jpg";
    TpSaveFileAsAction declined;
    declined.setFileToSave(awOS::Filename(wide(two)));
    declined.setOkToFlatten(true);
    alerts.answers = {awAlertMessage::eCancel};
    EXPECT_FALSE(controller.doFileSaveAs(&declined));
    EXPECT_EQ(alerts.boxes, (std::vector<std::string>{flatten}));
    EXPECT_FALSE(declined.okToFlatten());
    EXPECT_FALSE(exists(two));
    EXPECT_TRUE(controller.document()->isDirty());

    // Replayed, the recorded refusal saves nothing and shows nothing.
    alerts.boxes.clear();
    auto* replayed = new TpSaveFileAsAction;
    replayed->setFileToSave(awOS::Filename(wide(two)));
    EXPECT_EQ(replay({replayed}), 1);
    EXPECT_TRUE(alerts.boxes.empty());
    EXPECT_FALSE(exists(two));

    // A layered format asks nothing.
    TpSaveFileAsAction layered;
    layered.setFileToSave(awOS::Filename(wide(work / "two.tif")));
    ASSERT_TRUE(controller.doFileSaveAs(&layered));
    EXPECT_TRUE(alerts.boxes.empty());
}

TEST_F(TpSketchWindowControllerTest, LargeTzdDrawingsAreQuestionedWithCancelAsDefault)
{
    const std::string notice = "The TZD file is only for exchanging data with Varnholt Tamzo. If you are not using "
                               "Tamzo, we recommend using another file format. | ";
    const std::string large = "We do not recommend saving large drawings as a .tzd file. Do you want to continue? | ";
    struct Case {
        int width, height;
        bool asked;
    } cases[] = {{3000, 3000, true}, {2999, 3000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        alerts.boxes.clear();
        alerts.defaults.clear();
        recordingFormats().resetAll();
        TpFileNewAction sized;
        sized.setCanvasSize(c.width, c.height);
        *awUserPreferenceBool::sGet(L"New Canvas Size From Window") = false;
        ASSERT_TRUE(controller.doFileNew(&sized));
        TpSaveFileAsAction action;
        action.setFileToSave(awOS::Filename(wide(work / "big.tzd")));
        // The default answer everywhere: OK for the notice, Cancel for the question.
        EXPECT_EQ(controller.doFileSaveAs(&action), !c.asked);
        if (c.asked) {
            EXPECT_EQ(alerts.boxes, (std::vector<std::string>{notice, large}));
            EXPECT_EQ(alerts.defaults.back(), awAlertMessage::eCancel);
            EXPECT_EQ(recordingFormats().tzd->saved.saves, 0);
        } else {
            EXPECT_EQ(alerts.boxes, (std::vector<std::string>{notice}));
            EXPECT_EQ(recordingFormats().tzd->saved.saves, 1);
        }
    }
}

TEST_F(TpSketchWindowControllerTest, DeviceFormatAsksOnlyWhenTheCanvasOrLayersDoNotFit)
{
    TpFileNewAction sized;
    sized.setCanvasSize(768, 1024);
    *awUserPreferenceBool::sGet(L"New Canvas Size From Window") = false;
    ASSERT_TRUE(controller.doFileNew(&sized));
    TpSaveFileAsAction named;
    named.setFileToSave(awOS::Filename(wide(work / "device.qvx")));
    ASSERT_TRUE(controller.doFileSaveAs(&named));
    *awUserPreferenceInt::sCreate(L"Save for iOS Resolution", 4) = 2;
    for (int i = layerCount(); i < 6; ++i)
        addFilledLayer(shownStack(), ilTile(0, 0, 0, 8, 8, 1), DocumentTestSupport::kRed);
    ASSERT_EQ(layerCount(), 6);
    alerts.boxes.clear();
    controller.document()->setDirty(true);
    EXPECT_TRUE(controller.doFileSave(nullptr));
    EXPECT_TRUE(alerts.boxes.empty());

    addFilledLayer(shownStack(), ilTile(0, 0, 0, 8, 8, 1), DocumentTestSupport::kRed);
    controller.document()->setDirty(true);
    alerts.answers = {awAlertMessage::eCancel};
    EXPECT_FALSE(controller.doFileSave(nullptr));
    EXPECT_EQ(alerts.boxes, (std::vector<std::string>{"This image format resizes the image and changes its orientation "
                                                      "to fit the device. | A maximum of 6 layers is preserved. "
                                                      "Additional top layers will be merged."}));
    EXPECT_TRUE(controller.document()->isDirty());
}

TEST_F(TpSketchWindowControllerTest, WriteOnlyFormatIsSavedAsACopy)
{
    const std::string own = someFile("own.qvx");
    ASSERT_TRUE(openLive(own));
    const std::string copy = work / "copy.psd";
    TpSaveFileAsAction action;
    action.setFileToSave(awOS::Filename(wide(copy)));
    ASSERT_TRUE(controller.doFileSaveAs(&action));
    EXPECT_EQ(alerts.boxes, (std::vector<std::string>{"A copy of the image will be saved in the format you requested. | "
                                                      "(Alternatively, select File > Save a Copy As...)"}));
    EXPECT_TRUE(action.saveAsCopy());
    EXPECT_EQ(testFormats().psd->saves, 1);
    EXPECT_EQ(narrow(controller.document()->path()), own);

    // Declined: nothing is written.
    TpSaveFileAsAction declined;
    declined.setFileToSave(awOS::Filename(wide(work / "other.psd")));
    alerts.answers = {awAlertMessage::eCancel};
    EXPECT_FALSE(controller.doFileSaveAs(&declined));
    EXPECT_FALSE(declined.saveAsCopy());
    EXPECT_EQ(testFormats().psd->saves, 1);
}

TEST_F(TpSketchWindowControllerTest, ProposedNameTakesTheNextFreeNumber)
{
    ASSERT_TRUE(controller.doFileNew(nullptr));
    *awUserPreferenceString::sGet(L"Last Directory") = wide(work.path());
    awString::IString folder, name;
    controller.generateSaveAsFileLocation(folder, name);
    EXPECT_EQ(narrow(folder), work.path());
    EXPECT_EQ(narrow(name), "Image001.psd");
    someFile("image001.PSD");
    controller.generateSaveAsFileLocation(folder, name);
    EXPECT_EQ(narrow(name), "Image002.psd");
    *awUserPreferenceBool::sGet(L"Default save format is Tiff") = true;
    controller.generateSaveAsFileLocation(folder, name);
    EXPECT_EQ(narrow(name), "Image001.tif");
}

TEST_F(TpSketchWindowControllerTest, FailedSaveIsReported)
{
    const std::string own = someFile("own.qvx");
    ASSERT_TRUE(openLive(own));
    controller.document()->setDirty(true);
    recordingFormats().qvx->failWrites = true;
    EXPECT_FALSE(controller.doFileSave(nullptr));
    EXPECT_EQ(alerts.boxes, (std::vector<std::string>{withPath("Couldn't save to the file \"%S\".", own) + " | You may "
                                                      "not have write permission for this file, or the device may be "
                                                      "full."}));
    EXPECT_TRUE(controller.document()->isDirty());
    EXPECT_EQ(narrow(controller.document()->path()), own);
}

// The file commands recorded live (every answer from the scripted prompts), written to a
// recording file, read back and replayed with a window that fails on any prompt: the same
// canvas, layers and files.
TEST_F(TpSketchWindowControllerTest, RecordedFileCommandsReplayWithoutAsking)
{
    const std::string source = someFile("source.qvx");
    const std::string live = work / "live.tif";
    const std::string replayed = work / "replayed.tif";
    *awUserPreferenceBool::sGet(L"New Canvas Size From Window") = false;
    ASSERT_TRUE(controller.doFileNew(nullptr));

    awPlaybackManager* playback = awPlaybackManager::instance();
    playback->startRecording();
    auto* fresh = new TpFileNewAction;
    fresh->setCanvasSize(640, 480);
    fresh->setCanvasResolution(100.0f, TpUnits::ePixelsPerInch);
    playback->addAction(fresh, true);
    int width = 0, height = 0;
    canvasSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    controller.document()->setDirty(true);
    controller.saveAnswers = {0};
    controller.openFiles = {source};
    playback->addAction(new TpOpenFileAction, true);
    controller.saveFiles = {live};
    playback->addAction(new TpSaveFileAsAction, true);
    playback->stopRecording();
    ASSERT_EQ(playback->getActions().numItems(), 3);
    auto* loadedNew = dynamic_cast<TpFileNewAction*>(playback->getActions().at(0));
    ASSERT_NE(loadedNew, nullptr);
    EXPECT_EQ(loadedNew->canvasWidth(), 640);
    EXPECT_EQ(loadedNew->canvasHeight(), 480);
    EXPECT_EQ(loadedNew->canvasResolution(), 100.0f);
    EXPECT_EQ(loadedNew->canvasResolutionUnit(), TpUnits::ePixelsPerInch);
    auto* loadedOpen = dynamic_cast<TpOpenFileAction*>(playback->getActions().at(1));
    ASSERT_NE(loadedOpen, nullptr);
    awOS::Filename opened;
    ASSERT_TRUE(loadedOpen->getFileToOpen(opened));
    EXPECT_EQ(narrow(opened.path()), source);
    EXPECT_EQ(controller.prompts.size(), 3u);
    const int liveLayers = layerCount();
    canvasSize(width, height);
    ASSERT_TRUE(exists(live));

    // Written to a recording file and read back; the save-as then goes to another name, so
    // that both files can be compared.
    awActionList& recorded = playback->getActions();
    for (int i = 0; i < recorded.numItems(); ++i)
        if (auto* save = dynamic_cast<TpSaveFileAsAction*>(recorded.at(i));
            save != nullptr && save->stringName() == awString::CString("SaveFileAs"))
            save->setFileToSave(awOS::Filename(wide(replayed)));
    const std::string recording = work / "session.xml";
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(wide(recording)));
    ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(wide(recording)));
    ASSERT_EQ(playback->getActions().numItems(), 3);
    ASSERT_TRUE(controller.doFileNew(nullptr));
    controller.document()->setDirty(true);
    controller.prompts.clear();
    awPlaybackStats stats;
    EXPECT_TRUE(playback->playback(stats));
    EXPECT_TRUE(controller.prompts.empty());
    EXPECT_TRUE(alerts.boxes.empty());
    EXPECT_EQ(layerCount(), liveLayers);
    int replayedWidth = 0, replayedHeight = 0;
    canvasSize(replayedWidth, replayedHeight);
    EXPECT_EQ(replayedWidth, width);
    EXPECT_EQ(replayedHeight, height);
    EXPECT_EQ(narrow(controller.document()->path()), replayed);
    ASSERT_TRUE(exists(replayed));
    EXPECT_EQ(std::filesystem::file_size(replayed), std::filesystem::file_size(live));
}

namespace {

// A capture of the given size that counts its trips to the clipboard.
class FakeCapture final : public TpSketchSnapshotImage {
public:
    explicit FakeCapture(aw::Reference<ilSPMemoryImg> image) : m_image(std::move(image)) {}
    bool copyToClipboard() override
    {
        ++clipboardCopies;
        return true;
    }
    aw::Reference<ilSPMemoryImg> copyToMemoryImage() override { return m_image; }
    bool isValid() override { return static_cast<bool>(m_image); }
    int clipboardCopies = 0;

private:
    aw::Reference<ilSPMemoryImg> m_image;
};

} // namespace

TEST_F(TpSketchWindowControllerTest, SnapshotReplacesTheDrawingUnlessTheUserKeepsIt)
{
    editedDrawing();
    TpSketchDocument* drawing = controller.document();
    FakeCapture capture(filledImage(20, 10, DocumentTestSupport::kBlue));
    controller.saveAnswers = {-1};
    EXPECT_FALSE(controller.onOpenSnapshot(capture));
    EXPECT_EQ(controller.prompts, (std::vector<std::string>{"save changes 3"}));
    EXPECT_EQ(capture.clipboardCopies, 1);
    EXPECT_EQ(controller.document(), drawing);
    EXPECT_FALSE(links.canvas.isLayerStackBusy());

    // (The fake canvas controller reads a capture once: its canvas is made at the capture's size.)
    makeCanvas(20, 10);
    controller.saveAnswers = {0};
    ASSERT_TRUE(controller.onOpenSnapshot(capture));
    EXPECT_EQ(capture.clipboardCopies, 1);
    // A new document (the old one is gone, and its address may well be reused): the snapshot's.
    EXPECT_TRUE(controller.document()->isFromSnapshot());
    ASSERT_EQ(layerCount(), 2);
    EXPECT_STREQ(PaintCore.GetLayerName(1, shownStack()), TpSketchSnapshotImage::getSnapshotLayerName());

    FakeCapture empty(nullptr);
    EXPECT_FALSE(controller.onOpenSnapshot(empty));
    EXPECT_EQ(empty.clipboardCopies, 0);
}

namespace {

// A recorded step that, while the playback performs it, runs what the person does meanwhile.
class WhileReplayed final : public awAction {
public:
    explicit WhileReplayed(std::function<void()> meanwhile) : m_meanwhile(std::move(meanwhile)) {}
    bool performAction() override
    {
        m_meanwhile();
        return true;
    }
    awString::CString stringName() const override { return "WhileReplayed"; }

private:
    std::function<void()> m_meanwhile;
};

} // namespace

// The answers a recording keeps serve only the actions it replays: a command the person gives
// while it plays, however it came (a file dropped or handed over, a capture, a New whose action
// carries an answer), asks about the edited drawing, and Cancel keeps it.
TEST_F(TpSketchWindowControllerTest, APersonsCommandDuringAPlaybackAsksAboutTheEditedDrawing)
{
    const std::string file = someFile("dropped.qvx");
    FakeCapture capture(filledImage(20, 10, DocumentTestSupport::kBlue));
    TpFileNewAction withAnAnswer;
    withAnAnswer.setSaveAnswer(0); // Don't Save, had it been recorded
    struct Row {
        const char* name;
        std::function<void()> command;
        std::string prompt;
    };
    const Row rows[] = {
        {"a file dropped or handed over", [&] { (void)controller.onOpenFile(wide(file)); }, "save changes 2"},
        {"a capture", [&] { (void)controller.onOpenSnapshot(capture); }, "save changes 3"},
        {"New with an answer in its action", [&] { (void)controller.doFileNew(&withAnAnswer); }, "save changes 1"},
    };
    controller.personsCommandsDuringPlayback = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        editedDrawing();
        TpSketchDocument* drawing = controller.document();
        controller.prompts.clear();
        controller.saveAnswers = {-1};
        EXPECT_EQ(replay({new WhileReplayed(row.command)}), 0);
        EXPECT_EQ(controller.prompts, std::vector<std::string>{row.prompt});
        EXPECT_EQ(controller.document(), drawing);
        EXPECT_TRUE(drawing->isDirty());
    }
}

TEST_F(TpSketchWindowControllerTest, AFileHandedOverIsRecordedAsAnOpen)
{
    ASSERT_TRUE(controller.doFileNew(nullptr));
    const std::string file = someFile("handed.qvx");
    awPlaybackManager* playback = awPlaybackManager::instance();
    playback->startRecording();
    ASSERT_TRUE(controller.onOpenFile(wide(file)));
    playback->stopRecording();
    EXPECT_EQ(narrow(controller.document()->path()), file);
    ASSERT_EQ(playback->getActions().numItems(), 1);
    auto* open = dynamic_cast<TpOpenFileAction*>(playback->getActions().at(0));
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(open->openAsTemplate());
    // While the canvas is busy nothing is taken.
    links.canvas.setLayerStackBusy(true);
    EXPECT_FALSE(controller.onOpenFile(wide(file)));
    links.canvas.setLayerStackBusy(false);
}

TEST_F(TpSketchWindowControllerTest, ReplayedTemplateOpenStaysATemplate)
{
    ASSERT_TRUE(controller.doFileNew(nullptr));
    const std::string file = someFile("pattern.qvx");
    auto* action = new TpOpenFileAction;
    action->setFileToOpen(awOS::Filename(wide(file)));
    action->setOpenAsTemplate(true);
    EXPECT_EQ(replay({action}), 0);
    TpSketchDocument* opened = controller.document();
    EXPECT_TRUE(opened->isTemplate());
    EXPECT_FALSE(opened->isTarvex());
    EXPECT_TRUE(opened->path().isEmpty());
    EXPECT_EQ(narrow(opened->sourcePath()), file);
    EXPECT_EQ(narrow(TpSketchWindowController::lastTemplateDirectory()), work.path());
    EXPECT_EQ(narrow(TpSketchWindowController::lastDirectory()), work.path());

    // The general reset forgets the folders and the proposed name.
    *awUserPreferenceString::sGet(L"Last Save File Name") = L"kept.tif";
    awPersistentData::reset(awPersistentData::eResetBrushPalette);
    EXPECT_EQ(narrow(TpSketchWindowController::lastDirectory()), work.path());
    awPersistentData::reset(8);
    EXPECT_TRUE(TpSketchWindowController::lastDirectory().isEmpty());
    EXPECT_TRUE(TpSketchWindowController::lastTemplateDirectory().isEmpty());
    EXPECT_TRUE(TpSketchWindowController::lastSaveFileName().isEmpty());
}

// A recording may name a pen sketch without the flags that open it as a new drawing (a
// hand-made or edited one): a file, a folder or a dangling link of that name. The open is
// refused with a message naming the file, and the drawing on screen stays.
TEST_F(TpSketchWindowControllerTest, APenSketchWithoutItsFlagsIsRefused)
{
    const std::string file = someFile("hand.wpi", std::string("\x01\x06\x01\x02\x00\x00", 6));
    const std::string folder = work / "folder.wac";
    std::filesystem::create_directory(folder);
    const std::string dangling = work / "gone.wpi";
    std::filesystem::create_symlink(work / "nothing-here", dangling);
    const std::string message = " | A pen sketch opens only as a new drawing made from it, and this request asks to "
                                "open it as an image.";
    for (const std::string& path : {file, folder, dangling}) {
        SCOPED_TRACE(path);
        editedDrawing();
        TpSketchDocument* drawing = controller.document();
        alerts.boxes.clear();
        EXPECT_FALSE(openLive(path));
        EXPECT_EQ(alerts.boxes, (std::vector<std::string>{withPath(kOpenTitle, path) + message}));
        EXPECT_EQ(controller.document(), drawing);
        EXPECT_TRUE(drawing->isDirty());

        auto* replayed = new TpOpenFileAction;
        replayed->setFileToOpen(awOS::Filename(wide(path)));
        testing::internal::CaptureStdout();
        EXPECT_EQ(replay({replayed}), 1);
        const std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_NE(logged.find(withPath(kOpenTitle, path)), std::string::npos) << logged;
        EXPECT_EQ(controller.document(), drawing);
    }
    // With its flags the hand-made file opens as a new drawing from the sketch.
    controller.saveAnswers = {0};
    links.brush.setPreset(&awBrushPreset::pencil2B);
    TpOpenFileAction flagged;
    flagged.setFileToOpen(awOS::Filename(wide(file)));
    flagged.setOpenAsTemplate(true);
    flagged.setIsTarvexFile(true);
    EXPECT_TRUE(controller.doFileOpen(&flagged));
    EXPECT_TRUE(controller.document()->isTarvex());
}

// A pen sketch asked for with its flags that cannot be read whole (cut short, empty, damaged
// InkML) is refused with a message naming it and the cause, before the drawing is closed; a
// replay counts the refusal and names the file.
TEST_F(TpSketchWindowControllerTest, AnUnreadablePenSketchIsRefusedWithItsCause)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* cause;
    };
    const Case cases[] = {
        {"cut.wpi", std::string("\x01\x06\x01\x02\x00\x00\x61\x06\x00", 9), "a damaged coordinate (packet 2)"},
        {"empty.wpi", std::string(), "it does not begin with the descriptor of a pen file of coordinates"},
        {"broken.wac", "<ink><tracegroup",
         "it is no InkML pen sketch that can be read (not well-formed XML)"},
    };
    auto flagged = [](const std::string& path) {
        auto* action = new TpOpenFileAction;
        action->setFileToOpen(awOS::Filename(wide(path)));
        action->setOpenAsTemplate(true);
        action->setIsTarvexFile(true);
        return action;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = someFile(c.name, c.bytes);
        editedDrawing();
        TpSketchDocument* drawing = controller.document();
        alerts.boxes.clear();
        const std::unique_ptr<TpOpenFileAction> live(flagged(path));
        EXPECT_FALSE(controller.doFileOpen(live.get()));
        EXPECT_EQ(alerts.boxes, (std::vector<std::string>{withPath(kOpenTitle, path) +
                                                          " | The pen sketch cannot be read: " + c.cause + "."}));
        EXPECT_EQ(controller.document(), drawing);
        EXPECT_TRUE(drawing->isDirty());

        testing::internal::CaptureStdout();
        EXPECT_EQ(replay({flagged(path)}), 1);
        const std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_NE(logged.find(withPath(kOpenTitle, path)), std::string::npos) << logged;
        EXPECT_EQ(controller.document(), drawing);
    }
}

// A layered file whose layers could not be read opens flattened; saving over it then asks first
// (Cancel by default), and a replayed save over it is refused: the layers the file still holds are
// not replaced unasked.
TEST_F(TpSketchWindowControllerTest, SaveOverAFileOpenedFlattenedAsksFirst)
{
    editedDrawing(1);
    const std::string file = work / "layers.tif";
    ASSERT_TRUE(controller.document()->saveAs(wide(file)));
    // The stack attributes announce more layers than the file has directories for.
    std::string bytes = awTest::readFile(file);
    for (std::size_t at = bytes.find("002, 00"); at != std::string::npos; at = bytes.find("002, 00", at))
        bytes[at + 2] = '7';
    ASSERT_TRUE(awTest::writeFile(file, bytes));

    ASSERT_TRUE(openLive(file));
    ASSERT_TRUE(controller.document()->isOpenedFlattened());
    const std::string title = withPath("The layers of \"%S\" could not be read; it was opened flattened.", file);
    const std::string question = title + " | Saving over it replaces the layers the file still holds with this one "
                                         "picture. Do you want to save anyway?";
    alerts.boxes.clear();
    controller.document()->setDirty(true);
    EXPECT_FALSE(controller.doFileSave(nullptr));
    EXPECT_EQ(alerts.boxes, std::vector<std::string>{question});
    ASSERT_FALSE(alerts.defaults.empty());
    EXPECT_EQ(alerts.defaults.back(), awAlertMessage::eCancel);
    EXPECT_EQ(awTest::readFile(file), bytes);
    EXPECT_TRUE(controller.document()->isDirty());

    // A replay does not ask and does not save over it.
    auto* replayed = new TpSaveFileAction;
    testing::internal::CaptureStdout();
    EXPECT_EQ(replay({replayed}), 1);
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find(title), std::string::npos) << logged;
    EXPECT_EQ(awTest::readFile(file), bytes);

    // Save As to the same file asks too; OK saves, and from then on the file is what the window shows.
    alerts.boxes.clear();
    alerts.answers = {awAlertMessage::eOK};
    controller.saveFiles = {file};
    EXPECT_TRUE(controller.doFileSaveAs(nullptr));
    EXPECT_EQ(alerts.boxes, std::vector<std::string>{question});
    EXPECT_NE(awTest::readFile(file), bytes);
    EXPECT_FALSE(controller.document()->isOpenedFlattened());
    alerts.boxes.clear();
    controller.document()->setDirty(true);
    EXPECT_TRUE(controller.doFileSave(nullptr));
    EXPECT_TRUE(alerts.boxes.empty());
}

// Every way into a chooser, a save question or a save, cancelled or completed, leaves the tools'
// pending selection, crop or polyline (and with them the undo history) as they are: a save only
// has what is shown but not yet in the layers put down (putDownForSave), and the tools leave their
// modes (exitProblemModes) only when the drawing goes.
TEST_F(TpSketchWindowControllerTest, ChoosersQuestionsAndSavesLeaveTheToolsAsTheyAre)
{
    FakeToolLink tools;
    TpToolLink::sInstall(&tools);
    TpSketchMenuManager menus;
    const std::string file = work / "saved.tif";
    const struct {
        const char* name;
        std::function<void()> run;
        std::deque<int> answers;        // the save questions'
        std::deque<std::string> saves;  // the save choosers' ("" cancels)
        std::deque<std::string> opens;  // the open choosers'
        bool saved;
        bool drawingGoes;
    } rows[] = {
        {"File > Save, chooser cancelled", [&] { menus.onFileSave(); }, {}, {""}, {}, false, false},
        {"File > Save, saved", [&] { menus.onFileSave(); }, {}, {file}, {}, true, false},
        {"File > Save As, chooser cancelled", [&] { menus.onFileSaveAs(); }, {}, {""}, {}, false, false},
        {"File > Save As, saved", [&] { menus.onFileSaveAs(); }, {}, {file}, {}, true, false},
        {"File > Save a Copy As, chooser cancelled", [&] { menus.onFileSaveCopyAs(); }, {}, {""}, {}, false, false},
        {"File > Save a Copy As, saved", [&] { menus.onFileSaveCopyAs(); }, {}, {file}, {}, true, false},
        {"the save key without an action, saved", [&] { (void)controller.doFileSave(nullptr); }, {}, {file}, {},
         true, false},
        {"Open's question cancelled", [&] { menus.onFileOpen(); }, {-1}, {}, {}, false, false},
        {"Open's question: Save, chooser cancelled", [&] { menus.onFileOpen(); }, {1}, {""}, {}, false, false},
        {"Open's question: Save, saved, Open's chooser cancelled", [&] { menus.onFileOpen(); }, {1}, {file}, {""},
         true, false},
        {"New's question cancelled", [&] { menus.onFileNew(); }, {-1}, {}, {}, false, false},
        {"the close box's question cancelled", [&] { (void)controller.onWindowClose(true); }, {-1}, {}, {}, false,
         false},
        {"a replayed Save a Copy",
         [&] {
             auto* copy = new TpSaveFileAsAction;
             copy->setFileToSave(awOS::Filename(wide(file)));
             copy->setSaveAsCopy(true);
             (void)replay({copy});
         },
         {}, {}, {}, true, false},
        {"New's question: Don't Save", [&] { menus.onFileNew(); }, {0}, {}, {}, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        editedDrawing();
        std::filesystem::remove(file);
        TpSketchDocument* drawing = controller.document();
        tools.exitProblemModesCalls = tools.putDownForSaveCalls = 0;
        controller.saveAnswers = row.answers;
        controller.saveFiles = row.saves;
        controller.openFiles = row.opens;
        const std::uint64_t closedBefore = controller.drawingsClosed();
        row.run();
        EXPECT_EQ(controller.drawingsClosed() != closedBefore, row.drawingGoes) << "the count of drawings let go";
        EXPECT_EQ(exists(file), row.saved);
        EXPECT_EQ(tools.putDownForSaveCalls, row.saved ? 1 : 0);
        // A new drawing may take the freed one's address: it is told by being untitled and unedited,
        // which every drawing that stays is not (edited, or saved under a name).
        TpSketchDocument* now = controller.document();
        const bool fresh = now != nullptr && !now->isDirty() && now->path().length() == 0;
        EXPECT_EQ(now != drawing || fresh, row.drawingGoes);
        EXPECT_EQ(tools.exitProblemModesCalls, row.drawingGoes ? 1 : 0)
            << "the tools left their modes while the drawing stayed";
        EXPECT_TRUE(controller.saveAnswers.empty() && controller.saveFiles.empty() && controller.openFiles.empty())
            << "every question and chooser came";
    }
    TpToolLink::sInstall(nullptr);
}
