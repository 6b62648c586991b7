// Reading single pictures: PNG and JPEG through the picture reader, GIF through giflib, BMP by
// our own small decoder, TIFF through libtiff's RGBA interface (turned as its orientation says);
// and their sizes from the header.
#include "FlatPictureCodecsImpl.h"

#include "awPictureReader.h"
#include "awTiffUprightImpl.h"

#include <gif_lib.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace FlatPictureCodecs {

namespace {

std::uint32_t flatLE32(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t flatLE16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t flatBE32(const std::uint8_t* p) { return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]; }

aw::Reference<ilSPMemoryImg> flatNewPicture(int w, int h, std::uint8_t*& pixels)
{
    pixels = nullptr;
    aw::Reference<ilSPMemoryImg> image;
    try {
        image = new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved);
    } catch (const std::bad_alloc&) {
        return {};
    }
    pixels = static_cast<std::uint8_t*>(image->getDataPtr());
    if (!pixels)
        return {};
    return image;
}

// TIFF diagnostics of a damaged file are the reader's answer, not something to print. What the
// library reports while a picture is read is kept in a FlatTiffTrouble (when one is given), though
// the call that met it may go on: a strip that cannot be decoded whole leaves its rows unread.
struct FlatTiffTrouble {
    int errors = 0;
    // The first of libjpeg's words on a JPEG-compressed strip or tile; empty while it said none.
    std::string jpeg;
};

// libtiff passes libjpeg's messages on under this module name. libjpeg only warns when a strip's
// data runs out or is damaged, and fills what it could not decode with grey: such a warning counts
// as an error.
bool flatFromJpeg(const char* module) { return module && std::strcmp(module, "JPEGLib") == 0; }

void flatTiffNote(FlatTiffTrouble* trouble, const char* module, const char* format, va_list args)
{
    ++trouble->errors;
    if (flatFromJpeg(module) && trouble->jpeg.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        trouble->jpeg = text;
    }
}

int flatTiffWarning(TIFF*, void* trouble, const char* module, const char* format, va_list args)
{
    if (trouble && flatFromJpeg(module))
        flatTiffNote(static_cast<FlatTiffTrouble*>(trouble), module, format, args);
    return 1;
}

int flatTiffError(TIFF*, void* trouble, const char* module, const char* format, va_list args)
{
    if (trouble)
        flatTiffNote(static_cast<FlatTiffTrouble*>(trouble), module, format, args);
    return 1;
}

TIFF* flatTiffOpen(const std::string& path, FlatTiffTrouble* trouble = nullptr)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, flatTiffError, trouble);
    TIFFOpenOptionsSetWarningHandlerExtR(options, flatTiffWarning, trouble);
    TIFF* tif = TIFFOpenExt(path.c_str(), "r", options);
    TIFFOpenOptionsFree(options);
    return tif;
}

struct FlatTiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

