/*
 * Checks reading and writing of TZD files against the real paint engine. Recipes describe a file
 * field by field; they are turned into big-endian bytes, deflated and written to a temporary
 * folder, so a test can store one wrong number and leave the rest intact. Saved files go the other
 * way: they are inflated and their records picked apart by hand, so the writer is not judged by
 * its own reader alone. Opens go into a stack that already holds one layer, which shows whether
 * the stack was replaced or left as it was. The error state of the shared format object describes
 * its latest call, so it has to be checked before the next one.
 */
#include "TZD/awTzdFileIO.h"
#include "PsdEngineFixture.h"

#include "AntialiasedEdgePixels.h"
#include "Layer.h"
#include "TZD/awDataStream.h"
#include "awFileMetadata.h"
#include "awImageFileManager.h"
#include "awMemAllocator.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>

using namespace PsdTestFiles;
using AntialiasedEdgePixels::everyEdgePixel;

namespace {

// One layer record as stored, for files made by hand.
struct TzdLayerRecipe {
    std::string name = "layer";
    // File coordinates: y counts rows down from the top of the canvas, while the engine counts
    // them up from the bottom.
    std::int32_t x = 0, y = 0, width = 2, height = 2;
    // Stored as a percentage: 30 comes back from the engine as 0.3.
    std::uint8_t opacity = 100;
    bool visible = true;
    // The file's own blend code, not the engine's mode number: code 12 is engine mode 3.
    std::uint8_t blend = 0;
    bool locked = false;
    // When not empty it must hold at least width x height words, because the record builder
    // indexes it without a check.
    std::vector<std::uint32_t> words;         // A, R, G, B words, rows from the top; empty: all 0xFF102030
    // Changes only the number stored in the record. The pixel words written still follow width and
    // height, so the two can be made to disagree.
    std::optional<std::uint32_t> pixelBytes; // else width x height x 4
    std::optional<std::uint32_t> recordLength;
    std::optional<std::int16_t> nameCount;
    bool noPixels = false; // no pixel bytes at all, whatever the size (with a pixel count of 0)
    Bytes tail = {0, 0, 0, 0, 0, 0, 0}; // mask count, style count, resource count
};

// Header and composite of a hand-made file. Each optional replaces a number that is otherwise
// worked out from the layers, which is how a test makes the header contradict the data behind it.
struct TzdFileRecipe {
    std::int16_t version = 3;
    std::int32_t width = 4, height = 3;
    std::vector<TzdLayerRecipe> layers;
    // Replaces the count in the header only; the records written are still those in layers.
    std::optional<std::int16_t> storedCount;
    std::optional<std::uint32_t> compositeOffset;
    std::uint32_t compositeWord = 0xFF405060u;
};

// Builds one record without the length that precedes it in the file. The default 2 x 2 layer named
// "layer" gives 2 + 5 + 1 name bytes, 16 for the rectangle, 3 for opacity, visibility and blend, 1
// for the lock, 4 for the pixel count, 16 of pixels and 7 of tail: 55 bytes in version 3.
Bytes tzdRecord(const TzdLayerRecipe& l, std::int16_t version)
{
    Bytes r;
    // The count leaves out the zero byte that follows the name, so a reader has to step over one
    // byte more than it says.
    putBE16(r, static_cast<std::uint16_t>(l.nameCount.value_or(static_cast<std::int16_t>(l.name.size()))));
    r.insert(r.end(), l.name.begin(), l.name.end());
    r.push_back(0);
    for (std::int32_t v : {l.x, l.y, l.width, l.height})
        putBE32(r, static_cast<std::uint32_t>(v));
    r.push_back(l.opacity);
    r.push_back(l.visible);
    r.push_back(l.blend);
    // Version 1 has no lock byte; everything after it sits one byte earlier there.
    if (version >= 2)
        r.push_back(l.locked);
    // Negative sizes count as 0 here. Without the clamp a width of -1 would turn into a huge
    // unsigned number and the loop below would try to write that many pixels.
    const std::size_t count =
        l.noPixels ? 0 : std::size_t(std::max(l.width, 0)) * std::size_t(std::max(l.height, 0));
    putBE32(r, l.pixelBytes.value_or(static_cast<std::uint32_t>(count * 4)));
    // Runs to the true count and not to the stored byte count, so a false pixelBytes neither adds
    // nor drops pixel data.
    for (std::size_t i = 0; i < count; ++i)
        putBE32(r, l.words.empty() ? 0xFF102030u : l.words[i]);
    r.insert(r.end(), l.tail.begin(), l.tail.end());
    return r;
}

// The inflated bytes of a file.
Bytes tzdStream(const TzdFileRecipe& f)
{
    // The fields up to the layer count take 14 bytes: version 2, two zero bytes, width 4, height
    // 4, count 2. The composite offset of version 3 follows at byte 14, and the records then start
    // at byte 18.
    Bytes s;
    putBE16(s, static_cast<std::uint16_t>(f.version));
    putBE16(s, 0);
    putBE32(s, static_cast<std::uint32_t>(f.width));
    putBE32(s, static_cast<std::uint32_t>(f.height));
    putBE16(s, static_cast<std::uint16_t>(f.storedCount.value_or(static_cast<std::int16_t>(f.layers.size()))));
    // Holds the place of the composite offset, which is known only once all records have been
    // written.
    if (f.version >= 3)
        putBE32(s, 0);
    for (const TzdLayerRecipe& l : f.layers) {
        const Bytes r = tzdRecord(l, f.version);
        // The length does not count its own four bytes.
        putBE32(s, l.recordLength.value_or(static_cast<std::uint32_t>(r.size())));
        s.insert(s.end(), r.begin(), r.end());
    }
    if (f.version >= 3) {
        // The composite starts right after the last record. With one default layer that is 18 + 4
        // + 55 = 77, so bytes 14 to 17 become 0, 0, 0, 77.
        const std::uint32_t at = f.compositeOffset.value_or(static_cast<std::uint32_t>(s.size()));
        for (int i = 0; i < 4; ++i)
            s[14 + i] = static_cast<std::uint8_t>(at >> (24 - 8 * i));
        for (int i = 0; i < f.width * f.height; ++i)
            putBE32(s, f.compositeWord);
    }
    return s;
}

// Packs bytes as one zlib stream. The buffer starts at the largest size zlib may need; compress2
// then sets size to the bytes really used, and the rest is cut off.
Bytes deflated(const Bytes& raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

// The inflated bytes of a saved file.
Bytes inflatedFile(const std::string& path)
{
    const Bytes packed = readFile(path);
    auto* buffer = static_cast<unsigned char*>(awMemAllocator::alloc(static_cast<unsigned long>(packed.size())));
    std::memcpy(buffer, packed.data(), packed.size());
    awDataStream s(buffer, static_cast<int>(packed.size()));
    EXPECT_TRUE(s.uncompress());
    // Copies the bytes out, since the stream object that gives access to them ends with this
    // function.
    return Bytes(s.getData(), s.getData() + s.getLength());
}

// Reads four bytes, highest first. The caller must make sure that at + 3 lies inside the data. The
// widening before the shifts keeps a first byte of 0x80 or more from running into the sign bit of
// an int.
std::uint32_t be32At(const Bytes& b, std::size_t at)
{
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The fields of the saved records the tests look at.
struct TzdSavedRecord {
    std::string name;
    std::int32_t x, y, width, height;
    std::uint8_t opacity, blend;
    std::uint32_t firstWord; // 0 for a record without pixels
};

// Walks the records of an inflated version 3 file by their stored lengths, so the mask, style and
// resource data at the end of each need not be understood. It trusts the lengths it finds and is
// meant for files the writer has just saved.
std::vector<TzdSavedRecord> savedRecords(const Bytes& s)
{
    std::vector<TzdSavedRecord> out;
    const int count = static_cast<std::int16_t>(s[12] << 8 | s[13]);
    std::size_t at = 18;
    for (int k = 0; k < count; ++k) {
        const std::uint32_t length = be32At(s, at);
        std::size_t p = at + 4;
        const std::size_t nameBytes = std::size_t(s[p]) << 8 | s[p + 1];
        TzdSavedRecord r;
        r.name.assign(s.begin() + static_cast<long>(p + 2), s.begin() + static_cast<long>(p + 2 + nameBytes));
        // Steps over the name's two count bytes, its text and the zero byte after it; p then
        // stands on the rectangle, and the offsets below count from there.
        p += 2 + nameBytes + 1;
        r.x = static_cast<std::int32_t>(be32At(s, p));
        r.y = static_cast<std::int32_t>(be32At(s, p + 4));
        r.width = static_cast<std::int32_t>(be32At(s, p + 8));
        r.height = static_cast<std::int32_t>(be32At(s, p + 12));
        r.opacity = s[p + 16];
        // Byte 17 is the visibility and byte 19 the lock; neither is kept.
        r.blend = s[p + 18];
        const std::uint32_t pixelBytes = be32At(s, p + 20);
        // A record without pixels goes straight on to its tail, so reading a word here would take
        // tail bytes for a colour.
        r.firstWord = pixelBytes ? be32At(s, p + 24) : 0u;
        out.push_back(r);
        at += 4 + length;
    }
    return out;
}

} // namespace

// Gives each test a format object and ways to make, open and composite files. GoogleTest builds a
// new fixture for every test, so no error state carries over from one test to the next.
class awTzdFileIOTest : public PsdEngineFixture {
protected:
    std::string write(const std::string& name, const TzdFileRecipe& recipe)
    {
        const std::string path = dir / name;
        writeFile(path, deflated(tzdStream(recipe)));
        return path;
    }
    // Opens path into a new stack that already holds one layer "before".
    int openInto(const std::string& path, bool& loaded, ilSize& size)
    {
        // The 8 x 8 canvas and the layer "before" differ from what the recipes store. A layer
        // still named "before" after the call therefore means that the open did not replace the
        // stack.
        const int slot = newSlot(8, 8);
        PaintCore.AddLayer(nullptr, nullptr, false, true, false, slot, false, 0, 0, -2, true, false, true);
        PaintCore.SetLayerName("before", 1, slot);
        (void)format.open(filename(path), slot, loaded, size, nullptr, nullptr);
        return slot;
    }
    // Makes a flat image of one colour, with four 8-bit channels to a pixel so that it can be
    // filled a word at a time. The colour is in the engine's packing, as rgba() gives it, not in
    // the A, R, G, B order of the file.
    aw::Reference<ilSPMemoryImg> composite(int width, int height, std::uint32_t pixel = 0)
    {
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
        auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
        std::fill(p, p + std::size_t(width) * height, pixel);
        return image;
    }

    awTzdFileIO format;
};

// Reads the same layer from all three versions: the lock appears with version 2, the composite
// with version 3. The layer stack and the canvas size can be had from each of them.
TEST_F(awTzdFileIOTest, HandMadeFilesOfEachVersion)
{
    for (std::int16_t version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        TzdFileRecipe recipe;
        recipe.version = version;
        TzdLayerRecipe layer;
        layer.locked = true;
        layer.opacity = 30;
        layer.blend = 12;
        layer.x = 1;
        layer.y = 0; // the top rows of a 3-row canvas: engine rows 1 and 2
        recipe.layers = {layer};
        const std::string path = write("v" + std::to_string(version) + ".tzd", recipe);

        bool loaded = false;
        ilSize size;
        const int slot = openInto(path, loaded, size);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(size.x, 4);
        EXPECT_EQ(size.y, 3);
        ASSERT_EQ(PaintCore.GetLayerCount(slot), 1);
        EXPECT_STREQ(PaintCore.GetLayerName(1, slot), "layer");
        // The recipe asks for a lock in every version, but a version 1 record has no byte to keep
        // it in, so the layer comes in unlocked.
        EXPECT_EQ(PaintCore.isLayerLocked(1, slot), version >= 2);
        EXPECT_NEAR(PaintCore.GetLayerOpacity(1, slot), 0.3f, 1e-6);
        EXPECT_EQ(PaintCore.GetLayerBlendMode(PaintCore.GetLayerHandle(1, slot), slot), kPSDScreen);
        // The stored word 0xFF102030 is A, R, G, B. It is opaque, so multiplying by alpha leaves
        // the colour as it is.
        EXPECT_EQ(canvasPixel(slot, 1, 1, 2), rgba(0x10, 0x20, 0x30, 0xFF));
        EXPECT_EQ(canvasPixel(slot, 1, 2, 1), rgba(0x10, 0x20, 0x30, 0xFF));

        awString::CString type;
        aw::Reference<ilSPMemoryImg> flat = format.readFlattenedImage(filename(path), type, nullptr);
        EXPECT_EQ(static_cast<bool>(flat), version >= 3);
        awFileMetadata metadata;
        // A value no file gives: it shows below that a refused metadata read leaves the count
        // alone.
        metadata.layerCount = -5;
        EXPECT_EQ(format.getFileMetadata(filename(path), metadata), version >= 3);
        EXPECT_EQ(metadata.layerCount, version >= 3 ? 1 : -5);
        int width = 0, height = 0;
        // Width and height stand in the part of the header that all versions share, so this works
        // without a composite.
        EXPECT_TRUE(format.getFlattenedImageSize(filename(path), width, height));
        EXPECT_EQ(width, 4);
        EXPECT_EQ(height, 3);
        metadata.FreeData();
    }
}

// Saves seven layers, looks at the raw bytes in the file, then opens it again. The two halves
// catch different faults: a writer and reader that share a mistake would still agree with each
// other.
TEST_F(awTzdFileIOTest, StoresWhatTheEngineHolds)
{
    const int slot = newSlot(10, 8);
    LayerStack* stack = PaintCore.GetLayerStack(slot);
    // 1: half opacity, a half-transparent red pixel (premultiplied red 64 at alpha 128).
    LayerStackTestSupport::addLayer(stack, ilTile(2, 1, 0, 3, 2, 1),
                                    [](int x, int y) { return x == 2 && y == 2 ? rgba(64, 0, 0, 128) : rgba(9, 9, 9, 255); });
    PaintCore.SetLayerName("half", 1, slot);
    PaintCore.SetLayerOpacity(0.5f, 1, slot);
    // 2: nothing painted, opacity 0.999.
    LayerStackTestSupport::addEmptyLayer(stack);
    PaintCore.SetLayerOpacity(0.999f, 2, slot);
    // 3 to 7: blend modes 0 to 4, nameless (7 is written "Layer 007").
    for (int mode = 0; mode <= 4; ++mode) {
        LayerStackTestSupport::addLayer(stack, ilTile(0, 0, 0, 1, 1, 1), [](int, int) { return rgba(1, 2, 3, 255); });
        const int index = 3 + mode;
        PaintCore.SetLayerName("", index, slot);
        PaintCore.SetLayerBlendMode(static_cast<PSDBlendMode>(mode), PaintCore.GetLayerHandle(index, slot), slot);
    }
    const std::string path = dir / "doc.tzd";
    aw::Reference<ilSPMemoryImg> flat = composite(10, 8, rgba(64, 0, 0, 128));
    ASSERT_TRUE(format.save(*flat, filename(path), slot, nullptr, false, nullptr));

    const Bytes stream = inflatedFile(path);
    // Must stop the test if it fails, because the header and the records are indexed without
    // checks below.
    ASSERT_GE(stream.size(), 18u);
    EXPECT_EQ(stream[0] << 8 | stream[1], 3);
    const std::vector<TzdSavedRecord> records = savedRecords(stream);
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[0].name, "half");
    EXPECT_EQ(records[0].opacity, 50);
    EXPECT_EQ(records[0].x, 2);
    EXPECT_EQ(records[0].y, 8 - 2 - 1); // from the top
    EXPECT_EQ(records[0].width, 3);
    EXPECT_EQ(records[0].height, 2);
    // The top-left pixel: straight red 64 x 255 / 128 = 127.5, rounded so that it reads back as 64.
    EXPECT_EQ(records[0].firstWord, 0x80800000u);
    // Opacity is cut to a whole percentage, not rounded: 0.999 x 100 = 99.9 gives 99. The layer
    // therefore comes back at 0.99.
    EXPECT_EQ(records[1].opacity, 99);
    EXPECT_EQ(records[1].width, 0);
    EXPECT_EQ(records[1].height, 0);
    EXPECT_EQ(records[1].firstWord, 0u);
    // The file's codes for engine modes 0 to 4, in that order.
    const std::uint8_t codes[] = {0, 10, 1, 12, 11};
    for (int mode = 0; mode <= 4; ++mode)
        EXPECT_EQ(records[static_cast<std::size_t>(2 + mode)].blend, codes[mode]) << "mode " << mode;
    // A layer without a name is saved under its engine index, which starts at 1 and is filled up
    // to three digits. Record 6 here is engine layer 7.
    EXPECT_EQ(records[6].name, "Layer 007");
    // The composite as given: not divided by alpha.
    EXPECT_EQ(be32At(stream, be32At(stream, 14)), 0x80400000u);

    bool loaded = false;
    ilSize size;
    const int back = openInto(path, loaded, size);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(PaintCore.GetLayerCount(back), 7);
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(1, back), 0.5f);
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(2, back), 0.99f);
    // The stored straight red is 128, and 128 x 128 / 255 = 64.25, which gives back the 64 that
    // was painted.
    EXPECT_EQ(canvasPixel(back, 1, 2, 2), rgba(64, 0, 0, 128)); // multiplied again on the way in
    EXPECT_EQ(canvasPixel(back, 1, 4, 1), rgba(9, 9, 9, 255));
    auto* empty = dynamic_cast<ilSmartImage*>(PaintCore.GetLayerStack(back)->GetLayerFromIndex(2)->GetImage());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getBounds().nx, 0);
    for (int mode = 0; mode <= 4; ++mode)
        EXPECT_EQ(PaintCore.GetLayerBlendMode(PaintCore.GetLayerHandle(3 + mode, back), back), mode);
    EXPECT_STREQ(PaintCore.GetLayerName(7, back), "Layer 007");
    awString::CString type;
    aw::Reference<ilSPMemoryImg> read = format.readFlattenedImage(filename(path), type, nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(type.asChar()), "TZD");
    // The composite is stored as it was given and must not be multiplied on the way in; otherwise
    // red would come out near 32.
    EXPECT_EQ(static_cast<std::uint32_t*>(read->getDataPtr())[0], rgba(64, 0, 0, 128));
}

