#include "awTzdFileIO.h"

#include "LayerStack.h"
#include "PSD/awPsdCurrentStack.h"
#include "PaintManager.h"
#include "awDataStream.h"
#include "awFileMetadata.h"
#include "awMemAllocator.h"
#include "awOSFilename.h"
#include "awUtilError.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Paged images address pixels within this distance of the origin; a layer stored beyond it
// cannot be held.
constexpr std::int64_t kPlaneReach = 102400;
// Room a record may take besides its pixels (name, masks, styles, text resources).
constexpr std::int64_t kRecordAllowance = 1 << 20;
constexpr std::int64_t kMaxTzdBytes = INT32_MAX;

struct TzdHeader {
    std::int16_t version = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int16_t layerCount = 0;
    std::uint32_t compositeOffset = 0;
};

struct TzdRecord {
    std::string name;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::uint8_t opacity = 100;
    bool visible = true;
    std::uint8_t blend = 0;
    bool locked = false;
    std::uint32_t pixelBytes = 0;
    int pixelsAt = 0; // stream position of the first pixel
};

[[noreturn]] void tzdRefuse(const char* why)
{
    throw awUtil::Error(0, "awTzdFileIO: %s", why);
}

bool validCanvas(std::int64_t width, std::int64_t height)
{
    return width >= 1 && height >= 1 && width <= INT32_MAX && height <= INT32_MAX &&
           PaintCore.isValidSize(static_cast<int>(width), static_cast<int>(height));
}

TzdHeader readHeader(awDataStream& s)
{
    TzdHeader h;
    std::int16_t reserved = 0;
    s.readShort(h.version).readShort(reserved).readInt32(h.width).readInt32(h.height).readShort(h.layerCount);
    if (h.version < 1)
        tzdRefuse("unknown version");
    if (h.version >= 3)
        s.readUInt32(h.compositeOffset);
    if (!validCanvas(h.width, h.height))
        tzdRefuse("canvas size out of limits");
    if (h.layerCount < 0)
        tzdRefuse("negative layer count");
    return h;
}

// Moves past n bytes of the record that ends at end.
void skip(awDataStream& s, std::int64_t n, int end)
{
    if (n < 0 || n > std::int64_t(end) - s.getPos())
        tzdRefuse("a block runs past its record");
    s.setPos(s.getPos() + static_cast<int>(n));
}

// Reads one record, its length first, checking every field against the limits and the record's
// own length; leaves the position at the record's end.
void readRecord(awDataStream& s, const TzdHeader& h, TzdRecord& r)
{
    std::uint32_t length = 0;
    s.readUInt32(length);
    const int start = s.getPos();
    if (length > static_cast<std::uint32_t>(s.getLength() - start))
        tzdRefuse("a record runs past the data");
    const int end = start + static_cast<int>(length);

    char* name = nullptr;
    s.readUTF(name);
    r.name = name;
    delete[] name;
    std::uint8_t type = 0;
    s.readByte(type).readInt32(r.x).readInt32(r.y).readInt32(r.width).readInt32(r.height);
    s.readByte(r.opacity).readBool(r.visible).readByte(r.blend);
    r.locked = false;
    if (h.version >= 2)
        s.readBool(r.locked);

    // The engine measures y from the bottom of the canvas.
    const std::int64_t x = r.x, w = r.width, hgt = r.height;
    const std::int64_t engineY = std::int64_t(h.height) - r.y - hgt;
    if (w < 0 || hgt < 0 || !PaintCore.isValidSize(static_cast<int>(std::max<std::int64_t>(w, 1)),
                                                   static_cast<int>(std::max<std::int64_t>(hgt, 1))) ||
        x < -kPlaneReach || x + w > kPlaneReach || engineY < -kPlaneReach ||
        engineY + hgt > kPlaneReach)
        tzdRefuse("a layer lies outside the image plane");
    s.readUInt32(r.pixelBytes);
    if (r.pixelBytes != 0 && std::int64_t(r.pixelBytes) != w * hgt * 4)
        tzdRefuse("a layer's pixel count does not match its size");
    r.pixelsAt = s.getPos();
    skip(s, r.pixelBytes, end);

    std::uint32_t maskBytes = 0;
    s.readUInt32(maskBytes);
    skip(s, maskBytes, end);
    std::uint8_t styles = 0;
    s.readByte(styles);
    for (int i = 0; i < styles; ++i) {
        std::uint32_t size = 0;
        s.readUInt32(size);
        skip(s, size, end);
    }
    // Text resources are not carried over: a text layer comes in as its pixels.
    std::int16_t resources = 0;
    s.readShort(resources);
    if (resources < 0)
        tzdRefuse("negative resource count");
    for (int i = 0; i < resources; ++i) {
        std::uint32_t size = 0;
        s.readUInt32(size);
        skip(s, size, end);
    }
    if (s.getPos() > end)
        tzdRefuse("a record runs past its length");
    s.setPos(end);
}