// PNG: IHDR's width and height. JPEG: the first start-of-frame marker, turned as the first Exif
// segment before the first scan says (the decoder opens the picture turned); bytes between
// segments are passed over, as the decoder passes them (FF 00 is such bytes, FF FF fill before a
// marker).
bool flatPngHeader(const std::uint8_t* d, std::size_t n, int& w, int& h)
{
    if (n < 33 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return false;
    w = int(std::min<std::uint32_t>(flatBE32(d + 16), 0x7FFFFFFF));
    h = int(std::min<std::uint32_t>(flatBE32(d + 20), 0x7FFFFFFF));
    return true;
}

bool flatJpegHeader(const std::uint8_t* d, std::size_t n, int& w, int& h)
{
    std::size_t pos = 2;
    bool frame = false;
    int orientation = 0;  // 0 while no Exif segment was met
    while (pos + 4 <= n) {
        const std::uint8_t marker = d[pos + 1];
        if (d[pos] != 0xFF || marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker == 0x00 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;
            continue;
        }
        if (marker == 0xDA)
            break;  // the first scan: the decoder has read every header segment
        const std::size_t length = std::size_t(d[pos + 2]) << 8 | d[pos + 3];
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame && !frame) {
            // The frame's length must cover its components, as the decoder checks: in a frame
            // header damaged before them the size would be read from the wrong bytes, and the
            // file refused as too large rather than as damaged.
            if (pos + 10 > n || d[pos + 9] == 0 || length != 8 + 3 * std::size_t(d[pos + 9]))
                return false;
            h = int(std::size_t(d[pos + 5]) << 8 | d[pos + 6]);
            w = int(std::size_t(d[pos + 7]) << 8 | d[pos + 8]);
            if (w <= 0 || h <= 0)
                return false;
            frame = true;
        }
        if (length < 2)
            break;
        if (marker == 0xE1 && orientation == 0 && length >= 2 + 6 && length - 2 <= n - pos - 4 &&
            std::memcmp(d + pos + 4, "Exif\0\0", 6) == 0)
            orientation = awPictureReader::exifOrientation(d + pos + 4, length - 2);
        pos += 2 + length;
    }
    if (frame && orientation >= 5)
        std::swap(w, h);
    return frame;
}

// The BMP headers this decoder reads: the 14-byte file header, then a DIB header of 40 bytes or
// more (the 12-byte core header of old OS/2 files too).
struct FlatBmpInfo {
    std::uint32_t pixelOffset = 0;
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: rows top first
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t colours = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};  // R, G, B, A
    std::int32_t xPerMetre = 0;
    std::int32_t yPerMetre = 0;
};

bool flatBmpInfo(const std::uint8_t* d, std::size_t n, FlatBmpInfo& info)
{
    if (n < 26 || d[0] != 'B' || d[1] != 'M')
        return false;
    info.pixelOffset = flatLE32(d + 10);
    info.headerSize = flatLE32(d + 14);
    if (info.headerSize == 12) {
        info.width = flatLE16(d + 18);
        info.height = std::int16_t(flatLE16(d + 20));
        info.bitCount = flatLE16(d + 24);
        return true;
    }
    if (info.headerSize < 40 || n < 14 + std::size_t(info.headerSize))
        return false;
    info.width = std::int32_t(flatLE32(d + 18));
    info.height = std::int32_t(flatLE32(d + 22));
    info.bitCount = flatLE16(d + 28);
    info.compression = flatLE32(d + 30);
    info.xPerMetre = std::int32_t(flatLE32(d + 38));
    info.yPerMetre = std::int32_t(flatLE32(d + 42));
    info.colours = flatLE32(d + 46);
    if (info.compression == 3 || info.compression == 6) {
        // Bit fields: three masks (four with alpha bit fields) right after the first 40 bytes of
        // the header, inside a longer header or following a 40-byte one. Every mask read lies
        // within the bytes present; a file that ends before its masks is refused.
        const std::size_t at = 14 + 40;
        const std::size_t count = info.headerSize >= 56 || info.compression == 6 ? 4 : 3;
        if (at + count * 4 > n)
            return false;
        for (std::size_t i = 0; i < count; ++i)
            info.masks[i] = flatLE32(d + at + i * 4);
    }
    return true;
}

// The value of a bit-field channel, scaled to 8 bits.
std::uint8_t flatMaskValue(std::uint32_t pixel, std::uint32_t mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1u))
        ++shift;
    const std::uint32_t bits = mask >> shift;
    const std::uint32_t v = (pixel & mask) >> shift;
    if (bits == 0xFF)
        return std::uint8_t(v);
    return std::uint8_t((std::uint64_t(v) * 255 + bits / 2) / bits);
}

// Palette entry `index` (B G R, a fourth byte unused) as opaque R G B A; the palette holds 256
// entries, those the file lacks black.
void flatPaletteColour(const std::vector<std::uint8_t>& palette, unsigned index, std::uint8_t* dst)
{
    const std::uint8_t* bgr = &palette[std::size_t(index) * 4];
    dst[0] = bgr[2];
    dst[1] = bgr[1];
    dst[2] = bgr[0];
    dst[3] = 255;
}

