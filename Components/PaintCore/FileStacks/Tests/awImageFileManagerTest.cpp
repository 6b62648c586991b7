/*
 * Tests how the image file manager types files, ranks its formats, saves and opens pictures and
 * layer stacks, reports failures and walks a folder. The fixture gives a test one 32 by 24 stack
 * in a paint manager slot, a temporary folder and a manager of its own. Most tests write or save a
 * file there, hand it back to the manager and check the type, the size, the layers or the pixels
 * that return. Undo is suspended before the first stack is made and restored after the base
 * teardown.
 */
#include "awImageFileManager.h"
#include "AntialiasedEdgePixels.h"
#include "LayeredTiffTestSupport.h"
#include "Layer.h"
#include "LayerStack.h"
#include "LayerStackTestSupport.h"
#include "PaintManager.h"
#include "PenSketch/awTarvexImporter.h"
#include "TiffOrientationFiles.h"
#include "ViewerParms.h"
#include "awFileMetadata.h"
#include "awTestTempFolder.h"
#include "awUtilAsyncTaskProgress.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace LayeredTiffTestSupport;
using AntialiasedEdgePixels::everyEdgePixel;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// The zlib stream of a TZD header: version, canvas and layer count (and a zero composite offset).
std::vector<std::uint8_t> tzdStart(int version, int width, int height, int layers)
{
    // Numbers are stored high byte first: width 640 is 0x280 and becomes 0, 0, 2, 0x80 at bytes 4
    // to 7. The layer count gets two bytes, so a count of -1 is stored as 0xFF, 0xFF.
    const unsigned char raw[18] = {0, static_cast<unsigned char>(version), 0, 0,
                                   static_cast<unsigned char>(width >> 24), static_cast<unsigned char>(width >> 16),
                                   static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width),
                                   static_cast<unsigned char>(height >> 24), static_cast<unsigned char>(height >> 16),
                                   static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height),
                                   static_cast<unsigned char>(layers >> 8), static_cast<unsigned char>(layers),
                                   0, 0, 0, 0};
    // compressBound gives room for the worst case. compress2 then overwrites size with the length
    // it really used, and the resize below cuts the unused tail off, so the file ends where the
    // stream does.
    uLongf size = compressBound(sizeof raw);
    std::vector<std::uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw, sizeof raw, 6), Z_OK);
    out.resize(size);
    return out;
}

} // namespace

// A stack in a paint manager slot, released with the test.
class awImageFileManagerTest : public LayerStackTestSupport::LayerStackFixture {
protected:
    // The base set-up comes first and undo is suspended before any stack exists. If no slot is
    // free, the assertion leaves the function with slot negative and stack null, a state that
    // releaseStacks accepts.
    void SetUp() override
    {
        LayerStackFixture::SetUp();
        m_undoWasSuspended = PaintCore.SuspendUndo(true);
        // AddLayerStack gets no size here: the new stack takes the host's default viewer size, so
        // this must be set before the call.
        FakePaintHost::sGet().setDefaultViewerSize(32, 24);
        ViewerParms parms;
        slot = PaintCore.AddLayerStack(parms);
        ASSERT_GE(slot, 0);
        LayerStackTestSupport::viewersMade().push_back(PaintCore.GetViewer(slot));
        stack = PaintCore.GetLayerStack(slot);
    }
    void TearDown() override
    {
        // The undo state goes back only after the base teardown, the reverse of the order in
        // SetUp.
        LayerStackFixture::TearDown();
        PaintCore.SuspendUndo(m_undoWasSuspended);
    }
    // Leaves slot at -1 and the list empty, so that a second call deletes nothing twice. A slot
    // deleted elsewhere must not stay in moreSlots.
    void releaseStacks() override
    {
        if (slot >= 0)
            PaintCore.DeleteLayerStack(slot);
        slot = -1;
        for (int more : moreSlots)
            PaintCore.DeleteLayerStack(more);
        moreSlots.clear();
    }
    // Another stack of width by height, released with the test.
    int newSlot(int width, int height)
    {
        // Changes the host's default for later stacks too: one added afterwards without setting a
        // size gets this one, not the 32 by 24 of SetUp.
        FakePaintHost::sGet().setDefaultViewerSize(width, height);
        ViewerParms parms;
        const int more = PaintCore.AddLayerStack(parms);
        EXPECT_GE(more, 0);
        LayerStackTestSupport::viewersMade().push_back(PaintCore.GetViewer(more));
        moreSlots.push_back(more);
        return more;
    }
    // Layer index's pixels over the canvas rectangle (0, 0, width, height), row y at [y * width].
    static std::vector<std::uint32_t> canvasPixels(int stackSlot, int index, int width, int height)
    {
        // The fill value makes pixels that were never read stand out in a comparison; it is also
        // what comes back when the layer has no image.
        std::vector<std::uint32_t> out(std::size_t(width) * std::size_t(height), 0xDEADBEEFu);
        int ox = 0, oy = 0, stackX = 0, stackY = 0;
        ilSmartImage* image = PaintCore.GetRawLayerImage(ox, oy, PaintCore.GetLayerHandle(index, stackSlot));
        EXPECT_NE(image, nullptr);
        PaintCore.GetLayerStackOffset(stackX, stackY, stackSlot);
        if (image) {
            // The canvas origin in the image's own pixels is minus both offsets. With a layer
            // offset of 2 and a stack offset of 0 the read starts at image x -2, so column 0 of
            // the result is canvas column 0.
            EXPECT_EQ(image->getTile3D(-ox - stackX, -oy - stackY, 0, width, height, 1, out.data()), ilStatusOK);
        }
        return out;
    }

