#include "DocumentTestSupport.h"
#include "PSD/awQvxFileIO.h"
#include "ilSmartImage.h"

#include "TpSketchSnapshotImage.h"
#include "awAlertMessage.h"
#include "awBrushPreset.h"
#include "awTestFiles.h"
#include "awUndoCommand.h"
#include "awUndoManager.h"
#include "awUserPreference.h"

#include <algorithm>
#include <sys/stat.h>

using namespace DocumentTestSupport;

namespace {

// A capture handed over with the given picture (none: nothing was waiting).
class FakeSnapshot final : public TpSketchSnapshotImage {
public:
    explicit FakeSnapshot(aw::Reference<ilSPMemoryImg> image) : m_image(std::move(image)) {}
    bool copyToClipboard() override { return false; }
    aw::Reference<ilSPMemoryImg> copyToMemoryImage() override { return m_image; }
    bool isValid() override { return static_cast<bool>(m_image); }

private:
    aw::Reference<ilSPMemoryImg> m_image;
};

// Message boxes answered at once while it lives: their titles, and each as "title | message".
struct RecordingAlerts : awAlertBackend {
    RecordingAlerts() { awAlertMessage::setBackend(this); }
    ~RecordingAlerts() override { awAlertMessage::setBackend(nullptr); }
    int run(const Request& request) override
    {
        titles.push_back(request.title.asUTF8());
        boxes.push_back(titles.back() + " | " + request.message.asUTF8());
        return 0;
    }
    void beep() override {}
    std::vector<std::string> titles;
    std::vector<std::string> boxes;
};

} // namespace

class TpSketchDocumentTest : public DocumentFixture {
protected:
    // A document over a 1000 x 500 canvas: layer "left" red on the left half, a blue layer on the
    // right half, shown so; saved for the device at setting 1.
    TpSketchDocument& wideDeviceDrawing(int& slot)
    {
        slot = makeCanvas(1000, 500);
        TpSketchDocument& doc = newDocument();
        addFilledLayer(slot, ilTile(0, 0, 0, 500, 500, 1), kRed);
        PaintCore.SetLayerName("left", 1, slot);
        addFilledLayer(slot, ilTile(500, 0, 0, 500, 500, 1), kBlue);
        aw::Reference<ilSPMemoryImg> composite = filledImage(1000, 500, kRed);
        for (int y = 0; y < 500; ++y)
            for (int x = 500; x < 1000; ++x)
                static_cast<std::uint32_t*>(composite->getDataPtr())[y * 1000 + x] = kBlue;
        links.canvas.setCanvasImage(composite);
        *awUserPreferenceInt::sCreate(L"Save for iOS Resolution", 4) = 1;
        return doc;
    }
    // A document over a 40 x 60 canvas of 9 layers: layer k ("Lk", opacity k / 10) fills the
    // column strip 4k .. 4k + 3; layer 7 is hidden. Saved for the device at setting 0.
    TpSketchDocument& nineLayerDeviceDrawing(int& slot)
    {
        slot = makeCanvas(40, 60);
        TpSketchDocument& doc = newDocument();
        for (int k = 1; k <= 9; ++k) {
            addFilledLayer(slot, ilTile(4 * k, 0, 0, 4, 60, 1), kRed);
            const std::string name = "L" + std::to_string(k);
            PaintCore.SetLayerName(name.c_str(), k, slot);
            PaintCore.SetLayerOpacity(0.1f * static_cast<float>(k), k, slot);
        }
        PaintCore.SetLayerActive(false, 7, slot, 0);
        links.canvas.setCanvasImage(filledImage(40, 60, kRed));
        *awUserPreferenceInt::sCreate(L"Save for iOS Resolution", 4) = 0;
        return doc;
    }
    // The new-canvas preferences a test sets, put back afterwards.
    void setNewCanvas(bool fromWindow, float width, const wchar_t* widthUnit, float height, const wchar_t* heightUnit,
                      float resolution, const wchar_t* resolutionUnit)
    {
        *awUserPreferenceBool::sGet(L"New Canvas Size From Window") = fromWindow;
        *awUserPreferenceFloat::sGet(L"New Canvas Width") = width;
        *awUserPreferenceString::sGet(L"New Canvas Width Unit") = widthUnit;
        *awUserPreferenceFloat::sGet(L"New Canvas Height") = height;
        *awUserPreferenceString::sGet(L"New Canvas Height Unit") = heightUnit;
        *awUserPreferenceFloat::sGet(L"New Canvas Resolution") = resolution;
        *awUserPreferenceString::sGet(L"New Canvas Resolution Unit") = resolutionUnit;
    }
    void TearDown() override
    {
        awPersistentData::reset(awPersistentData::eResetAllPreferences);
        DocumentFixture::TearDown();
    }
};

namespace {
// An edit as the commands make one: it reports the change to the document when done and undone.
class MarkingCommand final : public awUndo::Command {
public:
    MarkingCommand(awUndo::Group* group, TpSketchDocument& doc) : awUndo::Command(group, "edit"), m_doc(doc)
    {
        m_doc.setDirty(true);
    }
    bool commandDoIt() override
    {
        m_doc.setDirty(true);
        return true;
    }
    bool commandUndoIt() override
    {
        m_doc.setDirty(true);
        return true;
    }

private:
    TpSketchDocument& m_doc;
};
} // namespace

