/*
 * Checks a layered PSD writer by comparing its output with bytes assembled by hand, and by loading
 * a saved file back through the importer. The free functions build the expected records, channels
 * and packed rows, while the fixture creates a layer stack in a slot, fills it with layers and
 * saves that slot together with a flat composite. A stack has to be made before layers are added
 * or anything is saved, because the slot number and canvas size kept in the fixture feed both
 * steps. The row packer is also tested alone, against fixed encodings and with a small decoder.
 */
#include "PSD/awPhotoshopFileExporter.h"
#include "PSD/awPhotoshopFileImporter.h"
#include "PsdEngineFixture.h"

#include "Layer.h"
#include "awFileMetadata.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace PsdTestFiles;
using LayerStackTestSupport::addLayer;
using LayerStackTestSupport::readAll;

namespace {

aw::Reference<ilSPMemoryImg> solidComposite(int width, int height, std::uint32_t pixel)
{
    // Four interleaved 8-bit channels make a pixel four bytes, which is what lets the fill below
    // write whole pixels as 32-bit words.
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
    std::fill(p, p + std::size_t(width) * height, pixel);
    return image;
}


// A layer record as the writer's tables describe it, with channel lengths of 3 x 2 rows that
// pack to FE b each (10 bytes per channel).
Bytes expectedRecord(const std::string& key, std::uint8_t opacity, std::uint8_t flags, const Bytes& name,
                     std::uint8_t label, bool locked)
{
    // The rectangle is top, left, bottom, right, so 2 and 3 are the height and width. The channel
    // lengths, key and extra-data size below must stay in this order, since the result is compared
    // byte for byte.
    Bytes r;
    for (std::uint32_t v : {0u, 0u, 2u, 3u})
        putBE32(r, v);
    putBE16(r, 4);
    // Transparency has id -1, stored as 0xFFFF, and comes before red, green and blue. Each length
    // of 10 is a 2-byte compression word, two 2-byte row counts and two 2-byte packed rows.
    for (int id : {-1, 0, 1, 2}) {
        putBE16(r, static_cast<std::uint16_t>(id));
        putBE32(r, 10);
    }
    putText(r, "8BIM");
    putText(r, key);
    r.insert(r.end(), {opacity, 0, flags, 0});
    // Size of all that follows: two 4-byte length fields, 40 bytes of blending ranges, the padded
    // name, 20 bytes for the lclr block (8 + 4 + 8) and, for a locked layer, 16 for lspf (8 + 4 +
    // 4). A change to any block below has to be matched here.
    putBE32(r, static_cast<std::uint32_t>(4 + 4 + 40 + name.size() + 20 + (locked ? 16 : 0)));
    putBE32(r, 0);
    putBE32(r, 40);
    for (int i = 0; i < 10; ++i)
        putBE32(r, 0x0000FFFF);
    r.insert(r.end(), name.begin(), name.end());
    putText(r, "8BIMlclr");
    putBE32(r, 8);
    r.insert(r.end(), {0, label, 0, 0, 0, 0, 0, 0});
    if (locked) {
        putText(r, "8BIMlspf");
        putBE32(r, 4);
        putBE32(r, 0x80000000u);
    }
    return r;
}

// Two rows of three equal bytes, packed: the compression word, the counts and FE b FE b.
Bytes solidChannel(std::uint8_t b, bool compressionWord = true)
{
    Bytes c;
    if (compressionWord)
        putBE16(c, 1);
    // Each row count is 2 because a row of three equal bytes packs to one header and one value:
    // 0xFE means 257 - 254 = 3 copies.
    putBE16(c, 2);
    putBE16(c, 2);
    c.insert(c.end(), {0xFE, b, 0xFE, b});
    return c;
}

Bytes pack(const Bytes& row)
{
    // Twice the row length plus two leaves ample room, as even a one-byte row packs to two bytes.
    Bytes out(2 * row.size() + 2);
    const int n = awPhotoshopFileExporter::PackRow(row.data(), static_cast<std::uint32_t>(row.size()), out.data(),
                                                   out.size());
    EXPECT_GE(n, 0);
    // A negative result has already failed the expectation above; clamping it to zero keeps the
    // resize from being asked for a huge size.
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return out;
}

} // namespace

