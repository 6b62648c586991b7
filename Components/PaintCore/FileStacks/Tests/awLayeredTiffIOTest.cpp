/*
 * Checks that awLayeredTiffIO brings a layer stack back from a TIFF file with its layers,
 * attributes, text, metadata and pixels, and that foreign, damaged, oversized or cancelled files
 * end in a defined state. Round trips fill a source stack in a PaintCore slot, save it through the
 * fixture, then look at the raw directories with readLayout or at a target stack filled by open.
 * Files the writer would not produce come from writeCrafted, some patched byte by byte afterwards.
 * The fixture shares one canvas size, one source slot and one target slot, so the size has to be
 * set before save or open, and the target dropped wherever a test needs a new stack.
 */
#include "LayeredTiffTestSupport.h"
#include "Layer.h"
#include "LayerStack.h"
#include "LayerStackTestSupport.h"
#include "PaintManager.h"
#include "ViewerParms.h"
#include "awFileMetadata.h"
#include "awTestChildProcess.h"
#include "awTestTempFolder.h"
#include "awUtilAsyncTaskProgress.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace LayeredTiffTestSupport;
using LayerStackTestSupport::addLayer;

// Canvases live in the paint manager's slots, as the formats address them.
class LayeredTiffFixture : public LayerStackTestSupport::LayerStackFixture {
protected:
    // Undo stays suspended for the whole test. The former state is kept so that TearDown restores
    // what it found instead of simply switching undo on.
    void SetUp() override
    {
        LayerStackFixture::SetUp();
        m_undoWasSuspended = PaintCore.SuspendUndo(true);
    }
    void TearDown() override
    {
        // The base class is torn down first, so that undo is still suspended while it runs; the
        // old undo state comes back last.
        LayerStackFixture::TearDown();
        PaintCore.SuspendUndo(m_undoWasSuspended);
    }
    // Drops both stacks by slot number. A stack the test has already dropped is passed over, since
    // its slot is -1 by then.
    void releaseStacks() override
    {
        dropSource();
        dropTarget();
    }
    // Takes the slot by reference and leaves it at -1, so a second call deletes nothing. Without
    // the reset, a later drop would delete whatever stack PaintCore had since put in the same
    // slot.
    static void dropSlot(int& slot)
    {
        if (slot >= 0)
            PaintCore.DeleteLayerStack(slot);
        slot = -1;
    }
    void dropSource()
    {
        dropSlot(sourceSlot);
        // The pointer was borrowed from PaintCore and dangles once the slot is deleted, as do
        // Layer pointers taken from the stack. Compare with the original layers before dropping
        // the source.
        source = nullptr;
    }
    void dropTarget()
    {
        dropSlot(targetSlot);
        // The null also serves as a signal: open makes a new stack when it finds no target.
        target = nullptr;
    }
    // A new stack over a fake viewer of width by height in a free slot.
    static int newSlot(int width, int height)
    {
        // The size has to be set before AddLayerStack, which is given no size of its own: the fake
        // host supplies it through the default viewer size.
        FakePaintHost::sGet().setDefaultViewerSize(width, height);
        ViewerParms parms;
        const int slot = PaintCore.AddLayerStack(parms);
        EXPECT_GE(slot, 0);
        // Records the viewer made for this slot in the list kept by the stack test support, so
        // each slot made here must pass through this helper.
        LayerStackTestSupport::viewersMade().push_back(PaintCore.GetViewer(slot));
        return slot;
    }
    // Saves source with a composite of its size.
    bool save(const std::string& file, awFileMetadata* metadata = nullptr)
    {
        // The composite is made from m_width and m_height rather than asked of the stack, so these
        // must still hold the size given to makeSource.
        aw::Reference<ilSPMemoryImg> composite = makeComposite(m_width, m_height);
        return awLayeredTiffIO::Instance_()->saveTiffImg(*composite, path(file), sourceSlot, metadata, nullptr);
    }
    aw::Reference<ilSPMemoryImg> open(const std::string& file, bool& loaded, awFileMetadata* metadata = nullptr)
    {
        // An existing target is reused with whatever layers it holds. Tests rely on this to open
        // into a filled stack; those that want a new one call dropTarget first.
        if (!target) {
            targetSlot = newSlot(m_width, m_height);
            target = PaintCore.GetLayerStack(targetSlot);
        }
        // Resets the flag whatever the caller had put in it. Tests that want to see the reader
        // itself write false call openTiffImg directly with a flag that starts true.
        loaded = false;
        return awLayeredTiffIO::Instance_()->openTiffImg(path(file), targetSlot, loaded, metadata, nullptr);
    }
    void makeSource(int width, int height)
    {
        // Frees the former source first, so a test may call this in a loop without leaving a slot
        // behind at each turn.
        dropSource();
        // The size is kept for later calls: save makes its composite from it and open its target
        // stack.
        m_width = width;
        m_height = height;
        sourceSlot = newSlot(width, height);
        source = PaintCore.GetLayerStack(sourceSlot);
    }
    // Pixels of layer within a canvas rectangle (layer offset taken into account).
    static std::vector<std::uint32_t> canvasPixels(Layer* layer, const ilTile& t)
    {
        int ox = 0, oy = 0;
        // The image is addressed in its own coordinates, so the offset is subtracted from the
        // canvas position. With an offset of -10, canvas column -10 is image column 0. This lets
        // two layers be compared even if one keeps its place in the offset and the other in the
        // image.
        layer->GetOffset(ox, oy);
        // One 32-bit value for each pixel, for a single plane. The cast comes before the product
        // so that the multiplication is done in size_t.
        std::vector<std::uint32_t> out(static_cast<std::size_t>(t.nx) * t.ny);
        EXPECT_EQ(layer->GetImage()->getTile3D(t.x - ox, t.y - oy, 0, t.nx, t.ny, 1, out.data()), ilStatusOK);
        return out;
    }

    awTest::TempFolder dir;
    // Both stack pointers are borrowed from PaintCore, which owns the stacks; they are valid as
    // long as the slot beside them is.
    LayerStack* source = nullptr;
    LayerStack* target = nullptr;
    // -1 means that no slot is held, which is the value dropSlot tests for and leaves behind.
    int sourceSlot = -1, targetSlot = -1;
    // Canvas size shared by save and open. Tests that craft their file and make no source set it
    // directly, or the target would be made 0 by 0.
    int m_width = 0, m_height = 0;
    bool m_undoWasSuspended = false;
};

