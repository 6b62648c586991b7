/*
 * Checks what opening a PSD leaves in the paint engine: layer count, names, flags, blend modes,
 * opacities, pixels and the returned size. Some tests describe a Document in memory, let build()
 * turn it into bytes, write those under dir and import them; others open fixture files made by
 * ImageMagick or GIMP. The results are read back from the global PaintCore by slot number. Engine
 * layers count from 1 at the bottom and engine rows from the bottom up, while the files hold their
 * rows top first, so many expectations flip y.
 */
#include "PSD/awPhotoshopFileImporter.h"
#include "PsdEngineFixture.h"

#include "Layer.h"
#include "PSD/awPhotoshopFileExporter.h"
#include "awFileMetadata.h"
#include "awTestImageCompare.h"
#include "awUtilAsyncTaskProgress.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace PsdTestFiles;

namespace {

// Each pair is a channel id and the one byte that fills its whole uncompressed plane. Only bottom
// and right are set here, so the rectangle's other two edges keep the defaults of Record.
Record solidRecord(std::int32_t width, std::int32_t height, std::vector<std::pair<std::int16_t, std::uint8_t>> channels)
{
    Record r;
    r.bottom = height;
    r.right = width;
    for (auto [id, value] : channels)
        r.channels.push_back({id, rawChannel(Bytes(std::size_t(width) * height, value))});
    return r;
}


} // namespace

// The import helpers return the slot of the new stack and keep the size the importer returned in
// m_size, so a test checks loaded first and then asks PaintCore about that slot.
class PsdImporterTest : public PsdEngineFixture {
protected:
    // Imports the document into a new stack of its size; the stack's slot.
    int import(const Document& doc, bool& loaded, bool premultiply = true, awFileMetadata* metadata = nullptr)
    {
        const std::string file = dir / "in.psd";
        writeFile(file, build(doc));
        return importFile(file, static_cast<int>(doc.columns), static_cast<int>(doc.rows), loaded, premultiply,
                          metadata);
    }
    int importFile(const std::string& file, int width, int height, bool& loaded, bool premultiply = true,
                   awFileMetadata* metadata = nullptr)
    {
        // The stack is at least 1 x 1, even when the caller passes a zero or negative size.
        const int slot = newSlot(std::max(width, 1), std::max(height, 1));
        const int before = newSlot(8, 8); // current before the import
        // A stack other than the target is made current, so the check after the import can tell a
        // restored current stack from one that was left on the target.
        PaintCore.SetCurrentLayerStack(before);
        awPhotoshopFileImporter importer;
        importer.setPremultiplyAlpha(premultiply);
        m_size = importer.openPSDImage(filename(file), slot, loaded, metadata, nullptr);
        // This has to be an EXPECT: googletest's ASSERT macros return without a value and so do
        // not compile in a function that returns int.
        EXPECT_EQ(PaintCore.GetCurrentLayerStack(), before);
        return slot;
    }
    // Reads a single pixel of a layer; index counts from 1 and y from the bottom. The result is
    // packed as rgba() packs it, red in the low byte and alpha in the high one.
    static std::uint32_t pixel(int slot, int index, int x, int y)
    {
        // The start value makes a read that writes nothing show up as a wrong colour, in addition
        // to the failed status below.
        std::uint32_t p = 0xDEADBEEF;
        Layer* layer = PaintCore.GetLayerStack(slot)->GetLayerFromIndex(index);
        EXPECT_EQ(layer->GetImage()->getTile3D(x, y, 0, 1, 1, 1, &p), ilStatusOK);
        return p;
    }
    // The 8 x 6 layer equals, within 1, the premultiplied straight RGBA source of the fixtures.
    static void expectPremultipliedSource(int slot, int index, const char* sourceName)
    {
        const Bytes source = readFile(psdFixture(sourceName));
        // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test
        // goes on with its next check.
        ASSERT_EQ(source.size(), 8u * 6u * 4u);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const std::uint8_t* s = &source[(std::size_t(y) * 8 + x) * 4];
                // The source has its top row first and the engine its bottom row first, so source
                // row 0 is compared with engine row 5.
                const std::uint32_t got = pixel(slot, index, x, 5 - y);
                EXPECT_NEAR(got >> 24, s[3], 1);
                // Adding 127 before the division rounds to the nearest value: colour 101 at alpha
                // 128 gives (12928 + 127) / 255 = 51, where plain division would give 50.
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR((got >> (8 * c)) & 0xFF, (s[c] * s[3] + 127) / 255, 1)
                        << "x " << x << " y " << y << " channel " << c;
            }
    }
    // The size returned by the latest import through importFile; a refused file leaves 0 x 0 here.
    ilSize m_size;
};