// Run-length pixels (compression 1: 8 bits a pixel, 2: 4 bits), rows bottom first into the
// picture's rows, which are bottom first too. Codes of two bytes: (n, v) paints n pixels of index v
// (4 bits: v's high and low nibbles by turns, high first); (0, 0) ends the row; (0, 1) ends the
// picture; (0, 2) is followed by dx and dy, a move right and up; (0, n >= 3) is followed by n
// indices as they are, padded to an even count of bytes.
// The pixels the codes pass over take palette entry 0, opaque, as ImageMagick and GIMP read them:
// the file holds no transparency, and a picture opened here then looks as it does there.
// A row may run on into the bytes that pad it to 4 in an uncompressed file (ImageMagick codes the
// padded row: 24 pixels for a row of 23); what lands there is not painted. Anything past that is a
// damaged stream, refused, never mended: a run or a move past the padded row or the picture's top,
// a code cut short. A stream that ends without its end code is cut short unless every row was
// ended, so that nothing of the picture is missing.
bool flatBmpRunLengths(const std::uint8_t* s, std::size_t n, int bits, std::size_t w, std::size_t h,
                       const std::vector<std::uint8_t>& palette, std::uint8_t* pixels)
{
    std::uint8_t ground[4];
    flatPaletteColour(palette, 0, ground);
    for (std::size_t i = 0; i < w * h; ++i)
        std::memcpy(pixels + i * 4, ground, 4);
    const std::size_t rowEnd = (w * std::size_t(bits) + 31) / 32 * 32 / std::size_t(bits);
    std::size_t x = 0, y = 0, at = 0;
    for (;;) {
        if (n - at < 2)
            return y >= h;
        const unsigned count = s[at], value = s[at + 1];
        at += 2;
        if (count > 0 || value >= 3) {
            // A run of count pixels of value, or value pixels as they are.
            const std::size_t run = count > 0 ? count : value;
            const std::size_t bytes = count > 0 ? 0 : ((bits == 8 ? run : (run + 1) / 2) + 1) & ~std::size_t(1);
            if (y >= h || run > rowEnd - x || bytes > n - at)
                return false;
            std::uint8_t* row = pixels + y * w * 4;
            for (std::size_t i = 0; i < run && x + i < w; ++i) {
                unsigned index = count > 0 ? value : s[at + (bits == 8 ? i : i / 2)];
                if (bits == 4)
                    index = i % 2 ? index & 0x0F : index >> 4;
                flatPaletteColour(palette, index, row + (x + i) * 4);
            }
            x += run;
            at += bytes;
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else {
            if (n - at < 2 || s[at] > rowEnd - x || s[at + 1] > h - y)
                return false;
            x += s[at];
            y += s[at + 1];
            at += 2;
        }
    }
}

} // namespace

bool sizeAllowed(std::int64_t width, std::int64_t height)
{
    return width >= 1 && height >= 1 && width <= 30000 && height <= 30000 && width * height <= 40960000;
}

Kind sniff(const std::uint8_t* d, std::size_t n)
{
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n >= 8 && std::memcmp(d, png, 8) == 0)
        return Kind::ePNG;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return Kind::eJPEG;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0))
        return Kind::eGIF;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M')
        return Kind::eBMP;
    if (n >= 4 && ((d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0) || (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42)))
        return Kind::eTIFF;
    return Kind::eUnknown;
}

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bytes.clear();
    struct stat info {};
    if (fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) > kMaxPictureFileBytes) {
        std::fclose(f);
        return false;
    }
    std::uint8_t buffer[65536];
    std::size_t got;
    bool ok = true;
    try {
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            if (got > kMaxPictureFileBytes - bytes.size()) {
                ok = false;  // a file (or a device) that would never fit a picture
                break;
            }
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ok = ok && !std::ferror(f);
    std::fclose(f);
    return ok;
}