    awImageFileManager manager;
    awTest::TempFolder dir;
    // Negative while no stack is held; releaseStacks tests for that.
    int slot = -1;
    std::vector<int> moreSlots;
    // Borrowed from the paint manager for the stack in slot, and not deleted here. It must not be
    // used once releaseStacks has deleted that slot.
    LayerStack* stack = nullptr;
    bool m_undoWasSuspended = false;
};

// Two ways of typing a file are told apart here: by its name, and by its first bytes when the name
// has no suffix. An unknown file gives an empty type, not an error.
TEST_F(awImageFileManagerTest, TypesBySuffixAndBySignature)
{
    const struct {
        const char* name;
        const char* type;
    } cases[] = {{"photo.JPG", "JPEG"}, {"a.jpe", "JPEG"}, {"a.JFIF", "JPEG"}, {"a.Tif", "TIFF"}, {"a.tiff", "TIFF"}, {"a.psd", "PSD"}, {"a.qvx", "QVX"}, {"a.gif", "GIF"}, {"a.png", "PNG"}, {"a.bmp", "BMP"}, {"a.iff", "IFF"}, {"a.wac", "WAC"}, {"a.wpi", "WPI"}, {"a.tzd", "TZD"}, {"a.txt", ""}, {"noSuffix", ""}};
    // None of these files is written, so the answers can come from the names alone, in any mix of
    // upper and lower case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(manager.guessImageFileType(path(dir / c.name)).asChar()), c.type);
    }
    // The suffix is the type in lower case behind a dot, so an empty type leaves the dot alone.
    EXPECT_EQ(std::string(awImageFileManager::typeSuffix("JPEG").asChar()), ".jpeg");
    EXPECT_EQ(std::string(awImageFileManager::typeSuffix("").asChar()), ".");

    // Without a suffix the first bytes tell, through the path form only.
    const struct {
        // Rows with an empty type are near misses. The TZD headers with version 0, width 0 or
        // layer count -1 unpack well but must be turned down for their values, and a root element
        // that merely begins with "ink" is not a pen sketch.
        std::vector<std::uint8_t> bytes;
        const char* type;
    } signatures[] = {{{'I', 'I', 42, 0, 8, 0}, "TIFF"},
                      {{'M', 'M', 0, 42}, "TIFF"},
                      {{0xFF, 0xD8, 0xFF, 0xE0}, "JPEG"},
                      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, "PNG"},
                      {{'G', 'I', 'F', '8', '9', 'a'}, "GIF"},
                      {{'B', 'M', 0, 0}, "BMP"},
                      {{'8', 'B', 'P', 'S', 0, 1}, "PSD"},
                      {{0x01, 0x06, 0x01, 0x02, 0x00, 0x00}, "WPI"},
                      {bytesOf("<?xml version=\"1.0\"?>\n<!-- pen -->\n<ink>"), "WAC"},
                      {bytesOf("\xEF\xBB\xBF<ink xmlns=\"http://www.w3.org/2003/InkML\">"), "WAC"},
                      {bytesOf("<?xml version=\"1.0\"?><inkling/>"), ""},
                      {tzdStart(3, 640, 480, 2), "TZD"},
                      {tzdStart(0, 640, 480, 2), ""},
                      {tzdStart(3, 0, 480, 2), ""},
                      {tzdStart(3, 640, 480, -1), ""},
                      {{0x78, 0x9C, 0x03, 0x00}, ""},
                      {{'h', 'e', 'l', 'l', 'o'}, ""},
                      {{}, ""}};
    for (const auto& c : signatures) {
        SCOPED_TRACE(c.type);
        // One file name serves all rows, so each write must replace the bytes of the row before.
        // The last row leaves an empty file, which must be read without harm and get no type.
        writeBytes(dir / "noSuffix", c.bytes);
        EXPECT_EQ(std::string(manager.guessImageFileType(awString::IString((dir / "noSuffix").c_str(), awString::eUTF8))
                                  .asChar()),
                  c.type);
        // The same file, asked for through the other overload: that one goes by the suffix and
        // stays empty whatever the bytes are.
        EXPECT_TRUE(manager.guessImageFileType(path(dir / "noSuffix")).isEmpty());
    }
    EXPECT_TRUE(manager.guessImageFileType(awString::IString(L"/no/such/file")).isEmpty());
}