TEST_F(PsdImporterTest, RecordAttributesBecomeLayerAttributes)
{
    struct Case {
        std::uint8_t flags;
        const char* key;
        bool visible, locked;
        PSDBlendMode mode;
    };
    // Bit 0x02 hides a layer and bit 0x01 locks it: 0x29 is visible and locked, and 0x2B, which
    // differs only by 0x02, is hidden and locked. Bit 0x08 alone changes neither. The keys "dark"
    // and "hue " have no mode of their own in the import and come in as normal.
    const Case cases[] = {
        {0x00, "norm", true, false, kPSDNormal}, {0x02, "mul ", false, false, kPSDMultiply},
        {0x29, "lddg", true, true, kPSDAdd},     {0x2B, "scrn", false, true, kPSDScreen},
        {0x08, "over", true, false, kPSDOverlay}, {0x00, "dark", true, false, kPSDNormal},
        {0x00, "hue ", true, false, kPSDNormal},
    };
    Document doc;
    for (const Case& c : cases) {
        Record r = solidRecord(3, 2, {{0, 1}, {1, 2}, {2, 3}});
        r.flags = c.flags;
        r.key = c.key;
        r.opacity = 127;
        // The key doubles as the layer name, so the name check below also proves the order of the
        // layers, even among those that fall back to the same mode.
        r.name = c.key;
        doc.layers.push_back(r);
    }
    // Only the second record carries a colour label, 3 in its first two bytes, so the loop below
    // expects 3 for i == 1 and 0 for the other layers.
    doc.layers[1].blocks = block("lclr", {0, 3, 0, 0, 0, 0, 0, 0});
    // The last argument, 2, is expected back as resolutionUnit 3, while the resolution itself
    // stays 72.
    doc.resources = resolutionResource(72, 72, 2);
    bool loaded = false;
    awFileMetadata metadata;
    const int slot = import(doc, loaded, true, &metadata);
    ASSERT_TRUE(loaded);
    // The size has four channels although the records hold only three: the engine's pixels include
    // alpha.
    EXPECT_EQ(m_size, ilSize(3, 2, 1, 4));
    EXPECT_EQ(metadata.resolutionUnit, 3);
    EXPECT_DOUBLE_EQ(metadata.xResolution, 72.0);
    ASSERT_EQ(PaintCore.GetLayerCount(slot), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(cases[i].key);
        // Record i of the file becomes engine layer i + 1, because the file's first record is the
        // bottom layer.
        EXPECT_STREQ(PaintCore.GetLayerName(i + 1, slot), cases[i].key);
        EXPECT_EQ(PaintCore.isLayerActive(i + 1, slot), cases[i].visible);
        EXPECT_EQ(PaintCore.isLayerLocked(i + 1, slot), cases[i].locked);
        EXPECT_EQ(PaintCore.GetLayerBlendMode(PaintCore.GetLayerHandle(i + 1, slot), slot), cases[i].mode);
        EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(i + 1, slot), 127.0f / 255.0f);
        EXPECT_EQ(PaintCore.GetLayerColorLabel(i + 1, slot), i == 1 ? 3 : 0);
    }
}