std::int16_t tzdLoad16(const unsigned char* p)
{
    return static_cast<std::int16_t>(std::uint16_t(p[0]) << 8 | p[1]);
}

std::int32_t tzdLoad32(const unsigned char* p)
{
    return static_cast<std::int32_t>(std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                                     std::uint32_t(p[2]) << 8 | p[3]);
}

// The most bytes a file whose inflated start is data[0, length) may inflate to: its header, the
// composite and each record seen so far, with a record's allowance for the one still arriving.
// 0 refuses at once (a header or record no reader would take), so a small file cannot unpack
// into gigabytes of nothing.
std::int64_t inflatedBound(const unsigned char* data, std::int64_t length)
{
    if (length < 14)
        return 18 + kRecordAllowance;
    const std::int16_t version = tzdLoad16(data);
    const std::int32_t width = tzdLoad32(data + 4), height = tzdLoad32(data + 8);
    const std::int16_t count = tzdLoad16(data + 12);
    if (version < 1 || count < 0 || !validCanvas(width, height))
        return 0;
    const std::int64_t headerBytes = version >= 3 ? 18 : 14;
    std::int64_t bound = headerBytes + (version >= 3 ? std::int64_t(width) * height * 4 : 0);
    std::int64_t at = headerBytes;
    for (int k = 0; k < count; ++k) {
        if (at + 6 > length)
            return std::min(bound + 4 + kRecordAllowance, kMaxTzdBytes);
        const auto recordLength = static_cast<std::uint32_t>(tzdLoad32(data + at));
        const std::int16_t nameBytes = tzdLoad16(data + at + 4);
        if (nameBytes < 0)
            return 0;
        const std::int64_t sizeAt = at + 4 + 2 + nameBytes + 1 + 8;
        if (sizeAt + 8 > length)
            return std::min(bound + 4 + kRecordAllowance, kMaxTzdBytes);
        const std::int64_t w = tzdLoad32(data + sizeAt), h = tzdLoad32(data + sizeAt + 4);
        if (w < 0 || h < 0 || w > 2 * kPlaneReach || h > 2 * kPlaneReach ||
            std::int64_t(recordLength) > w * h * 4 + kRecordAllowance)
            return 0;
        bound += 4 + std::int64_t(recordLength);
        at += 4 + std::int64_t(recordLength);
        if (bound > kMaxTzdBytes)
            return kMaxTzdBytes;
    }
    return std::min(bound, kMaxTzdBytes);
}

// The file's bytes inflated into stream; false when it cannot be read or inflated.
std::unique_ptr<awDataStream> readInflated(const awOS::Filename& file)
{
    const std::string path = file.path().asUTF8();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    // Positions are 32-bit: a larger file is refused before reading.
    if (size <= 0 || size > INT32_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return nullptr;
    }
    auto* bytes = static_cast<unsigned char*>(awMemAllocator::alloc(static_cast<unsigned long>(size)));
    if (!bytes) {
        std::fclose(f);
        return nullptr;
    }
    auto stream = std::make_unique<awDataStream>(bytes, static_cast<int>(size));
    const std::size_t got = std::fread(bytes, 1, static_cast<std::size_t>(size), f);
    std::fclose(f);
    if (got != static_cast<std::size_t>(size) || !stream->uncompress(&inflatedBound))
        return nullptr;
    return stream;
}

// Engine pixels (R, G, B, A bytes, colour multiplied by alpha) to stored words: straight colour,
// the bytes A, R, G, B once written big-endian.
std::uint32_t storedWord(const std::uint8_t* p)
{
    std::uint32_t r = p[0], g = p[1], b = p[2];
    const std::uint32_t a = p[3];
    if (a == 0) {
        r = g = b = 0;
    } else if (a != 255) {
        const float f = 1.0f / (static_cast<float>(a) * 0.003921569f);
        r = std::min(255u, static_cast<std::uint32_t>(static_cast<float>(r) * f));
        g = std::min(255u, static_cast<std::uint32_t>(static_cast<float>(g) * f));
        b = std::min(255u, static_cast<std::uint32_t>(static_cast<float>(b) * f));
    }
    return a << 24 | r << 16 | g << 8 | b;
}