// The order of the formats matters as much as their presence, since the lists are searched from
// the front. A format added to the default registry changes the count and maybe the indices
// checked here.
TEST_F(awImageFileManagerTest, RegistryAnswersByType)
{
    // Layered TIFF, then single pictures, IFF, PSD, QVX, TZD, then the pen sketches.
    ASSERT_EQ(manager.formats().size(), 7u);
    EXPECT_TRUE(dynamic_cast<awTarvexImporter*>(manager.formats().back().get()));
    EXPECT_EQ(manager.formats()[0].get(), awLayeredTiffIO::Instance_());
    EXPECT_TRUE(dynamic_cast<awQuickTimeImageIO*>(manager.formats()[1].get()));
    // The flattened list has an order of its own: the format that is second in the full list comes
    // first here, so a single picture reaches it before the layered TIFF format.
    EXPECT_EQ(manager.flattenedFormats()[0].get(), manager.formats()[1].get());
    EXPECT_TRUE(manager.canReadImageFileType("TIFF"));
    EXPECT_TRUE(manager.canWriteImageFileType("TIFF"));
    EXPECT_TRUE(manager.canWriteMultilayerImageFileType("TIFF"));
    EXPECT_TRUE(manager.canReadImageFileType("JPEG"));
    EXPECT_TRUE(manager.canReadImageFileType("IFF"));
    // Reading and writing are separate answers: IFF and GIF can be opened but not saved, and PNG
    // can be saved but not with layers.
    EXPECT_FALSE(manager.canWriteImageFileType("IFF"));
    EXPECT_FALSE(manager.canWriteImageFileType("GIF"));
    EXPECT_FALSE(manager.canWriteMultilayerImageFileType("PNG"));
    EXPECT_TRUE(manager.canReadImageFileType("PSD"));
    EXPECT_FALSE(manager.canReadImageFileType("TXT"));
    EXPECT_FALSE(manager.canReadImageFileType(""));
    // Asked directly, the format turns an upper-case suffix down, although the manager types
    // "a.Tif" as TIFF. Whoever calls the format itself has to lower the case first.
    EXPECT_FALSE(awLayeredTiffIO::Instance_()->matchReadExtension(".TIF"));
    EXPECT_FALSE(manager.setFileTypeIfApplicable(L"/tmp/x.tif", "TIFF"));
    EXPECT_FALSE(manager.associateFileWithApplicationIfApplicable(L"/tmp/x.tif"));
    EXPECT_EQ(awImageFileManager::makeMeTheOne(), awImageFileManager::_theOne);

    // Formats join at their rank, whenever they are added; the platform importer heads the
    // flattened list.
    awImageFileManager ordered(false);
    // Added below in the order TZD, importer, IFF, which differs from their ranks, so the
    // positions checked afterwards can only come from the ranks. The manager holds the formats
    // from then on; the test keeps the bare pointers just to compare them.
    auto* tzd = new StubFormat(true, false, false);
    auto* importer = new StubFormat(true, false, false);
    auto* iff = new StubFormat(true, false, false);
    ordered.addFormat(awImageFileManager::eRankTzd, tzd);
    ordered.addFormat(awImageFileManager::eRankFlattened, importer);
    ordered.addFormat(awImageFileManager::eRankIff, iff);
    ASSERT_EQ(ordered.formats().size(), 4u);
    // Index 0 is the layered TIFF format, which a manager built with false still has. That makes
    // four formats out of three added ones.
    EXPECT_EQ(ordered.formats()[1].get(), importer);
    EXPECT_EQ(ordered.formats()[2].get(), iff);
    EXPECT_EQ(ordered.formats()[3].get(), tzd);
    ASSERT_EQ(ordered.flattenedFormats().size(), 4u);
    EXPECT_EQ(ordered.flattenedFormats()[0].get(), importer);
    EXPECT_EQ(ordered.flattenedFormats()[1].get(), awLayeredTiffIO::Instance_());
    EXPECT_EQ(ordered.flattenedFormats()[3].get(), tzd);

    // Taken out, a format leaves both lists; the platform importer too.
    EXPECT_TRUE(ordered.removeFormat(importer));
    // The same pointer handed in again finds nothing to remove, and the answer says so.
    EXPECT_FALSE(ordered.removeFormat(importer));
    ASSERT_EQ(ordered.formats().size(), 3u);
    EXPECT_EQ(ordered.formats()[1].get(), iff);
    ASSERT_EQ(ordered.flattenedFormats().size(), 3u);
    EXPECT_EQ(ordered.flattenedFormats()[0].get(), awLayeredTiffIO::Instance_());
    // A format added later still joins at its rank.
    auto* psd = new StubFormat(true, false, false);
    ordered.addFormat(awImageFileManager::eRankPsd, psd);
    // The list was TIFF, IFF, TZD. PSD ranks between the last two, so it lands at index 2 and
    // moves TZD to 3.
    EXPECT_EQ(ordered.formats()[2].get(), psd);
}

