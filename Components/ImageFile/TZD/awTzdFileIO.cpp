#include "awTzdFileIO.h"

#include "awDataStream.h"
#include "awFileMetadata.h"
#include "awLayeredPicture.h"
#include "awMemAllocator.h"
#include "awOSFilename.h"
#include "awTzdPixel.h"
#include "awUtilError.h"
#include "ilSPMemoryImg.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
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
};

[[noreturn]] void tzdRefuse(const char* why)
{
    throw awUtil::Error(1, "%s", why);
}

// A layer's stored size: empty, or within the canvas limits.
bool validLayerSize(std::int64_t width, std::int64_t height, const awPictureReadLimits& limits)
{
    return width >= 0 && height >= 0 &&
           limits.acceptsCanvas(std::max<std::int64_t>(width, 1), std::max<std::int64_t>(height, 1));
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

// The file's inflated bytes, read front to back without holding them: a file is read in the
// time its data takes to inflate, with memory for one row of pixels, whatever it claims.
// Reading past the end of the data refuses the file.
class TzdInflater {
public:
    explicit TzdInflater(const awOS::Filename& file)
    {
        const std::string path = file.path().asUTF8();
        m_file = std::fopen(path.c_str(), "rb");
        m_ready = m_file && inflateInit(&m_zs) == Z_OK;
    }
    ~TzdInflater()
    {
        if (m_ready)
            inflateEnd(&m_zs);
        if (m_file)
            std::fclose(m_file);
    }
    TzdInflater(const TzdInflater&) = delete;
    TzdInflater& operator=(const TzdInflater&) = delete;

    bool ready() const { return m_ready; }
    // Inflated bytes consumed so far.
    std::int64_t pos() const { return m_pos; }

    void read(void* out, std::size_t n)
    {
        auto* to = static_cast<unsigned char*>(out);
        while (n > 0) {
            if (m_outAt == m_outEnd)
                fill();
            const std::size_t take = std::min(n, m_outEnd - m_outAt);
            if (to) {
                std::memcpy(to, m_out + m_outAt, take);
                to += take;
            }
            m_outAt += take;
            m_pos += static_cast<std::int64_t>(take);
            n -= take;
        }
    }
    void skip(std::int64_t n)
    {
        if (n < 0)
            tzdRefuse("a block runs backwards");
        while (n > 0) {
            const auto take = static_cast<std::size_t>(std::min<std::int64_t>(n, 1 << 30));
            read(nullptr, take);
            n -= static_cast<std::int64_t>(take);
        }
    }
    std::uint8_t u8()
    {
        std::uint8_t b = 0;
        read(&b, 1);
        return b;
    }
    std::int16_t i16()
    {
        unsigned char b[2];
        read(b, 2);
        return tzdLoad16(b);
    }
    std::int32_t i32()
    {
        unsigned char b[4];
        read(b, 4);
        return tzdLoad32(b);
    }
    std::uint32_t u32() { return static_cast<std::uint32_t>(i32()); }
    // An i16 byte count and that many bytes.
    std::string utf()
    {
        const std::int16_t n = i16();
        if (n < 0)
            tzdRefuse("a name of negative length");
        std::string text(static_cast<std::size_t>(n), '\0');
        read(text.data(), text.size());
        return std::string(text.c_str());
    }

private:
    // More inflated bytes into the output buffer; refuses the file at the end of its data.
    void fill()
    {
        m_outAt = m_outEnd = 0;
        while (m_outEnd == 0) {
            if (!m_ready || m_ended)
                tzdRefuse("the data ends before the file does");
            if (m_zs.avail_in == 0) {
                const std::size_t got = std::fread(m_in, 1, kInBytes, m_file);
                if (got == 0)
                    tzdRefuse(std::ferror(m_file) ? "the file cannot be read" : "the data is cut short");
                m_zs.next_in = m_in;
                m_zs.avail_in = static_cast<uInt>(got);
            }
            m_zs.next_out = m_out;
            m_zs.avail_out = static_cast<uInt>(kOutBytes);
            const int result = inflate(&m_zs, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                tzdRefuse("the data is not a zlib stream");
            m_ended = result == Z_STREAM_END;
            m_outEnd = kOutBytes - m_zs.avail_out;
        }
    }

    std::FILE* m_file = nullptr;
    z_stream m_zs{};
    bool m_ready = false;
    bool m_ended = false;
    // On the heap (the background worker's stack is small), and left unset: fread and inflate
    // write before anything reads, and a header-only read touches a few bytes of them.
    static constexpr std::size_t kInBytes = std::size_t(1) << 16, kOutBytes = std::size_t(1) << 16;
    std::unique_ptr<unsigned char[]> m_inBuffer{new unsigned char[kInBytes]};
    std::unique_ptr<unsigned char[]> m_outBuffer{new unsigned char[kOutBytes]};
    unsigned char* m_in = m_inBuffer.get();
    unsigned char* m_out = m_outBuffer.get();
    std::size_t m_outAt = 0, m_outEnd = 0;
    std::int64_t m_pos = 0;
};

TzdHeader readHeader(TzdInflater& s, const awPictureReadLimits& limits = awPictureReadLimits::sProcess())
{
    TzdHeader h;
    h.version = s.i16();
    (void)s.i16(); // reserved
    h.width = s.i32();
    h.height = s.i32();
    h.layerCount = s.i16();
    if (h.version < 1)
        tzdRefuse("unknown version");
    if (h.version >= 3)
        h.compositeOffset = s.u32();
    if (!limits.acceptsCanvas(h.width, h.height))
        tzdRefuse("canvas size out of limits");
    if (h.layerCount < 0)
        tzdRefuse("negative layer count");
    return h;
}

// Moves past n bytes of the record that ends at end.
void skip(TzdInflater& s, std::int64_t n, std::int64_t end)
{
    if (n < 0 || n > end - s.pos())
        tzdRefuse("a block runs past its record");
    s.skip(n);
}

// Reads one record, its length first, checking every field against the limits and the record's
// own length; leaves the position at the record's end. At the record's pixels (when it has
// any) pixels is called to read them all, when given; else they are skipped.
void readRecord(TzdInflater& s, const TzdHeader& h, TzdRecord& r, const awPictureReadLimits& limits,
                const std::function<void(const TzdRecord&)>& pixels)
{
    const std::uint32_t length = s.u32();
    const std::int64_t start = s.pos();
    const std::int64_t end = start + length;

    r.name = s.utf();
    (void)s.u8(); // type
    r.x = s.i32();
    r.y = s.i32();
    r.width = s.i32();
    r.height = s.i32();
    r.opacity = s.u8();
    r.visible = s.u8() != 0;
    r.blend = s.u8();
    r.locked = h.version >= 2 && s.u8() != 0;

    // The engine measures y from the bottom of the canvas.
    const std::int64_t x = r.x, w = r.width, hgt = r.height;
    const std::int64_t engineY = std::int64_t(h.height) - r.y - hgt;
    if (!validLayerSize(w, hgt, limits) || x < -kPlaneReach || x + w > kPlaneReach || engineY < -kPlaneReach ||
        engineY + hgt > kPlaneReach)
        tzdRefuse("a layer lies outside the image plane");
    // A record holds its pixels and a little more: a length beyond that is no record of ours.
    if (std::int64_t(length) > w * hgt * 4 + kRecordAllowance)
        tzdRefuse("a record is longer than its layer");
    r.pixelBytes = s.u32();
    if (r.pixelBytes != 0 && std::int64_t(r.pixelBytes) != w * hgt * 4)
        tzdRefuse("a layer's pixel count does not match its size");
    if (std::int64_t(r.pixelBytes) > end - s.pos())
        tzdRefuse("a block runs past its record");
    if (r.pixelBytes != 0 && pixels)
        pixels(r);
    else
        s.skip(r.pixelBytes);

    skip(s, s.u32(), end); // mask
    const std::uint8_t styles = s.u8();
    for (int i = 0; i < styles; ++i)
        skip(s, s.u32(), end);
    // Text resources are not carried over: a text layer comes in as its pixels.
    const std::int16_t resources = s.i16();
    if (resources < 0)
        tzdRefuse("negative resource count");
    for (int i = 0; i < resources; ++i)
        skip(s, s.u32(), end);
    if (s.pos() > end)
        tzdRefuse("a record runs past its length");
    s.skip(end - s.pos());
}

// width x height stored words (rows from the top) at the stream's position into a new picture,
// rows bottom first; none when noneWhenClear and every pixel is clear (a layer then needs no
// pixels at all).
aw::Reference<ilSPMemoryImg> readPixels(TzdInflater& s, int width, int height, bool premultiply, bool noneWhenClear)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    auto* out = static_cast<std::uint8_t*>(image->getDataPtr());
    if (!out)
        tzdRefuse("out of memory for a layer");
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
    bool clear = true;
    for (int y = 0; y < height; ++y) {
        s.read(row.data(), row.size());
        std::uint8_t* p = out + (std::size_t(height) - 1 - y) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x, p += 4) {
            const std::uint32_t word = static_cast<std::uint32_t>(tzdLoad32(row.data() + std::size_t(x) * 4));
            clear = clear && word == 0;
            awTzdPixel::engineBytes(word, p, premultiply);
        }
    }
    return clear && noneWhenClear ? nullptr : image;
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
                straighten ? awTzdPixel::storedWord(p) : std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 |
                                                             std::uint32_t(p[1]) << 8 | p[2];
        s.writeColors(row.data(), width);
    }
}