// Save, undo past the save, a new edit: the saved state can no longer come back, so the mark
// stays whatever undo and redo do until the next save.
TEST_F(TpSketchDocumentTest, TheEditedMarkFollowsTheHistoryBackToTheSavedStateOnly)
{
    makeCanvas(16, 16);
    TpSketchDocument& doc = newDocument();
    awUndo::Manager* history = doc.undoManager();
    ASSERT_NE(history, nullptr);
    auto& marks = links.canvas.dirtyMarks;
    auto edit = [&] { new MarkingCommand(history->newGroup("edit", false), doc); };

    doc.setDirty(false); // already saved: nothing to tell
    EXPECT_TRUE(marks.empty());
    edit();
    EXPECT_TRUE(doc.isDirty());
    ASSERT_TRUE(history->undoIt());
    EXPECT_FALSE(doc.isDirty());
    EXPECT_EQ(marks, (std::vector<bool>{true, false}));

    ASSERT_TRUE(history->doIt());
    doc.setDirty(false); // saved with the edit
    ASSERT_TRUE(history->undoIt());
    EXPECT_TRUE(doc.isDirty());
    ASSERT_TRUE(history->doIt());
    EXPECT_FALSE(doc.isDirty());
    EXPECT_EQ(marks, (std::vector<bool>{true, false, true, false, true, false}));

    ASSERT_TRUE(history->undoIt());
    edit();
    EXPECT_TRUE(doc.isDirty());
    ASSERT_TRUE(history->undoIt());
    EXPECT_TRUE(doc.isDirty()) << "the saved edit was replaced: this is not the file's state";
    ASSERT_TRUE(history->doIt());
    EXPECT_TRUE(doc.isDirty());
    EXPECT_EQ(marks.back(), true);

    // A change no group holds, made at the saved state.
    doc.setDirty(false);
    EXPECT_EQ(marks.back(), false);
    doc.setDirty(true);
    ASSERT_TRUE(history->undoIt());
    ASSERT_TRUE(history->doIt());
    EXPECT_TRUE(doc.isDirty());
}

TEST_F(TpSketchDocumentTest, ALaterDocumentTakesTheUndoStackOver)
{
    makeCanvas(16, 16);
    TpDocumentManager& manager = *TpDocumentManager::theOne();
    TpSketchDocument* first = manager.createNewSketchDocument();
    ASSERT_NE(first->undoManager(), nullptr);
    EXPECT_EQ(awUndo::getInstalledManager(), first->undoManager());
    TpSketchDocument* second = manager.createNewSketchDocument();
    EXPECT_EQ(manager.currentSketchDocument(), second);
    EXPECT_EQ(first->undoManager(), nullptr);
    ASSERT_NE(second->undoManager(), nullptr);
    // The first still works, without the manager it lost.
    first->setDirty(true);
    first->FlushUndoQueue();
    EXPECT_TRUE(manager.releaseSketchDocument(first));
    EXPECT_EQ(manager.currentSketchDocument(), nullptr);
    EXPECT_EQ(awUndo::getInstalledManager(), second->undoManager());
    manager.releaseSketchDocument(second);
    EXPECT_EQ(awUndo::getInstalledManager(), nullptr);
}

TEST_F(TpSketchDocumentTest, AnUndoQueueSizeOutOfRangeIsTakenAsTheNearestEnd)
{
    makeCanvas(16, 16);
    std::uint32_t* stored = awUserPreferenceUInt::sCreate(L"Undo Queue Size", 30u);
    const struct {
        std::uint32_t stored, inForce;
    } cases[] = {{30, 30}, {0, 1}, {76, 75}, {2147483648u, 75}, {4294967295u, 75}};
    TpDocumentManager& manager = *TpDocumentManager::theOne();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        *stored = c.stored;
        TpSketchDocument* document = manager.createNewSketchDocument();
        ASSERT_NE(document->undoManager(), nullptr);
        EXPECT_EQ(document->undoManager()->getUndoGroupLimit(), static_cast<int>(c.inForce));
        EXPECT_EQ(*stored, c.inForce);
        manager.releaseSketchDocument(document);
    }
    *stored = 30;
}

TEST_F(TpSketchDocumentTest, ChangesCountedOffTheMainThreadAreMarkedWhenTheJobEnds)
{
    makeCanvas(16, 16);
    TpSketchDocument& doc = newDocument();
    std::thread worker([&] {
        doc.setDirty(true);
        doc.setDirty(true);
    });
    worker.join();
    EXPECT_TRUE(doc.isDirty());
    EXPECT_TRUE(links.canvas.dirtyMarks.empty());
    const int refreshes = links.panels.undoRefreshes;
    TpSketchDocument::sSyncCurrentDocument();
    EXPECT_EQ(links.canvas.dirtyMarks, (std::vector<bool>{true}));
    EXPECT_GT(links.panels.undoRefreshes, refreshes);
    TpSketchDocument::sSyncCurrentDocument();
    EXPECT_EQ(links.canvas.dirtyMarks.size(), 1u);
}