class PsdExporterTest : public PsdEngineFixture {
protected:
    // Records the slot and canvas size that solidLayer and save use, so it must run before them. A
    // second call redirects both to the new stack.
    LayerStack* makeStack(int width, int height)
    {
        m_slot = newSlot(width, height);
        m_width = width;
        m_height = height;
        return PaintCore.GetLayerStack(m_slot);
    }
    Layer* solidLayer(LayerStack* stack, std::uint32_t pixel)
    {
        return addLayer(stack, ilTile(0, 0, 0, m_width, m_height, 1), [pixel](int, int) { return pixel; });
    }
    bool save(const std::string& file, awFileMetadata* metadata = nullptr, bool unPremultiply = true)
    {
        awPhotoshopFileExporter exporter;
        exporter.setUnPremultiplyAlpha(unPremultiply);
        // The composite has its own colour, 1, 2, 3, so a test can tell the merged image at the
        // end of the file from the layer channels.
        aw::Reference<ilSPMemoryImg> composite = solidComposite(m_width, m_height, rgba(1, 2, 3, 255));
        return exporter.savePSDImg(*composite, filename(file), m_slot, metadata, false, nullptr);
    }
    int m_slot = -1;
    int m_width = 0, m_height = 0;
};

TEST_F(PsdExporterTest, TwoLayerDocumentMatchesTheLayoutByteForByte)
{
    LayerStack* stack = makeStack(3, 2);
    Layer* sky = solidLayer(stack, rgba(10, 20, 30, 255));
    sky->SetLayerName("Sky");
    sky->SetLayerColorLabel(static_cast<LayerColorLabel>(4));
    Layer* top = solidLayer(stack, rgba(64, 32, 0, 128));
    top->SetLayerName(""); // nameless
    top->SetVisible(false);
    top->SetLocked(true);
    top->SetOpacity(0.5f);
    top->SetLayerBlendMode(kPSDMultiply);
    const std::string file = dir / "two.psd";
    awFileMetadata metadata;
    metadata.resolutionUnit = 3;
    metadata.xResolution = metadata.yResolution = 40.0;
    ASSERT_TRUE(save(file, &metadata));

    Bytes header;
    putText(header, "8BPS");
    putBE16(header, 1);
    header.insert(header.end(), 6, 0);
    putBE16(header, 3);
    putBE32(header, 2);
    putBE32(header, 3);
    putBE16(header, 8);
    putBE16(header, 3);
    putBE32(header, 0);
    Bytes resources;
    putBE32(resources, 42);
    putText(resources, "8BIM");
    putBE16(resources, 1005);
    putBE16(resources, 0);
    putBE32(resources, 16);
    for (int i = 0; i < 2; ++i) {
        // 40 per centimetre is 40 * 2.54 = 101.6 per inch. The expected value is the whole part,
        // 101, with a zero fraction word after it, once for each axis.
        putBE16(resources, 101); // 40 pixels per centimetre
        putBE16(resources, 0);
        putBE16(resources, 1);
        putBE16(resources, 1);
    }
    putText(resources, "8BIM");
    putBE16(resources, 1024);
    putBE16(resources, 0);
    putBE32(resources, 2);
    putBE16(resources, 0);

    const Bytes skyName = {3, 'S', 'k', 'y'};
    // An empty name is replaced by one built from the layer's position. Its length byte and nine
    // characters take 10 bytes, so two zeros pad the field to a multiple of four.
    const Bytes fallbackName = {9, 'L', 'a', 'y', 'e', 'r', ' ', '0', '0', '2', 0, 0};
    Bytes info;
    putBE16(info, 2);
    const Bytes r1 = expectedRecord("norm", 255, 0x00, skyName, 4, false);
    // Opacity is truncated: 0.5 * 255 = 127.5 gives 127. The flags are the 0x29 of a locked,
    // visible layer plus 0x02 because this one is hidden.
    const Bytes r2 = expectedRecord("mul ", 127, 0x2B, fallbackName, 0, true);
    info.insert(info.end(), r1.begin(), r1.end());
    info.insert(info.end(), r2.begin(), r2.end());
    // Transparency, red, green, blue; the top layer is written un-premultiplied (64 at 128 -> 128).
    for (std::uint8_t b : {255, 10, 20, 30, 128, 128, 64, 0}) {
        const Bytes c = solidChannel(b);
        info.insert(info.end(), c.begin(), c.end());
    }
    Bytes layerSection;
    // The outer length also covers the inner length field and the empty global mask length written
    // last, 4 bytes each, hence the 8.
    putBE32(layerSection, static_cast<std::uint32_t>(info.size() + 8));
    putBE32(layerSection, static_cast<std::uint32_t>(info.size()));
    layerSection.insert(layerSection.end(), info.begin(), info.end());
    putBE32(layerSection, 0);
    Bytes image;
    putBE16(image, 1);
    // The merged image has one compression word and then the counts for all rows of all planes, 3
    // planes by 2 rows, before any pixel data. Layer channels instead each carry their own word
    // and counts.
    for (int i = 0; i < 6; ++i)
        putBE16(image, 2);
    for (std::uint8_t b : {1, 2, 3})
        image.insert(image.end(), {0xFE, b, 0xFE, b});

    const Bytes expected = cat({header, resources, layerSection, image});
    const Bytes written = readFile(file);
    EXPECT_EQ(written.size(), expected.size());
    // The four-iterator form stops at the shorter range, so a size difference cannot read past the
    // end. Both iterators must reach their ends for the files to be equal.
    const auto differ = std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
    EXPECT_TRUE(differ.first == written.end() && differ.second == expected.end())
        << "first difference at byte " << (differ.first - written.begin());
}

