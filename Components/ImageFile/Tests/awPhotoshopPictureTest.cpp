// The PSD writer and reader on layered pictures alone, without an engine: a picture written and
// read back layer by layer, and failures that name the file and their cause.

#include "PSD/awPhotoshopFileExporter.h"
#include "PSD/awPhotoshopFileImporter.h"
#include "PictureTestSupport.h"
#include "PsdTestFiles.h"
#include "awOSFilename.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Two layers that differ in lock, label, visibility, blend mode, opacity and placement, so that a
// property lost or given to the wrong layer is noticed. The tests here do not compare the
// composite's pixels; the writer just needs one to be present.
awLayeredPicture psdPictureDocument()
{
    awLayeredPicture picture;
    picture.width = 40;
    picture.height = 24;
    picture.xResolution = 72.0;
    picture.yResolution = 72.0;
    picture.composite = new ilSPMemoryImg(ilSize(40, 24, 1, 4), ilUChar, ilInterleaved);
    picture.layers.resize(2);
    picture.layers[0].name = "Paper";
    picture.layers[0].locked = true;
    picture.layers[0].colorLabel = 3;
    picture.layers[0].pixels = PictureTestSupport::pagedImage(1, ilTile(0, 0, 0, 40, 24, 1));
    picture.layers[1].name = "Ink";
    picture.layers[1].visible = false;
    picture.layers[1].blendMode = ePictureBlendMultiply;
    // PSD keeps opacity in one byte, so 128 / 255 comes back exactly; 0.5 would need 127.5 and
    // could not.
    picture.layers[1].opacity = 128.0f / 255.0f;
    picture.layers[1].pixels = PictureTestSupport::pagedImage(2, ilTile(3, 4, 0, 10, 6, 1));
    picture.layers[1].offsetX = 2; // placed on the canvas by the writer
    return picture;
}

} // namespace

// Writes the two-layer picture and compares each layer's properties and its pixels on the canvas
// with the original.
TEST(awPhotoshopPicture, APictureWrittenAndReadBackKeepsItsLayers)
{
    awTest::TempFolder dir;
    const awLayeredPicture picture = psdPictureDocument();
    // Writer and reader are called directly, and the round trip works with an extension other than
    // .psd.
    const std::string file = dir / "picture.qvx";
    awPhotoshopFileExporter exporter;
    exporter.setUnPremultiplyAlpha(false); // colours as the picture holds them: exact
    ASSERT_TRUE(exporter.writePicture(picture, PictureTestSupport::file(file), nullptr).ok());
    awPhotoshopFileImporter importer;
    // Has to match the exporter's setting: with the conversion on at one end only, the colours of
    // translucent pixels would come back changed.
    importer.setPremultiplyAlpha(false);
    awLayeredPicture back;
    const awUtil::Error read = importer.readPicture(PictureTestSupport::file(file), back, nullptr, nullptr);
    ASSERT_TRUE(read.ok()) << read.message();

    EXPECT_EQ(back.width, 40);
    EXPECT_EQ(back.height, 24);
    EXPECT_EQ(back.xResolution, 72.0);
    // No current layer comes back from a PSD, unlike from the layered TIFF, which restores its
    // index.
    EXPECT_EQ(back.currentLayer, -1);
    ASSERT_EQ(back.layers.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const awPictureLayer& was = picture.layers[i];
        const awPictureLayer& is = back.layers[i];
        EXPECT_EQ(is.name, was.name);
        EXPECT_EQ(is.visible, was.visible);
        EXPECT_EQ(is.locked, was.locked);
        EXPECT_EQ(is.colorLabel, was.colorLabel);
        EXPECT_EQ(is.blendMode, was.blendMode);
        EXPECT_EQ(is.opacity, was.opacity);
        // The offset has become part of the pixels' own position: columns 3 to 12 moved by 2 now
        // lie at 5 to 14, with nothing left to add.
        EXPECT_EQ(is.offsetX, 0);
        const ilTile canvas(0, 0, 0, 40, 24, 1);
        // Drawn over the canvas with their offsets, both forms must give the same pixels although
        // their bounds differ.
        EXPECT_EQ(PictureTestSupport::canvasPixels(is, canvas), PictureTestSupport::canvasPixels(was, canvas));
    }
}