TEST_F(TpSketchDocumentTest, PreferencesGiveTheGroundAndResetWithTheGeneralGroup)
{
    const int slot = makeCanvas(16, 16);
    for (const bool transparent : {true, false}) {
        SCOPED_TRACE(transparent);
        *awUserPreferenceBool::sGet(L"Default background is transparent") = transparent;
        newDocument();
        const PaintColor* ground = PaintCore.GetBackgroundColor(slot);
        ASSERT_NE(ground, nullptr);
        EXPECT_EQ(ground->a, transparent ? 0.0f : 1.0f);
        EXPECT_EQ(ground->r, transparent ? 0.0f : 1.0f);
    }
    EXPECT_TRUE(document->isEmpty());
    addFilledLayer(slot, ilTile(0, 0, 0, 4, 4, 1), kRed);
    EXPECT_FALSE(document->isEmpty());

    *awUserPreferenceBool::sGet(L"Enable Scroll Bars") = false;
    *awUserPreferenceInt::sGet(L"Save for iOS Resolution") = 2;
    *awUserPreferenceFloat::sGet(L"New Canvas Width") = 7.0f;
    awPersistentData::reset(awPersistentData::eResetBrushPalette);
    EXPECT_FALSE(*awUserPreferenceBool::sGet(L"Enable Scroll Bars"));
    EXPECT_EQ(document->readSaveForiOSType(), 2);
    awPersistentData::reset(8);
    EXPECT_TRUE(*awUserPreferenceBool::sGet(L"Enable Scroll Bars"));
    EXPECT_EQ(document->readSaveForiOSType(), 4);
    EXPECT_EQ(*awUserPreferenceFloat::sGet(L"New Canvas Width"), 1024.0f);

    // A device-sized QVX file is saved back at its device size.
    ASSERT_TRUE(document->open(wide(work / "phone.QVX")));
    document->setSizeOptionForiOSCompatibleFile(682, 1024);
    EXPECT_EQ(document->readSaveForiOSType(), 1);
    document->setSizeOptionForiOSCompatibleFile(683, 1024);
    EXPECT_EQ(document->readSaveForiOSType(), 4);
    ASSERT_TRUE(document->open(wide(work / "phone.tif")));
    document->setSizeOptionForiOSCompatibleFile(400, 600);
    EXPECT_EQ(document->readSaveForiOSType(), 4);
}