namespace {

// Whether every chunk of the PNG open in f lies whole inside the file and every critical chunk
// (its type's first letter upper case: header, palette, pixels, end) matches its check sum: a file
// cut short ends inside a chunk, and a changed byte fails its chunk's sum, which the decoder would
// refuse only after the drawing shown was closed. An ancillary chunk's bad sum the decoder passes
// over, and so does this. The walk stops at IEND or at the file's end.
bool flatPngChunksSound(std::FILE* f)
{
    struct stat info {};
    if (fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode))
        return true; // nothing to measure against: the decoder tells
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    std::uint64_t pos = 8;
    std::vector<std::uint8_t> piece(64 * 1024);
    while (pos < size) {
        std::uint8_t head[8];
        if (pos + 8 > size || fseeko(f, static_cast<off_t>(pos), SEEK_SET) != 0 || std::fread(head, 1, 8, f) != 8)
            return false;
        if (std::memcmp(head + 4, "IEND", 4) == 0)
            return true;
        const std::uint64_t length = flatBE32(head);
        if (pos + 12 + length > size)
            return false;
        const bool critical = (head[4] & 0x20) == 0;
        if (!critical) {
            pos += 12 + length;
            continue;
        }
        // The sum covers the chunk's type and data.
        uLong sum = crc32(0L, head + 4, 4);
        for (std::uint64_t left = length; left > 0;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
            if (std::fread(piece.data(), 1, n, f) != n)
                return false;
            sum = crc32(sum, piece.data(), static_cast<uInt>(n));
            left -= n;
        }
        std::uint8_t stored[4];
        if (std::fread(stored, 1, 4, f) != 4 || flatBE32(stored) != (sum & 0xffffffffu))
            return false;
        pos += 12 + length; // length, type, data, sum
    }
    return true;
}

} // namespace

bool readDimension(const std::string& path, int& width, int& height)
{
    // The header alone: the first 64 KB cover every header read here (JPEG markers before the
    // frame can be longer; then the whole file is read).
    std::uint8_t head[65536];
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    const Kind kind = sniff(head, n);
    // A PNG cut short or damaged past its header has a sound header: its chunks tell, before
    // anything is decoded.
    const bool whole = kind != Kind::ePNG || flatPngChunksSound(f);
    std::fclose(f);
    int w = 0, h = 0;
    switch (kind) {
    case Kind::ePNG:
        if (!whole || !flatPngHeader(head, n, w, h))
            return false;
        break;
    case Kind::eJPEG:
        if (!flatJpegHeader(head, n, w, h)) {
            std::vector<std::uint8_t> all;
            if (n < sizeof head || !readWholeFile(path, all) || !flatJpegHeader(all.data(), all.size(), w, h))
                return false;
        }
        break;
    case Kind::eGIF:
        if (n < 10)
            return false;
        w = flatLE16(head + 6);
        h = flatLE16(head + 8);
        break;
    case Kind::eBMP: {
        FlatBmpInfo info;
        if (!flatBmpInfo(head, n, info) || info.width <= 0 || info.height == 0 || info.width > 0x7FFFFFFF ||
            info.height < -0x7FFFFFFF)
            return false;
        w = int(info.width);
        h = int(info.height < 0 ? -info.height : info.height);
        break;
    }
    case Kind::eTIFF: {
        std::unique_ptr<TIFF, FlatTiffCloser> tif(flatTiffOpen(path));
        std::uint32_t tw = 0, th = 0;
        if (!tif || !TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &tw) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &th) ||
            tw > 0x7FFFFFFF || th > 0x7FFFFFFF)
            return false;
        // The picture opens turned as its orientation says.
        w = int(tw);
        h = int(th);
        if (awTiffUpright::swapsAxes(awTiffUpright::orientation(tif.get())))
            std::swap(w, h);
        break;
    }
    case Kind::eUnknown:
        return false;
    }
    if (w <= 0 || h <= 0)
        return false;
    width = w;
    height = h;
    return true;
}

