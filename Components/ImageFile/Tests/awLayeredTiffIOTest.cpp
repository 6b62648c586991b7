/*
 * Saves layer stacks to TIFF files, opens them again and compares the result with what went in. A
 * test calls makeSource, adds layers to source, saves with a composite picture, and then opens the
 * file into target, a separate stack of the same size. Some tests also read the file's directories
 * directly, to check the layout and not just the round trip. Pixels are compared in canvas
 * coordinates, so each layer's own offset is taken into account.
 */
#include "LayeredTiffTestSupport.h"
#include "awFileMetadata.h"
#include "awTestTempFolder.h"
#include "awUtilAsyncTaskProgress.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace LayeredTiffTestSupport;
using LayerStackTestSupport::addLayer;
using LayerStackTestSupport::newStack;

class LayeredTiffFixture : public LayerStackTestSupport::LayerStackFixture {
protected:
    // Both stacks are held by this class, so the references to them have to be dropped here.
    void releaseStacks() override
    {
        source = nullptr;
        target = nullptr;
    }
    // Saves source with a composite of its size.
    bool save(const std::string& file, awFileMetadata* metadata = nullptr, int width = 0, int height = 0)
    {
        // A width or height of 0 stands for the size given to makeSource, which must therefore
        // have been called first.
        aw::Reference<ilSPMemoryImg> composite = makeComposite(width ? width : m_width, height ? height : m_height);
        return awLayeredTiffIO::Instance_()->saveTiffImg(*composite, path(file), source.get(), metadata, nullptr);
    }
    aw::Reference<ilSPMemoryImg> open(const std::string& file, bool& loaded, awFileMetadata* metadata = nullptr)
    {
        // Made on first use and kept for later calls. It starts with one layer, which the opened
        // file's layers replace: a file of three layers leaves three, not four.
        if (!target)
            target = newStack(m_width, m_height, 1);
        // Cleared first, so that a true value can only come from openTiffImg.
        loaded = false;
        return awLayeredTiffIO::Instance_()->openTiffImg(path(file), target.get(), loaded, metadata, nullptr);
    }
    void makeSource(int width, int height)
    {
        m_width = width;
        m_height = height;
        // The stack begins without layers, so a saved file holds just those the test adds.
        source = newStack(width, height, 0);
    }
    // Pixels of layer within a canvas rectangle (layer offset taken into account).
    static std::vector<std::uint32_t> canvasPixels(Layer* layer, const ilTile& t)
    {
        int ox = 0, oy = 0;
        layer->GetOffset(ox, oy);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(t.nx) * t.ny);
        // Canvas coordinates turn into image coordinates by taking off the offset: for a layer at
        // -10, canvas column -10 is image column 0. EXPECT is used because ASSERT can't appear in
        // a function that returns a value.
        EXPECT_EQ(layer->GetImage()->getTile3D(t.x - ox, t.y - oy, 0, t.nx, t.ny, 1, out.data()), ilStatusOK);
        return out;
    }

    awTest::TempFolder dir;
    aw::Reference<LayerStack> source, target;
    int m_width = 0, m_height = 0;
};