TEST_F(TpSketchDocumentTest, ResolutionIsKeptWithItsUnitCode)
{
    makeCanvas(16, 16);
    TpSketchDocument& doc = newDocument();
    float value = 0.0f;
    TpUnits::ResolutionUnit unit = TpUnits::ePixelsPerCentimeter;
    doc.getResolution(value, unit);
    EXPECT_EQ(value, 100.0f);
    EXPECT_EQ(unit, TpUnits::ePixelsPerInch);

    struct Case {
        float value;
        TpUnits::ResolutionUnit unit;
        bool stored;
        double x;
        int code;
    };
    const Case cases[] = {
        {300.0f, TpUnits::ePixelsPerInch, true, 300.0, 2},
        {5.0f, TpUnits::ePixelsPerMillimeter, true, 50.0, 3},
        {40.0f, TpUnits::ePixelsPerCentimeter, true, 40.0, 3},
        {200000.0f, TpUnits::ePixelsPerInch, false, 40.0, 3},
        {0.0005f, TpUnits::ePixelsPerCentimeter, false, 40.0, 3},
        {72.0f, TpUnits::eNoResolutionUnit, false, 40.0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(doc.setResolution(c.value, c.unit), c.stored);
        ASSERT_NE(doc.metadata(), nullptr);
        EXPECT_NEAR(doc.metadata()->xResolution, c.x, 1e-4);
        EXPECT_NEAR(doc.metadata()->yResolution, c.x, 1e-4);
        EXPECT_EQ(doc.metadata()->resolutionUnit, c.code);
    }
    doc.getResolution(value, unit);
    EXPECT_EQ(value, 40.0f);
    EXPECT_EQ(unit, TpUnits::ePixelsPerCentimeter);
    // A unit the document does not know reads as 100 pixels/inch.
    doc.metadata()->resolutionUnit = 1;
    doc.getResolution(value, unit);
    EXPECT_EQ(value, 100.0f);
    EXPECT_EQ(unit, TpUnits::ePixelsPerInch);
}

TEST_F(TpSketchDocumentTest, NewCanvasFromTheSettings)
{
    struct Case {
        const char* name;
        bool fromWindow;
        float width;
        const wchar_t* unit;
        float resolution;
        const wchar_t* resolutionUnit;
        int requested;                 // both sides; 0: none
        int expectWidth, expectHeight; // 0: no canvas image
        double metadataResolution;
        int metadataCode; // 0: no metadata made
    };
    const Case cases[] = {
        {"inch", false, 10.0f, L"inch", 100.0f, L"pixels/inch", 0, 1000, 1000, 100.0, 2},
        {"cm", false, 2.5f, L"cm", 100.0f, L"pixels/cm", 0, 250, 250, 100.0, 3},
        {"mm resolution", false, 10.0f, L"mm", 5.0f, L"pixels/mm", 0, 50, 50, 50.0, 3},
        {"too big", false, 10.0f, L"pixel", 100.0f, L"pixels/inch", 40000, 6400, 6400, 100.0, 2},
        {"from window", true, 10.0f, L"inch", 100.0f, L"pixels/inch", 0, 0, 0, 100.0, 2},
        {"unknown unit", false, 10.0f, L"furlong", 100.0f, L"pixels/inch", 0, 0, 0, 100.0, 2},
        // An invalid resolution stores nothing; the size then takes 100 pixels/inch.
        {"bad resolution", false, 1.0f, L"inch", 0.0f, L"pixels/inch", 0, 100, 100, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int slot = makeCanvas(32, 32);
        setNewCanvas(c.fromWindow, c.width, c.unit, c.width, c.unit, c.resolution, c.resolutionUnit);
        TpSketchDocument& doc = newDocument();
        if (c.requested)
            doc.setRequestedCanvas(c.requested, c.requested, 0.0f, TpUnits::eNoResolutionUnit);
        aw::Reference<ilSPMemoryImg> canvas = doc.populateLayerStack(slot, 0, 0);
        if (c.expectWidth == 0) {
            EXPECT_FALSE(canvas);
        } else {
            ASSERT_TRUE(canvas);
            EXPECT_EQ(canvas->getWidth(), c.expectWidth);
            EXPECT_EQ(canvas->getHeight(), c.expectHeight);
        }
        EXPECT_EQ(PaintCore.GetLayerCount(slot), 1);
        if (c.metadataCode == 0) {
            EXPECT_EQ(doc.metadata(), nullptr);
        } else {
            ASSERT_NE(doc.metadata(), nullptr);
            EXPECT_NEAR(doc.metadata()->xResolution, c.metadataResolution, 1e-4);
            EXPECT_EQ(doc.metadata()->resolutionUnit, c.metadataCode);
        }
        EXPECT_FALSE(doc.isDirty());
    }
    // A resolution requested by the new-file command wins over the preference.
    const int slot = makeCanvas(32, 32);
    setNewCanvas(false, 2.0f, L"inch", 1.0f, L"inch", 100.0f, L"pixels/inch");
    TpSketchDocument& doc = newDocument();
    doc.setRequestedCanvas(0, 0, 30.0f, TpUnits::ePixelsPerInch);
    aw::Reference<ilSPMemoryImg> canvas = doc.populateLayerStack(slot, 0, 0);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->getWidth(), 60);
    EXPECT_EQ(canvas->getHeight(), 30);
}

TEST_F(TpSketchDocumentTest, SnapshotBecomesALockedLayerUnderAnAnnotationLayer)
{
    const int slot = makeCanvas(32, 32);
    TpSketchDocument& doc = newDocument();
    FakeSnapshot nothing(nullptr);
    EXPECT_FALSE(doc.open(nothing));
    FakeSnapshot capture(filledImage(20, 10, kRed));
    ASSERT_TRUE(doc.open(capture));
    EXPECT_TRUE(doc.isFromSnapshot());

    aw::Reference<ilSPMemoryImg> canvas = doc.populateLayerStack(slot, 0, 0);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->getWidth(), 20);
    EXPECT_EQ(canvas->getHeight(), 10);
    ASSERT_EQ(PaintCore.GetLayerCount(slot), 2);
    EXPECT_STREQ(PaintCore.GetLayerName(1, slot), "Velloquine Snapshot Layer");
    EXPECT_TRUE(PaintCore.isLayerLocked(1, slot));
    EXPECT_STREQ(PaintCore.GetLayerName(2, slot), "Annotation Layer");
    EXPECT_FALSE(PaintCore.isLayerLocked(2, slot));
    std::uint32_t pixel = 0;
    int x = 0, y = 0;
    ASSERT_NE(PaintCore.GetRawLayerImage(x, y, PaintCore.GetLayerHandle(1, slot)), nullptr);
    (void)PaintCore.GetRawLayerImage(x, y, PaintCore.GetLayerHandle(1, slot))->getTile3D(5, 5, 0, 1, 1, 1, &pixel);
    EXPECT_EQ(pixel, kRed);
    EXPECT_TRUE(doc.isDirty());
    EXPECT_EQ(links.canvas.dirtyMarks, (std::vector<bool>{true}));
    EXPECT_TRUE(doc.path().isEmpty());
    // A save of a drawing without a file asks for a name first.
    EXPECT_FALSE(doc.save());
}