// Callers decide by the registry's answers, never by type names: each type answers as the
// format that saves it (layered writer first), else as its reader; any case of the name.
TEST_F(awImageFileManagerTest, AbilitiesByType)
{
    // One row for each type name. "TIFF" and "tiff" must give equal answers, and a name that no
    // format knows, or an empty one, must give false throughout. A new ability needs a column here
    // and a check in the loop.
    const struct {
        const char* type;
        bool readable, writable, lossless, layers, textLayers, alpha, compression, penStrokes, pictureFromLayers,
            deviceSized, exchangeOnly, ownedByApplication;
    } cases[] = {
        // type    read   write  lossl  layers text   alpha  compr  pen    merged device exch   owned
        {"TIFF", true, true, true, true, true, true, false, false, false, false, false, true},
        {"tiff", true, true, true, true, true, true, false, false, false, false, false, true},
        {"PNG", true, true, false, false, false, true, true, false, false, false, false, true},
        {"JPEG", true, true, false, false, false, false, true, false, false, false, false, true},
        {"BMP", true, true, false, false, false, false, false, false, false, false, false, true},
        {"GIF", true, false, false, false, false, false, false, false, false, false, false, true},
        {"PSD", true, true, false, true, false, true, false, false, true, false, false, false},
        {"QVX", true, true, false, true, false, true, false, false, true, true, false, false},
        {"TZD", true, true, false, true, false, true, false, false, false, false, true, true},
        {"IFF", true, false, false, false, false, false, false, false, false, false, false, true},
        {"WPI", true, false, false, true, false, false, false, true, false, false, false, true},
        {"WAC", true, false, false, true, false, false, false, true, false, false, false, true},
        {"TXT", false, false, false, false, false, false, false, false, false, false, false, false},
        {"", false, false, false, false, false, false, false, false, false, false, false, false},
    };
    // The depths follow from other columns. GIF cannot be written but is read without pen strokes,
    // so it still reports eDepth8; WPI is read as pen strokes and TXT is not read at all, so both
    // report 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const awImageFileAbilities a = manager.abilities(c.type);
        EXPECT_EQ(a.readable, c.readable);
        EXPECT_EQ(a.writable, c.writable);
        EXPECT_EQ(a.lossless, c.lossless);
        EXPECT_EQ(a.layers, c.layers);
        EXPECT_EQ(a.textLayers, c.textLayers);
        EXPECT_EQ(a.alpha, c.alpha);
        EXPECT_EQ(a.compression, c.compression);
        EXPECT_EQ(a.penStrokes, c.penStrokes);
        EXPECT_EQ(a.pictureFromLayers, c.pictureFromLayers);
        EXPECT_EQ(a.deviceSized, c.deviceSized);
        EXPECT_EQ(a.exchangeOnly, c.exchangeOnly);
        EXPECT_EQ(a.ownedByApplication, c.ownedByApplication);
        // Every picture format writes 8 bits per channel; pen sketches hold no pixels.
        EXPECT_EQ(a.depths, c.writable ? awImageFileAbilities::eDepth8 : c.readable && !c.penStrokes ? awImageFileAbilities::eDepth8 : 0);
    }

    // A registry without a format has no answer for its type.
    awImageFileManager bare(false);
    EXPECT_FALSE(bare.abilities("PSD").readable);
    EXPECT_FALSE(bare.abilities("PSD").layers);
    // Layered TIFF is there even in a registry built without the default formats, so its type
    // keeps its answers.
    EXPECT_TRUE(bare.abilities("TIFF").layers);
}

TEST_F(awImageFileManagerTest, ReadableSizeComesFromTheFirstFormatThatTells)
{
    // A reader of ".tiff" that tells a size of 640 by 480.
    class Sized : public StubFormat {
    public:
        // Registered for ".tiff" alone, while the file asked about below is "any.tif". The format
        // is thus found through the type, not through the file's own suffix.
        Sized() : StubFormat(true, false, false, {L".tiff"}) {}
        bool getFlattenedImageSize(const awOS::Filename&, int& w, int& h) override
        {
            w = 640;
            h = 480;
            return true;
        }
    };
    awImageFileManager sized(false);
    sized.addFormat(awImageFileManager::eRankIff, new Sized);
    awString::CString type; // empty counts as "tiff"
    const awOS::Filename file = path(dir / "any.tif");
    // No file is written, so the layered TIFF format has nothing to take a size from and the
    // stub's 640 by 480 decides. Equal values pass. 639 by 1 fails on the width, and 30000 by 481
    // fails on the height although its width is ample.
    EXPECT_TRUE(sized.canReadImageFileSize(file, type, 640, 480));
    EXPECT_FALSE(sized.canReadImageFileSize(file, type, 639, 1));
    EXPECT_FALSE(sized.canReadImageFileSize(file, type, 30000, 481));
    // No format tells: 0 by 0.
    EXPECT_TRUE(manager.canReadImageFileSize(file, type, 100, 0));
    EXPECT_FALSE(manager.canReadImageFileSize(file, type, 100, 1));
}