TEST_F(PsdExporterTest, PackBitsRows)
{
    struct Case {
        const char* what;
        Bytes row;
        Bytes packed;
    };
    const Bytes equal200(200, 0x42);
    Bytes literal130;
    for (int i = 0; i < 130; ++i)
        literal130.push_back(static_cast<std::uint8_t>(i));
    Bytes literal130Packed = {127};
    literal130Packed.insert(literal130Packed.end(), literal130.begin(), literal130.begin() + 128);
    literal130Packed.insert(literal130Packed.end(), {1, 128, 129});
    // A header above 0x80 repeats the next byte 257 - h times; one below 0x80 is followed by h + 1
    // literal bytes. So 200 equal bytes split into 0x81 (128 copies) and 0xB9 (72). Folding 1, 2,
    // 2, 3 into one literal takes 5 bytes, where three separate packets would take 6.
    const Case cases[] = {
        {"200 equal bytes", equal200, {0x81, 0x42, 0xB9, 0x42}},
        {"two different bytes", {0x0A, 0x0B}, {0x01, 0x0A, 0x0B}},
        {"one byte", {0x07}, {0x00, 0x07}},
        {"literal, run of two, literal: folded", {1, 2, 2, 3}, {0x03, 1, 2, 2, 3}},
        {"literal then long run", {1, 5, 5, 5, 5}, {0x00, 1, 0xFD, 5}},
        {"130 different bytes", literal130, literal130Packed},
        // A run split at 128 ends in a run of two that does not follow the literal: kept a run.
        {"literal, 130 equal, literal", cat({{9}, Bytes(130, 4), {8}}), {0x00, 9, 0x81, 4, 0xFF, 4, 0x00, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pack(c.row), c.packed);
    }
}

TEST_F(PsdExporterTest, OddRowsGetTheNoOperationByte)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    awPhotoshopFileExporter exporter;
    const std::uint8_t plane[2] = {0x0A, 0x0B};
    // The 8 bytes are the compression word, one row count and the row. The row packs to 3 bytes,
    // so a 0x80 filler makes it even, and the stored count of 4 includes that filler.
    EXPECT_EQ(exporter.WritePackBitsChannel(2, plane, 1, file, true), 8);
    std::rewind(file);
    // The buffer is larger than the expected output, so surplus bytes would show up in the
    // comparison.
    Bytes written(16);
    written.resize(std::fread(written.data(), 1, written.size(), file));
    std::fclose(file);
    EXPECT_EQ(written, (Bytes{0x00, 0x01, 0x00, 0x04, 0x01, 0x0A, 0x0B, 0x80}));
}