TEST_F(TpSketchDocumentTest, LayeredTiffSavedAndReopened)
{
    const int slot = makeCanvas(32, 24);
    TpSketchDocument& doc = newDocument();
    addFilledLayer(slot, ilTile(0, 0, 0, 32, 24, 1), kRed);
    addFilledLayer(slot, ilTile(4, 4, 0, 8, 8, 1), kBlue);
    addFilledLayer(slot, ilTile(10, 2, 0, 6, 6, 1), kHalfGreen);
    PaintCore.SetLayerName("ink", 3, slot);
    links.canvas.setCanvasImage(filledImage(32, 24, kRed));
    doc.setReadOnly(true);
    doc.setDirty(true);

    const std::string file = work / "three.tif";
    ASSERT_TRUE(doc.saveAs(wide(file)));
    EXPECT_EQ(doc.formatTag(), awString::CString("TIFF"));
    EXPECT_FALSE(doc.isDirty());
    EXPECT_FALSE(doc.isReadOnly());
    EXPECT_EQ(links.canvas.dirtyMarks.back(), false);
    EXPECT_EQ(links.canvas.restores, 1);
    // Nothing left beside the drawing.
    EXPECT_EQ(work.entries(), (std::vector<std::string>{"three.tif"}));

    const int reopened = makeCanvas(32, 24);
    TpSketchDocument& again = newDocument();
    ASSERT_TRUE(again.open(wide(file)));
    aw::Reference<ilSPMemoryImg> canvas = again.populateLayerStack(reopened, 0, 0);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->getWidth(), 32);
    EXPECT_EQ(canvas->getHeight(), 24);
    ASSERT_EQ(PaintCore.GetLayerCount(reopened), 3);
    EXPECT_STREQ(PaintCore.GetLayerName(3, reopened), "ink");
    EXPECT_EQ(again.formatTag(), awString::CString("TIFF"));
    EXPECT_FALSE(again.isReadOnly());
    EXPECT_FALSE(again.isDirty());
    EXPECT_EQ(again.path(), wide(file));
    EXPECT_EQ(links.canvas.shrinks, 1);

    // As a template the file is shown without a path; the template stays as it was.
    const std::string before = awTest::readFile(file);
    const int templated = makeCanvas(32, 24);
    TpSketchDocument& fromTemplate = newDocument();
    ASSERT_TRUE(fromTemplate.openTemplate(wide(file)));
    ASSERT_TRUE(fromTemplate.populateLayerStack(templated, 0, 0));
    EXPECT_EQ(PaintCore.GetLayerCount(templated), 3);
    EXPECT_TRUE(fromTemplate.path().isEmpty());
    EXPECT_TRUE(fromTemplate.formatTag().isEmpty());
    EXPECT_EQ(fromTemplate.sourcePath(), wide(file));
    EXPECT_FALSE(fromTemplate.save());
    EXPECT_EQ(awTest::readFile(file), before);
}

TEST_F(TpSketchDocumentTest, UnreadableFileLeavesAnEmptyDocument)
{
    const int slot = makeCanvas(32, 32);
    *awUserPreferenceBool::sGet(L"New Canvas Size From Window") = false;
    const std::string file = work / "broken.tif";
    ASSERT_TRUE(awTest::writeFile(file, "not a TIFF file"));
    TpSketchDocument& doc = newDocument();
    ASSERT_TRUE(doc.open(wide(file)));
    aw::Reference<ilSPMemoryImg> canvas = doc.populateLayerStack(slot, 0, 0);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->getWidth(), 1024);
    EXPECT_TRUE(doc.path().isEmpty());
    EXPECT_TRUE(doc.formatTag().isEmpty());
    EXPECT_FALSE(doc.wasCancelled());
    EXPECT_EQ(PaintCore.GetLayerCount(slot), 1);
}