bool decodePngOrJpeg(const std::vector<std::uint8_t>& bytes, const std::string& name, Decoded& out)
{
    // Every PNG layout, 16 bits per sample included, comes back as 8-bit R G B A.
    aw::Reference<ilSPMemoryImg> image;
    awPictureReader::Resolution resolution;
    const awUtil::Error read = awPictureReader::readMemory(bytes.data(), bytes.size(), awString::IString(name.c_str(), awString::eUTF8),
                                                           image, &resolution);
    if (read.failed() || !image) {
        if (read.hasMessage())
            out.why = read.messageString()->asUTF8();
        return false;
    }
    out.image = image;
    out.xPerInch = resolution.x;
    out.yPerInch = resolution.y;
    return true;
}

bool decodeGif(const std::vector<std::uint8_t>& bytes, Decoded& out)
{
    struct Source {
        const std::vector<std::uint8_t>* bytes;
        std::size_t at;
    } source{&bytes, 0};
    auto readFn = [](GifFileType* gif, GifByteType* buf, int n) -> int {
        auto* s = static_cast<Source*>(gif->UserData);
        const std::size_t take = std::min<std::size_t>(std::size_t(std::max(n, 0)), s->bytes->size() - s->at);
        std::memcpy(buf, s->bytes->data() + s->at, take);
        s->at += take;
        return int(take);
    };
    int error = 0;
    GifFileType* gif = DGifOpen(&source, readFn, &error);
    if (!gif)
        return false;
    struct GifCloser {
        GifFileType* g;
        ~GifCloser()
        {
            int e = 0;
            DGifCloseFile(g, &e);
        }
    } closer{gif};
    // Only the first frame is read, record by record: the logical screen bounds the picture by the
    // canvas limits and the frame by the screen before anything is allocated or decoded, so a
    // frame that claims more than its screen, or a file of many frames, costs nothing.
    const int w = gif->SWidth, h = gif->SHeight;
    if (!sizeAllowed(w, h))
        return false;
    int transparent = -1;
    for (bool atFrame = false; !atFrame;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) != GIF_OK)
            return false;
        if (record == IMAGE_DESC_RECORD_TYPE) {
            atFrame = true;
        } else if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                return false;
            GraphicsControlBlock gcb;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                transparent = gcb.TransparentColor;
            while (block)
                if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                    return false;
        } else {
            return false;  // the end before any frame, or a record that is none
        }
    }
    if (DGifGetImageDesc(gif) != GIF_OK)
        return false;
    const GifImageDesc& desc = gif->Image;
    if (desc.Width < 1 || desc.Height < 1 || desc.Width > w || desc.Height > h)
        return false;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map)
        return false;
    std::uint8_t* pixels = nullptr;
    aw::Reference<ilSPMemoryImg> image = flatNewPicture(w, h, pixels);
    if (!image)
        return false;
    std::memset(pixels, 0, std::size_t(w) * std::size_t(h) * 4);
    // Interlaced frames store every eighth row from 0, every eighth from 4, every fourth from 2,
    // then every second from 1.
    struct Pass {
        int first, step;
    };
    static const Pass kInterlaced[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    static const Pass kProgressive[] = {{0, 1}};
    const Pass* passes = desc.Interlace ? kInterlaced : kProgressive;
    const int passCount = desc.Interlace ? 4 : 1;
    std::vector<GifPixelType> line(std::size_t(desc.Width));
    // The frame at its place on the screen, clipped to it; the rest of the screen stays
    // transparent.
    for (int pass = 0; pass < passCount; ++pass) {
        for (int y = passes[pass].first; y < desc.Height; y += passes[pass].step) {
            if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK)
                return false;
            const int sy = desc.Top + y;
            if (sy < 0 || sy >= h)
                continue;
            std::uint8_t* row = pixels + std::size_t(h - 1 - sy) * std::size_t(w) * 4;
            for (int x = 0; x < desc.Width; ++x) {
                const int sx = desc.Left + x;
                if (sx < 0 || sx >= w)
                    continue;
                const int index = line[std::size_t(x)];
                if (index == transparent || index >= map->ColorCount)
                    continue;
                const GifColorType c = map->Colors[index];
                std::uint8_t* p = row + std::size_t(sx) * 4;
                p[0] = c.Red;
                p[1] = c.Green;
                p[2] = c.Blue;
                p[3] = 255;
            }
        }
    }
    out.image = image;
    out.xPerInch = out.yPerInch = 72.0;
    return true;
}