TEST_F(PsdExporterTest, PackedRowsUnpackToTheirSource)
{
    // Every mix of short runs and literals the packer meets, checked by unpacking.
    std::uint32_t seed = 12345;
    for (int trial = 0; trial < 300; ++trial) {
        // Over 300 trials the length takes each value from 1 to 300 once, so rows fall on both
        // sides of the 128-byte packet limit.
        Bytes row(static_cast<std::size_t>(1 + trial % 300));
        for (auto& b : row) {
            seed = seed * 1103515245u + 12345u;
            // Only three values are used, which makes short runs frequent. They come from the
            // upper bits because the low bits of such a generator repeat quickly.
            b = static_cast<std::uint8_t>((seed >> 16) % 3);
        }
        const Bytes packed = pack(row);
        Bytes back;
        for (std::size_t i = 0; i < packed.size();) {
            const std::uint8_t h = packed[i++];
            // A header of exactly 0x80 matches neither branch and is skipped as a no-operation.
            if (h > 0x80) {
                back.insert(back.end(), 257u - h, packed[i++]);
            } else if (h < 0x80) {
                back.insert(back.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
                            packed.begin() + static_cast<std::ptrdiff_t>(i + h + 1));
                i += h + 1;
            }
        }
        ASSERT_EQ(back, row) << "trial " << trial;
    }
}

TEST_F(PsdExporterTest, NamesFlagsAndOpacity)
{
    LayerStack* stack = makeStack(2, 1);
    Layer* trees = solidLayer(stack, rgba(0, 0, 0, 255));
    trees->SetLayerName("Trees");
    trees->SetOpacity(1.0f);
    Layer* locked = solidLayer(stack, rgba(0, 0, 0, 255));
    locked->SetLayerName("Trees");
    locked->SetLocked(true);
    const std::string file = dir / "names.psd";
    ASSERT_TRUE(save(file));
    const Bytes bytes = readFile(file);
    const Bytes treesField = {5, 'T', 'r', 'e', 'e', 's', 0, 0};
    const auto first = std::search(bytes.begin(), bytes.end(), treesField.begin(), treesField.end());
    ASSERT_NE(first, bytes.end());
    // Searching again from one byte later proves that the second layer kept the same name:
    // duplicates are not renamed.
    ASSERT_NE(std::search(first + 1, bytes.end(), treesField.begin(), treesField.end()), bytes.end());
    // The blend block of each record: opacity, clipping, flags, filler, extra length.
    const std::string key = "8BIMnorm";
    auto at = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
    ASSERT_NE(at, bytes.end());
    // Offsets count from the start of the 8-byte match: 8 is opacity, 10 the flags, and 12 to 15
    // the big-endian extra length.
    EXPECT_EQ(at[8], 255);
    EXPECT_EQ(at[10], 0x00);
    const std::uint32_t plainExtra = std::uint32_t(at[12]) << 24 | at[13] << 16 | at[14] << 8 | at[15];
    at = std::search(at + 1, bytes.end(), key.begin(), key.end());
    ASSERT_NE(at, bytes.end());
    EXPECT_EQ(at[10], 0x29);
    const std::uint32_t lockedExtra = std::uint32_t(at[12]) << 24 | at[13] << 16 | at[14] << 8 | at[15];
    // The lock adds one lspf block: 8 bytes of signature and key, a 4-byte length and 4 bytes of
    // data.
    EXPECT_EQ(lockedExtra, plainExtra + 16);
}

TEST_F(PsdExporterTest, ResolutionAndUnPremultiplyChoices)
{
    LayerStack* stack = makeStack(1, 1);
    solidLayer(stack, rgba(64, 0, 0, 128));
    // Saves to the same path each time and picks two values out by position. The offsets hold only
    // for a 1 x 1 canvas with one layer.
    const auto redAndResolution = [&](awFileMetadata* metadata, bool unPremultiply) {
        const std::string file = dir / "r.psd";
        EXPECT_TRUE(save(file, metadata, unPremultiply));
        const Bytes bytes = readFile(file);
        // The resolution's integer part; the red channel's packed byte of the only layer.
        const int resolution = bytes[26 + 4 + 4 + 12] << 8 | bytes[26 + 4 + 4 + 13];
        // Counted back from the end: the merged image takes 2 + 6 + 6 bytes, the global mask
        // length 4, and each of the four layer channels 6. Adding 6 skips transparency, and 5 more
        // reaches the last byte of red.
        const std::size_t channels = bytes.size() - (2 + 6 + 6) - 4 - 4 * 6;
        return std::pair<int, int>(resolution, bytes[channels + 6 + 5]);
    };
    // Without metadata the resolution is 100. Red 64 at alpha 128 becomes 64 * 255 / 128 = 127.5,
    // rounded to 128, and stays 64 when un-premultiplying is off.
    EXPECT_EQ(redAndResolution(nullptr, true), std::make_pair(100, 128));
    EXPECT_EQ(redAndResolution(nullptr, false), std::make_pair(100, 64));
    awFileMetadata inches;
    inches.resolutionUnit = 2;
    inches.xResolution = inches.yResolution = 300.0;
    EXPECT_EQ(redAndResolution(&inches, true).first, 300);
}