TEST_F(LayeredTiffFixture, RoundTripKeepsLayersAttributesMetadataAndPixels)
{
    makeSource(64, 48);
    // Each layer is filled from a different first argument to layerPixel, so layers that changed
    // places would be noticed by their pixels.
    Layer* bottom = addLayer(source.get(), ilTile(0, 0, 0, 64, 48, 1), [](int x, int y) { return layerPixel(1, x, y); });
    bottom->SetLayerName("Paper");
    bottom->SetLocked(true);
    Layer* middle = addLayer(source.get(), ilTile(5, 6, 0, 20, 10, 1), [](int x, int y) { return layerPixel(2, x, y); });
    middle->SetLayerName("Ink");
    middle->SetOpacity(0.5f);
    middle->SetVisible(false);
    middle->SetLayerColorLabel(eLabelGreen);
    middle->SetMetadata("<layer note='1'/>");
    middle->SetLayerBlendMode(kPSDOverlay);
    // Reaches exactly to the canvas corner: 30 + 34 = 64 and 20 + 28 = 48.
    Layer* top = addLayer(source.get(), ilTile(30, 20, 0, 34, 28, 1), [](int x, int y) { return layerPixel(3, x, y); });
    top->SetLayerName("Colour");
    top->SetLayerBlendMode(kPSDScreen);
    source->SetLayerStackMetadata("<stack/>");
    // Layer numbers start at 1, so this selects the middle one. It is neither the first nor the
    // last, which a reader might pick by default.
    source->SetCurrentLayer(2, false, false);

    awFileMetadata meta;
    meta.artist = strdup("A. Painter");
    meta.imageDescription = strdup("harbour at dusk");
    meta.rightsNotice = strdup("(c) nobody");
    meta.xResolution = meta.yResolution = 300.0;
    meta.resolutionUnit = 2;
    meta.pageNumber = 1;
    meta.pageCount = 3;
    const std::string file = dir / "round.tif";
    ASSERT_TRUE(save(file, &meta));
    // The texts can be freed once save has returned, as the file is already written.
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
    // This text was never set, so it must come back as null and not as an empty string.
    EXPECT_EQ(read.model, nullptr);
    EXPECT_EQ(read.xResolution, 300.0);
    EXPECT_EQ(read.pageNumber, 1);
    EXPECT_EQ(read.pageCount, 3);
    read.FreeData();

    ASSERT_EQ(target->GetLayerCount(), 3);
    EXPECT_EQ(target->GetCurrentLayer(), 2);
    EXPECT_STREQ(target->GetLayerStackMetadata(), "<stack/>");
    Layer* originals[3] = {bottom, middle, top};
    const ilTile areas[3] = {ilTile(0, 0, 0, 64, 48, 1), ilTile(5, 6, 0, 20, 10, 1), ilTile(30, 20, 0, 34, 28, 1)};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Layer* o = originals[i];
        // Layers are looked up from 1 while the arrays here start at 0.
        Layer* r = target->GetLayerFromIndex(i + 1);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->GetLayerName(), o->GetLayerName());
        EXPECT_FLOAT_EQ(r->GetOpacity(), o->GetOpacity());
        EXPECT_EQ(r->IsVisible(), o->IsVisible());
        EXPECT_EQ(r->IsLocked(), o->IsLocked());
        EXPECT_EQ(r->GetLayerColorLabel(), o->GetLayerColorLabel());
        EXPECT_EQ(r->GetLayerFlags(), o->GetLayerFlags());
        EXPECT_EQ(r->GetLayerBlendMode(), o->GetLayerBlendMode());
        // A layer without metadata may give null or an empty string. Both count as equal here,
        // whereas EXPECT_STREQ alone would tell them apart.
        EXPECT_STREQ(r->GetMetadata() ? r->GetMetadata() : "", o->GetMetadata() ? o->GetMetadata() : "");
        EXPECT_EQ(canvasPixels(r, areas[i]), canvasPixels(o, areas[i]));
    }
}