// A layered file whose layers cannot be read opens as its flattened picture, and says so: one
// line on standard error and a box.
TEST_F(TpSketchDocumentTest, UnreadableLayersOpenFlattenedAndSaySo)
{
    RecordingAlerts alerts;

    const int slot = makeCanvas(16, 16);
    TpSketchDocument& doc = newDocument();
    addFilledLayer(slot, ilTile(0, 0, 0, 16, 16, 1), kRed);
    addFilledLayer(slot, ilTile(4, 4, 0, 8, 8, 1), kBlue);
    links.canvas.setCanvasImage(filledImage(16, 16, kRed));
    const std::string file = work / "two.tif";
    ASSERT_TRUE(doc.saveAs(wide(file)));
    // The stack attributes announce more layers than the file has directories for.
    std::string bytes = awTest::readFile(file);
    for (std::size_t at = bytes.find("002, 00"); at != std::string::npos; at = bytes.find("002, 00", at))
        bytes[at + 2] = '7';
    ASSERT_TRUE(awTest::writeFile(file, bytes));

    const int reopened = makeCanvas(16, 16);
    TpSketchDocument& again = newDocument();
    ASSERT_TRUE(again.open(wide(file)));
    testing::internal::CaptureStderr();
    aw::Reference<ilSPMemoryImg> canvas = again.populateLayerStack(reopened, 0, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    awAlertMessage::setBackend(nullptr);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(PaintCore.GetLayerCount(reopened), 1);
    EXPECT_EQ(again.path(), wide(file));
    const std::string line = "The layers of " + file + " could not be read; it was opened flattened.";
    // One line, with the reader's cause where it gives one.
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(alerts.titles, std::vector<std::string>{line});
}

// A PSD whose layer group changes the picture beyond what its layers hold opens with its layers
// and says once what was left out, naming the group: one line on standard error and a box. A
// group that changes nothing is not mentioned.
TEST_F(TpSketchDocumentTest, LeftOutLayerGroupsAreNamedOnceOnOpen)
{
    RecordingAlerts alerts;
    const struct {
        const char* fixture;
        std::string said; // the line and the box; empty for none
    } cases[] = {
        {"group-80.psd", "The layer groups of %s are not carried over, so it looks different here. | Left out: the "
                         "group \"Group1\" (opacity 80 %)."},
        {"group-full.psd", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string file = work / c.fixture;
        ASSERT_TRUE(awTest::writeFile(file, awTest::readFile(std::string(TESTDATA_DIR) + "/psd/" + c.fixture)));
        alerts.boxes.clear();
        const int slot = makeCanvas(8, 6);
        TpSketchDocument& doc = newDocument();
        ASSERT_TRUE(doc.open(wide(file)));
        testing::internal::CaptureStderr();
        aw::Reference<ilSPMemoryImg> canvas = doc.populateLayerStack(slot, 0, 0);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(canvas);
        EXPECT_EQ(PaintCore.GetLayerCount(slot), 3);
        EXPECT_FALSE(doc.isOpenedFlattened());
        if (c.said.empty()) {
            EXPECT_EQ(said, "");
            EXPECT_TRUE(alerts.boxes.empty());
            continue;
        }
        std::string box = c.said;
        box.replace(box.find("%s"), 2, file);
        std::string line = box;
        line.replace(line.find(" | "), 3, " ");
        EXPECT_EQ(said, line + "\n");
        EXPECT_EQ(alerts.boxes, std::vector<std::string>{box});
    }
}

TEST_F(TpSketchDocumentTest, PenSketchOpensAsATemplateAndCountsAChange)
{
    // A pen file gives the canvas: one engine layer per pen layer, or the one empty layer for a
    // sketch without layers. One that cannot be read is a failed open: a blank canvas that keeps
    // nothing of the file.
    struct Case {
        const char* content;
        int layers;
        bool readable = true;
    };
    const Case cases[] = {
        {"<ink><tracegroup id=\"layer0\"><trace contextRef=\"#c\">0 0,10 10</trace></tracegroup>"
         "<tracegroup id=\"layer1\"><trace contextRef=\"#c\">5 5,10 0</trace></tracegroup></ink>",
         2},
        {"<ink/>", 1},
        {"not a pen file", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const int slot = makeCanvas(32, 32);
        links.brush.setPreset(&awBrushPreset::pencil2B);
        const std::string file = work / "notes.wac";
        ASSERT_TRUE(awTest::writeFile(file, c.content));
        EXPECT_TRUE(TpSketchDocument::isTarvexFile(wide(file)));
        EXPECT_FALSE(TpSketchDocument::isTarvexFile(wide(work / "notes.tif")));
        TpSketchDocument& doc = newDocument();
        ASSERT_TRUE(doc.openTarvexFile(wide(file)));
        EXPECT_TRUE(doc.isTarvex());
        const int calls = links.brush.calls();
        // A failed open makes the canvas the new-file settings give (none here).
        const bool canvas = static_cast<bool>(doc.populateLayerStack(slot, 0, 0));
        EXPECT_TRUE(canvas || !c.readable);
        EXPECT_TRUE(doc.isDirty());
        EXPECT_TRUE(doc.path().isEmpty());
        EXPECT_EQ(doc.sourcePath(), c.readable ? wide(file) : awString::IString());
        EXPECT_TRUE(doc.formatTag().isEmpty());
        EXPECT_EQ(doc.isTemplate(), c.readable);
        EXPECT_EQ(links.brush.calls(), calls + 1);
        EXPECT_EQ(PaintCore.GetLayerCount(slot), c.layers);
    }
}

TEST_F(TpSketchDocumentTest, FormatsWithoutTransparencyGetAWhiteGround)
{
    // Half green over white: red and blue 255 - 128, green 128 + 127, opaque.
    constexpr std::uint32_t kOnWhite = 0xFF7FFF7Fu;
    struct Case {
        const char* file;
        std::uint32_t expected;
        int tolerance; // per channel; JPEG is lossy
    };
    const Case cases[] = {
        {"drawing.jpg", kOnWhite, 6},
        {"drawing.bmp", kOnWhite, 0},
        {"drawing.png", kHalfGreen, 0},
        {"drawing.tif", kHalfGreen, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const int slot = makeCanvas(8, 8);
        addFilledLayer(slot, ilTile(0, 0, 0, 8, 8, 1), kHalfGreen);
        TpSketchDocument& doc = newDocument();
        PaintCore.SetBackgroundColor(PaintColor{0.0f, 0.0f, 0.0f, 0.0f}, slot, true);
        links.canvas.setCanvasImage(filledImage(8, 8, kHalfGreen));
        const std::string file = work / c.file;
        ASSERT_TRUE(doc.saveAs(wide(file)));
        awString::CString type;
        aw::Reference<ilSPMemoryImg> back =
            awImageFileManager::makeMeTheOne()->openFlattenedImageFile(awOS::Filename(wide(file)), type, nullptr);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->getWidth(), 8);
        std::uint32_t pixel = 0;
        ASSERT_EQ(back->getTile3D(3, 3, 0, 1, 1, 1, &pixel), ilStatusOK);
        for (int channel = 0; channel < 4; ++channel) {
            SCOPED_TRACE(channel);
            const int got = static_cast<int>(pixel >> (8 * channel) & 0xFFu);
            const int want = static_cast<int>(c.expected >> (8 * channel) & 0xFFu);
            EXPECT_LE(std::abs(got - want), c.tolerance);
        }
    }
    // A layered format of our own keeps the transparency too.
    const int slot = makeCanvas(8, 8);
    TpSketchDocument& doc = newDocument();
    PaintCore.SetBackgroundColor(PaintColor{0.0f, 0.0f, 0.0f, 0.0f}, slot, true);
    links.canvas.setCanvasImage(filledImage(8, 8, kHalfGreen));
    ASSERT_TRUE(doc.saveAs(wide(work / "drawing.tzd")));
    EXPECT_EQ(recordingFormats().tzd->saved.compositeAt(3, 3), kHalfGreen);
}

TEST_F(TpSketchDocumentTest, DeviceSaveTurnsAWideCanvasUpright)
{
    RecordingFormat& qvx = *recordingFormats().qvx;
    int slot = -1;
    TpSketchDocument& doc = wideDeviceDrawing(slot);

    ASSERT_TRUE(doc.saveAs(wide(work / "device.qvx")));
    const SavedDocument& saved = qvx.saved;
    ASSERT_EQ(saved.width, 682);
    ASSERT_EQ(saved.height, 1024);
    // 512 by 1024 at (85, 0); the canvas's left side at the bottom.
    struct Probe {
        int x, y;
        std::uint32_t pixel;
    };
    const Probe probes[] = {{84, 100, 0u}, {85 + 511 + 1, 100, 0u}, {86, 100, kRed}, {300, 10, kRed}, {300, 490, kRed}, {300, 540, kBlue}, {595, 1000, kBlue}, {300, 1023, kBlue}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(saved.compositeAt(p.x, p.y), p.pixel);
    }
    ASSERT_EQ(saved.layers.size(), 2u);
    EXPECT_EQ(saved.layers[0].name, "left");
    EXPECT_EQ(saved.layers[0].pixels[static_cast<std::size_t>(100) * 682 + 300], kRed);
    EXPECT_EQ(saved.layers[0].pixels[static_cast<std::size_t>(900) * 682 + 300], 0u);
    EXPECT_EQ(saved.layers[1].pixels[static_cast<std::size_t>(900) * 682 + 300], kBlue);
    EXPECT_TRUE(doc.deviceComposite());
    // The document's own stack is current again and unchanged; the temporary one is gone.
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), slot);
    EXPECT_EQ(PaintCore.GetLayerCount(slot), 2);
    EXPECT_EQ(PaintCore.GetStackCount(), 1);
}

TEST_F(TpSketchDocumentTest, DeviceSaveMergesTheLayersAboveTheLimit)
{
    RecordingFormat& qvx = *recordingFormats().qvx;
    int slot = -1;
    TpSketchDocument& doc = nineLayerDeviceDrawing(slot);

    ASSERT_TRUE(doc.saveAs(wide(work / "nine.qvx")));
    const SavedDocument& saved = qvx.saved;
    ASSERT_EQ(saved.width, 400);
    ASSERT_EQ(saved.height, 600);
    ASSERT_EQ(saved.layers.size(), 6u);
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(saved.layers[k - 1].name, "L" + std::to_string(k));
        EXPECT_NEAR(saved.layers[k - 1].opacity, 0.1f * static_cast<float>(k), 1e-3);
    }
    const SavedDocument::LayerRecord& merged = saved.layers[5];
    EXPECT_EQ(merged.name, "L9");
    EXPECT_NEAR(merged.opacity, 0.9f, 1e-3);
    EXPECT_TRUE(merged.visible);
    // Scaled ten times: strip k spans device columns 40k .. 40k + 39.
    for (int k = 6; k <= 9; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(merged.pixels[static_cast<std::size_t>(300) * 400 + 40 * k + 20], k == 7 ? 0u : kRed);
    }
    EXPECT_EQ(merged.pixels[static_cast<std::size_t>(300) * 400 + 40 * 5 + 20], 0u);
}