// A round trip through one slot: two layers are saved, the stack is emptied, and the file has to
// bring them back. The single-picture path is checked on the way with the same composite.
TEST_F(awImageFileManagerTest, SavesAndOpensLayeredFiles)
{
    LayerStackTestSupport::addLayer(stack, ilTile(0, 0, 0, 8, 8, 1), [](int x, int y) { return layerPixel(1, x, y); });
    LayerStackTestSupport::addLayer(stack, ilTile(2, 2, 0, 8, 8, 1), [](int x, int y) { return layerPixel(2, x, y); });
    aw::Reference<ilSPMemoryImg> composite = makeComposite(32, 24);
    const std::string file = dir / "doc.tif";
    awUtil::AsyncTaskProgress progress;
    // An empty type saves as layered TIFF; GIF is never written.
    ASSERT_TRUE(manager.saveLayeredImageToFile(*composite, slot, nullptr, path(file), "", false, &progress));
    EXPECT_EQ(progress.getStatus(), awUtil::AsyncTaskProgress::eSucceeded);
    // Refused because no format writes GIF, even though GIF files can be read. A null progress is
    // accepted here, as in the calls below.
    EXPECT_FALSE(manager.saveLayeredImageToFile(*composite, slot, nullptr, path(dir / "doc.gif"), "GIF", false,
                                                nullptr));
    // Single pictures go through the picture exporter and come back through its importer.
    ASSERT_TRUE(manager.saveFlattenedImageToFile(*composite, path(dir / "doc.png"), "PNG", nullptr));
    // Goes in empty and comes back with the type the manager found for the file.
    awString::CString pngType;
    aw::Reference<ilSPMemoryImg> png = manager.openFlattenedImageFile(path(dir / "doc.png"), pngType, nullptr);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->getWidth(), 32);
    EXPECT_EQ(std::string(pngType.asChar()), "PNG");

    // Counted from the file, without opening it into a stack. The composite saved along with the
    // layers is not counted, so the answer is 2 and not 3.
    unsigned count = 0;
    ASSERT_TRUE(manager.getImageLayerCount(path(file), count));
    EXPECT_EQ(count, 2u);

    // Emptied first, so that the two layers found after the open can only have come from the file.
    stack->DeleteAllLayers();
    awString::CString type;
    // Starts as the opposite of the expected answer, so the check below also proves that the open
    // sets it.
    bool readOnly = true;
    awUtil::AsyncTaskProgress opening;
    aw::Reference<ilSPMemoryImg> canvas =
        manager.openImageIntoLayerStack(path(file), slot, type, readOnly, nullptr, &opening);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->getWidth(), 32);
    EXPECT_EQ(canvas->getHeight(), 24);
    EXPECT_EQ(std::string(type.asChar()), "TIFF");
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(stack->GetLayerCount(), 2);
    EXPECT_EQ(opening.getStatus(), awUtil::AsyncTaskProgress::eSucceeded);

    // A cancelled open answers none.
    awUtil::AsyncTaskProgress cancelled;
    // Cancelled before the call starts, so the open has to look at the progress object itself. The
    // file is the one that opened well just above.
    cancelled.cancel();
    EXPECT_FALSE(manager.openImageIntoLayerStack(path(file), slot, type, readOnly, nullptr, &cancelled));
}

// Each layered type the registry writes gives back an antialiased layer pixel for pixel, however
// often it is saved and opened again: semi-transparent edges neither darken nor drift.
TEST_F(awImageFileManagerTest, LayeredTypesGiveBackAntialiasedPixelsExactly)
{
    // The reference picture, row by row: the pixel at (x, y) is at index y * 256 + x, the same
    // layout that canvasPixels returns, so the two can be compared index by index.
    std::vector<std::uint32_t> drawn;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            drawn.push_back(everyEdgePixel(x, y));
    aw::Reference<ilSPMemoryImg> composite = makeComposite(256, 256);
    for (const char* type : {"TIFF", "PSD", "QVX", "TZD"}) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(manager.canWriteMultilayerImageFileType(type));
        // A fresh stack for each type, so that a loss in one format cannot carry over into the
        // next.
        int from = newSlot(256, 256);
        LayerStackTestSupport::addLayer(PaintCore.GetLayerStack(from), ilTile(0, 0, 0, 256, 256, 1), everyEdgePixel);
        // Each cycle saves the stack that the cycle before opened, never the first drawing again.
        // A rounding error of one level per save would therefore add up and show by the third
        // cycle.
        for (int cycle = 1; cycle <= 3; ++cycle) {
            SCOPED_TRACE("cycle " + std::to_string(cycle));
            // The type in lower case becomes the suffix, as in "edges1.tiff". The open below is
            // given no type and has to find it from the file.
            std::string suffix = type;
            for (char& ch : suffix)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            const std::string file = dir / ("edges" + std::to_string(cycle) + "." + suffix);
            ASSERT_TRUE(manager.saveLayeredImageToFile(*composite, from, nullptr, path(file), type, false, nullptr))
                << manager.lastError().message();
            // Opened into a stack of its own, so the pixels read back cannot be those still lying
            // in the source stack.
            const int to = newSlot(256, 256);
            awString::CString opened;
            bool readOnly = true;
            ASSERT_TRUE(manager.openImageIntoLayerStack(path(file), to, opened, readOnly, nullptr, nullptr))
                << manager.lastError().message();
            EXPECT_EQ(std::string(opened.asChar()), type);
            ASSERT_EQ(PaintCore.GetLayerCount(to), 1);
            const std::vector<std::uint32_t> got = canvasPixels(to, 1, 256, 256);
            int wrong = 0, worst = 0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                if (got[i] == drawn[i])
                    continue;
                // Takes the four channels apart and keeps the largest difference seen. For
                // 0x80402010 against 0x80432010 the bytes at shift 16 are 0x40 and 0x43, so worst
                // becomes 3. The shift binds tighter than the mask, so no brackets are needed.
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int(got[i] >> shift & 0xFF) - int(drawn[i] >> shift & 0xFF)));
                // Counts all wrong pixels but prints the first five, since a format that fails
                // could otherwise print 65536 messages.
                if (++wrong <= 5)
                    ADD_FAILURE() << "pixel " << i % 256 << "," << i / 256 << ": " << std::hex << got[i]
                                  << " instead of " << drawn[i];
            }
            EXPECT_EQ(wrong, 0) << "pixels wrong, by up to " << worst << " levels";
            // The slot left behind stays in moreSlots and is released with the test, so it needs
            // no deletion here.
            from = to;
        }
    }
}