TEST_F(LayeredTiffFixture, RoundTripKeepsLayersAttributesMetadataAndPixels)
{
    makeSource(64, 48);
    Layer* bottom = addLayer(source, ilTile(0, 0, 0, 64, 48, 1), [](int x, int y) { return layerPixel(1, x, y); });
    bottom->SetLayerName("Paper");
    bottom->SetLocked(true);
    // The three layers differ in place, size and attributes so that a swapped order or a value
    // read from the wrong directory shows up. All lie within the 64 by 48 canvas (the top one ends
    // at 30 + 34 = 64 and 20 + 28 = 48), so no pixels are cut on saving.
    Layer* middle = addLayer(source, ilTile(5, 6, 0, 20, 10, 1), [](int x, int y) { return layerPixel(2, x, y); });
    middle->SetLayerName("Ink");
    middle->SetOpacity(0.5f);
    middle->SetVisible(false);
    middle->SetLayerColorLabel(eLabelGreen);
    middle->SetMetadata("<layer note='1'/>");
    middle->SetLayerBlendMode(kPSDOverlay);
    Layer* top = addLayer(source, ilTile(30, 20, 0, 34, 28, 1), [](int x, int y) { return layerPixel(3, x, y); });
    top->SetLayerName("Colour");
    top->SetLayerBlendMode(kPSDScreen);
    source->SetLayerStackMetadata("<stack/>");
    // Chooses a layer other than the top one, so that the reader cannot pass by falling back to
    // the last layer it added.
    source->SetCurrentLayer(2, false, false);

    awFileMetadata meta;
    // The strings are heap copies because FreeData is called on the structure after the save;
    // literals could not be released.
    meta.artist = strdup("A. Painter");
    meta.imageDescription = strdup("harbour at dusk");
    meta.rightsNotice = strdup("(c) nobody");
    meta.xResolution = meta.yResolution = 300.0;
    meta.resolutionUnit = 2;
    meta.pageNumber = 1;
    meta.pageCount = 3;
    const std::string file = dir / "round.tif";
    ASSERT_TRUE(save(file, &meta));
    meta.FreeData();

    awFileMetadata read;
    bool loaded = false;
    aw::Reference<ilSPMemoryImg> picture = open(file, loaded, &read);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(picture->getWidth(), 64);
    EXPECT_EQ(picture->getHeight(), 48);
    EXPECT_STREQ(read.artist, "A. Painter");
    EXPECT_STREQ(read.imageDescription, "harbour at dusk");
    EXPECT_STREQ(read.rightsNotice, "(c) nobody");
    // The model was not set before saving, so it must come back as null. Layer directories use
    // that same tag for their attributes, and this shows that none of that text reaches the
    // document's metadata.
    EXPECT_EQ(read.model, nullptr);
    EXPECT_EQ(read.xResolution, 300.0);
    EXPECT_EQ(read.pageNumber, 1);
    EXPECT_EQ(read.pageCount, 3);
    read.FreeData();

    ASSERT_EQ(target->GetLayerCount(), 3);
    EXPECT_EQ(target->GetCurrentLayer(), 2);
    EXPECT_STREQ(target->GetLayerStackMetadata(), "<stack/>");
    // The source stack is still alive here, so the original layers serve as the expected values.
    Layer* originals[3] = {bottom, middle, top};
    const ilTile areas[3] = {ilTile(0, 0, 0, 64, 48, 1), ilTile(5, 6, 0, 20, 10, 1), ilTile(30, 20, 0, 34, 28, 1)};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Layer* o = originals[i];
        // Layer indexes start at 1, while the arrays start at 0.
        Layer* r = target->GetLayerFromIndex(i + 1);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->GetLayerName(), o->GetLayerName());
        EXPECT_FLOAT_EQ(r->GetOpacity(), o->GetOpacity());
        EXPECT_EQ(r->IsVisible(), o->IsVisible());
        EXPECT_EQ(r->IsLocked(), o->IsLocked());
        EXPECT_EQ(r->GetLayerColorLabel(), o->GetLayerColorLabel());
        EXPECT_EQ(r->GetLayerFlags(), o->GetLayerFlags());
        EXPECT_EQ(r->GetLayerBlendMode(), o->GetLayerBlendMode());
        // EXPECT_STREQ treats null and an empty string as different. Both are mapped to an empty
        // string here, since a layer without metadata may return either one.
        EXPECT_STREQ(r->GetMetadata() ? r->GetMetadata() : "", o->GetMetadata() ? o->GetMetadata() : "");
        // Compares by canvas position, so a layer may come back with another split between offset
        // and image origin as long as its pixels land in the same place.
        EXPECT_EQ(canvasPixels(r, areas[i]), canvasPixels(o, areas[i]));
    }
}

TEST_F(LayeredTiffFixture, BlendModesOutsideTheKnownOnesReadAsNormal)
{
    makeSource(16, 16);
    // Modes 0 to 4 have to survive the round trip; 5 and -1 lie just outside on either side and
    // must read as 0. The cast lets the source layers hold values the enumeration may not name.
    const int modes[] = {0, 1, 2, 3, 4, 5, -1};
    for (int mode : modes) {
        Layer* l = addLayer(source, ilTile(0, 0, 0, 4, 4, 1), [](int, int) { return 0xFF0000FFu; });
        l->SetLayerBlendMode(static_cast<PSDBlendMode>(mode));
    }
    const std::string file = dir / "modes.tif";
    ASSERT_TRUE(save(file));
    bool loaded = false;
    ASSERT_TRUE(open(file, loaded));
    ASSERT_EQ(target->GetLayerCount(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(modes[i]);
        // For the seven entries the expected modes are 0, 1, 2, 3, 4, 0, 0.
        EXPECT_EQ(target->GetLayerFromIndex(i + 1)->GetLayerBlendMode(), modes[i] >= 0 && modes[i] <= 4 ? modes[i] : 0);
    }
}

TEST_F(LayeredTiffFixture, TextLayerKeepsItsRunsAndNegativePosition)
{
    makeSource(40, 20);
    Layer* layer = addLayer(source, ilTile(0, 0, 0, 30, 10, 1), [](int x, int y) { return layerPixel(4, x, y); });
    layer->SetLayerFlags(eLayerFlagsNewText);
    // Puts columns 0 to 9 of the 30 left of the canvas. An ordinary layer would be cut to the
    // canvas on saving, but a text layer must keep its whole image along with its text.
    layer->SetOffset(-10.0f, 0.0f);
    TxtStyle styles[2];
    std::snprintf(styles[0].fontName, sizeof styles[0].fontName, "Serif");
    styles[0].size = 12.0f;
    styles[0].bold = true;
    // The two styles differ from their defaults in different fields, so a style attached to the
    // wrong run is noticed.
    styles[1].color[1] = 0.5f;
    styles[1].italic = true;
    styles[1].charSet = 77;
    const char* texts[2] = {"Hello ", "world"};
    aw::Reference<LayerTextObj> text(
        new LayerTextObj(texts, styles, 2, 1.5f, 2.0f, 30.0f, LayerTextObj::Point{3.0f, 4.0f}));
    text->setSize(120.0f, 40.0f);
    layer->SetTextObject(text.get());
    const std::string file = dir / "text.tif";
    ASSERT_TRUE(save(file));

    const std::vector<DirectoryTags> layout = readLayout(file);
    // One main directory and one for the layer. The text lives in a block within the layer's
    // directory and adds none of its own.
    ASSERT_EQ(layout.size(), 2u);
    EXPECT_EQ(layout[1].width, 30u);      // not cut at the canvas edge
    EXPECT_EQ(layout[1].xPosition, 0.0f); // never negative: the block holds the -10

    bool loaded = false;
    ASSERT_TRUE(open(file, loaded));
    ASSERT_EQ(target->GetLayerCount(), 1);
    Layer* r = target->GetLayerFromIndex(1);
    int ox = 0, oy = 0;
    r->GetOffset(ox, oy);
    EXPECT_EQ(ox, -10);
    EXPECT_EQ(oy, 0);
    // The rectangle starts at canvas column -10, so this also compares the ten columns that lie
    // off the canvas.
    EXPECT_EQ(canvasPixels(r, ilTile(-10, 0, 0, 30, 10, 1)), canvasPixels(layer, ilTile(-10, 0, 0, 30, 10, 1)));
    LayerTextObj* t = r->GetTextObject();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->getRunCount(), 2);
    EXPECT_STREQ(t->getTextString(0), "Hello ");
    EXPECT_STREQ(t->getTextString(1), "world");
    EXPECT_STREQ(t->getTextStyle(0)->fontName, "Serif");
    EXPECT_EQ(t->getTextStyle(0)->size, 12.0f);
    EXPECT_TRUE(t->getTextStyle(0)->bold);
    EXPECT_TRUE(t->getTextStyle(1)->italic);
    EXPECT_EQ(t->getTextStyle(1)->charSet, 77);
    // The colour component comes back in steps of 1/255: 0.5 * 255 = 127.5 is kept as 128, so the
    // value read is about 0.502 and not 0.5.
    EXPECT_FLOAT_EQ(t->getTextStyle(1)->color[1], 128.0f / 255.0f);
    float sx = 0, sy = 0, w = 0, h = 0;
    t->getScales(sx, sy);
    t->getSize(w, h);
    EXPECT_EQ(sx, 1.5f);
    EXPECT_EQ(sy, 2.0f);
    EXPECT_EQ(t->getRotation(), 30.0f);
    EXPECT_EQ(t->getPivot().x, 3.0f);
    EXPECT_EQ(w, 120.0f);
    EXPECT_EQ(h, 40.0f);
}