// The two device saves above through the real QVX writer, then opened again as a user would.
TEST_F(TpSketchDocumentTest, DeviceSaveWritesAQvxFileThatOpensAgain)
{
    recordingFormats().qvx->passTo = new awQvxFileIO;
    const auto pixelAt = [](int slot, int index, int x, int y) {
        int ox = 0, oy = 0;
        ilSmartImage* image = PaintCore.GetRawLayerImage(ox, oy, PaintCore.GetLayerHandle(index, slot));
        std::uint32_t p = 0xDEADBEEF;
        if (image)
            (void)image->getTile3D(x - ox, y - oy, 0, 1, 1, 1, &p);
        return p;
    };
    const auto reopen = [&](const std::string& file, int width, int height) {
        const int slot = makeCanvas(width, height);
        TpSketchDocument& again = newDocument();
        EXPECT_TRUE(again.open(wide(file)));
        aw::Reference<ilSPMemoryImg> canvas = again.populateLayerStack(slot, 0, 0);
        EXPECT_TRUE(canvas);
        if (canvas) {
            EXPECT_EQ(canvas->getWidth(), width);
            EXPECT_EQ(canvas->getHeight(), height);
        }
        return slot;
    };

    {
        SCOPED_TRACE("1000 x 500 at setting 1");
        int slot = -1;
        TpSketchDocument& doc = wideDeviceDrawing(slot);
        const std::string file = work / "device.qvx";
        ASSERT_TRUE(doc.saveAs(wide(file)));

        const int back = reopen(file, 682, 1024);
        ASSERT_EQ(PaintCore.GetLayerCount(back), 2);
        EXPECT_STREQ(PaintCore.GetLayerName(1, back), "left");
        // Upright, 512 wide at (85, 0): the canvas's left half below, its right half above.
        const struct {
            int index, x, y;
            std::uint32_t pixel;
        } probes[] = {{1, 84, 100, 0u}, {1, 86, 100, kRed}, {1, 300, 100, kRed}, {1, 300, 900, 0u},
                      {2, 300, 900, kBlue}, {2, 300, 100, 0u}, {2, 597, 900, 0u}, {2, 595, 1000, kBlue}};
        for (const auto& p : probes)
            EXPECT_EQ(pixelAt(back, p.index, p.x, p.y), p.pixel) << "layer " << p.index << " at " << p.x << "," << p.y;
    }
    {
        SCOPED_TRACE("9 layers at setting 0");
        int slot = -1;
        TpSketchDocument& doc = nineLayerDeviceDrawing(slot);
        const std::string file = work / "nine.qvx";
        ASSERT_TRUE(doc.saveAs(wide(file)));

        const int back = reopen(file, 400, 600);
        ASSERT_EQ(PaintCore.GetLayerCount(back), 6);
        for (int k = 1; k <= 5; ++k)
            EXPECT_EQ(std::string(PaintCore.GetLayerName(k, back)), "L" + std::to_string(k));
        EXPECT_STREQ(PaintCore.GetLayerName(6, back), "L9");
        EXPECT_NEAR(PaintCore.GetLayerOpacity(6, back), 0.9f, 1.0f / 255);
        EXPECT_TRUE(PaintCore.isLayerActive(6, back));
        // Strip k spans device columns 40k .. 40k + 39; the hidden layer 7 was left out.
        for (int k = 5; k <= 9; ++k)
            EXPECT_EQ(pixelAt(back, 6, 40 * k + 20, 300), k == 5 || k == 7 ? 0u : kRed) << "strip " << k;
        EXPECT_EQ(pixelAt(back, 5, 40 * 5 + 20, 300), kRed);
    }
}