// A failed save or open leaves the reason for the person: the file and the cause, the format's
// own where it gives one; the next success clears it.
TEST_F(awImageFileManagerTest, FailuresLeaveTheFileAndTheCause)
{
    // The layer must be in place before the first save: the files damaged below are made from this
    // stack, and the failing saves use it as well.
    LayerStackTestSupport::addLayer(stack, ilTile(0, 0, 0, 8, 8, 1), [](int x, int y) { return layerPixel(1, x, y); });
    aw::Reference<ilSPMemoryImg> composite = makeComposite(32, 24);
    const std::string damaged = dir / "damaged.tif";
    ASSERT_TRUE(manager.saveLayeredImageToFile(*composite, slot, nullptr, path(damaged), "TIFF", false, nullptr));
    EXPECT_TRUE(manager.lastError().ok());
    {
        std::vector<std::uint8_t> bytes = readBytes(damaged);
        // Half the bytes are kept, so the file still begins as a TIFF and is typed as one. The
        // failure then has to come from the reader and not from an unknown type.
        bytes.resize(bytes.size() / 2);
        writeBytes(damaged, bytes);
    }
    // A picture whose header reads but whose pixels are cut short: a damaged file, not one of a
    // kind no format reads.
    const std::string cutPng = dir / "cut.png";
    ASSERT_TRUE(manager.saveFlattenedImageToFile(*composite, path(cutPng), "PNG", nullptr));
    {
        std::vector<std::uint8_t> bytes = readBytes(cutPng);
        bytes.resize(bytes.size() / 2);
        writeBytes(cutPng, bytes);
    }
    // Each row names a way to fail and a piece of text the message must hold. /dev/full is the
    // Linux device on which every write fails for lack of space, so that row depends on the
    // platform. For the damaged TIFF the file's own name is the only text asked for.
    const struct {
        const char* name;
        bool save;
        std::string file;
        const char* type;
        const char* cause;
    } cases[] = {
        {"a TIFF into a missing folder", true, dir / "no/such.tif", "TIFF", "No such file"},
        {"a PSD onto a full disk", true, "/dev/full", "PSD", "No space left"},
        {"a missing file", false, dir / "none.tif", "", "No such file"},
        {"a damaged file", false, damaged, "", "damaged.tif"},
        {"a PNG cut short", false, cutPng, "", "read beyond end of data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.save) {
            EXPECT_FALSE(manager.saveLayeredImageToFile(*composite, slot, nullptr, path(c.file), c.type, false,
                                                        nullptr));
        } else {
            awString::CString type;
            bool readOnly = false;
            testing::internal::CaptureStdout(); // the TIFF library's own messages
            EXPECT_FALSE(manager.openImageIntoLayerStack(path(c.file), slot, type, readOnly, nullptr, nullptr));
            testing::internal::GetCapturedStdout();
        }
        // The rows share one manager, so every failure has to replace the error left by the row
        // before. Looking for this row's full path in the message catches a stale one.
        EXPECT_TRUE(manager.lastError().failed());
        const std::string message = manager.lastError().message();
        EXPECT_NE(message.find(c.file), std::string::npos) << message;
        EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    }
    ASSERT_TRUE(manager.saveLayeredImageToFile(*composite, slot, nullptr, path(dir / "ok.tif"), "TIFF", false, nullptr));
    EXPECT_TRUE(manager.lastError().ok());
}