bool decodeBmp(const std::vector<std::uint8_t>& bytes, Decoded& out)
{
    const std::uint8_t* d = bytes.data();
    const std::size_t n = bytes.size();
    FlatBmpInfo info;
    if (!flatBmpInfo(d, n, info))
        return false;
    const std::int64_t w = info.width;
    const std::int64_t h = info.height < 0 ? -info.height : info.height;
    if (!sizeAllowed(w, h))
        return false;
    const int bits = info.bitCount;
    const bool bitFields = info.compression == 3 || info.compression == 6;
    const bool runLengths = (info.compression == 1 && bits == 8) || (info.compression == 2 && bits == 4);
    if (!(info.compression == 0 || (bitFields && (bits == 16 || bits == 32)) || runLengths))
        return false;  // embedded JPEG or PNG pictures are not read
    if (runLengths && info.height < 0)
        return false;  // the format has run-length pictures bottom row first only
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    std::uint32_t masks[4] = {info.masks[0], info.masks[1], info.masks[2], info.masks[3]};
    if (!bitFields) {
        if (bits == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else if (bits == 32) {
            masks[0] = 0x00FF0000;
            masks[1] = 0x0000FF00;
            masks[2] = 0x000000FF;
            masks[3] = 0;  // the fourth byte of a plain 32-bit file is not alpha
        }
    }
    // The palette: 4 bytes an entry (3 for the core header), after the DIB header and masks.
    std::vector<std::uint8_t> palette;
    if (bits <= 8) {
        const std::size_t entryBytes = info.headerSize == 12 ? 3 : 4;
        std::size_t count = info.colours ? info.colours : (std::size_t(1) << bits);
        count = std::min<std::size_t>(count, 256);
        const std::size_t at = 14 + info.headerSize;
        if (at > n || (n - at) / entryBytes < count)
            return false;
        palette.assign(256 * 4, 0);
        for (std::size_t i = 0; i < count; ++i)
            std::memcpy(&palette[i * 4], d + at + i * entryBytes, 3);
    }
    const std::size_t rowBytes = ((std::size_t(w) * std::size_t(bits) + 31) / 32) * 4;
    if (info.pixelOffset > n || (!runLengths && (n - info.pixelOffset) / rowBytes < std::size_t(h)))
        return false;
    std::uint8_t* pixels = nullptr;
    aw::Reference<ilSPMemoryImg> image = flatNewPicture(int(w), int(h), pixels);
    if (!image)
        return false;
    if (runLengths) {
        if (!flatBmpRunLengths(d + info.pixelOffset, n - info.pixelOffset, bits, std::size_t(w), std::size_t(h), palette,
                               pixels))
            return false;
    } else {
        const bool topDown = info.height < 0;
        for (std::int64_t fileRow = 0; fileRow < h; ++fileRow) {
            const std::uint8_t* src = d + info.pixelOffset + std::size_t(fileRow) * rowBytes;
            // Bottom-up files store the bottom row first, which is row 0 of the picture.
            const std::int64_t y = topDown ? h - 1 - fileRow : fileRow;
            std::uint8_t* dst = pixels + std::size_t(y) * std::size_t(w) * 4;
            for (std::int64_t x = 0; x < w; ++x, dst += 4) {
                if (bits <= 8) {
                    const std::size_t bit = std::size_t(x) * std::size_t(bits);
                    flatPaletteColour(palette, (src[bit / 8] >> (8 - bits - int(bit % 8))) & ((1u << bits) - 1), dst);
                } else if (bits == 24) {
                    const std::uint8_t* p = src + x * 3;
                    dst[0] = p[2];
                    dst[1] = p[1];
                    dst[2] = p[0];
                    dst[3] = 255;
                } else {
                    const std::uint32_t v = bits == 16 ? flatLE16(src + x * 2) : flatLE32(src + x * 4);
                    dst[0] = flatMaskValue(v, masks[0]);
                    dst[1] = flatMaskValue(v, masks[1]);
                    dst[2] = flatMaskValue(v, masks[2]);
                    dst[3] = masks[3] ? flatMaskValue(v, masks[3]) : 255;
                }
            }
        }
    }
    awPictureReader::premultiply(pixels, std::size_t(w) * std::size_t(h));
    out.image = image;
    out.xPerInch = info.xPerMetre > 0 ? info.xPerMetre * 0.0254 : 72.0;
    out.yPerInch = info.yPerMetre > 0 ? info.yPerMetre * 0.0254 : 72.0;
    return true;
}

bool decodeTiff(const std::string& path, Decoded& out)
{
    FlatTiffTrouble trouble;
    std::unique_ptr<TIFF, FlatTiffCloser> tif(flatTiffOpen(path, &trouble));
    if (!tif)
        return false;
    std::uint32_t w = 0, h = 0;
    std::uint16_t bitsPerSample = 1, planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h))
        return false;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    // The layered format opens every other TIFF this decoder refuses, and tells why it cannot; a
    // JPEG-compressed one it leaves to this decoder, whose word is then the last.
    const bool last = compression == COMPRESSION_JPEG;
    auto refuse = [&](const std::string& why) {
        if (last)
            out.why = "Cannot open \"" + path + "\": " + why;
        return false;
    };
    if (bitsPerSample > 8)
        return refuse("JPEG-compressed TIFF pictures of " + std::to_string(bitsPerSample) + " bits a sample are not read");
    if (planar != PLANARCONFIG_CONTIG)
        return refuse("JPEG-compressed TIFF pictures stored in separate planes are not read");
    if (!sizeAllowed(w, h))
        return refuse("a picture of " + std::to_string(w) + " by " + std::to_string(h) +
                      " pixels is beyond the canvas limits");
    if (const std::string why = awTiffUpright::refusal(tif.get()); !why.empty())
        return refuse(why);
    // The picture upright: a quarter turn swaps its sides and its resolutions.
    const bool swapped = awTiffUpright::swapsAxes(awTiffUpright::orientation(tif.get()));
    std::uint8_t* pixels = nullptr;
    aw::Reference<ilSPMemoryImg> image = flatNewPicture(int(swapped ? h : w), int(swapped ? w : h), pixels);
    if (!image)
        return false;
    // Packed words with red in the low byte are the picture's byte order, the bottom row first.
    // Unassociated alpha comes back premultiplied. A strip or tile that cannot be read whole (cut
    // short, damaged) fails the picture: its rows would be left blank, or grey.
    trouble = FlatTiffTrouble();
    if (!awTiffUpright::read(tif.get(), w, h, pixels) || trouble.errors != 0) {
        out.why = "Cannot read \"" + path + "\": its picture's data is cut short or damaged";
        if (!trouble.jpeg.empty())
            out.why += " (" + trouble.jpeg + ")";
        return false;
    }
    float xr = 0.0f, yr = 0.0f;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    const double toInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    out.xPerInch = TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &xr) && xr > 0 && unit != RESUNIT_NONE ? xr * toInch : 72.0;
    out.yPerInch = TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &yr) && yr > 0 && unit != RESUNIT_NONE ? yr * toInch : 72.0;
    if (swapped)
        std::swap(out.xPerInch, out.yPerInch);
    out.image = image;
    return true;
}

} // namespace FlatPictureCodecs