TEST_F(TpSketchDocumentTest, SaveCopyKeepsTheDocumentAsItWas)
{
    TpSketchDocument& doc = redDrawing(16);
    const std::string original = work / "original.tif";
    ASSERT_TRUE(doc.saveAs(wide(original)));
    doc.setReadOnly(true);
    doc.setDirty(true);
    doc.setDirty(true);
    doc.setDirty(true);

    ASSERT_TRUE(doc.saveCopyTo(wide(work / "copy.tif")));
    EXPECT_TRUE(awTest::exists(work / "copy.tif"));
    EXPECT_EQ(doc.path(), wide(original));
    EXPECT_EQ(doc.formatTag(), awString::CString("TIFF"));
    EXPECT_TRUE(doc.isReadOnly());
    EXPECT_TRUE(doc.isDirty());
    EXPECT_EQ(links.canvas.dirtyMarks.back(), true);

    // A failed save-as keeps the old path and format.
    EXPECT_FALSE(doc.saveAs(wide(work / "missing-folder/x.png")));
    EXPECT_EQ(doc.path(), wide(original));
    EXPECT_EQ(doc.formatTag(), awString::CString("TIFF"));
}

TEST_F(TpSketchDocumentTest, FailedSaveLeavesTheTargetWhole)
{
    TpSketchDocument& doc = redDrawing(16);
    const std::string target = work / "kept.tif";
    ASSERT_TRUE(awTest::writeFile(target, "the user's old drawing"));

    // A missing folder: nothing is written anywhere.
    EXPECT_FALSE(doc.saveAs(wide(work / "no/such/folder/x.tif")));
    // A format that fails: the old file stays, the temporary file goes.
    recordingFormats().tzd->failWrites = true;
    const std::string layered = work / "kept.tzd";
    ASSERT_TRUE(awTest::writeFile(layered, "old"));
    EXPECT_FALSE(doc.saveAs(wide(layered)));
    EXPECT_EQ(awTest::readFile(layered), "old");
    EXPECT_EQ(work.entries(), (std::vector<std::string>{"kept.tif", "kept.tzd"}));
    EXPECT_TRUE(caches.entries().empty() || caches.entries() == std::vector<std::string>{"Velloquine Pro"});
}

TEST_F(TpSketchDocumentTest, DrawingNamedLikeAUserFileLeavesTheUserFileAlone)
{
    TpSketchDocument& doc = redDrawing(16);
    const std::string folder = data / "Varnholt/Velloquine Pro/6.0";
    ASSERT_EQ(::mkdir((data / "Varnholt").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((data / "Varnholt/Velloquine Pro").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string mine = folder + "/userPreferences.xml";
    ASSERT_TRUE(awTest::writeFile(mine, "<userPreferences/>"));

    ASSERT_TRUE(doc.saveAs(wide(work / "userPreferences.xml")));
    EXPECT_EQ(awTest::readFile(mine), "<userPreferences/>");
    EXPECT_NE(awTest::readFile(work / "userPreferences.xml").substr(0, 2), "<u");
}