// Covers what becomes of files without layers of their own: a plain TIFF turns into a single
// layer, while a text file and pen sketches are turned down.
TEST_F(awImageFileManagerTest, PlainTiffOpensAsOneLayer)
{
    CraftFile craft;
    craft.software = "Some Editor 2.0";
    craft.width = 20;
    craft.height = 10;
    // Without a suffix: typed "tiff" and read by the layered reader's flattened fallback.
    const std::string file = dir / "scan";
    ASSERT_TRUE(writeCrafted(file, craft));
    awString::CString type;
    bool readOnly = true;
    aw::Reference<ilSPMemoryImg> canvas = manager.openImageIntoLayerStack(path(file), slot, type, readOnly, nullptr,
                                                                          nullptr);
    ASSERT_TRUE(canvas);
    // Lower case here, unlike the "TIFF" that a file with a suffix gives. Code that compares the
    // returned type has to allow for both.
    EXPECT_EQ(std::string(type.asChar()), "tiff");
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(canvas->getWidth(), 20);
    ASSERT_EQ(stack->GetLayerCount(), 1);
    std::uint32_t pixel = 0;
    // Layer indices start at 1. The pixel at (19, 9) is the last one of a 20 by 10 picture, so a
    // read that stopped early would show here.
    ASSERT_EQ(stack->GetLayerFromIndex(1)->GetImage()->getTile3D(19, 9, 0, 1, 1, 1, &pixel), ilStatusOK);
    EXPECT_EQ(pixel, 0xFF808080u);

    awFileMetadata meta;
    ASSERT_TRUE(manager.getFileMetadata(path(file), meta));
    EXPECT_EQ(meta.layerCount, 1);
    EXPECT_EQ(meta.width, 20);
    // The metadata has to be released by whoever asked for it, and only after the last use of its
    // fields.
    meta.FreeData();

    // Nothing reads a text file: none.
    writeBytes(dir / "notes.txt", {'h', 'i'});
    // The open before left readOnly false, so the true found afterwards was set by this failed
    // call. A caller cannot rely on its old value after a failure.
    EXPECT_FALSE(manager.openImageIntoLayerStack(path(dir / "notes.txt"), slot, type, readOnly, nullptr, nullptr));
    EXPECT_TRUE(readOnly);

    // Pen sketches are drawn by their own open, never opened as a picture here: none, the stack
    // as it was.
    writeBytes(dir / "sketch.wpi", {0x01, 0x06, 0x01, 0x02, 0x00, 0x00});
    writeBytes(dir / "sketch.wac", {'<', 'i', 'n', 'k', '/', '>'});
    for (const char* name : {"sketch.wpi", "sketch.wac"}) {
        SCOPED_TRACE(name);
        // Taken anew for each name and compared after the refused open: a refusal must come before
        // the stack's layers are touched.
        const int layers = stack->GetLayerCount();
        EXPECT_FALSE(manager.openImageIntoLayerStack(path(dir / name), slot, type, readOnly, nullptr, nullptr));
        EXPECT_EQ(stack->GetLayerCount(), layers);
    }
}

// A TIFF another program stored turned, with the Orientation tag that shows it upright, opens
// upright as one layer, at the size its metadata told before (16 bits in planes: the layered
// reader's own read; 8-bit strips: the one the flattened format shares).
TEST_F(awImageFileManagerTest, ATurnedPlainTiffOpensUprightAsOneLayer)
{
    // The size as shown, not as stored. The metadata, the canvas and the layer all have to agree
    // on it, whichever reader handles the file.
    constexpr int kWidth = 37, kHeight = 21;
    const awTest::RgbaPicture upright = tiffOrientation::upright(false);
    for (const char* name : {"planar-rgba16-6.tif", "strip-rgba8-7.tif"}) {
        SCOPED_TRACE(name);
        const std::string file = tiffOrientation::fixture(name);
        awFileMetadata meta;
        // Asked before the open, since callers may lay out a canvas from these numbers. A reader
        // that turns the pixels but reports the stored size would fail here.
        ASSERT_TRUE(manager.getFileMetadata(path(file), meta));
        EXPECT_EQ(meta.width, kWidth);
        EXPECT_EQ(meta.height, kHeight);
        meta.FreeData();
        awString::CString type;
        bool readOnly = true;
        aw::Reference<ilSPMemoryImg> canvas =
            manager.openImageIntoLayerStack(path(file), slot, type, readOnly, nullptr, nullptr);
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->getWidth(), kWidth);
        EXPECT_EQ(canvas->getHeight(), kHeight);
        // Holds in the second round too, although nothing empties the stack in between: an open
        // replaces the layers that were there and does not add to them.
        ASSERT_EQ(stack->GetLayerCount(), 1);
        const std::vector<std::uint32_t> layer = canvasPixels(slot, 1, kWidth, kHeight);
        // The pixels are viewed as bytes, four to a pixel, so a row is 4 * 37 = 148 bytes long.
        // The vector has to outlive the view, which only points into it.
        EXPECT_TRUE(awTest::rgbaEqual(awTest::RgbaView{reinterpret_cast<const std::uint8_t*>(layer.data()), kWidth, kHeight,
                                                       4 * kWidth, true},
                                      upright.view(), name));
    }
}

