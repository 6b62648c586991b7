/*
 * Builds small PSD files in memory, writes each to a temporary folder and reads it back through
 * libPSD, checking layer records, decoded channels, the composite and the error codes. A test
 * fills a Document, build turns it into bytes, and the fixture's open stores them and returns a
 * handle that closes itself. The error code is read from that handle first, since a refused file
 * also yields a handle; only then are metadata and pixels asked for. The last test reverses this:
 * it damages a sound document in one way at a time and expects opening or some decode to fail.
 */
#include "PSD/libPSD.h"
#include "PsdTestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace PsdTestFiles;
using namespace vrnh::libPSD;

namespace {

// Closes the file when the handle leaves its scope, also when a failed ASSERT returns from the
// test early.
struct Closer {
    void operator()(PSDFile* f) const { PSDClose(f); }
};
using Handle = std::unique_ptr<PSDFile, Closer>;


// A record of width x height with the given channels.
Record record(std::int32_t width, std::int32_t height, std::vector<Channel> channels)
{
    // Only the bottom and right edges are set; a case that needs another rectangle changes the
    // edges itself, as "right < left" does.
    Record r;
    r.bottom = height;
    r.right = width;
    r.channels = std::move(channels);
    return r;
}

// Without ok, a failed decode fails the test; with ok, the caller judges the result. The channel
// is the index in the layer's record, not the channel id: in a record whose ids are 0, 1, 2, -1,
// index 3 reads id -1.
Bytes decodeChannel(PSDFile* f, unsigned layer, unsigned channel, std::size_t len, bool* ok = nullptr)
{
    // The 0xEE filling shows up bytes the decoder never wrote: where zeros are expected, the
    // decoder must have written them.
    Bytes out(len, 0xEE);
    const bool result = PSDReadChannelImageData(f, layer, channel, out.data(), len);
    if (ok)
        *ok = result;
    else
        EXPECT_TRUE(result);
    return out;
}

} // namespace

class LibPsdTest : public testing::Test {
protected:
    // Each call writes the same t.psd, so a handle from an earlier call should be closed before
    // the next one; the loops here do that by keeping the handle inside the iteration.
    Handle open(const Bytes& bytes)
    {
        const std::string file = dir / "t.psd";
        writeFile(file, bytes);
        return Handle(PSDOpen(file.c_str(), false));
    }
    awTest::TempFolder dir;
};

TEST_F(LibPsdTest, HeaderVersionAndSignatureAreChecked)
{
    Document doc;
    doc.version = 2;
    Handle f = open(build(doc));
    ASSERT_TRUE(f);
    // A refused file gives a handle that carries the error, and its metadata stays zero.
    EXPECT_EQ(PSDGetLastError(f.get()), kPSDNotPSD);
    EXPECT_EQ(PSDGetFileMeta(f.get())->depth, 0);

    // A file that cannot be opened also gives a handle with its own error, distinct from
    // kPSDNoFile, which answers a null handle.
    Handle missing(PSDOpen((dir / "none.psd").c_str(), false));
    EXPECT_EQ(PSDGetLastError(missing.get()), kPSDCannotOpen);
    EXPECT_EQ(PSDGetLastError(nullptr), kPSDNoFile);
    EXPECT_EQ(PSDGetFileMeta(nullptr), nullptr);
    EXPECT_EQ(PSDGetLayerMeta(nullptr, 0), nullptr);
}