TEST_F(LayeredTiffFixture, AuxiliaryImageReturnsWithRedAndBlueExchanged)
{
    makeSource(16, 16);
    Layer* layer = addLayer(source, ilTile(0, 0, 0, 8, 8, 1), [](int x, int y) { return layerPixel(5, x, y); });
    aw::Reference<ilSPMemoryImg> aux(new ilSPMemoryImg(ilSize(3, 2, 1, 4), ilUChar, ilInterleaved));
    // The four bytes of each of these pixels differ, so any exchange of channels changes the
    // value.
    const std::uint32_t pixels[6] = {0x44332211, 0x88776655, 0xCCBBAA99, 0x00FFEEDD, 0x01020304, 0xF0E0D0C0};
    std::memcpy(aux->getDataPtr(), pixels, sizeof pixels);
    layer->SetAuxImage(aux.get());
    const std::string file = dir / "aux.tif";
    ASSERT_TRUE(save(file));
    // Main directory, layer directory and one more for the auxiliary image.
    EXPECT_EQ(readLayout(file).size(), 3u);

    bool loaded = false;
    ASSERT_TRUE(open(file, loaded));
    ASSERT_EQ(target->GetLayerCount(), 1);
    ilSIDImage* back = target->GetLayerFromIndex(1)->GetAuxImage();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getXsize(), 3);
    ASSERT_EQ(back->getYsize(), 2);
    std::uint32_t read[6] = {};
    ASSERT_EQ(back->getTile3D(0, 0, 0, 3, 2, 1, read), ilStatusOK);
    for (int i = 0; i < 6; ++i) {
        const std::uint32_t p = pixels[i];
        // Keeps alpha and green and swaps the lowest byte with the third: 0x44332211 must come
        // back as 0x44112233. The exchange is part of the expected result for auxiliary images,
        // while the layer's own pixels below return unchanged.
        EXPECT_EQ(read[i], (p & 0xFF00FF00u) | (p & 0xFF) << 16 | (p >> 16 & 0xFF)) << i;
    }
    EXPECT_EQ(canvasPixels(target->GetLayerFromIndex(1), ilTile(0, 0, 0, 8, 8, 1)), canvasPixels(layer, ilTile(0, 0, 0, 8, 8, 1)));
}

TEST_F(LayeredTiffFixture, ThumbnailOnlyAboveTheThresholdAndFlaggedInTheStackAttributes)
{
    const struct {
        int width, height;
        bool thumbnail;
        std::uint32_t thumbWidth, thumbHeight;
    } cases[] = {{512, 512, false, 0, 0}, {513, 512, true, 192, 192}, {1000, 600, true, 192, 115}};
    // The limit is passed as soon as one side exceeds 512: 512 x 512 gets no thumbnail and 513 x
    // 512 does. The longer side becomes 192 and the other follows, so 1000 x 600 gives 600 * 192 /
    // 1000 = 115.2, kept as 115.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        makeSource(c.width, c.height);
        addLayer(source, ilTile(0, 0, 0, 8, 8, 1), [](int x, int y) { return layerPixel(1, x, y); });
        const std::string file = dir / "thumb.tif";
        ASSERT_TRUE(save(file));
        const std::vector<DirectoryTags> layout = readLayout(file);
        // The thumbnail takes a directory of its own between the main one and the layer, which
        // moves the layer from index 1 to index 2.
        ASSERT_EQ(layout.size(), c.thumbnail ? 3u : 2u);
        // The stack attributes are written twice, under two tags, and both copies must agree.
        EXPECT_EQ(layout[0].hostComputer, layout[0].layerMetadata);
        // Layer count, current layer, background (white), thumbnail flag.
        EXPECT_EQ(layout[0].hostComputer.substr(0, 30),
                  std::string("001, 001, ffffffff, ") + (c.thumbnail ? "001" : "000") + ", 000, ");
        if (c.thumbnail) {
            EXPECT_EQ(layout[1].pageName, "Thumbnail");
            EXPECT_EQ(layout[1].width, c.thumbWidth);
            EXPECT_EQ(layout[1].height, c.thumbHeight);
            EXPECT_EQ(layout[1].strips, 1u);
        }
        // The thumbnail is skipped when the file is read back.
        bool loaded = false;
        // Needed at each turn: the canvas size changes, and open would otherwise reuse the stack
        // made for the previous case.
        dropTarget();
        ASSERT_TRUE(open(file, loaded));
        // A count of 2 would mean that the thumbnail directory had been taken for a layer.
        EXPECT_EQ(target->GetLayerCount(), 1);
        dropSource();
        dropTarget();
    }
}