TEST_F(LayeredTiffFixture, BlendModesOutsideTheKnownOnesReadAsNormal)
{
    makeSource(16, 16);
    // The modes 0 to 4 must survive; 5 and -1 lie just outside on either side and must come back
    // as 0.
    const int modes[] = {0, 1, 2, 3, 4, 5, -1};
    for (int mode : modes) {
        Layer* l = addLayer(source.get(), ilTile(0, 0, 0, 4, 4, 1), [](int, int) { return 0xFF0000FFu; });
        l->SetLayerBlendMode(static_cast<PSDBlendMode>(mode));
    }
    const std::string file = dir / "modes.tif";
    ASSERT_TRUE(save(file));
    bool loaded = false;
    ASSERT_TRUE(open(file, loaded));
    ASSERT_EQ(target->GetLayerCount(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(modes[i]);
        EXPECT_EQ(target->GetLayerFromIndex(i + 1)->GetLayerBlendMode(), modes[i] >= 0 && modes[i] <= 4 ? modes[i] : 0);
    }
}

TEST_F(LayeredTiffFixture, TextLayerKeepsItsRunsAndNegativePosition)
{
    makeSource(40, 20);
    Layer* layer = addLayer(source.get(), ilTile(0, 0, 0, 30, 10, 1), [](int x, int y) { return layerPixel(4, x, y); });
    layer->SetLayerFlags(eLayerFlagsNewText);
    // With a width of 30 the layer covers canvas columns -10 to 19, so a third of it lies outside
    // the canvas.
    layer->SetOffset(-10.0f, 0.0f);
    TxtStyle styles[2];
    std::snprintf(styles[0].fontName, sizeof styles[0].fontName, "Serif");
    styles[0].size = 12.0f;
    styles[0].bold = true;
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
    // One directory for the composite and one for the layer.
    ASSERT_EQ(layout.size(), 2u);
    EXPECT_EQ(layout[1].width, 30u); // not cut at the canvas edge
    EXPECT_EQ(layout[1].xPosition, 0.0f); // never negative: the block holds the -10

    bool loaded = false;
    ASSERT_TRUE(open(file, loaded));
    ASSERT_EQ(target->GetLayerCount(), 1);
    Layer* r = target->GetLayerFromIndex(1);
    int ox = 0, oy = 0;
    r->GetOffset(ox, oy);
    EXPECT_EQ(ox, -10);
    EXPECT_EQ(oy, 0);
    // The area includes the columns left of the canvas, so pixels cut off there would be noticed.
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
    // The colour is stored in one byte. 0.5 * 255 = 127.5 rounds to 128, so the value read back is
    // about 0.502 and not 0.5.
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
    Layer* layer = addLayer(source.get(), ilTile(0, 0, 0, 8, 8, 1), [](int x, int y) { return layerPixel(5, x, y); });
    aw::Reference<ilSPMemoryImg> aux(new ilSPMemoryImg(ilSize(3, 2, 1, 4), ilUChar, ilInterleaved));
    // The four bytes differ within each pixel, so an exchange of any two of them shows.
    const std::uint32_t pixels[6] = {0x44332211, 0x88776655, 0xCCBBAA99, 0x00FFEEDD, 0x01020304, 0xF0E0D0C0};
    std::memcpy(aux->getDataPtr(), pixels, sizeof pixels);
    layer->SetAuxImage(aux.get());
    const std::string file = dir / "aux.tif";
    ASSERT_TRUE(save(file));
    // The composite, the layer and its auxiliary image take one directory each.
    EXPECT_EQ(readLayout(file).size(), 3u);

    bool loaded = false;
    ASSERT_TRUE(open(file, loaded));
    // The auxiliary image belongs to its layer and must not turn up as a layer of its own.
    ASSERT_EQ(target->GetLayerCount(), 1);
    ilSIDImage* back = target->GetLayerFromIndex(1)->GetAuxImage();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getXsize(), 3);
    ASSERT_EQ(back->getYsize(), 2);
    std::uint32_t read[6] = {};
    ASSERT_EQ(back->getTile3D(0, 0, 0, 3, 2, 1, read), ilStatusOK);
    for (int i = 0; i < 6; ++i) {
        const std::uint32_t p = pixels[i];
        // The mask keeps bytes 1 and 3 while bytes 0 and 2 change places: 0x44332211 is expected
        // back as 0x44112233.
        EXPECT_EQ(read[i], (p & 0xFF00FF00u) | (p & 0xFF) << 16 | (p >> 16 & 0xFF)) << i;
    }
    // Only the auxiliary image is exchanged; the layer's own pixels return unchanged.
    EXPECT_EQ(canvasPixels(target->GetLayerFromIndex(1), ilTile(0, 0, 0, 8, 8, 1)), canvasPixels(layer, ilTile(0, 0, 0, 8, 8, 1)));
}