// The layer's name, or "Layer %03d" (its number from the bottom, from 1) for a nameless one, cut to
// 255 bytes on a character boundary.
std::string recordName(int number, const std::optional<std::string>& stored)
{
    std::string name;
    if (stored && !stored->empty()) {
        name = stored->c_str();
    } else {
        char fallback[32];
        std::snprintf(fallback, sizeof fallback, "Layer %03d", number);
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
// The layer's own pixels are stored (the opacity goes apart); a layer without colour pixels (a
// mask) stores none.
void writeRecord(awDataStream& record, const awPictureLayer& layer, int number, const awLayeredPicture& picture)
{
    const float opacity = std::clamp(layer.opacity, 0.0f, 1.0f);
    ilImage* image = layer.pixels && layer.pixels->getNumChans() == 4 ? layer.pixels.get() : nullptr;
    const ilTile bounds = image ? layer.contentBounds() : ilTile(0, 0, 0, 0, 0, 1);
    const int width = std::max(bounds.nx, 0), height = std::max(bounds.ny, 0);
    std::vector<std::uint8_t> pixels;
    if (width > 0 && height > 0) {
        if (std::int64_t(width) * height * 4 > kMaxTzdBytes)
            tzdRefuse("a layer is too large to store");
        try {
            pixels.assign(std::size_t(width) * std::size_t(height) * 4, 0);
        } catch (const std::bad_alloc&) {
            tzdRefuse("out of memory for a layer");
        }
        if (image->getTile3D(bounds.x, bounds.y, 0, width, height, 1, pixels.data()) != ilStatusOK)
            tzdRefuse("a layer's pixels could not be read"); // a page lost from swap is never saved as the user's
    }
    const std::int64_t x = std::int64_t(layer.offsetX) + picture.originX + bounds.x;
    const std::int64_t engineY = std::int64_t(layer.offsetY) + picture.originY + bounds.y;
    const std::int64_t y = std::int64_t(picture.height) - height - engineY;
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
        tzdRefuse("a layer lies outside the image plane");

    const std::string name = recordName(number, layer.name);
    record.writeUTF(name.c_str()).writeByte(0).writeInt32(static_cast<std::int32_t>(x));
    record.writeInt32(static_cast<std::int32_t>(y)).writeInt32(width).writeInt32(height);
    record.writeByte(static_cast<std::uint8_t>(opacity * 100.0f)).writeBool(layer.visible);
    record.writeByte(awTzdFileIO::blendCode(layer.blendMode));
    record.writeBool(layer.locked);
    record.writeUInt32(width > 0 && height > 0 ? static_cast<std::uint32_t>(width * height * 4) : 0u);
    if (width > 0 && height > 0)
        writePixels(record, pixels.data(), width, height, true);
    record.writeUInt32(0).writeByte(0).writeShort(0); // no mask, styles or resources
}

// The refusal as the person reads it: what failed, on which file, and why.
awUtil::Error tzdFailure(const char* what, const std::string& path, const awUtil::Error& why)
{
    return awUtil::Error(why.failed() ? why.code() : 1, "%s \"%s\": %s", what, path.c_str(),
                         why.hasMessage() ? why.message() : "it is damaged");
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

bool awTzdFileIO::sHasSignature(const unsigned char* head, std::size_t n)
{
    // A zlib header (deflate, a check that divides by 31), then the 14 bytes every version's
    // header starts with.
    if (n < 2 || (head[0] & 0x0F) != 8 || (head[0] << 8 | head[1]) % 31 != 0)
        return false;
    unsigned char out[14] = {};
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = const_cast<unsigned char*>(head);
    zs.avail_in = static_cast<uInt>(std::min<std::size_t>(n, 1 << 16));
    zs.next_out = out;
    zs.avail_out = sizeof out;
    const int result = inflate(&zs, Z_SYNC_FLUSH);
    const bool whole = zs.avail_out == 0 && (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR);
    inflateEnd(&zs);
    if (!whole)
        return false;
    const std::int16_t version = tzdLoad16(out);
    return version >= 1 && version <= kVersion && tzdLoad32(out + 4) > 0 && tzdLoad32(out + 8) > 0 &&
           tzdLoad16(out + 12) >= 0;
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

awUtil::Error awTzdFileIO::writePicture(const awLayeredPicture& picture, const awOS::Filename& file)
{
    const std::string path = file.path().asUTF8();
    std::unique_ptr<std::FILE, TzdFileCloser> out(std::fopen(path.c_str(), "w+b"));
    if (!out)
        return awUtil::Error(1, "Cannot create \"%s\": %s", path.c_str(), std::strerror(errno));
    ilSPMemoryImg* composite = picture.composite.get();
    const int width = composite ? composite->getWidth() : 0, height = composite ? composite->getHeight() : 0;
    const auto* compositePixels = composite ? static_cast<const std::uint8_t*>(composite->getDataPtr()) : nullptr;
    if (width < 1 || height < 1 || !compositePixels)
        return awUtil::Error(1, "Nothing to write to \"%s\": the drawing has no picture", path.c_str());
    try {
        const std::size_t count = picture.layers.size();
        if (count > std::size_t(INT16_MAX))
            tzdRefuse("too many layers for the format");

        awDataStream main(nullptr, 0);
        main.writeShort(kVersion).writeShort(0).writeInt32(width).writeInt32(height);
        main.writeShort(static_cast<std::int16_t>(count)).writeUInt32(0);
        awDataStream record(nullptr, 0);
        for (std::size_t i = 0; i < count; ++i) {
            record.reset();
            writeRecord(record, picture.layers[i], static_cast<int>(i + 1), picture);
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
        errno = 0;
        if (std::fwrite(main.getData(), 1, n, out.get()) != n || std::fflush(out.get()) != 0)
            return awUtil::Error(1, "Could not write \"%s\": %s", path.c_str(), std::strerror(errno ? errno : EIO));
    } catch (const awUtil::Error& e) {
        return tzdFailure("Cannot write", path, e);
    }
    errno = 0;
    if (std::fclose(out.release()) != 0)
        return awUtil::Error(1, "Could not write \"%s\": %s", path.c_str(), std::strerror(errno ? errno : EIO));
    return awUtil::Error();
}

awUtil::Error awTzdFileIO::readPicture(const awOS::Filename& file, awLayeredPicture& picture,
                                       const awPictureReadLimits& limits)
{
    picture = awLayeredPicture();
    m_layersUnreadable = false;
    std::int16_t announced = 0;
    try {
        // Every record is read and checked before any pixels are: a damaged file is refused
        // whole, never half read. The pixels are then read in a second pass.
        {
            TzdInflater check(file);
            if (!check.ready())
                return awUtil::Error(1, "Cannot open \"%s\": %s", file.path().asUTF8(),
                                     errno ? std::strerror(errno) : "it cannot be read");
            const TzdHeader header = readHeader(check, limits);
            announced = header.layerCount;
            TzdRecord r;
            for (int i = 0; i < header.layerCount; ++i)
                readRecord(check, header, r, limits, nullptr);
        }
        TzdInflater s(file);
        if (!s.ready())
            return awUtil::Error(1, "Cannot open \"%s\": %s", file.path().asUTF8(),
                                 errno ? std::strerror(errno) : "it cannot be read");
        const TzdHeader header = readHeader(s, limits);
        picture.width = header.width;
        picture.height = header.height;
        picture.layers.reserve(static_cast<std::size_t>(header.layerCount));
        for (int i = 0; i < header.layerCount; ++i) {
            TzdRecord r;
            aw::Reference<ilSPMemoryImg> pixels;
            readRecord(s, header, r, limits,
                       [&](const TzdRecord& at) { pixels = readPixels(s, at.width, at.height, true, true); });
            awPictureLayer layer;
            layer.name = r.name;
            layer.offsetX = r.x;
            layer.offsetY = header.height - r.y - r.height;
            layer.opacity = static_cast<float>(std::min<int>(r.opacity, 100)) / 100.0f;
            layer.visible = r.visible;
            layer.locked = r.locked;
            layer.blendMode = engineBlendMode(r.blend);
            layer.pixels = pixels;
            picture.layers.push_back(std::move(layer));
        }
        // The top layer is current.
        picture.currentLayer = static_cast<std::int32_t>(picture.layers.size()) - 1;
    } catch (const awUtil::Error& e) {
        picture = awLayeredPicture();
        // Records that could not be read: the manager falls back on the composite.
        m_layersUnreadable = announced > 0;
        return tzdFailure("Cannot read the layers of", file.path().asUTF8(), e);
    }
    return awUtil::Error();
}

aw::Reference<ilSPMemoryImg> awTzdFileIO::readFlattenedImage(const awOS::Filename& file, awString::CString& type,
                                                             awFileMetadata*)
{
    m_lastError = awUtil::Error();
    try {
        TzdInflater s(file);
        if (!s.ready())
            return {};
        const TzdHeader header = readHeader(s);
        if (header.version < 3)
            return {};
        // The composite follows the header and the records.
        if (header.compositeOffset < 18 || std::int64_t(header.compositeOffset) < s.pos())
            return {};
        s.skip(std::int64_t(header.compositeOffset) - s.pos());
        aw::Reference<ilSPMemoryImg> image = readPixels(s, header.width, header.height, false, false);
        type = "TZD";
        m_lastError = awUtil::Error();
        return image;
    } catch (const awUtil::Error& e) {
        m_lastError = tzdFailure("Cannot read the picture of", file.path().asUTF8(), e);
    }
    return {};
}

bool awTzdFileIO::getFlattenedImageSize(const awOS::Filename& file, int& width, int& height)
{
    // The header alone: nothing past it is inflated.
    try {
        TzdInflater s(file);
        if (!s.ready())
            return false;
        const TzdHeader header = readHeader(s);
        width = header.width;
        height = header.height;
        return true;
    } catch (const awUtil::Error&) {
        // A header that cannot be read: no size to tell (the open says why).
    }
    return false;
}

bool awTzdFileIO::getFileMetadata(const awOS::Filename& file, awFileMetadata& metadata) const
{
    try {
        TzdInflater s(file);
        if (!s.ready())
            return false;
        const TzdHeader header = readHeader(s);
        if (header.version < 3)
            return false;
        metadata.width = header.width;
        metadata.height = header.height;
        metadata.layerCount = header.layerCount;
        return true;
    } catch (const awUtil::Error&) {
        // A header that cannot be read: no size to tell (the open says why).
    }
    return false;
}

awImageFileAbilities awTzdFileIO::abilities(const awString::CString& suffix) const
{
    awImageFileAbilities answer = awImageFileIO::abilities(suffix);
    answer.alpha = true;
    answer.exchangeOnly = true;
    return answer;
}