TEST_F(LayeredTiffFixture, DirectoryTagsStripsAndDefaults)
{
    // 257 rows is one more than a strip holds, the smallest height that needs a second strip.
    makeSource(20, 257);
    Layer* layer = addLayer(source, ilTile(0, 0, 0, 20, 257, 1), [](int x, int y) { return layerPixel(2, x, y); });
    layer->SetOpacity(0.5f);
    layer->SetLayerFlags(1);
    const std::string file = dir / "tags.tif";
    ASSERT_TRUE(save(file));
    const std::vector<DirectoryTags> layout = readLayout(file);
    ASSERT_EQ(layout.size(), 2u);
    // readLayout puts the main directory first and the layer directories after it.
    const DirectoryTags& main = layout[0];
    EXPECT_EQ(main.software, "Orbel MultiLayer TIFF V1.1");
    EXPECT_EQ(main.rowsPerStrip, 256u);
    EXPECT_EQ(main.strips, 2u);
    EXPECT_EQ(main.compression, COMPRESSION_LZW);
    EXPECT_EQ(main.orientation, ORIENTATION_TOPLEFT);
    // No metadata was passed to save, so these are the defaults: 100 by 100 per inch, and no
    // artist tag at all rather than an empty one.
    EXPECT_EQ(main.xResolution, 100.0f);
    EXPECT_EQ(main.yResolution, 100.0f);
    EXPECT_EQ(main.resolutionUnit, RESUNIT_INCH);
    EXPECT_FALSE(main.hasArtist);
    EXPECT_FALSE(main.hasXPosition);
    EXPECT_EQ(main.subfileCount, 1);
    const DirectoryTags& l = layout[1];
    // The string is compared whole because its layout is the file format: 0.500 is the opacity
    // with three decimals. A change in spacing, order or precision here changes what other readers
    // of the format find.
    EXPECT_EQ(l.layerMetadata, "0.500, 00000000, 1, 0, 0, 0, 1, 0, 0, 0");
    // As in the main directory, the attributes are stored under two tags with the same text.
    EXPECT_EQ(l.model, l.layerMetadata);
    EXPECT_EQ(l.rowsPerStrip, 256u);
    EXPECT_EQ(l.strips, 2u);
    EXPECT_EQ(l.compression, COMPRESSION_ADOBE_DEFLATE);
    // Layers are stored bottom row first, unlike the composite, which is written top row first.
    EXPECT_EQ(l.orientation, ORIENTATION_BOTLEFT);

    // The composite goes in top row first, as any viewer expects: its first pixel is the top-left.
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    // The buffer holds a full strip: 256 rows of 20 pixels at 4 bytes are 20480 bytes. The second
    // strip, with the one remaining row, is not read here.
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFStripSize(tif)));
    ASSERT_GT(TIFFReadEncodedStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size())), 0);
    TIFFClose(tif);
    EXPECT_EQ(strip[1], 256 & 0xFF); // green of row 256, the top row
    EXPECT_EQ(strip[4], 1);          // red of column 1
}

TEST_F(LayeredTiffFixture, LayersOutsideTheCanvasAreCutOrStoredAsOnePixel)
{
    makeSource(16, 16);
    Layer* inside = addLayer(source, ilTile(0, 0, 0, 10, 10, 1), [](int x, int y) { return layerPixel(1, x, y); });
    inside->SetOffset(8.0f, -4.0f); // canvas 8..17 by -4..5: cut to 8 by 6 at (8, 0)
    // This layer does not touch the canvas at all. It is stored as one pixel at (0, 0) rather than
    // left out, so that the layer count and the order of the layers stay as they were.
    Layer* away = addLayer(source, ilTile(0, 0, 0, 4, 4, 1), [](int x, int y) { return layerPixel(2, x, y); });
    away->SetOffset(100.0f, 100.0f);
    const std::string file = dir / "cut.tif";
    ASSERT_TRUE(save(file));
    const std::vector<DirectoryTags> layout = readLayout(file);
    ASSERT_EQ(layout.size(), 3u);
    EXPECT_EQ(layout[1].width, 8u);
    EXPECT_EQ(layout[1].height, 6u);
    EXPECT_EQ(layout[1].xPosition, 8.0f);
    EXPECT_EQ(layout[1].yPosition, 0.0f);
    EXPECT_EQ(layout[2].width, 1u);
    EXPECT_EQ(layout[2].height, 1u);
    EXPECT_EQ(layout[2].xPosition, 0.0f);
    EXPECT_EQ(layout[2].yPosition, 0.0f);

    bool loaded = false;
    ASSERT_TRUE(open(file, loaded));
    ASSERT_EQ(target->GetLayerCount(), 2);
    // Only the part within the canvas is compared, since the rest of the layer was not written.
    EXPECT_EQ(canvasPixels(target->GetLayerFromIndex(1), ilTile(8, 0, 0, 8, 6, 1)),
              canvasPixels(inside, ilTile(8, 0, 0, 8, 6, 1)));
}

TEST_F(LayeredTiffFixture, StackAttributesCountTheLayerDirectoriesWritten)
{
    // A mask layer has no directory of its own: the count must still match what the reader finds.
    makeSource(16, 16);
    addLayer(source, ilTile(0, 0, 0, 4, 4, 1), [](int x, int y) { return layerPixel(1, x, y); });
    // The last argument makes this the mask layer, placed between two ordinary ones so that a
    // count taken from the stack gives 3 instead of 2.
    addLayer(
        source, ilTile(0, 0, 0, 4, 4, 1), [](int, int) { return 200u; }, true);
    addLayer(source, ilTile(0, 0, 0, 4, 4, 1), [](int x, int y) { return layerPixel(3, x, y); });
    ASSERT_EQ(source->GetLayerCount(), 3);
    const std::string file = dir / "mask.tif";
    ASSERT_TRUE(save(file));
    // The first three characters of the stack attributes are the layer count.
    EXPECT_EQ(readLayout(file)[0].hostComputer.substr(0, 3), "002");
    bool loaded = false;
    ASSERT_TRUE(open(file, loaded));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(target->GetLayerCount(), 2);
}