// Stored words back to engine pixel bytes, the colour multiplied by alpha when premultiply.
void engineBytes(std::uint32_t word, std::uint8_t* p, bool premultiply)
{
    const std::uint32_t a = word >> 24;
    std::uint32_t r = word >> 16 & 0xFF, g = word >> 8 & 0xFF, b = word & 0xFF;
    if (premultiply && a != 255) {
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
    }
    p[0] = static_cast<std::uint8_t>(r);
    p[1] = static_cast<std::uint8_t>(g);
    p[2] = static_cast<std::uint8_t>(b);
    p[3] = static_cast<std::uint8_t>(a);
}

// width x height stored words (rows from the top) at the stream's position into a new picture,
// rows bottom first.
aw::Reference<ilSPMemoryImg> readPixels(awDataStream& s, int width, int height, bool premultiply)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    auto* out = static_cast<std::uint8_t*>(image->getDataPtr());
    if (!out)
        tzdRefuse("out of memory for a layer");
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        s.readColors(row.data(), width);
        std::uint8_t* p = out + (std::size_t(height) - 1 - y) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x, p += 4)
            engineBytes(row[static_cast<std::size_t>(x)], p, premultiply);
    }
    return image;
}

// Writes pixels (width x height engine bytes, rows bottom first) as stored words, rows from
// the top; premultiplied colour is divided by alpha when straighten.
void writePixels(awDataStream& s, const std::uint8_t* pixels, int width, int height, bool straighten)
{
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* p = pixels + std::size_t(y) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x, p += 4)
            row[static_cast<std::size_t>(x)] =
                straighten ? storedWord(p) : std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 |
                                                 std::uint32_t(p[1]) << 8 | p[2];
        s.writeColors(row.data(), width);
    }
}

// The layer's name, or "Layer %03d" for a nameless one, cut to 255 bytes on a character boundary.
std::string recordName(int index, int stack)
{
    const char* stored = PaintCore.GetLayerName(index, stack);
    std::string name;
    if (stored && *stored) {
        name = stored;
    } else {
        char fallback[32];
        std::snprintf(fallback, sizeof fallback, "Layer %03d", index);
        name = fallback;
    }
    if (name.size() > 255) {
        std::size_t cut = 255;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

// One layer's record into record: its painted bounds only, placed in canvas pixels from the top.
void writeRecord(awDataStream& record, int index, int stack, int canvasHeight, int stackX, int stackY)
{
    void* handle = PaintCore.GetLayerHandle(index, stack);
    const float opacity = std::clamp(PaintCore.GetLayerOpacity(index, stack), 0.0f, 1.0f);
    // The layer's own pixels: the compositor's view of them has the opacity applied, which the
    // record stores apart. A copy sharing its pages is shrunk, so the layer itself is not touched.
    int ox = 0, oy = 0;
    aw::Reference<ilSmartImage> image;
    if (ilSmartImage* raw = PaintCore.GetRawLayerImage(ox, oy, handle); raw && raw->getNumChans() == 4)
        image = new ilSmartImage(raw, 0, 0, 0, -1);
    ilTile bounds(0, 0, 0, 0, 0, 1);
    if (image) {
        image->ForceShrinkAttempt(false);
        bounds = image->getBounds();
    }
    const int width = std::max(bounds.nx, 0), height = std::max(bounds.ny, 0);
    std::vector<std::uint8_t> pixels;
    if (width > 0 && height > 0) {
        if (std::int64_t(width) * height * 4 > kMaxTzdBytes)
            tzdRefuse("a layer is too large to store");
        try {
            pixels.assign(std::size_t(width) * std::size_t(height) * 4, 0);
        } catch (const std::bad_alloc&) {
            std::printf("Error allocating memory awTzdFileIO::extractLayerImage\n");
            tzdRefuse("out of memory for a layer");
        }
        if (image->getTile3D(bounds.x, bounds.y, 0, width, height, 1, pixels.data()) != ilStatusOK)
            tzdRefuse("a layer's pixels could not be read"); // a page lost from swap is never saved as the user's
    }
    const std::int64_t x = std::int64_t(ox) + stackX + bounds.x;
    const std::int64_t engineY = std::int64_t(oy) + stackY + bounds.y;
    const std::int64_t y = std::int64_t(canvasHeight) - height - engineY;
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
        tzdRefuse("a layer lies outside the image plane");

    const std::string name = recordName(index, stack);
    record.writeUTF(name.c_str()).writeByte(0).writeInt32(static_cast<std::int32_t>(x));
    record.writeInt32(static_cast<std::int32_t>(y)).writeInt32(width).writeInt32(height);
    record.writeByte(static_cast<std::uint8_t>(opacity * 100.0f)).writeBool(PaintCore.isLayerActive(index, stack));
    record.writeByte(awTzdFileIO::blendCode(static_cast<int>(PaintCore.GetLayerBlendMode(handle, stack))));
    record.writeBool(PaintCore.isLayerLocked(index, stack));
    record.writeUInt32(width > 0 && height > 0 ? static_cast<std::uint32_t>(width * height * 4) : 0u);
    if (width > 0 && height > 0)
        writePixels(record, pixels.data(), width, height, true);
    record.writeUInt32(0).writeByte(0).writeShort(0); // no mask, styles or resources
}

struct TzdFileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};

} // namespace