TEST_F(PsdImporterTest, TallLayersComeInBandByBandAtTheirPlace)
{
    // 300 rows (bands of 128, 128 and 44), starting above and left of the canvas.
    Document doc;
    doc.columns = 4;
    doc.rows = 290;
    Record r;
    r.top = -5;
    r.left = -1;
    r.bottom = 295;
    r.right = 2;
    Bytes red(3 * 300), alpha(3 * 300, 255);
    // The value changes from row to row and from column to column, so a band placed one row off is
    // noticed. It wraps at 256: row 299, column 0 holds 43.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 3; ++x)
            red[std::size_t(y) * 3 + x] = static_cast<std::uint8_t>(y + x);
    // Red is run-length coded and the other planes are raw, so both decodings have to continue at
    // the right row after each band edge.
    r.channels = {{0, rleChannelOf(red, 3, 300)}, {1, rawChannel(Bytes(900, 7))}, {2, rawChannel(Bytes(900, 9))},
                  {-1, rawChannel(alpha)}};
    doc.layers = {r};
    bool loaded = false;
    const int slot = import(doc, loaded);
    ASSERT_TRUE(loaded);
    // File row y (from the top of the layer) lies at engine row 290 - 295 + (299 - y).
    for (int y : {0, 1, 43, 44, 171, 172, 299})
        for (int x = 0; x < 3; ++x) {
            SCOPED_TRACE(testing::Message() << "row " << y << " column " << x);
            // File row 0 lands on engine row 294, above the canvas of 290 rows, and row 299 on -5,
            // below it; column 0 lands on -1. Pixels outside the canvas must survive the import.
            // Counted from the bottom, the bands hold file rows 172 to 299, 44 to 171 and 0 to 43,
            // which is why the sampled rows include 43, 44, 171 and 172.
            EXPECT_EQ(pixel(slot, 1, x - 1, -5 + 299 - y), rgba((y + x) & 0xFF, 7, 9, 255));
        }
}