TEST_F(LibPsdTest, RecordsCarryTheirFieldsLabelsAndNames)
{
    Document doc;
    Record a = record(3, 2, {{0, rawChannel(Bytes(6, 1))}});
    a.name = "Plain";
    a.key = "scrn";
    a.opacity = 127;
    a.flags = 0x2B;
    a.blocks = block("lclr", {0, 4, 0, 0, 0, 0, 0, 0});
    Record b = record(3, 2, {});
    b.name = "ignored";
    b.key = "dark";
    // "Grüße" and a character beyond the basic plane (a surrogate pair).
    b.blocks = cat({block("lyid", {0, 0, 0, 9}), luniBlock({'G', 'r', 0xFC, 0xDF, 'e', 0xD83D, 0xDE00})});
    Record c = record(1, 1, {});
    c.name = "broken";
    c.key = "xyz!";
    c.blocks = luniBlock({'a', 0xD800, 'b'}); // an unpaired surrogate: not convertible
    doc.layers = {a, b, c};
    // The stored count may be negative; its magnitude is the number of layers, so -3 must give a
    // layerCount of 3.
    doc.storedCount = -3;
    doc.resources = resolutionResource(300, 300, 1);
    Handle f = open(build(doc));
    ASSERT_EQ(PSDGetLastError(f.get()), kPSDNoError);
    const PSDFileMeta* meta = PSDGetFileMeta(f.get());
    EXPECT_EQ(meta->layerCount, 3u);
    EXPECT_FLOAT_EQ(meta->GetXResolution(), 300.0f);
    EXPECT_EQ(meta->GetResUnit(), 1);
    const PSDLayerMeta* ra = PSDGetLayerMeta(f.get(), 0);
    const PSDLayerMeta* rb = PSDGetLayerMeta(f.get(), 1);
    const PSDLayerMeta* rc = PSDGetLayerMeta(f.get(), 2);
    ASSERT_TRUE(ra && rb && rc);
    EXPECT_EQ(PSDGetLayerMeta(f.get(), 3), nullptr);
    EXPECT_EQ(ra->name, "Plain");
    EXPECT_EQ(ra->colorLabel, 4);
    EXPECT_EQ(ra->opacity, 127);
    EXPECT_EQ(ra->flags, 0x2B);
    EXPECT_EQ(ra->getBlendingType(), 8);
    // The Unicode name wins over the record's plain one. The pair D83D DE00 joins to U+1F600, four
    // bytes in UTF-8. The literal is split before "e" because that letter would otherwise be read
    // as another hex digit of \x9F.
    EXPECT_EQ(rb->name, "Gr\xC3\xBC\xC3\x9F" "e\xF0\x9F\x98\x80");
    EXPECT_EQ(rb->layerId, 9u);
    EXPECT_EQ(rb->colorLabel, 0);
    EXPECT_EQ(rb->getBlendingType(), 2);
    // An unconvertible Unicode name leaves the name empty; it does not fall back to "broken".
    EXPECT_EQ(rc->name, "");
    EXPECT_EQ(rc->getBlendingType(), 23);
}

// Group divider settings, in either block, and settings too short for what they claim.
TEST_F(LibPsdTest, GroupDividerSettings)
{
    struct Case {
        const char* what;
        Bytes blocks;
        bool hasSection;
        std::uint32_t type;
        const char* key; // the divider's blend key; "" when it holds none
    };
    // The settings are a four-byte type, then a signature and a key of four bytes each. The type
    // alone makes a section; eight bytes hold no key yet, and two bytes do not even hold the type,
    // so no section is reported.
    const Case cases[] = {
        {"no divider", {}, false, 0, ""},
        {"lsct opening", dividerBlock(1, "pass"), true, 1, "pass"},
        {"lsdk bounding", dividerBlock(3, "norm", "lsdk"), true, 3, "norm"},
        {"type alone", dividerBlock(2), true, 2, ""},
        {"type and signature without the key", block("lsct", {0, 0, 0, 1, '8', 'B', 'I', 'M'}), true, 1, ""},
        {"too short for its type", block("lsct", {0, 1}), false, 0, ""},
        {"empty", block("lsdk", {}), false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        Record r = record(3, 2, {{0, rawChannel(Bytes(6, 1))}});
        r.name = "Group";
        r.blocks = cat({c.blocks, block("lclr", {0, 2, 0, 0, 0, 0, 0, 0})});
        doc.layers = {r};
        Handle f = open(build(doc));
        ASSERT_EQ(PSDGetLastError(f.get()), kPSDNoError);
        const PSDLayerMeta* rec = PSDGetLayerMeta(f.get(), 0);
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->hasSection, c.hasSection);
        EXPECT_EQ(rec->sectionType, c.type);
        // The key is compared as four characters packed with the first on top: "pass" is
        // 0x70617373, and "" stays 0.
        std::uint32_t key = 0;
        for (const char* k = c.key; *k; ++k)
            key = key << 8 | std::uint8_t(*k);
        EXPECT_EQ(rec->sectionKey, key);
        // The blocks after it are still read.
        EXPECT_EQ(rec->colorLabel, 2);
        // Channel data lies after the layer records, so right pixels show that the record's end
        // was found correctly too.
        EXPECT_EQ(decodeChannel(f.get(), 0, 0, 6), Bytes(6, 1));
    }
}