awTzdFileIO::awTzdFileIO()
{
    readFilters.push_back(awString::IString(L"TZD Files (*.tzd)|*.tzd|"));
    writeFilters.push_back(awString::IString(L"TZD Files (*.tzd)|*.tzd|"));
    readExtensions.push_back(awString::IString(L".tzd"));
    writeExtensions.push_back(awString::IString(L".tzd"));
}

std::uint8_t awTzdFileIO::blendCode(int engineMode)
{
    switch (engineMode) {
    case 1:
        return 10;
    case 2:
        return 1;
    case 3:
        return 12;
    case 4:
        return 11;
    default:
        return 0;
    }
}

int awTzdFileIO::engineBlendMode(std::uint8_t code)
{
    switch (code) {
    case 10:
        return 1;
    case 1:
        return 2;
    case 12:
        return 3;
    case 11:
        return 4;
    default:
        return 0;
    }
}

bool awTzdFileIO::save(ilSPMemoryImg& composite, const awOS::Filename& file, int stack, awFileMetadata*, bool,
                       awUtil::AsyncTaskProgress*)
{
    const std::string path = file.path().asUTF8();
    std::unique_ptr<std::FILE, TzdFileCloser> out(std::fopen(path.c_str(), "w+b"));
    if (!out) {
        std::printf("awTzdFileIO: cannot create %s\n", path.c_str());
        return false;
    }
    const int width = composite.getWidth(), height = composite.getHeight();
    const auto* compositePixels = static_cast<const std::uint8_t*>(composite.getDataPtr());
    if (width < 1 || height < 1 || !compositePixels)
        return false;
    try {
        awPsdCurrentStack current(stack);
        const int count = PaintCore.GetLayerCount(stack);
        if (count > INT16_MAX)
            tzdRefuse("too many layers for the format");
        int stackX = 0, stackY = 0;
        PaintCore.GetLayerStackOffset(stackX, stackY, stack);

        awDataStream main(nullptr, 0);
        main.writeShort(kVersion).writeShort(0).writeInt32(width).writeInt32(height);
        main.writeShort(static_cast<std::int16_t>(std::max(count, 0))).writeUInt32(0);
        awDataStream record(nullptr, 0);
        for (int i = 1; i <= count; ++i) {
            record.reset();
            writeRecord(record, i, stack, height, stackX, stackY);
            main.writeUInt32(static_cast<std::uint32_t>(record.getLength()));
            main.writeBuffer(record.getData(), record.getLength());
        }
        const int compositeAt = main.getLength();
        main.setPos(14);
        main.writeUInt32(static_cast<std::uint32_t>(compositeAt));
        main.setPos(compositeAt);
        writePixels(main, compositePixels, width, height, false);
        main.compress();
        // A full disk must fail the save, or the safe save would replace the user's file.
        const auto n = static_cast<std::size_t>(main.getLength());
        if (std::fwrite(main.getData(), 1, n, out.get()) != n || std::fflush(out.get()) != 0)
            return false;
    } catch (const awUtil::Error& e) {
        std::printf("%s\n", e.message());
        return false;
    }
    return std::fclose(out.release()) == 0;
}