// Saved and opened again and again, an antialiased layer keeps every pixel, and each save stores
// the same bytes.
TEST_F(awTzdFileIOTest, AnAntialiasedLayerComesBackExactlyHoweverOftenSaved)
{
    // Not const: each cycle saves the stack opened from the file before, so a rounding error of
    // one step would add up and show.
    int slot = newSlot(256, 256);
    LayerStackTestSupport::addLayer(PaintCore.GetLayerStack(slot), ilTile(0, 0, 0, 256, 256, 1), everyEdgePixel);
    aw::Reference<ilSPMemoryImg> flat = composite(256, 256, rgba(1, 2, 3, 255));
    Bytes first;
    for (int cycle = 1; cycle <= 5; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const std::string path = dir / ("cycle" + std::to_string(cycle) + ".tzd");
        ASSERT_TRUE(format.save(*flat, filename(path), slot, nullptr, false, nullptr)) << format.lastError().message();
        const Bytes stored = inflatedFile(path);
        if (cycle == 1)
            first = stored;
        EXPECT_TRUE(stored == first) << "the file changed";

        bool loaded = false;
        ilSize size;
        slot = openInto(path, loaded, size);
        ASSERT_TRUE(loaded);
        ASSERT_EQ(PaintCore.GetLayerCount(slot), 1);
        int ox = 0, oy = 0, stackX = 0, stackY = 0;
        ilSmartImage* image = PaintCore.GetRawLayerImage(ox, oy, PaintCore.GetLayerHandle(1, slot));
        ASSERT_NE(image, nullptr);
        PaintCore.GetLayerStackOffset(stackX, stackY, slot);
        std::vector<std::uint32_t> got(256 * 256);
        // Tile coordinates are the image's own. Taking away the layer's offset and the stack's
        // offset moves the canvas origin into them, wherever the opened image happens to start.
        ASSERT_EQ(image->getTile3D(-ox - stackX, -oy - stackY, 0, 256, 256, 1, got.data()), ilStatusOK);
        int wrong = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const std::uint32_t want = everyEdgePixel(x, y), is = got[std::size_t(y) * 256 + std::size_t(x)];
                // The counter goes up only for pixels that differ. All of them are counted, but
                // just the first five are printed, so a broken conversion does not flood the log.
                if (is != want && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << is << " instead of " << want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The layer covers columns -3 to 1 and rows 4 to 7 of a 6 x 6 canvas, so it sticks out at the left
// and at the top. In the file its y is 6 - 4 - 4 = -2. Two of the pixels checked lie outside the
// canvas and one inside.
TEST_F(awTzdFileIOTest, ALayerPartlyOffTheCanvasComesBack)
{
    const int slot = newSlot(6, 6);
    LayerStack* stack = PaintCore.GetLayerStack(slot);
    LayerStackTestSupport::addLayer(stack, ilTile(-3, 4, 0, 5, 4, 1), [](int x, int y) { return rgba(x + 10, y + 10, 0, 255); });
    const std::string path = dir / "off.tzd";
    aw::Reference<ilSPMemoryImg> flat = composite(6, 6);
    ASSERT_TRUE(format.save(*flat, filename(path), slot, nullptr, false, nullptr));
    bool loaded = false;
    ilSize size;
    const int back = openInto(path, loaded, size);
    ASSERT_TRUE(loaded);
    for (auto [x, y] : {std::pair{-3, 4}, {1, 7}, {0, 5}})
        EXPECT_EQ(canvasPixel(back, 1, x, y), rgba(x + 10, y + 10, 0, 255)) << x << "," << y;
}

// Only four codes have a mode of their own; every other code tried here falls back to mode 0. In
// the other direction, mode 7 has no code and is stored as 0.
TEST_F(awTzdFileIOTest, BlendCodesReadBack)
{
    for (int code = 0; code < 16; ++code) {
        const int expected = code == 10 ? 1 : code == 1 ? 2 : code == 12 ? 3 : code == 11 ? 4 : 0;
        EXPECT_EQ(awTzdFileIO::engineBlendMode(static_cast<std::uint8_t>(code)), expected) << code;
    }
    EXPECT_EQ(awTzdFileIO::blendCode(7), 0);
}

// No layers is a valid file, not a failure: the open succeeds and reports the canvas size, but has
// nothing to put in place of the layer already there.
TEST_F(awTzdFileIOTest, AFileWithoutLayersKeepsTheStack)
{
    TzdFileRecipe recipe;
    const std::string path = write("empty.tzd", recipe);
    bool loaded = false;
    ilSize size;
    const int slot = openInto(path, loaded, size);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(size.x, 4);
    ASSERT_EQ(PaintCore.GetLayerCount(slot), 1);
    EXPECT_STREQ(PaintCore.GetLayerName(1, slot), "before");
}

TEST_F(awTzdFileIOTest, RefusesDamagedFilesWithoutTouchingTheStack)
{
    // Damages the second of two records. The first can be read, so the check for "before" also
    // proves that no half-read file reaches the stack.
    const auto oneLayer = [](const std::function<void(TzdLayerRecipe&)>& change) {
        TzdFileRecipe recipe;
        recipe.layers = {TzdLayerRecipe(), TzdLayerRecipe()};
        change(recipe.layers[1]);
        return deflated(tzdStream(recipe));
    };
    const auto header = [](const std::function<void(TzdFileRecipe&)>& change) {
        TzdFileRecipe recipe;
        recipe.layers = {TzdLayerRecipe()};
        change(recipe);
        return deflated(tzdStream(recipe));
    };
    const Bytes whole = oneLayer([](TzdLayerRecipe&) {});
    // A small file that unpacks far past what its one 2 x 2 layer and composite hold.
    TzdFileRecipe bombRecipe;
    bombRecipe.layers = {TzdLayerRecipe()};
    Bytes bomb = tzdStream(bombRecipe);
    // Adds 64 MiB of zeros behind the composite. The counts, lengths and offset in the stream stay
    // as they were, so nothing in the file refers to these bytes.
    bomb.insert(bomb.end(), 64u << 20, 0);
    const struct {
        const char* name;
        Bytes bytes;
        bool compositeReadable; // the composite stays readable when only a record is bad
        bool opens = false;     // the layers stay readable when only the composite is bad
    } cases[] = {
        {"empty file", {}, false},
        {"not zlib", {'8', 'B', 'P', 'S', 0, 1}, false},
        {"cut stream", Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)), false},
        {"short header", deflated({0, 3, 0, 0, 0, 0, 0, 4}), false},
        {"pixel count not w x h x 4", oneLayer([](TzdLayerRecipe& l) { l.pixelBytes = 12; }), true},
        {"width -1", oneLayer([](TzdLayerRecipe& l) { l.width = -1; }), true},
        {"width 60000", oneLayer([](TzdLayerRecipe& l) { l.width = 60000; l.height = 0; l.x = 0; }), true},
        {"outside the plane", oneLayer([](TzdLayerRecipe& l) { l.x = 102399; }), true},
        {"record length past the data", oneLayer([](TzdLayerRecipe& l) { l.recordLength = 1000000; }), true},
        {"record shorter than its fields", oneLayer([](TzdLayerRecipe& l) { l.recordLength = 20; }), true},
        {"name count -1", oneLayer([](TzdLayerRecipe& l) { l.nameCount = -1; }), true},
        {"mask past the record", oneLayer([](TzdLayerRecipe& l) { l.tail = {0, 0, 1, 0, 0, 0, 0}; }), true},
        {"composite offset past the data", header([](TzdFileRecipe& f) { f.compositeOffset = 100000; }), false, true},
        {"canvas 60000 wide", header([](TzdFileRecipe& f) { f.width = 60000; }), false},
        {"negative layer count", header([](TzdFileRecipe& f) { f.storedCount = -1; }), false},
        {"more layers than records", header([](TzdFileRecipe& f) { f.storedCount = 3; }), true},
        // The bytes past the composite are never inflated: they cost nothing and change nothing.
        {"megabytes of zeros past the composite", deflated(bomb), true, true},
        {"layer 204800 x 204800", oneLayer([](TzdLayerRecipe& l) { l.width = l.height = 204800; l.noPixels = true; }),
         true},
        {"layer 6401 x 6400", oneLayer([](TzdLayerRecipe& l) { l.width = 6401; l.height = 6400; l.noPixels = true; }),
         true},
        {"record longer than its pixels need",
         oneLayer([](TzdLayerRecipe& l) { l.recordLength = 2 * 2 * 4 + (1u << 20) + 64; }), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "damaged.tzd";
        writeFile(path, c.bytes);
        // Both start with values a refusal must overwrite: loaded has to turn false and the size
        // has to become 0.
        bool loaded = true;
        ilSize size(7, 7, 1, 4);
        const int slot = openInto(path, loaded, size);
        EXPECT_EQ(loaded, c.opens);
        EXPECT_EQ(size.x, c.opens ? 4 : 0);
        ASSERT_EQ(PaintCore.GetLayerCount(slot), 1);
        EXPECT_STREQ(PaintCore.GetLayerName(1, slot), c.opens ? "layer" : "before");
        // A refused open says so, naming the file.
        EXPECT_EQ(format.lastError().failed(), !c.opens);
        if (!c.opens) {
            EXPECT_NE(std::string(format.lastError().message()).find(path), std::string::npos)
                << format.lastError().message();
        }
        awString::CString type;
        // This call replaces the error left by the open, so the checks of the open's error have to
        // come before it. The layers and the composite are judged apart: a bad record leaves the
        // composite readable, and a bad composite offset leaves the layers readable.
        EXPECT_EQ(static_cast<bool>(format.readFlattenedImage(filename(path), type, nullptr)), c.compositeReadable);
        EXPECT_EQ(format.lastError().failed(), !c.compositeReadable);
    }
}

// The files of testdata/ImageFile/tzd (README there): a saved file and damaged copies of it.
TEST_F(awTzdFileIOTest, TestdataFilesOpenOrAreRefused)
{
    const struct {
        const char* name;
        bool opens;
        bool compositeReadable;
    } cases[] = {
        {"saved-by-writer", true, true},
        {"cut-in-half", false, false},
        {"not-zlib", false, false},
        {"pixel-count-short", false, true},
        {"record-length-past-the-end", false, true},
        {"composite-offset-past-the-end", true, false},
        {"width-minus-one", false, true},
        {"width-60000", false, true},
        {"name-count-minus-one", false, true},
        // The bytes past the composite are never inflated: they cost nothing and change nothing.
        {"inflates-past-its-bound", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(TESTDATA_DIR) + "/tzd/" + c.name + ".tzd";
        // Starts as the opposite of the expected answer, so the check fails if the open never sets
        // it.
        bool loaded = !c.opens;
        ilSize size;
        const int slot = openInto(path, loaded, size);
        EXPECT_EQ(loaded, c.opens);
        // Seven layers come from the saved file; after a refusal only "before" is left.
        ASSERT_EQ(PaintCore.GetLayerCount(slot), c.opens ? 7 : 1);
        if (c.opens) {
            EXPECT_STREQ(PaintCore.GetLayerName(1, slot), "half");
            EXPECT_EQ(canvasPixel(slot, 1, 2, 2), rgba(64, 0, 0, 128));
            EXPECT_STREQ(PaintCore.GetLayerName(7, slot), "Layer 007");
        }
        awString::CString type;
        aw::Reference<ilSPMemoryImg> flat = format.readFlattenedImage(filename(path), type, nullptr);
        EXPECT_EQ(static_cast<bool>(flat), c.compositeReadable);
        if (flat) {
            EXPECT_EQ(static_cast<std::uint32_t*>(flat->getDataPtr())[0], rgba(64, 0, 0, 128));
        }
    }
}

// /dev/full is a Linux device that can be opened but fails each write for lack of space, so the
// first case fails while writing. The second fails earlier, because its folder does not exist.
TEST_F(awTzdFileIOTest, SaveFailsWhenTheDiskIsFull)
{
    const int slot = newSlot(16, 16);
    LayerStackTestSupport::addLayer(PaintCore.GetLayerStack(slot), ilTile(0, 0, 0, 16, 16, 1),
                                    [](int x, int y) { return rgba(x * 7, y * 5, x ^ y, 255); });
    aw::Reference<ilSPMemoryImg> flat = composite(16, 16);
    // Each failure names the file and the system's reason.
    const struct {
        std::string file;
        const char* cause;
    } cases[] = {{"/dev/full", "No space left on device"}, {dir / "no/such/folder/x.tzd", "No such file or directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_FALSE(format.save(*flat, filename(c.file), slot, nullptr, false, nullptr));
        const std::string message = format.lastError().message();
        EXPECT_NE(message.find("\"" + c.file + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    }
    // A good save after the failures must also clear the error they left behind.
    EXPECT_TRUE(format.save(*flat, filename(dir / "fine.tzd"), slot, nullptr, false, nullptr));
    EXPECT_TRUE(format.lastError().ok());
}

// Records that cannot be read while the composite can: the open fails saying the file's layers
// were unreadable, and through the registry the composite opens in their place and says so.
TEST_F(awTzdFileIOTest, UnreadableRecordsOpenTheCompositeAndSaySo)
{
    TzdFileRecipe damaged;
    damaged.layers = {TzdLayerRecipe(), TzdLayerRecipe()};
    damaged.layers[1].width = -1;
    TzdFileRecipe whole;
    whole.layers = {TzdLayerRecipe()};
    // A file that simply has no layers must not be reported as one whose layers could not be read.
    const TzdFileRecipe none;
    const struct {
        const char* name;
        const TzdFileRecipe* recipe;
        bool unreadable;
    } cases[] = {{"damaged.tzd", &damaged, true}, {"whole.tzd", &whole, false}, {"none.tzd", &none, false}};
    awImageFileManager manager;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, *c.recipe);
        bool loaded = c.unreadable;
        ilSize size;
        (void)openInto(path, loaded, size);
        EXPECT_EQ(loaded, !c.unreadable);
        // Has to be asked right after the open through this same object; the registry call below
        // goes through a manager of its own.
        EXPECT_EQ(format.layersUnreadable(), c.unreadable);

        const int back = newSlot(4, 3);
        awString::CString type;
        bool readOnly = true;
        bool flattened = !c.unreadable;
        ASSERT_TRUE(manager.openImageIntoLayerStack(filename(path), back, type, readOnly, nullptr, nullptr, &flattened));
        EXPECT_EQ(flattened, c.unreadable);
        if (c.unreadable) {
            ASSERT_EQ(PaintCore.GetLayerCount(back), 1);
            // The colour is that of the composite word 0xFF405060, not the 0xFF102030 of the
            // layers, which proves where the pixel came from.
            EXPECT_EQ(canvasPixel(back, 1, 0, 0), rgba(0x40, 0x50, 0x60, 0xFF));
        }
    }
}

// A layer whose stored pixels are all clear comes in as an empty layer: no pages, however large
// it claims to be.
TEST_F(awTzdFileIOTest, AClearLayerComesInWithoutPixels)
{
    TzdFileRecipe recipe;
    recipe.width = 300;
    recipe.height = 200;
    TzdLayerRecipe clear;
    clear.width = 300;
    clear.height = 200;
    clear.words.assign(300 * 200, 0);
    clear.name = "clear";
    // Same size as the clear layer and different in one pixel only, so it is the content and not
    // the size that decides whether a layer keeps its pixels.
    TzdLayerRecipe painted = clear;
    painted.name = "painted";
    painted.words[0] = 0xFF102030u; // the top left pixel
    recipe.layers = {clear, painted};
    const std::string path = write("clear.tzd", recipe);
    bool loaded = false;
    ilSize size;
    const int slot = openInto(path, loaded, size);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(PaintCore.GetLayerCount(slot), 2);
    EXPECT_STREQ(PaintCore.GetLayerName(1, slot), "clear");
    const ilTile empty = paintedBounds(slot, 1);
    // Either side at 0 or below means that nothing is painted, even though the record stores 300 x
    // 200 pixels.
    EXPECT_TRUE(empty.nx <= 0 || empty.ny <= 0) << empty.nx << " x " << empty.ny;
    // The first stored word belongs to the top row, which is engine row 200 - 1 = 199.
    EXPECT_EQ(canvasPixel(slot, 2, 0, 199), rgba(0x10, 0x20, 0x30, 0xFF));
}