TEST_F(LayeredTiffFixture, WhichFilesOpenAsLayers)
{
    m_width = m_height = 16;
    // Acceptance depends on the software tag together with the rows per strip. V1.0 wants the
    // whole height in one strip; V1.1 wants the smaller of the height and 256, so 300 rows need
    // 256 and 200 rows need 200. Any other pairing in the table opens as a flat picture.
    const struct {
        const char* what;
        std::uint32_t width, height;
        std::string software;
        std::optional<std::uint32_t> rows;
        bool layered;
    } cases[] = {
        {"V1.0, rows = height", 40, 40, awLayeredTiffIO::AW_TIFF_SOFTWARE_TAG, 40, true},
        {"V1.0, rows != height", 40, 300, awLayeredTiffIO::AW_TIFF_SOFTWARE_TAG, 256, false},
        {"V1.1, 300 rows in 256", 40, 300, awLayeredTiffIO::AW_TIFF_SOFTWARE_TAG_11, 256, true},
        {"V1.1, 300 rows in 300", 40, 300, awLayeredTiffIO::AW_TIFF_SOFTWARE_TAG_11, 300, false},
        {"V1.1, 200 rows in 200", 40, 200, awLayeredTiffIO::AW_TIFF_SOFTWARE_TAG_11, 200, true},
        {"V1.1, 200 rows in 256", 40, 200, awLayeredTiffIO::AW_TIFF_SOFTWARE_TAG_11, 256, false},
        {"wider than 8192", 8193, 100, awLayeredTiffIO::AW_TIFF_SOFTWARE_TAG_11, std::nullopt, true},
        {"another program", 40, 40, "Some Editor 2.0", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CraftFile craft;
        craft.width = c.width;
        craft.height = c.height;
        craft.software = c.software;
        craft.rowsPerStrip = c.rows;
        craft.layers.push_back(CraftLayer{});
        const std::string file = dir / "accept.tif";
        ASSERT_TRUE(writeCrafted(file, craft));
        bool loaded = false;
        // Each case needs a new stack, or the layer of the previous case could be mistaken for one
        // loaded now.
        dropTarget();
        aw::Reference<ilSPMemoryImg> picture = open(file, loaded);
        // A file refused as layered must still open: the picture is expected in every case, and
        // only the flag differs.
        ASSERT_TRUE(picture);
        EXPECT_EQ(loaded, c.layered);
        EXPECT_EQ(picture->getWidth(), static_cast<int>(c.width));
        EXPECT_EQ(picture->getHeight(), static_cast<int>(c.height));
        if (c.layered) {
            ASSERT_EQ(target->GetLayerCount(), 1);
            std::uint32_t pixel = 0;
            ASSERT_EQ(target->GetLayerFromIndex(1)->GetImage()->getTile3D(0, 0, 0, 1, 1, 1, &pixel), ilStatusOK);
            EXPECT_EQ(pixel, 0xFF996633u); // stored B, G, R, A: exchanged back
        } else {
            std::uint32_t pixel = 0;
            // With no layers loaded, the picture itself is checked: its first pixel is the grey
            // the crafted composite is filled with.
            std::memcpy(&pixel, picture->getDataPtr(), 4);
            EXPECT_EQ(pixel, 0xFF808080u);
        }

        // A file asked for without a stack gives its picture alone.
        bool none = true;
        aw::Reference<ilSPMemoryImg> flat =
            awLayeredTiffIO::Instance_()->openTiffImg(path(file), -1, none, nullptr, nullptr);
        ASSERT_TRUE(flat);
        EXPECT_FALSE(none);
        EXPECT_NE(flat->getDataPtr(), nullptr);

        awFileMetadata meta;
        ASSERT_TRUE(awLayeredTiffIO::Instance_()->getFileMetadata(path(file), meta));
        EXPECT_EQ(meta.width, static_cast<int>(c.width));
        EXPECT_EQ(meta.height, static_cast<int>(c.height));
        // The count is 1 even for the cases that do not open as layers: the metadata reports what
        // the stack attributes say, not whether the reader would accept the file.
        EXPECT_EQ(meta.layerCount, 1);
        meta.FreeData();
    }

    // Our layout without the stack attributes: no layers counted, and the picture opens.
    CraftFile bare;
    bare.stackAttributes = "";
    const std::string file = dir / "bare.tif";
    ASSERT_TRUE(writeCrafted(file, bare));
    awFileMetadata meta;
    ASSERT_TRUE(awLayeredTiffIO::Instance_()->getFileMetadata(path(file), meta));
    EXPECT_EQ(meta.layerCount, 0);
    meta.FreeData();
    {
        dropTarget();
        bool loaded = true;
        EXPECT_TRUE(open(file, loaded));
        EXPECT_FALSE(loaded);
    }
}

// Plain TIFF files the single-picture codec leaves to this reader, 16 bits per sample or in
// separate planes (made with ImageMagick), open as one picture, the one the 8-bit interleaved
// file of the same picture gives.
TEST_F(LayeredTiffFixture, SixteenBitAndPlanarTiffsOpenAsTheirEightBitTwin)
{
    // Hides the fixture's open within this test. Slot -1 asks for the picture alone, so no stack
    // is made.
    const auto open = [this](const char* name) {
        bool layers = true;
        return awLayeredTiffIO::Instance_()->openTiffImg(path(std::string(TESTDATA_DIR) + "/flat/" + name), -1, layers,
                                                         nullptr, nullptr);
    };
    // Copies the pixels as one packed block of width * height * 4 bytes. The width is converted
    // first so that the product is computed in size_t.
    const auto bytes = [](ilSPMemoryImg& image) {
        const auto* p = static_cast<const unsigned char*>(image.getDataPtr());
        return std::vector<unsigned char>(p, p + std::size_t(image.getWidth()) * image.getHeight() * 4u);
    };
    aw::Reference<ilSPMemoryImg> twin = open("rgba.tif");
    ASSERT_TRUE(twin);
    for (const char* name : {"rgba16.tif", "planar.tif"}) {
        SCOPED_TRACE(name);
        aw::Reference<ilSPMemoryImg> image = open(name);
        ASSERT_TRUE(image);
        // The dimensions are checked separately because the byte vectors hold no shape: a 2 x 4
        // picture has as many bytes as a 4 x 2 one.
        ASSERT_EQ(image->getWidth(), 4);
        ASSERT_EQ(image->getHeight(), 2);
        EXPECT_EQ(bytes(*image), bytes(*twin));
    }
}

TEST_F(LayeredTiffFixture, DamagedTextBlockDropsOnlyTheTextObject)
{
    m_width = m_height = 16;
    makeSource(16, 16);
    Layer* layer = addLayer(source, ilTile(0, 0, 0, 4, 4, 1), [](int, int) { return 0xFF0000FFu; });
    awPictureText text;
    text.runs.resize(1);
    text.runs[0].text = "abc";
    CraftFile craft;
    CraftLayer l;
    l.attributes = "1.000, 00000000, 1, 0, 0, 0, 165, 0, 0, 0";
    l.textBlock = awLayeredTiffLayout::encodeTextBlock(text, 0, 0, 0, 0);
    // Flips the lowest bit of the first byte, which changes the stored length by one and leaves
    // the rest of the block as it was encoded.
    l.textBlock[0] ^= 1; // the length field no longer matches the tag's count
    craft.layers.push_back(l);
    const std::string file = dir / "badtext.tif";
    ASSERT_TRUE(writeCrafted(file, craft));
    (void)layer;

    // The reader reports the dropped text on standard output. The capture ends before the first
    // ASSERT, since an early return with the capture still open would disturb the next test that
    // starts one.
    testing::internal::CaptureStdout();
    bool loaded = false;
    aw::Reference<ilSPMemoryImg> picture = open(file, loaded);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(loaded);
    EXPECT_NE(out.find("ERROR loading text object from Tiff file!\n"), std::string::npos);
    ASSERT_EQ(target->GetLayerCount(), 1);
    Layer* r = target->GetLayerFromIndex(1);
    // The damage is confined to the text: the layer, its pixels and the success of the whole open
    // are kept.
    EXPECT_EQ(r->GetTextObject(), nullptr);
    std::uint32_t pixel = 0;
    ASSERT_EQ(r->GetImage()->getTile3D(3, 3, 0, 1, 1, 1, &pixel), ilStatusOK);
    EXPECT_EQ(pixel, 0xFF996633u);
}

TEST_F(LayeredTiffFixture, DamagedFilesFailCleanlyAndLeaveOneEmptyLayer)
{
    // Each case turns a valid crafted file into one with a single defect, either through the
    // fields of CraftFile or by patching an entry in the bytes. Patches answer false when they do
    // not find their entry, so a case cannot pass because its damage was not applied.
    m_width = m_height = 16;
    using Patch = std::function<bool(std::vector<std::uint8_t>&)>;
    // Returns a valid file with the given number of default layers, which each case then damages
    // in its own copy.
    auto layered = [](int layers = 1) {
        CraftFile c;
        for (int i = 0; i < layers; ++i)
            c.layers.push_back(CraftLayer{});
        return c;
    };
    // An empty patch means that the defect is already in the crafted file and its bytes are left
    // alone.
    struct Case {
        const char* what;
        CraftFile craft;
        Patch patch;
    };
    std::vector<Case> cases;
    // Entry 0 of each tag is the main directory's, entry 1 the first layer's.
    cases.push_back({"RowsPerStrip 0", layered(), [](auto& b) { return patchEntry(b, 278, 1, 0); }});
    {
        CraftFile c = layered();
        c.layers[0].rowsPerStrip = 0;
        cases.push_back({"RowsPerStrip missing", c, nullptr});
    }
    // The default layer is 4 rows high, so 5 rows per strip is just one too many.
    cases.push_back({"RowsPerStrip above the height", layered(), [](auto& b) { return patchEntry(b, 278, 1, 5); }});
    // Leaves 3 bytes for a strip that has to yield 4 x 4 pixels of 4 bytes, 64 in all.
    cases.push_back({"strip shorter than its rows", layered(), [](auto& b) { return patchEntry(b, 279, 1, 3); }});
    cases.push_back({"strip beyond the end", layered(), [](auto& b) { return patchEntry(b, 273, 1, 0x7FFFFFF0); }});
    {
        CraftFile c = layered();
        // The attributes announce three layers, while the file has a single layer directory.
        c.stackAttributes = awLayeredTiffLayout::stackAttributes(3, 1, 0, false);
        cases.push_back({"fewer sub-directories than layers", c, nullptr});
    }
    {
        CraftFile c = layered();
        c.stackAttributes = "001, 001, 00000000, 999";
        cases.push_back({"thumbnail index past the list", c, nullptr});
    }
    {
        CraftFile c = layered();
        // The fifth field announces an auxiliary image, but no directory for one follows.
        c.layers[0].attributes = "1.000, 00000000, 1, 0, 1, 0, 1, 0, 0, 0";
        cases.push_back({"auxiliary image missing", c, nullptr});
    }
    // 2^31 is the first value that no longer fits a signed 32-bit integer and would turn negative
    // if it were narrowed before the check.
    cases.push_back({"layer 2^31 wide", layered(), [](auto& b) { return patchEntry(b, 256, 1, 0x80000000u); }});
    cases.push_back({"layer 2^31 high", layered(), [](auto& b) { return patchEntry(b, 257, 1, 0x80000000u); }});
    cases.push_back({"layer 30001 wide", layered(), [](auto& b) { return patchEntry(b, 256, 1, 30001); }});
    cases.push_back({"document 2^31 wide", layered(), [](auto& b) { return patchEntry(b, 256, 0, 0x80000000u); }});
    // 3.0e9 is beyond the range of a 32-bit integer, so it must be refused before conversion.
    // 102400 converts without trouble and must still be refused, as too far out for a layer.
    for (float x : {3.0e9f, 102400.0f}) {
        CraftFile c = layered();
        c.layers[0].x = x;
        cases.push_back({"position beyond the plane of layer pixels", c, nullptr});
    }

    // Directories and strips read twice: small files that cost without end.
    cases.push_back({"one layer directory named twice", layered(2), repeatFirstSubDirectory});
    {
        CraftFile c = layered();
        // The list of sub-directories and the count in the attributes agree at 65535, so comparing
        // the two finds nothing wrong; what gives the file away is that all entries name the same
        // directory.
        c.subIfdCount = 65535;
        c.stackAttributes = awLayeredTiffLayout::stackAttributes(65535, 1, 0, false);
        cases.push_back({"one layer directory named 65535 times", c, repeatFirstSubDirectory});
    }
    // The directories are distinct here and share only their pixel data: the second layer's strip
    // offset is set to that of the first.
    cases.push_back({"two layers on the same strip", layered(2), [](auto& b) {
                         const std::optional<std::uint32_t> strip = entryValue(b, 273, 1);
                         return strip && patchEntry(b, 273, 2, *strip);
                     }});
    {
        // 200 transparent layers of 30000 x 1365 on the strip of the first (a file of a few KB).
        CraftFile c = layered(200);
        c.layers[0].width = 30000;
        c.layers[0].height = 1365;
        c.layers[0].pixel = 0;
        // One layer is 30000 * 1365 * 4 = 163.8 million bytes, so 200 of them would ask for about
        // 32.8 billion bytes from a few kilobytes of file. Each directory is valid by itself; only
        // the sharing of the strip shows the problem.
        cases.push_back({"200 layers of 30000 x 1365 on one strip", c, [](auto& b) {
                             const std::optional<std::uint32_t> strip = entryValue(b, 273, 1), size = entryValue(b, 279, 1);
                             bool ok = strip && size;
                             // Starts at 2 because the first layer already has this size and owns
                             // the strip. Width, height, rows per strip, offset and byte count are
                             // all changed, so that no mismatch within a directory causes the
                             // refusal instead.
                             for (int n = 2; ok && n <= 200; ++n)
                                 ok = patchEntry(b, 256, n, 30000) && patchEntry(b, 257, n, 1365) &&
                                      patchEntry(b, 278, n, 1365) && patchEntry(b, 273, n, *strip) &&
                                      patchEntry(b, 279, n, *size);
                             return ok;
                         }});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir / "damaged.tif";
        ASSERT_TRUE(writeCrafted(file, c.craft));
        if (c.patch) {
            std::vector<std::uint8_t> bytes = readBytes(file);
            ASSERT_TRUE(c.patch(bytes));
            writeBytes(file, bytes);
        }
        // Starts each case without a target, so the single layer found afterwards comes from this
        // failed open.
        dropTarget();
        bool loaded = true;
        aw::Reference<ilSPMemoryImg> picture = open(file, loaded);
        EXPECT_FALSE(picture);
        EXPECT_FALSE(loaded);
        // A document beyond the limits is no layered file read for its layers.
        EXPECT_EQ(awLayeredTiffIO::Instance_()->layersUnreadable(), std::string(c.what) != "document 2^31 wide");
        // A failed open leaves the stack usable, with one layer that has no pixels, rather than
        // with no layers or with some of those in the file.
        ASSERT_EQ(target->GetLayerCount(), 1);
        EXPECT_EQ(target->GetLayerFromIndex(1)->getLayerBounds(false).nx, 0);
    }

    // Not a TIFF at all: nothing happens to the stack.
    const std::string junk = dir / "junk.tif";
    // Starts like a little-endian TIFF but ends within the offset of the first directory: a header
    // takes 8 bytes and this file has 6.
    writeBytes(junk, {'I', 'I', 42, 0, 1, 2});
    dropTarget();
    // The target is made by hand because it must hold layers before the file is opened. open then
    // finds it and does not replace it, and the two layers must survive.
    targetSlot = newSlot(16, 16);
    target = PaintCore.GetLayerStack(targetSlot);
    addLayer(target, ilTile(0, 0, 0, 2, 2, 1), [](int, int) { return 0xFFFFFFFFu; });
    addLayer(target, ilTile(0, 0, 0, 2, 2, 1), [](int, int) { return 0xFFFFFFFFu; });
    bool loaded = true;
    EXPECT_FALSE(open(junk, loaded));
    EXPECT_EQ(target->GetLayerCount(), 2);
    awFileMetadata meta;
    EXPECT_FALSE(awLayeredTiffIO::Instance_()->getFileMetadata(path(junk), meta));
}

// A layer's pages that hold only its fill value stay absent and a page of one other value is
// solid, wherever the layer lies: memory follows the painted area.
TEST_F(LayeredTiffFixture, LayerPagesFollowThePaintedArea)
{
    m_width = m_height = 16;
    CraftFile c;
    CraftLayer l;
    l.width = 1024;
    l.height = 512;
    l.x = 100.0f;
    l.y = 60.0f;
    // Stored B, G, R, A: a 3 x 2 patch at (300, 200) of the directory, and the page cell from
    // (412, 196) of the image (on the grid) all opaque red; the rest clear.
    l.pixelAt = [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        if (x >= 300 && x < 303 && y >= 200 && y < 202)
            return 0x80102030u;
        if (x + 100 >= 512 && x + 100 < 640 && y + 60 >= 256 && y + 60 < 384)
            return 0xFFFF0000u;
        return 0;
    };
    c.layers.push_back(l);
    const std::string file = dir / "sparse.tif";
    ASSERT_TRUE(writeCrafted(file, c));
    bool loaded = false;
    ASSERT_TRUE(open(file, loaded));
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(awLayeredTiffIO::Instance_()->layersUnreadable());
    // Page counts are available from ilSmartImage but not from the type GetImage returns, hence
    // the cast.
    auto* image = dynamic_cast<ilSmartImage*>(target->GetLayerFromIndex(1)->GetImage());
    ASSERT_NE(image, nullptr);
    // The patch's page and the red one, not the 9 x 5 pages the directory covers.
    EXPECT_EQ(image->GetPageGrid().CountPages(), 2);
    EXPECT_TRUE(image->IsTileSolid(ilTile(512, 256, 0, 128, 128, 1), true));
    std::uint32_t pixel = 0;
    // Directory position (300, 200) plus the layer position (100, 60) is (400, 260).
    ASSERT_EQ(image->getTile3D(400, 260, 0, 1, 1, 1, &pixel), ilStatusOK);
    EXPECT_EQ(pixel, 0x80302010u); // red and blue exchanged back
    ASSERT_EQ(image->getTile3D(520, 300, 0, 1, 1, 1, &pixel), ilStatusOK);
    EXPECT_EQ(pixel, 0xFF0000FFu);
    // Column 403 is the first one past the patch and lies in the same page: a page that exists
    // must still be clear where nothing was painted.
    ASSERT_EQ(image->getTile3D(403, 260, 0, 1, 1, 1, &pixel), ilStatusOK);
    EXPECT_EQ(pixel, 0u);
}

// Layers that would need more memory and swap space than are left are refused before any is
// read, with an error that says so; the file is then a layered file whose layers were not read.
TEST_F(LayeredTiffFixture, LayersBeyondTheSpaceLeftAreRefused)
{
    m_width = m_height = 16;
    CraftFile c;
    // 2 layers * 4 * 4 pixels * 4 bytes = 128. The probes answer one byte less and exactly that
    // number, which pins the limit: a need equal to the space left is accepted.
    c.layers.assign(2, CraftLayer{}); // 4 x 4 each: 128 bytes in all
    const std::string file = dir / "two.tif";
    ASSERT_TRUE(writeCrafted(file, c));
    struct Probe {
        static std::uint64_t tooLittle() { return 127; }
        static std::uint64_t enough() { return 128; }
    };
    awLayeredTiffIO::SetSpaceLeftProbe(Probe::tooLittle);
    bool loaded = true;
    EXPECT_FALSE(open(file, loaded));
    EXPECT_TRUE(awLayeredTiffIO::Instance_()->layersUnreadable());
    EXPECT_EQ(target->GetLayerCount(), 1);
    // openTiffImg answers just a null picture, so readPicture is called as well to see the error
    // code and message behind it.
    awLayeredPicture picture;
    const awUtil::Error refused =
        awLayeredTiffIO::Instance_()->readPicture(path(file), picture, true, nullptr, nullptr);
    EXPECT_EQ(refused.code(), awLayeredTiffIO::eNoSpace);
    const std::string said = refused.message();
    EXPECT_NE(said.find("The layers of " + file + " need"), std::string::npos) << said;
    EXPECT_TRUE(picture.layers.empty());
    awLayeredTiffIO::SetSpaceLeftProbe(Probe::enough);
    // Opens into the same stack, which holds the one layer left by the refusal. The count of 2
    // shows that the loaded layers replace it and are not added to it.
    EXPECT_TRUE(open(file, loaded));
    EXPECT_EQ(target->GetLayerCount(), 2);
    // The probe is set on the class and outlives the fixture, so it has to be cleared here, or
    // later tests would open their files against a limit of 128 bytes.
    awLayeredTiffIO::SetSpaceLeftProbe(nullptr);
}

TEST_F(LayeredTiffFixture, WriteCutShortByAFullDiskAnswersFalse)
{
    makeSource(300, 300);
    addLayer(source, ilTile(0, 0, 0, 300, 300, 1), [](int x, int y) {
        // Scrambled values in place of a plain layer number keep the layer from compressing well,
        // so that the file does reach the limit. The unsigned factors make the products wrap
        // around instead of overflowing a signed integer.
        return layerPixel(static_cast<int>(((x * 2654435761u) ^ (y * 40503u)) & 0xFFFF), x, y);
    });
    const std::string file = dir / "full.tif";
    aw::Reference<ilSPMemoryImg> composite = makeComposite(300, 300);
    // The save runs in a child process so that the limit does not affect this one. The child's
    // exit code carries the answer: 1 if the save claimed success, 0 if it answered false.
    const awTest::ChildOutcome outcome = awTest::runInChild(
        [&] {
            return awLayeredTiffIO::Instance_()->saveTiffImg(*composite, path(file), sourceSlot, nullptr, nullptr)
                       ? 1
                       : 0;
        },
        awTest::ChildLimits{20000, false});
    ASSERT_TRUE(outcome.ran);
    // The save has to return normally with false; a child ended by a signal would not count as a
    // reported failure.
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exitCode, 0) << "the save answered true on a full disk";
    // Without the limit the same save succeeds.
    EXPECT_TRUE(awLayeredTiffIO::Instance_()->saveTiffImg(*composite, path(file), sourceSlot, nullptr, nullptr));
}