// Layers that claim a large rectangle but carry no bytes for it come in without pixels: a file
// of a few bytes a layer makes no pages in the engine. Clear bands of a layer with pixels are
// left out too.
TEST_F(PsdImporterTest, LayersWithoutDataComeInEmpty)
{
    // A rectangle of 6400 x 6400 would need about 164 million bytes at four bytes a pixel, if a
    // layer were allocated from its claimed size alone.
    const auto claimed = [](std::vector<Channel> channels) {
        Record r;
        r.bottom = 6400;
        r.right = 6400;
        r.channels = std::move(channels);
        return r;
    };
    // This layer has real colour bytes but a transparency channel of no bytes. It counts as wholly
    // clear, unlike a layer with no transparency channel at all, which comes in opaque (see
    // MissingChannelsAndPremultiplication).
    Record transparencyWithoutBytes = solidRecord(3, 2, {{0, 9}, {1, 9}, {2, 9}});
    transparencyWithoutBytes.channels.push_back({-1, {}});
    const struct {
        const char* what;
        Record record;
    } cases[] = {
        {"no channels", claimed({})},
        {"four channels of no bytes", claimed({{-1, {}}, {0, {}}, {1, {}}, {2, {}}})},
        {"colour channels of no bytes", claimed({{0, {}}, {1, {}}, {2, {}}})},
        {"transparency of no bytes", transparencyWithoutBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        doc.columns = 64;
        doc.rows = 64;
        // The same record twice shows that the import goes on after an empty layer and still makes
        // a layer for the second one.
        doc.layers = {c.record, c.record};
        bool loaded = false;
        const int slot = import(doc, loaded);
        ASSERT_TRUE(loaded);
        ASSERT_EQ(PaintCore.GetLayerCount(slot), 2);
        for (int index : {1, 2}) {
            const ilTile bounds = paintedBounds(slot, index);
            // Bounds without extent in either direction mean that nothing is painted.
            EXPECT_TRUE(bounds.nx <= 0 || bounds.ny <= 0) << bounds.nx << " x " << bounds.ny;
        }
        releaseStacks();
    }

    // 300 rows of which only the last band holds a pixel: the first two bands make no pages.
    Document doc;
    doc.columns = 2;
    doc.rows = 300;
    Bytes alpha(600, 0);
    alpha[0] = 255; // the top row, the last band bottom up
    Record r;
    r.bottom = 300;
    r.right = 2;
    r.channels = {{0, rawChannel(Bytes(600, 200))}, {1, rawChannel(Bytes(600, 0))}, {2, rawChannel(Bytes(600, 0))},
                  {-1, rawChannel(alpha)}};
    doc.layers = {r};
    bool loaded = false;
    const int slot = import(doc, loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(pixel(slot, 1, 0, 299), rgba(200, 0, 0, 255));
    const ilTile bounds = paintedBounds(slot, 1);
    // From the bottom, the bands cover engine rows 0 to 127, 128 to 255 and 256 to 299. Bounds
    // that start at 256 or higher show that the first two bands left nothing behind, while the
    // only opaque pixel sits at row 299.
    EXPECT_GE(bounds.y, 256);
}

TEST_F(PsdImporterTest, MissingChannelsAndPremultiplication)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::int16_t, std::uint8_t>> channels;
        bool premultiply;
        std::uint32_t expected;
    };
    // Ids 0, 1 and 2 are red, green and blue, and -1 is transparency. Without blue, the layer
    // turns grey from the last colour channel it has. Premultiplying scales colour by alpha: 100
    // at alpha 128 becomes 100 * 128 / 255 = 50, while the same record without it keeps 100. Of
    // two channels with the same id the later one wins, and ids such as -2 and 5 have no effect.
    const Case cases[] = {
        {"red only: grey", {{0, 50}}, true, rgba(50, 50, 50, 255)},
        {"red and green: grey from green", {{0, 50}, {1, 60}}, true, rgba(60, 60, 60, 255)},
        {"no transparency: opaque", {{0, 1}, {1, 2}, {2, 3}}, true, rgba(1, 2, 3, 255)},
        {"transparency only: black", {{-1, 99}}, true, rgba(0, 0, 0, 99)},
        {"premultiplied", {{0, 255}, {1, 0}, {2, 0}, {-1, 128}}, true, rgba(128, 0, 0, 128)},
        {"premultiplied, half red", {{0, 100}, {1, 0}, {2, 0}, {-1, 128}}, true, rgba(50, 0, 0, 128)},
        {"not premultiplied", {{0, 100}, {1, 0}, {2, 0}, {-1, 128}}, false, rgba(100, 0, 0, 128)},
        {"the later of two equal ids", {{0, 1}, {1, 2}, {2, 3}, {2, 4}}, true, rgba(1, 2, 4, 255)},
        {"other ids skipped", {{0, 1}, {1, 2}, {2, 3}, {-2, 200}, {5, 7}}, true, rgba(1, 2, 3, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        doc.layers = {solidRecord(3, 2, c.channels)};
        bool loaded = false;
        const int slot = import(doc, loaded, c.premultiply);
        ASSERT_TRUE(loaded);
        // The planes are uniform, so one pixel stands for the whole layer; this is the top right
        // one of 3 x 2.
        EXPECT_EQ(pixel(slot, 1, 2, 1), c.expected);
    }
}

TEST_F(PsdImporterTest, FlattenedFilesComeInAsOneOpaqueLayer)
{
    Document doc;
    Bytes rle;
    // Compression 1 is run-length coding. It is followed by one byte count for each row of each
    // channel, 3 channels of 2 rows here, and each packed row takes 2 bytes.
    putBE16(rle, 1);
    for (int r = 0; r < 6; ++r)
        putBE16(rle, 2);
    // In PackBits, 0xFE is -2 and repeats the next byte 1 + 2 = 3 times, which is exactly one row
    // of this 3 pixel wide picture.
    for (std::uint8_t v : {10, 11, 20, 21, 30, 31}) // red rows, green rows, blue rows (top first)
        rle.insert(rle.end(), {0xFE, v});
    doc.composite = rle;
    bool loaded = false;
    const int slot = import(doc, loaded);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(PaintCore.GetLayerCount(slot), 1);
    EXPECT_STREQ(PaintCore.GetLayerName(1, slot), "CompositeImage");
    EXPECT_EQ(PaintCore.GetLayerBlendMode(PaintCore.GetLayerHandle(1, slot), slot), kPSDNormal);
    EXPECT_EQ(pixel(slot, 1, 0, 1), rgba(10, 20, 30, 255)); // the top row
    EXPECT_EQ(pixel(slot, 1, 0, 0), rgba(11, 21, 31, 255));

    awPhotoshopFileImporter importer;
    awString::CString type;
    // Reads the file that import() has just written, this time without touching a layer stack.
    aw::Reference<ilSPMemoryImg> flat = importer.readFlattenedImage(filename(dir / "in.psd"), type, nullptr);
    ASSERT_TRUE(flat);
    const auto* p = static_cast<const std::uint32_t*>(flat->getDataPtr());
    EXPECT_EQ(p[0], rgba(11, 21, 31, 255)); // rows bottom first
    // Index 3 is the first pixel of the second stored row, which is the top row of the picture.
    EXPECT_EQ(p[3], rgba(10, 20, 30, 255));
    int width = -1, height = -1;
    importer.getPSDImageSize(filename(dir / "in.psd"), width, height);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
}

// Files the import refuses: nothing comes in, the target's layers stay, the previous stack is
// current again (checked in importFile).
TEST_F(PsdImporterTest, RefusedFiles)
{
    struct Case {
        const char* what;
        bool sizeReadable; // the header alone is one the size question answers
        std::function<void(Document&)> change;
    };
    // Each entry breaks one property of a valid one-layer document. Where sizeReadable is true the
    // header is still good and the fault lies in the layers or the merged image, so the size
    // question may be answered although the import refuses the file.
    const Case cases[] = {
        {"16 bits", false, [](Document& d) { d.depth = 16; }},
        {"CMYK", false, [](Document& d) { d.mode = 4; d.channels = 4; }},
        {"indexed", false, [](Document& d) { d.mode = 2; d.channels = 1; }},
        {"canvas over the limits", false, [](Document& d) { d.columns = 40000; }},
        {"layer 2^31 wide", true,
         [](Document& d) {
             // Written as a subtraction because 2147483648 does not fit an int. With right at 0
             // the width is 2^31, one more than a signed 32-bit number can hold.
             d.layers[0].left = -2147483647 - 1;
             d.layers[0].right = 0;
         }},
        {"layer over the limits", true, [](Document& d) { d.layers[0].right = 30001; }},
        {"unknown compression", true,
         [](Document& d) { d.layers[0].channels[0].data = Bytes{0, 7, 1, 2, 3, 4, 5, 6}; }},
        {"flattened with two channels", true,
         [](Document& d) {
             // With no layers left the import has to turn to the merged image, and two channels
             // are not enough for it.
             d.layers.clear();
             d.channels = 2;
         }},
        {"not a PSD", false, [](Document& d) { d.version = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        doc.layers = {solidRecord(3, 2, {{0, 1}, {1, 2}, {2, 3}})};
        // The change comes after the valid layer is in place, because several of the lambdas edit
        // layers[0].
        c.change(doc);
        const std::string file = dir / "bad.psd";
        writeFile(file, build(doc));
        // Starts as true, so that false afterwards can only come from the import.
        bool loaded = true;
        // The stack gets a fixed 3 x 2 instead of the document's size, which one case sets to
        // 40000 columns.
        const int slot = importFile(file, 3, 2, loaded);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(m_size.x, 0);
        EXPECT_EQ(m_size.y, 0);
        awPhotoshopFileImporter importer;
        int width = -7, height = -7;
        importer.getPSDImageSize(filename(file), width, height);
        if (!c.sizeReadable) {
            // A header that is refused must leave the caller's variables as they were.
            EXPECT_EQ(width, -7);
            EXPECT_EQ(height, -7);
            awString::CString type;
            EXPECT_FALSE(importer.readFlattenedImage(filename(file), type, nullptr));
        }
        // This also covers the files that fail only in their layer data: no half-read layer may
        // stay in the stack.
        EXPECT_EQ(PaintCore.GetLayerCount(slot), 0);
    }
}

// Files written by ImageMagick (testdata/ImageFile/psd/README) open with their names and pixels.
TEST_F(PsdImporterTest, ImageMagickFilesOpenHere)
{
    for (const char* name : {"layered-rle.psd", "layered-zip.psd"}) {
        SCOPED_TRACE(name);
        bool loaded = false;
        const int slot = importFile(psdFixture(name), 8, 6, loaded);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(m_size, ilSize(8, 6, 1, 4));
        ASSERT_EQ(PaintCore.GetLayerCount(slot), 2);
        const char* names[] = {"Sky", "Trees"};
        const char* sources[] = {"sky.rgba", "trees.rgba"};
        // Names and sources are listed bottom first, in step with the engine's numbering from 1.
        for (int index = 1; index <= 2; ++index) {
            SCOPED_TRACE(names[index - 1]);
            EXPECT_STREQ(PaintCore.GetLayerName(index, slot), names[index - 1]);
            EXPECT_TRUE(PaintCore.isLayerActive(index, slot));
            EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(index, slot), 1.0f);
            expectPremultipliedSource(slot, index, sources[index - 1]);
        }
    }
    bool loaded = true;
    importFile(psdFixture("rgb16.psd"), 8, 6, loaded);
    EXPECT_FALSE(loaded);
}

// A file written by GIMP (testdata/ImageFile/psd/README): names, opacity, visibility, modes and
// pixels as GIMP saved them.
TEST_F(PsdImporterTest, GimpFileOpensHere)
{
    bool loaded = false;
    const int slot = importFile(psdFixture("gimp-rle.psd"), 8, 6, loaded);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(PaintCore.GetLayerCount(slot), 6);
    struct Expected {
        const char* name;
        const char* source;
        PSDBlendMode mode;
        float opacity;
        bool visible;
    };
    // Listed bottom first. Names come in as UTF-8; the literal is split before its last "e"
    // because that letter is a hex digit and would be taken into the escape. GIMP's darken layer
    // has no counterpart in the import and becomes normal.
    const Expected layers[] = {
        {"Trees", "trees.rgba", kPSDNormal, 1.0f, true},
        {"Gr\xC3\xBC\xC3\x9F" "e", "sky.rgba", kPSDMultiply, 102.0f / 255.0f, true},
        {"Hidden", "trees.rgba", kPSDScreen, 1.0f, false},
        {"Overlay", "sky.rgba", kPSDOverlay, 1.0f, true},
        {"Addition", "sky.rgba", kPSDAdd, 1.0f, true},
        {"Darken", "trees.rgba", kPSDNormal, 1.0f, true},
    };
    for (int index = 1; index <= 6; ++index) {
        const Expected& e = layers[index - 1];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(PaintCore.GetLayerName(index, slot), e.name);
        EXPECT_EQ(PaintCore.GetLayerBlendMode(PaintCore.GetLayerHandle(index, slot), slot), e.mode);
        EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(index, slot), e.opacity);
        EXPECT_EQ(PaintCore.isLayerActive(index, slot), e.visible);
        expectPremultipliedSource(slot, index, e.source);
    }
}

// GIMP's files with a layer group "Group1" holding "InnerYellow" and the Screen layer
// "ScreenSmall" over "Trees" (testdata/ImageFile/psd/README): the group's records make no layers,
// a hidden group hides its layers, and only a group that changes the picture is named.
TEST_F(PsdImporterTest, GimpGroupFilesOpenWithoutTheirGroupRecords)
{
    // Inside this test the name hides the engine's own Layer class.
    struct Layer {
        const char* name;
        PSDBlendMode mode;
        bool visible;
    };
    const struct {
        const char* file;
        std::vector<Layer> layers; // bottom first
        const char* leftOut;
    } cases[] = {
        {"group-full.psd",
         {{"Trees", kPSDNormal, true}, {"InnerYellow", kPSDNormal, true}, {"ScreenSmall", kPSDScreen, true}}, ""},
        {"group-80.psd",
         {{"Trees", kPSDNormal, true}, {"InnerYellow", kPSDNormal, true}, {"ScreenSmall", kPSDScreen, true}},
         "Left out: the group \"Group1\" (opacity 80 %)."},
        // "Group1" hidden inside the shown group "Outer", beside the layer "Beside".
        {"group-hidden.psd",
         {{"Trees", kPSDNormal, true},
          {"InnerYellow", kPSDNormal, false},
          {"ScreenSmall", kPSDScreen, false},
          {"Beside", kPSDNormal, true}},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        bool loaded = false;
        const int slot = newSlot(8, 6);
        // The importer is used directly and not through importFile, because leftOut() has to be
        // asked of the same object after the import.
        awPhotoshopFileImporter importer;
        importer.openPSDImage(filename(psdFixture(c.file)), slot, loaded, nullptr, nullptr);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(importer.leftOut(), c.leftOut);
        ASSERT_EQ(PaintCore.GetLayerCount(slot), static_cast<int>(c.layers.size()));
        for (int index = 1; index <= PaintCore.GetLayerCount(slot); ++index) {
            const Layer& e = c.layers[index - 1];
            SCOPED_TRACE(e.name);
            EXPECT_STREQ(PaintCore.GetLayerName(index, slot), e.name);
            EXPECT_EQ(PaintCore.GetLayerBlendMode(PaintCore.GetLayerHandle(index, slot), slot), e.mode);
            EXPECT_EQ(PaintCore.isLayerActive(index, slot), e.visible);
            // Layers keep their own opacity even in group-80.psd: the group's 80 % is reported by
            // leftOut(), not multiplied into the layers.
            EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(index, slot), 1.0f);
        }
    }
}

// A group at full opacity drops nothing: the picture is the one GIMP flattens the same file to,
// within one step (the engine's Screen rounds its fixed point up where GIMP rounds floats).
TEST_F(PsdImporterTest, AGroupAtFullOpacityShowsAsGimpFlattensIt)
{
    bool loaded = false;
    const int slot = importFile(psdFixture("group-full.psd"), 8, 6, loaded);
    ASSERT_TRUE(loaded);
    aw::Reference<ilSPMemoryImg> composite = PaintCore.GetCompositeImage(slot);
    ASSERT_TRUE(composite);
    ASSERT_EQ(composite->getWidth(), 8);
    ASSERT_EQ(composite->getHeight(), 6);
    const auto* pixels = static_cast<const std::uint8_t*>(composite->getDataPtr());
    awTest::RgbaPicture gimp;
    ASSERT_TRUE(awTest::readPng(psdFixture("group-full-gimp.png"), gimp));
    ASSERT_EQ(gimp.width, 8);
    ASSERT_EQ(gimp.height, 6);
    int differing = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 4; ++c) {
                const int shown = pixels[((5 - y) * 8 + x) * 4 + c]; // the engine's rows bottom first
                // Counts the channel values that are more than one step apart, alpha included.
                differing += std::abs(shown - gimp.pixels[(y * 8 + x) * 4 + c]) > 1;
            }
    // The comparison with rgbaEqual runs only once some value is out of tolerance, so differences
    // of a single step do not fail the test.
    if (differing) {
        EXPECT_TRUE(awTest::rgbaEqual(awTest::RgbaView{pixels, 8, 6, 8 * 4, true}, gimp.view(), "group-full"));
    }
}

// A drawing opened from a file with groups and saved as PSD holds no group records: it opens
// again with the same layers.
TEST_F(PsdImporterTest, AGroupedFileSavedAndOpenedAgainHasNoGroupRecords)
{
    bool loaded = false;
    const int slot = importFile(psdFixture("group-80.psd"), 8, 6, loaded);
    ASSERT_TRUE(loaded);
    // The exporter needs a merged image, but the checks below look only at the layers, so nothing
    // is drawn into it.
    aw::Reference<ilSPMemoryImg> composite(new ilSPMemoryImg(ilSize(8, 6, 1, 4), ilUChar, ilInterleaved));
    const std::string saved = dir / "saved.psd";
    awPhotoshopFileExporter exporter;
    ASSERT_TRUE(exporter.savePSDImg(*composite, filename(saved), slot, nullptr, false, nullptr));
    const int again = importFile(saved, 8, 6, loaded);
    ASSERT_TRUE(loaded);
    // Three layers are the three that were imported; records for the group would raise the count.
    ASSERT_EQ(PaintCore.GetLayerCount(again), 3);
    const char* names[] = {"Trees", "InnerYellow", "ScreenSmall"};
    for (int index = 1; index <= 3; ++index)
        EXPECT_STREQ(PaintCore.GetLayerName(index, again), names[index - 1]);
}

// A cancelled import stops after the layer it was in and still makes the previous stack current.
TEST_F(PsdImporterTest, CancelStopsAndRestoresTheCurrentStack)
{
    Document doc;
    doc.layers = {solidRecord(3, 2, {{0, 1}}), solidRecord(3, 2, {{0, 2}})};
    const std::string file = dir / "cancel.psd";
    writeFile(file, build(doc));
    const int slot = newSlot(3, 2);
    const int before = newSlot(3, 2);
    PaintCore.SetCurrentLayerStack(before);
    awUtil::AsyncTaskProgress progress;
    // Cancelled before the import begins, so the outcome does not depend on timing.
    progress.cancel();
    awPhotoshopFileImporter importer;
    bool loaded = true;
    importer.openPSDImage(filename(file), slot, loaded, nullptr, &progress);
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), before);
    // Either no layer or one may have come in by the time the import notices the cancel; the
    // second must not follow.
    EXPECT_LT(PaintCore.GetLayerCount(slot), 2);
}