TEST_F(LibPsdTest, ChannelDecodersAndTheirBounds)
{
    Document doc;
    doc.layers = {
        record(3, 1, {{0, rleChannel({{0xFE, 0x07}})}, {1, rleChannel({{0x80, 0x00, 0x05, 0x81, 0x02}})}}),
        record(3, 2, {{0, {}}, {1, rawChannel({1, 2, 3, 4, 5, 6})}, {2, zipChannel({9, 8, 7, 6, 5, 4})},
                      {-1, zipChannel({10, 20, 30, 1, 2, 3}, true, 3)}}),
        record(2, 1, {{0, Bytes{0, 7, 1, 2}}}),
    };
    Handle f = open(build(doc));
    ASSERT_EQ(PSDGetLastError(f.get()), kPSDNoError);
    // 0xFE is -2 as a signed byte, which repeats the next byte 1 + 2 = 3 times.
    EXPECT_EQ(decodeChannel(f.get(), 0, 0, 3), (Bytes{7, 7, 7}));
    // 0x80 is skipped; the second run would pass the row's three bytes.
    bool ok = true;
    decodeChannel(f.get(), 0, 1, 3, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(decodeChannel(f.get(), 1, 0, 6), Bytes(6, 0)); // stored length 0
    EXPECT_EQ(decodeChannel(f.get(), 1, 1, 6), (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(decodeChannel(f.get(), 1, 2, 6), (Bytes{9, 8, 7, 6, 5, 4}));
    // Prediction stores differences that start over on each row: 10, 10, 10, then 1, 1, 1. A sum
    // carried across the rows would give 31, 32, 33 for the second.
    EXPECT_EQ(decodeChannel(f.get(), 1, 3, 6), (Bytes{10, 20, 30, 1, 2, 3}));
    // A short buffer: raw copies what fits, Zip stops at len.
    EXPECT_EQ(decodeChannel(f.get(), 1, 1, 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(decodeChannel(f.get(), 1, 2, 2), (Bytes{9, 8}));
    // An unknown compression decodes nothing and fails, leaving zeros.
    const Bytes unknown = decodeChannel(f.get(), 2, 0, 2, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(unknown, Bytes(2, 0));
    // A layer index and then a channel index that the file does not have.
    decodeChannel(f.get(), 5, 0, 2, &ok);
    EXPECT_FALSE(ok);
    decodeChannel(f.get(), 0, 9, 2, &ok);
    EXPECT_FALSE(ok);
    // A length of zero is refused even with a real pointer: unknown holds two bytes, so the
    // one-byte temporary is passed, and it lives until the call has returned.
    EXPECT_FALSE(PSDReadChannelImageData(f.get(), 0, 0, unknown.empty() ? nullptr : Bytes(1).data(), 0));
}

TEST_F(LibPsdTest, SixteenBitZipComesBackInNativeOrder)
{
    Document doc;
    doc.depth = 16;
    const Bytes samples = {0x12, 0x34, 0xAB, 0xCD, 0x00, 0x01};
    // The second channel is predicted in whole 16-bit samples that wrap: 0x0001 after 0xABCD is
    // stored as 0x5434, since 0xABCD + 0x5434 = 0x10001. Summing single bytes would lose the
    // carry.
    doc.layers = {record(3, 1, {{0, zipChannel(samples)}, {1, zipChannel(samples, true, 3, 2)}})};
    Handle f = open(build(doc));
    ASSERT_EQ(PSDGetLastError(f.get()), kPSDNoError);
    for (unsigned c = 0; c < 2; ++c) {
        const Bytes out = decodeChannel(f.get(), 0, c, 6);
        std::uint16_t values[3];
        // Comparing numbers rather than bytes keeps the test independent of the machine's byte
        // order.
        std::memcpy(values, out.data(), 6);
        EXPECT_EQ(values[0], 0x1234);
        EXPECT_EQ(values[1], 0xABCD);
        EXPECT_EQ(values[2], 0x0001);
    }
}

TEST_F(LibPsdTest, CompositeDecodersFillThePlanesTheCallerHolds)
{
    const Bytes planes = {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26};
    struct Case {
        const char* what;
        Bytes composite;
    };
    // Compression 1 is followed by the byte counts of all rows, three planes of two rows, before
    // any row data. Each row takes 4 bytes: a 2, meaning three literal bytes follow, and the three
    // bytes.
    Bytes rle;
    putBE16(rle, 1);
    for (int r = 0; r < 6; ++r)
        putBE16(rle, 4);
    for (int r = 0; r < 6; ++r)
        rle.insert(rle.end(), {2, planes[3 * r], planes[3 * r + 1], planes[3 * r + 2]});
    const Case cases[] = {
        {"raw", rawChannel(planes)},
        {"rle", rle},
        {"zip", zipChannel(planes)},
        {"zip with prediction", zipChannel(planes, true, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        doc.composite = c.composite;
        Handle f = open(build(doc));
        ASSERT_EQ(PSDGetLastError(f.get()), kPSDNoError);
        Bytes out(18, 0xEE);
        ASSERT_TRUE(PSDReadCompositeImageData(f.get(), 3, 2, out.data(), out.size()));
        EXPECT_EQ(out, planes);
        // A buffer for one plane is enough: the call succeeds and fills it with the first plane.
        Bytes first(6, 0xEE);
        ASSERT_TRUE(PSDReadCompositeImageData(f.get(), 3, 2, first.data(), first.size()));
        EXPECT_EQ(first, Bytes(planes.begin(), planes.begin() + 6));
    }
}

TEST_F(LibPsdTest, InterleavePremultipliesOnlyWhenAsked)
{
    const unsigned char r[2] = {255, 200}, g[2] = {0, 100}, b[2] = {10, 50}, a[2] = {128, 255};
    unsigned int out[2];
    PSDInterleaveImageData(2, r, g, b, a, out, true);
    // Red is the lowest byte and alpha the highest. Premultiplied by alpha 128, 255 becomes 128
    // and 10 becomes 5 (10 x 128 / 255 = 5.02).
    EXPECT_EQ(out[0], 128u | 0u << 8 | 5u << 16 | 128u << 24);
    EXPECT_EQ(out[1], 200u | 100u << 8 | 50u << 16 | 255u << 24);
    PSDInterleaveImageData(2, r, g, b, a, out, false);
    EXPECT_EQ(out[0], 255u | 0u << 8 | 10u << 16 | 128u << 24);
    // Without an alpha plane the pixel is opaque, so premultiplying changes nothing.
    PSDInterleaveImageData(1, r, g, b, nullptr, out, true);
    EXPECT_EQ(out[0], 255u | 0u << 8 | 10u << 16 | 255u << 24);
}

// Every damaged file fails somewhere between opening and the last decode, and stays clean under
// the sanitizers.
TEST_F(LibPsdTest, DamagedFilesFail)
{
    // Makes a new document for each case, so no damage carries over. The cases rely on its order:
    // channel 0 of the layer is RLE, channel 1 is raw.
    const auto good = [] {
        Document doc;
        Record r = record(3, 2, {{-1, rleChannel({{0xFE, 0xFF}, {0xFE, 0xFF}})}, {0, rawChannel(Bytes(6, 3))}});
        r.name = "Layer";
        r.blocks = block("lclr", {0, 1, 0, 0, 0, 0, 0, 0});
        doc.layers = {r};
        doc.resources = resolutionResource(72, 72, 1);
        return doc;
    };
    // Opens, decodes every channel and the composite.
    const auto readsWhole = [this](const Bytes& bytes) {
        Handle f = open(bytes);
        if (!f || PSDGetLastError(f.get()) != kPSDNoError)
            return false;
        const PSDFileMeta* meta = PSDGetFileMeta(f.get());
        for (unsigned i = 0; i < meta->layerCount; ++i) {
            const PSDLayerMeta* rec = PSDGetLayerMeta(f.get(), i);
            // A size beyond 2^20 pixels counts as a failure, so a damaged rectangle cannot make
            // the test itself allocate a huge buffer.
            if (!rec || rec->pixelCount() > (1 << 20))
                return false;
            for (unsigned c = 0; c < rec->channels.size(); ++c) {
                // At least one byte, because a decode into a zero length fails and would make an
                // empty layer look damaged.
                Bytes plane(static_cast<std::size_t>(std::max<std::int64_t>(rec->pixelCount(), 1)));
                if (!PSDReadChannelImageData(f.get(), i, c, plane.data(), plane.size()))
                    return false;
            }
        }
        // Widened to 64 bits before multiplying, so that a large product cannot wrap to a small
        // one and pass the limit.
        if (std::uint64_t(meta->rows) * meta->columns * meta->channels > (1u << 20))
            return false;
        Bytes composite(std::size_t(meta->rows) * meta->columns * meta->channels);
        return PSDReadCompositeImageData(f.get(), meta->columns, meta->rows, composite.data(), composite.size());
    };
    const Bytes whole = build(good());
    // The undamaged file must read whole, or the failures expected below would prove nothing.
    ASSERT_TRUE(readsWhole(whole));
    // Cuts run from an empty file to one lacking just its last byte. The built file must therefore
    // end with bytes that are needed: padding at its end would let the longest cuts succeed.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        EXPECT_FALSE(readsWhole(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))));
    }

    struct Case {
        const char* what;
        std::function<void(Document&)> damage;
    };
    // Byte 10 of the resources lies in the resource's length, after signature, id and empty name
    // (4 + 2 + 2 bytes), so 0x7F there adds 32512 to it. Left 5 with right 3 gives a width of -2.
    // In the RLE cases a repeat lacks its value byte, and a literal run of six has one byte left.
    const Case cases[] = {
        {"layer section length past the end", [](Document& d) { d.layerSectionLength = 100000; }},
        {"channel length past the end", [](Document& d) { d.layers[0].channels[1].storedLength = 5000; }},
        {"resource length past the end",
         [](Document& d) { d.resources[10] = 0x7F; }},
        {"mask length 10", [](Document& d) { d.layers[0].maskLength = 10; }},
        {"count 32767 without records",
         [](Document& d) {
             d.storedCount = 32767;
             d.layers.clear();
         }},
        {"right < left", [](Document& d) { d.layers[0].left = 5; }},
        {"rows past the data", [](Document& d) { d.layers[0].channels[0].data = rleChannel({{0xFE, 0xFF}, {0xFE}}); }},
        {"row count past the data",
         [](Document& d) {
             Bytes c = rleChannel({{0xFE, 0xFF}, {0xFE, 0xFF}});
             // Bytes 0 and 1 are the compression, 2 and 3 the first row's count, 4 and 5 the
             // second's: this raises the second from 2 to 40.
             c[5] = 40;
             d.layers[0].channels[0].data = c;
         }},
        {"literal run past the data",
         [](Document& d) { d.layers[0].channels[0].data = rleChannel({{0x02, 1, 2, 3}, {0x05, 1}}); }},
        {"compression 7", [](Document& d) { d.layers[0].channels[1].data = Bytes{0, 7, 1, 2, 3, 4, 5, 6}; }},
        {"bad deflate", [](Document& d) { d.layers[0].channels[1].data = Bytes{0, 2, 0x78, 0x9C, 0xFF, 0xFF, 1}; }},
        {"cut deflate",
         [](Document& d) {
             Bytes z = zipChannel(Bytes(6, 3));
             // A zlib stream ends with a four-byte checksum; removing six bytes cuts into the
             // compressed data as well.
             z.resize(z.size() - 6);
             d.layers[0].channels[1].data = z;
         }},
        {"composite compression 7", [](Document& d) { d.composite = Bytes{0, 7, 0, 0}; }},
        {"composite rows past the data",
         [](Document& d) {
             Bytes c;
             putBE16(c, 1);
             // Six rows claim 200 bytes each, and none follow.
             for (int r = 0; r < 6; ++r)
                 putBE16(c, 200);
             d.composite = c;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc = good();
        c.damage(doc);
        EXPECT_FALSE(readsWhole(build(doc)));
    }
}