aw::Reference<ilSPMemoryImg> awTzdFileIO::open(const awOS::Filename& file, int stack, bool& layersLoaded, ilSize& size,
                                               awFileMetadata*, awUtil::AsyncTaskProgress*)
{
    layersLoaded = false;
    size = ilSize(0, 0, 1, 4);
    std::unique_ptr<awDataStream> s = readInflated(file);
    if (!s || !PaintCore.LayerStackFromHandle(stack))
        return {};
    try {
        const TzdHeader header = readHeader(*s);
        // Every record is read and checked before the stack is touched: a damaged file is refused
        // whole, never half loaded.
        std::vector<TzdRecord> records(static_cast<std::size_t>(header.layerCount));
        for (TzdRecord& r : records)
            readRecord(*s, header, r);

        awPsdCurrentStack current(stack);
        if (!records.empty()) {
            PaintCore.DeleteAllLayers(stack);
            for (const TzdRecord& r : records) {
                aw::Reference<ilSPMemoryImg> pixels;
                if (r.pixelBytes != 0) {
                    s->setPos(r.pixelsAt);
                    pixels = readPixels(*s, r.width, r.height, true);
                }
                void* handle = PaintCore.AddLayer(pixels.get(), nullptr, false, true, false, stack, false, r.x,
                                                  header.height - r.y - r.height, -2, true, false, true);
                LayerStack* target = PaintCore.GetLayerStack(stack);
                const int index = target ? target->GetLayerIndex(handle) : -1;
                if (index < 1)
                    tzdRefuse("the engine refused a layer");
                PaintCore.SetLayerActive(r.visible, index, stack, 1);
                PaintCore.SetLayerLocked(r.locked, index, stack);
                PaintCore.SetLayerOpacity(static_cast<float>(std::min<int>(r.opacity, 100)) / 100.0f, index, stack);
                PaintCore.SetLayerName(r.name.c_str(), index, stack);
                PaintCore.SetLayerBlendMode(static_cast<PSDBlendMode>(engineBlendMode(r.blend)), handle, stack);
            }
        }
        size = ilSize(header.width, header.height, 1, 4);
        layersLoaded = true;
    } catch (const awUtil::Error& e) {
        std::printf("%s\n", e.message());
    }
    return {};
}

aw::Reference<ilSPMemoryImg> awTzdFileIO::readFlattenedImage(const awOS::Filename& file, awString::CString& type,
                                                             awFileMetadata*)
{
    std::unique_ptr<awDataStream> s = readInflated(file);
    if (!s)
        return {};
    try {
        const TzdHeader header = readHeader(*s);
        if (header.version < 3)
            return {};
        // A composite offset past the data would otherwise leave the position on the records.
        const std::int64_t bytes = std::int64_t(header.width) * header.height * 4;
        if (header.compositeOffset < 18 || std::int64_t(header.compositeOffset) + bytes > s->getLength())
            return {};
        s->setPos(static_cast<int>(header.compositeOffset));
        aw::Reference<ilSPMemoryImg> image = readPixels(*s, header.width, header.height, false);
        type = "TZD";
        return image;
    } catch (const awUtil::Error& e) {
        std::printf("%s\n", e.message());
    }
    return {};
}

bool awTzdFileIO::getFlattenedImageSize(const awOS::Filename& file, int& width, int& height)
{
    std::unique_ptr<awDataStream> s = readInflated(file);
    if (!s)
        return false;
    try {
        const TzdHeader header = readHeader(*s);
        width = header.width;
        height = header.height;
        return true;
    } catch (const awUtil::Error& e) {
        std::printf("%s\n", e.message());
    }
    return false;
}

bool awTzdFileIO::getFileMetadata(const awOS::Filename& file, awFileMetadata& metadata) const
{
    std::unique_ptr<awDataStream> s = readInflated(file);
    if (!s)
        return false;
    try {
        const TzdHeader header = readHeader(*s);
        if (header.version < 3)
            return false;
        metadata.width = header.width;
        metadata.height = header.height;
        metadata.layerCount = header.layerCount;
        return true;
    } catch (const awUtil::Error& e) {
        std::printf("%s\n", e.message());
    }
    return false;
}