TEST_F(LayeredTiffFixture, FuzzSeedsReadAsTheirNamesSay)
{
    // The seeds are written by testdata/fuzz/make_seeds.py, a writer of its own: they check the
    // reader against a second reading of the layout, and the fuzzer starts from what they reach.
    m_width = m_height = 8;
    const std::string seeds = std::string(TESTDATA_DIR) + "/../fuzz/layered_tiff_reader/";
    // The three expectations describe three outcomes: layers loaded; a flat picture with the new
    // stack left at 0 layers; or a failed open, where the 1 is the empty layer left behind.
    const struct {
        const char* name;
        bool opens, layered;
        int layers;
    } cases[] = {
        {"two-layers", true, true, 2},
        {"text-layer", true, true, 1},
        {"text-layer-version-1", true, true, 1},
        {"text-block-bad-length", true, true, 1},
        {"auxiliary-image", true, true, 1},
        {"strips-of-two-rows", true, true, 1},
        {"version-1", true, true, 1},
        {"plain", true, false, 0},
        {"rows-per-strip-0", false, false, 1},
        {"rows-per-strip-above-height", false, false, 1},
        {"short-sub-directory-list", false, false, 1},
        {"thumbnail-index-past-the-list", false, false, 1},
        {"auxiliary-image-missing", false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dropTarget();
        bool loaded = false;
        // Captured and thrown away just to keep the log readable, as the seed with the bad text
        // block makes the reader print an error.
        testing::internal::CaptureStdout();
        aw::Reference<ilSPMemoryImg> picture = open(seeds + c.name, loaded);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(static_cast<bool>(picture), c.opens);
        EXPECT_EQ(loaded, c.layered);
        EXPECT_EQ(target->GetLayerCount(), c.layers);
    }
    // The loop ended with another seed in the target, so the text layer is read again into a new
    // stack to look at its content.
    dropTarget();
    bool loaded = false;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(open(seeds + "text-layer", loaded));
    testing::internal::GetCapturedStdout();
    Layer* text = target->GetLayerFromIndex(1);
    ASSERT_NE(text->GetTextObject(), nullptr);
    EXPECT_EQ(text->GetTextObject()->getRunCount(), 2);
    EXPECT_STREQ(text->GetTextObject()->getTextString(1), "there");
    int ox = 0, oy = 0;
    text->GetOffset(ox, oy);
    // The negative position comes from the text block, as the position tags of a layer directory
    // hold no values below zero.
    EXPECT_EQ(ox, -5);
}

TEST_F(LayeredTiffFixture, ProgressAndCancellation)
{
    makeSource(16, 16);
    for (int i = 0; i < 3; ++i)
        addLayer(source, ilTile(0, 0, 0, 16, 16, 1), [i](int x, int y) { return layerPixel(i, x, y); });
    aw::Reference<ilSPMemoryImg> composite = makeComposite(16, 16);
    const std::string file = dir / "progress.tif";
    // Each run gets its own progress object, because the status and the cancellation stay in the
    // object.
    awUtil::AsyncTaskProgress saving;
    ASSERT_TRUE(awLayeredTiffIO::Instance_()->saveTiffImg(*composite, path(file), sourceSlot, nullptr, &saving));
    EXPECT_EQ(saving.getStatus(), awUtil::AsyncTaskProgress::eSucceeded);
    EXPECT_FLOAT_EQ(saving.get(), 1.0f);
    EXPECT_EQ(saving.getTaskInfo().layers, 3);

    // A cancelled save answers true (the caller discards the file) and leaves the status alone.
    awUtil::AsyncTaskProgress cancelled;
    // Cancelled before the save starts, so the outcome does not depend on timing.
    cancelled.cancel();
    EXPECT_TRUE(awLayeredTiffIO::Instance_()->saveTiffImg(*composite, path(dir / "cut.tif"), sourceSlot, nullptr,
                                                          &cancelled));
    EXPECT_EQ(cancelled.getStatus(), awUtil::AsyncTaskProgress::eCancelled);

    awUtil::AsyncTaskProgress opening;
    dropTarget();
    // The target is made by hand, since the fixture's open passes no progress object.
    targetSlot = newSlot(16, 16);
    target = PaintCore.GetLayerStack(targetSlot);
    bool loaded = false;
    ASSERT_TRUE(awLayeredTiffIO::Instance_()->openTiffImg(path(file), targetSlot, loaded, nullptr, &opening));
    EXPECT_EQ(opening.getStatus(), awUtil::AsyncTaskProgress::eSucceeded);
    EXPECT_FLOAT_EQ(opening.get(), 1.0f);

    // A cancelled open is the failure path: one empty layer.
    awUtil::AsyncTaskProgress stop;
    stop.cancel();
    // The stack still holds the layers of the successful open above, so the count of 1 shows that
    // they were removed when the open was cancelled.
    EXPECT_FALSE(awLayeredTiffIO::Instance_()->openTiffImg(path(file), targetSlot, loaded, nullptr, &stop));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(target->GetLayerCount(), 1);
}

TEST(awLayeredTiffIO, ResizeImgKeepsProportionsAndRefusesOtherLayouts)
{
    const struct {
        int width, height, side;
        int expectedWidth, expectedHeight;
    } cases[] = {{100, 50, 192, 192, 96}, {513, 512, 192, 192, 192}, {1000, 600, 192, 192, 115}, {5000, 40, 192, 192, 1}, {192, 10, 192, 192, 10}};
    // The longer side becomes the requested one, also when that enlarges the picture: 100 x 50
    // gives 192 x 96. A very flat picture still keeps one row. The exact heights 191.6, 115.2 and
    // 1.5 are expected as 192, 115 and 1, which neither plain rounding nor plain truncation gives,
    // so recompute these values with care.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        aw::Reference<ilSPMemoryImg> image = makeComposite(c.width, c.height);
        aw::Reference<ilSPMemoryImg> small = awLayeredTiffIO::ResizeImg(image.get(), c.side);
        ASSERT_TRUE(small);
        EXPECT_EQ(small->getWidth(), c.expectedWidth);
        EXPECT_EQ(small->getHeight(), c.expectedHeight);
        // A picture already of the right size is returned itself and not copied, so a caller that
        // changes the result also changes its own picture.
        if (c.width == c.side) {
            EXPECT_EQ(small.get(), image.get());
        }
        EXPECT_EQ(image->getScaleX(), 1.0f); // the caller's picture keeps its settings
    }
    // One channel instead of four: the function answers null for this layout rather than
    // converting it.
    aw::Reference<ilSPMemoryImg> mask(new ilSPMemoryImg(ilSize(10, 10, 1, 1), ilUChar, ilInterleaved));
    EXPECT_FALSE(awLayeredTiffIO::ResizeImg(mask.get(), 192));
}