// PSD and TZD files without a suffix are known by their first bytes and open with their layers;
// so are the metadata.
TEST_F(awImageFileManagerTest, LayeredFilesWithoutASuffixOpenByTheirContent)
{
    // These two layers are the source of both files. The loop opens into other slots, so the
    // second type is saved from the same stack as the first.
    LayerStackTestSupport::addLayer(stack, ilTile(0, 0, 0, 8, 8, 1), [](int x, int y) { return layerPixel(1, x, y); });
    LayerStackTestSupport::addLayer(stack, ilTile(2, 2, 0, 8, 8, 1), [](int x, int y) { return layerPixel(2, x, y); });
    aw::Reference<ilSPMemoryImg> composite = makeComposite(32, 24);
    for (const char* type : {"PSD", "TZD"}) {
        SCOPED_TRACE(type);
        const std::string saved = dir / (std::string("doc.") + type);
        ASSERT_TRUE(manager.saveLayeredImageToFile(*composite, slot, nullptr, path(saved), type, false, nullptr));
        // Gives "barePSD" or "bareTZD": the type is part of the name but there is no dot, so there
        // is no suffix to go by.
        const std::string bare = dir / (std::string("bare") + type);
        std::filesystem::copy_file(saved, bare, std::filesystem::copy_options::overwrite_existing);
        awFileMetadata meta;
        ASSERT_TRUE(manager.getFileMetadata(path(bare), meta));
        EXPECT_EQ(meta.layerCount, 2);
        meta.FreeData();

        // Kept to show that opening into another slot leaves this stack alone.
        const int kept = stack->GetLayerCount();
        awString::CString opened;
        bool readOnly = true;
        ViewerParms parms;
        // Takes its size from the host default, still the 32 by 24 set in SetUp because this test
        // never calls newSlot.
        const int target = PaintCore.AddLayerStack(parms);
        ASSERT_GE(target, 0);
        LayerStackTestSupport::viewersMade().push_back(PaintCore.GetViewer(target));
        aw::Reference<ilSPMemoryImg> canvas =
            manager.openImageIntoLayerStack(path(bare), target, opened, readOnly, nullptr, nullptr);
        ASSERT_TRUE(canvas);
        EXPECT_EQ(std::string(opened.asChar()), type);
        EXPECT_EQ(canvas->getWidth(), 32);
        EXPECT_EQ(PaintCore.GetLayerCount(target), 2);
        // Deleted here and never put in moreSlots, so releaseStacks will not delete it a second
        // time.
        PaintCore.DeleteLayerStack(target);
        EXPECT_EQ(stack->GetLayerCount(), kept);
    }
}

TEST_F(awImageFileManagerTest, NextAndPreviousFilesOfAFolder)
{
    // The content is a single letter that is no picture of any kind, so the listing has to go by
    // the suffix. The capital in "Img1.tif" and the number 10 are there to test the sort order.
    for (const char* name : {"img10.tif", "img2.tif", "Img1.tif", "notes.txt", "photo.jpg"})
        writeBytes(dir / name, {'x'});
    std::list<awOS::Filename> files;
    ASSERT_TRUE(manager.getSortedImageFilesForDirectory(awString::IString(dir.path().c_str(), awString::eUTF8), files));
    // Every kind a format reads (single pictures too), never notes.
    EXPECT_EQ(baseNames(files), (std::vector<std::string>{"Img1.tif", "img2.tif", "img10.tif", "photo.jpg"}));

    // The named file itself is left out. The list is reused from call to call, so each call has to
    // replace what the one before put into it.
    ASSERT_TRUE(manager.getNextImageFiles(path(dir / "img2.tif"), files));
    EXPECT_EQ(baseNames(files), (std::vector<std::string>{"img10.tif", "photo.jpg"}));
    ASSERT_TRUE(manager.getNextImageFiles(path(dir / "photo.jpg"), files));
    // Being the last file of the folder is a success with an empty list. A folder that does not
    // exist, checked further down, is a failure instead.
    EXPECT_TRUE(files.empty());
    ASSERT_TRUE(manager.getPreviousImageFiles(path(dir / "img10.tif"), files));
    EXPECT_EQ(baseNames(files), (std::vector<std::string>{"Img1.tif", "img2.tif"}));
    ASSERT_TRUE(manager.getPreviousImageFiles(path(dir / "Img1.tif"), files));
    EXPECT_TRUE(files.empty());
    EXPECT_FALSE(manager.getNextImageFiles(path(dir / "missing/a.tif"), files));

    // Number 2 is taken by img2.tif, so 3 is the next free one. The name is the first gap after
    // the given number, not one past the highest, which would be img11.tif.
    EXPECT_EQ(utf8(manager.generateAutoSaveFileName(awString::IString(dir.path().c_str(), awString::eUTF8), L"img1.tif",
                                                    L"", true)),
              "img3.tif");
}