TEST_F(PsdExporterTest, FailuresAnswerFalse)
{
    makeStack(4, 4);
    // No layers: no file.
    const std::string empty = dir / "empty.psd";
    EXPECT_FALSE(save(empty));
    struct stat st {};
    EXPECT_NE(stat(empty.c_str(), &st), 0);
    solidLayer(PaintCore.GetLayerStack(m_slot), rgba(1, 2, 3, 255));
    EXPECT_FALSE(save(dir / "missing-folder/x.psd"));
    // A full disk: every write after the buffer fails.
    if (stat("/dev/full", &st) == 0) {
        EXPECT_FALSE(save("/dev/full"));
    }
    // The previous current stack is current again.
    const int other = newSlot(4, 4);
    PaintCore.SetCurrentLayerStack(other);
    EXPECT_TRUE(save(dir / "ok.psd"));
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), other);
}

TEST_F(PsdExporterTest, SavedLayersImportAsTheyWere)
{
    LayerStack* stack = makeStack(150, 140);
    Layer* paper = addLayer(stack, ilTile(0, 0, 0, 150, 140, 1),
                            [](int x, int y) { return rgba(x & 0xFF, y & 0xFF, (x * y) & 0xFF, 255); });
    paper->SetLayerName("Paper");
    // Alpha is only 0 or 255 and the colour is black, so un-premultiplying on save and
    // premultiplying on load cannot introduce rounding, and the pixels can be compared exactly.
    Layer* ink = addLayer(stack, ilTile(10, 20, 0, 30, 130, 1), [](int x, int y) { return rgba(0, 0, 0, (x + y) & 1 ? 255 : 0); });
    ink->SetLayerName("Ink");
    ink->SetLayerBlendMode(kPSDScreen);
    ink->SetVisible(false);
    ink->SetOpacity(0.25f);
    const std::string file = dir / "round.psd";
    ASSERT_TRUE(save(file));

    const int target = newSlot(150, 140);
    awPhotoshopFileImporter importer;
    bool loaded = false;
    const ilSize size = importer.openPSDImage(filename(file), target, loaded, nullptr, nullptr);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(size, ilSize(150, 140, 1, 4));
    LayerStack* back = PaintCore.GetLayerStack(target);
    ASSERT_EQ(back->GetLayerCount(), 2);
    EXPECT_STREQ(PaintCore.GetLayerName(1, target), "Paper");
    EXPECT_STREQ(PaintCore.GetLayerName(2, target), "Ink");
    EXPECT_EQ(PaintCore.GetLayerBlendMode(PaintCore.GetLayerHandle(2, target), target), kPSDScreen);
    EXPECT_FALSE(PaintCore.isLayerActive(2, target));
    // 0.25 * 255 = 63.75 is stored as the byte 63, so the opacity comes back as 63 / 255 and not
    // as 0.25.
    EXPECT_NEAR(PaintCore.GetLayerOpacity(2, target), 63.0f / 255.0f, 1e-6);
    for (int index : {1, 2}) {
        SCOPED_TRACE(index);
        Layer* original = stack->GetLayerFromIndex(index);
        Layer* loadedLayer = back->GetLayerFromIndex(index);
        std::vector<std::uint32_t> want(150 * 140), got(150 * 140);
        // Both layers are read over the whole canvas, so the comparison also covers pixels outside
        // the area where the ink was painted.
        ASSERT_EQ(original->GetImage()->getTile3D(0, 0, 0, 150, 140, 1, want.data()), ilStatusOK);
        ASSERT_EQ(loadedLayer->GetImage()->getTile3D(0, 0, 0, 150, 140, 1, got.data()), ilStatusOK);
        EXPECT_EQ(got, want);
    }
}