// Reads and writes that must fail, each with its code and a message naming path and cause. Both
// importer cases that cannot be opened share one code.
TEST(awPhotoshopPicture, FailuresNameTheFileAndTheCause)
{
    awTest::TempFolder dir;
    const awLayeredPicture picture = psdPictureDocument();
    awLayeredPicture noLayers = picture;
    noLayers.layers.clear();
    awLayeredPicture noComposite = picture;
    noComposite.composite = nullptr;
    const std::string notPsd = dir / "text.psd";
    // The unnamed stream is closed by the end of the statement, so the text is on disk when the
    // importer opens it.
    std::ofstream(notPsd) << "not a picture";
    const std::string deep = dir / "deep.psd";
    {
        ASSERT_TRUE(awPhotoshopFileExporter().writePicture(picture, PictureTestSupport::file(deep), nullptr).ok());
        // Opening for both reading and writing keeps the existing contents; output alone would
        // truncate the file. The stream closes with this block, before the file is read.
        std::fstream f(deep, std::ios::in | std::ios::out | std::ios::binary);
        // The fields before it take 4 (signature) + 2 (version) + 6 (reserved) + 2 (channels) + 4
        // (height) + 4 (width) = 22 bytes.
        f.seekp(22); // the header's depth, big-endian
        f.put(0).put(16);
    }

    // Whether write is set picks the direction. /dev/full opens here and fails later, so it gives
    // eWriteFailed and not eCannotCreate as the TIFF writer does. The paths end in lower-case
    // .psd, so the search for "PSD" is not met by the extension.
    const struct {
        const char* name;
        const awLayeredPicture* write; // null: a read
        std::string file;
        std::int32_t code;
        const char* cause;
    } cases[] = {
        {"a missing file", nullptr, dir / "none.psd", awPhotoshopFileImporter::eCannotOpen, "PSD"},
        {"not a PSD", nullptr, notPsd, awPhotoshopFileImporter::eCannotOpen, "PSD"},
        {"16 bits", nullptr, deep, awPhotoshopFileImporter::eNotReadable, "16 bits"},
        {"a folder that does not exist", &picture, dir / "no/such.psd", awPhotoshopFileExporter::eCannotCreate,
         "No such file"},
        {"a full disk", &picture, "/dev/full", awPhotoshopFileExporter::eWriteFailed, "No space left"},
        {"no layers", &noLayers, dir / "x.psd", awPhotoshopFileExporter::eNothingToWrite, "no layers"},
        {"no composite", &noComposite, dir / "y.psd", awPhotoshopFileExporter::eNothingToWrite, "composite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so layers left by one failed read cannot be mistaken for those of the
        // next.
        awLayeredPicture read;
        const awUtil::Error error =
            c.write ? awPhotoshopFileExporter().writePicture(*c.write, PictureTestSupport::file(c.file), nullptr)
                    : awPhotoshopFileImporter().readPicture(PictureTestSupport::file(c.file), read, nullptr, nullptr);
        EXPECT_EQ(error.code(), c.code);
        const std::string message = error.message();
        EXPECT_NE(message.find(c.file), std::string::npos) << message;
        EXPECT_NE(message.find(c.cause), std::string::npos) << message;
        EXPECT_TRUE(read.layers.empty());
    }
}

namespace {

// A 3 x 2 layer that holds pixels.
PsdTestFiles::Record groupedLayer(const std::string& name, std::uint8_t flags = 0)
{
    PsdTestFiles::Record r;
    r.bottom = 2;
    r.right = 3;
    // One channel of 3 * 2 = 6 bytes, each 9. Having pixels is what sets this record apart from a
    // bounding record of the same name.
    r.channels = {{0, PsdTestFiles::rawChannel(PsdTestFiles::Bytes(6, 9))}};
    r.name = name;
    // Bit 0x02 marks the record as hidden.
    r.flags = flags;
    return r;
}

// depth groups one inside the other around one layer "Deep"; the outermost hidden.
std::vector<PsdTestFiles::Record> deeplyNested(int depth)
{
    using namespace PsdTestFiles;
    // Gives 2 * depth + 1 records: 8001 for the 4000 groups used below. Since only the outermost
    // group is hidden, that state has to pass down through 3999 shown groups to reach the layer.
    std::vector<Record> records;
    // The first end belongs to the outermost group and uses lsct; the ends of the groups inside it
    // use lsdk.
    for (int i = 0; i < depth; ++i)
        records.push_back(groupEnd(i ? "lsdk" : "lsct"));
    records.push_back(groupedLayer("Deep"));
    // Counts from depth - 1 down to 0, because the test comes before the decrement. The innermost
    // group is therefore opened first and G0 last, which pairs G0 with the first end record.
    for (int i = depth; i-- > 0;)
        records.push_back(groupOpening("G" + std::to_string(i), 255, i ? 0 : 0x02, "pass", i ? "lsdk" : "lsct"));
    return records;
}

} // namespace

// A layer group's records make no layers; its layers come in hidden when it, or any group around
// it, is hidden. What a group does beyond that is left out, and said (naming it) when that
// changes the picture. Damaged group records (unbalanced, short, nested deep) open as best they
// can. Records run bottom up: a group's bounding record, its layers, its opening record.
TEST(awPhotoshopPicture, LayerGroupsMakeNoLayersAndHideTheirLayers)
{
    using namespace PsdTestFiles;
    Record namedEnd; // an old writer's bounding record: the name alone
    namedEnd.name = "</Layer group>";
    // The same name, but with pixels: it must come in as an ordinary layer.
    Record paintedNamedEnd = groupedLayer("</Layer group>");
    Record shortDivider = groupedLayer("Short");
    // Two bytes where the divider type takes four, so no type can be read and the record counts as
    // a plain layer.
    shortDivider.blocks = block("lsct", {0, 1});
    Record unknownDivider = groupedLayer("Type9");
    // 9 is no known divider type, so this record stays a layer as well.
    unknownDivider.blocks = dividerBlock(9);
    Record keylessOpening = groupOpening("Keyless", 204, 0, "norm");
    // A big-endian type 1 and the signature, with the block ending before the blend key.
    keylessOpening.blocks = block("lsct", {0, 0, 0, 1, '8', 'B', 'I', 'M'}); // the record's key then
    keylessOpening.key = "mul ";
    std::vector<Record> manyDropping;
    // Seven groups side by side, each at 128 / 255, reported as 50 %. Groups are named from the
    // top down, so G6, added last, comes first; after five names the rest, G1 and G0, are only
    // counted.
    for (int i = 0; i < 7; ++i) {
        manyDropping.push_back(groupEnd());
        manyDropping.push_back(groupedLayer("L" + std::to_string(i)));
        manyDropping.push_back(groupOpening("G" + std::to_string(i), 128));
    }

    // These helpers fill in the usual values, so a row of the table spells out only what its case
    // is about.
    const auto layer = [](const std::string& name, std::uint8_t flags = 0) { return groupedLayer(name, flags); };
    const auto open = [](const std::string& name, std::uint8_t opacity = 255, std::uint8_t flags = 0,
                         const std::string& key = "pass", const std::string& blockKey = "lsct") {
        return groupOpening(name, opacity, flags, key, blockKey);
    };
    const auto end = [](const std::string& blockKey = "lsct") { return groupEnd(blockKey); };
    using Layers = std::vector<std::pair<std::string, bool>>; // name, visible; bottom first
    // The rows pair records, bottom first, with the layers and the note expected. An end without a
    // group is ignored, while an opening without an end takes in the layers below it: a hidden G
    // hides A but not B above it.
    const struct Case {
        const char* what;
        std::vector<Record> records;
        Layers layers;
        // Empty when dropping the group changes nothing visible, as with a hidden or empty group,
        // or one whose layers are all hidden. Otherwise it gives opacity as a rounded percentage
        // (204 / 255 is 80 %) and the blend mode; an unknown key is quoted with its control byte
        // shown as a question mark.
        std::string leftOut;
    } cases[] = {
        {"a group at full opacity", {end(), layer("A"), open("G")}, {{"A", true}}, ""},
        {"a normal group at full opacity", {end(), layer("A"), open("G", 255, 0, "norm")}, {{"A", true}}, ""},
        {"a hidden group", {end(), layer("A"), layer("B", 0x02), open("G", 255, 0x02), layer("Top")},
         {{"A", false}, {"B", false}, {"Top", true}}, ""},
        {"a hidden group inside a shown one",
         {end(), layer("C"), end("lsdk"), layer("A"), open("Inner", 255, 0x02, "pass", "lsdk"), layer("B"),
          open("Outer")},
         {{"C", true}, {"A", false}, {"B", true}}, ""},
        {"a shown group inside a hidden one",
         {end(), end("lsdk"), layer("A"), open("Inner", 255, 0, "pass", "lsdk"), layer("B"), open("Outer", 255, 0x02)},
         {{"A", false}, {"B", false}}, ""},
        {"a bounding record by its name alone", {namedEnd, layer("A"), open("G", 255, 0x02), layer("Top")},
         {{"A", false}, {"Top", true}}, ""},
        {"a painted layer named like a bounding record", {paintedNamedEnd}, {{"</Layer group>", true}}, ""},
        {"an end without a group", {layer("A"), end(), layer("B")}, {{"A", true}, {"B", true}}, ""},
        {"a group never ended", {layer("A"), open("G", 255, 0x02), layer("B")}, {{"A", false}, {"B", true}}, ""},
        {"a divider too short for its type", {shortDivider}, {{"Short", true}}, ""},
        {"an unknown divider type", {unknownDivider}, {{"Type9", true}}, ""},
        {"groups nested 4000 deep", deeplyNested(4000), {{"Deep", false}}, ""},
        {"a group at 80 %", {layer("Below"), end(), layer("A"), open("Group1", 204)}, {{"Below", true}, {"A", true}},
         "Left out: the group \"Group1\" (opacity 80 %)."},
        {"a group in colour dodge", {end(), layer("A"), open("Glow", 255, 0, "div ")}, {{"A", true}},
         "Left out: the group \"Glow\" (blend mode Color Dodge)."},
        {"a divider without its key: the record's", {end(), layer("A"), keylessOpening}, {{"A", true}},
         "Left out: the group \"Keyless\" (opacity 80 %, blend mode Multiply)."},
        {"an unknown key", {end(), layer("A"), open("Odd", 255, 0, "ab\x01z")}, {{"A", true}},
         "Left out: the group \"Odd\" (blend mode \"ab?z\")."},
        {"a hidden group at 80 %", {end(), layer("A"), open("G", 204, 0x02)}, {{"A", false}}, ""},
        {"a group at 80 % whose layers are hidden", {end(), layer("A", 0x02), open("G", 204)}, {{"A", false}}, ""},
        {"an empty group at 80 %", {layer("A"), end(), open("G", 204)}, {{"A", true}}, ""},
        {"nested groups, outer named first",
         {end(), end("lsdk"), layer("A"), open("Inner", 128, 0, "pass", "lsdk"), open("Outer", 204)}, {{"A", true}},
         "Left out: the group \"Outer\" (opacity 80 %), the group \"Inner\" (opacity 50 %)."},
        {"seven groups: five named", manyDropping,
         {{"L0", true}, {"L1", true}, {"L2", true}, {"L3", true}, {"L4", true}, {"L5", true}, {"L6", true}},
         "Left out: the group \"G6\" (opacity 50 %), the group \"G5\" (opacity 50 %), the group \"G4\" (opacity 50 "
         "%), the group \"G3\" (opacity 50 %), the group \"G2\" (opacity 50 %), and 2 more groups."},
    };
    awTest::TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        // The same 3 by 2 size as the layers made by groupedLayer.
        doc.columns = 3;
        doc.rows = 2;
        doc.layers = c.records;
        const std::string file = dir / "groups.psd";
        writeFile(file, build(doc));
        // A new importer for each case, because the note is asked of the importer after the read
        // and must belong to this file alone.
        awPhotoshopFileImporter importer;
        awLayeredPicture picture;
        const awUtil::Error read = importer.readPicture(PictureTestSupport::file(file), picture, nullptr, nullptr);
        // Even the damaged group records must open without an error; only then are layers and note
        // compared.
        ASSERT_TRUE(read.ok()) << read.message();
        Layers got;
        for (const awPictureLayer& l : picture.layers)
            got.emplace_back(l.name.value_or("?"), l.visible);
        // Compares order as well as names and visibility, so a group record that slipped in as a
        // layer would fail here.
        EXPECT_EQ(got, c.layers);
        EXPECT_EQ(importer.leftOut(), c.leftOut);
    }
}
