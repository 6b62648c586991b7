#include "awPictureReader.h"

#include "awDesktopFileImpl.h"

#include <png.h>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace awPictureReader {

namespace {

constexpr std::uint32_t kMaxSide = 30000;
constexpr std::uint64_t kMaxPixels = 40960000;

bool sizeAllowed(std::uint32_t w, std::uint32_t h)
{
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && std::uint64_t(w) * h <= kMaxPixels;
}

// A new picture image of w x h with its owned pixel memory; null, with pixels null, when that
// memory cannot be had.
aw::Reference<ilSPMemoryImg> newPictureImage(std::uint32_t w, std::uint32_t h, std::uint8_t*& pixels)
{
    pixels = nullptr;
    aw::Reference<ilSPMemoryImg> image;
    try {
        image = new ilSPMemoryImg(ilSize(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 1, 4), ilUChar,
                                  ilInterleaved);
    } catch (const std::bad_alloc&) {
        return image;
    }
    // The first check allocates the buffer: w * h packed words, rows of w words, row 0 first.
    pixels = static_cast<std::uint8_t*>(image->getDataPtr());
    if (!pixels)
        image = nullptr;
    return image;
}

awUtil::Error noMemory(const awString::IString& name, std::uint32_t w, std::uint32_t h)
{
    return awUtil::Error(eNoMemory, "Not enough memory for \"%S\": %d x %d pixels", name.asWChar(),
                         static_cast<int>(w), static_cast<int>(h));
}

// Picture files hold straight (unassociated) alpha; the system's colour pixels are premultiplied.
// Rounded to nearest, so no colour channel exceeds its alpha and opaque pixels keep their exact
// values: the image is valid premultiplied colour as loaded, and the in-memory image's alpha
// repair (ForceAlphaValid) finds nothing to do.
void premultiplyPicture(std::uint8_t* p, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 255)
            continue;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>((p[c] * a + 127) / 255);
    }
}

std::uint32_t bigEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint16_t exifU16(const std::uint8_t* p, bool littleEndian)
{
    return littleEndian ? std::uint16_t(p[0] | p[1] << 8) : std::uint16_t(p[0] << 8 | p[1]);
}

std::uint32_t exifU32(const std::uint8_t* p, bool littleEndian)
{
    return littleEndian ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24
                        : bigEndian32(p);
}

// The pHYs chunk of a PNG that libpng has already read whole (so its chunks are sound): pixels
// per unit on x and y (4 bytes each, big-endian) and the unit, 1 for the metre, 0 when the
// values only give the aspect ratio. It must come before the first IDAT chunk.
void readPNGResolution(const std::uint8_t* data, std::size_t size, Resolution& resolution)
{
    std::size_t pos = 8;
    while (size - pos >= 12) {
        const std::uint32_t length = bigEndian32(data + pos);
        const std::uint8_t* type = data + pos + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || length > size - pos - 12)
            return;
        if (std::memcmp(type, "pHYs", 4) == 0) {
            if (length != 9)
                return;
            const std::uint32_t x = bigEndian32(data + pos + 8);
            const std::uint32_t y = bigEndian32(data + pos + 12);
            if (data[pos + 16] == 1 && x > 0 && y > 0) {
                resolution.x = x * 0.0254;
                resolution.y = y * 0.0254;
                resolution.recorded = true;
            }
            return;
        }
        pos += 12 + std::size_t(length);
    }
}

// The low-level read of a PNG of 16 bits per sample with Adam7 interlacing. The simplified API
// reads such a file wrong in the libpng of our platform (a security fix routes its 16-to-8-bit
// scaling of interlaced rows through a single row buffer, so the passes before the last are lost
// and rows come out shifted); every other file is read by that API. The transformations are the
// ones that API asks of libpng for 8-bit RGBA output from 16-bit input with 16BIT_sRGB, so the
// file opens exactly as its non-interlaced twin does.
struct PngInterlaced16Read {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    char message[128] = {};
    std::vector<png_bytep> rows;  // the file's rows in order, top first
};

void pngLowLevelError(png_structp png, png_const_charp message)
{
    auto* r = static_cast<PngInterlaced16Read*>(png_get_error_ptr(png));
    std::snprintf(r->message, sizeof r->message, "%s", message);
    png_longjmp(png, 1);
}

void pngLowLevelWarning(png_structp, png_const_charp) {}

void pngLowLevelReadBytes(png_structp png, png_bytep out, std::size_t count)
{
    auto* r = static_cast<PngInterlaced16Read*>(png_get_io_ptr(png));
    if (count > r->size - r->at)
        png_error(png, "Read Error: file truncated");
    std::memcpy(out, r->data + r->at, count);
    r->at += count;
}

// Every object outside libpng is made before the setjmp, so a jump back skips no destructor.
bool pngReadInterlaced16Rows(PngInterlaced16Read& r, std::uint32_t width)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_benign_errors(r.png, 1);  // as the simplified API reads
    png_set_read_fn(r.png, &r, pngLowLevelReadBytes);
    png_read_info(r.png, r.info);
    const int colourType = png_get_color_type(r.png, r.info);
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    png_set_expand(r.png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(r.png);
    png_set_alpha_mode_fixed(r.png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);  // the file's samples: sRGB unless it says
    png_set_scale_16(r.png);
    if (!alpha)
        png_set_add_alpha(r.png, 255, PNG_FILLER_AFTER);
    png_set_alpha_mode_fixed(r.png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);  // the output: sRGB, straight alpha
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != std::size_t(width) * 4)
        png_error(r.png, "unexpected row layout");
    png_read_image(r.png, r.rows.data());
    png_read_end(r.png, nullptr);
    return true;
}

// Fills pixels (the picture image's rows, bottom row first) from the interlaced 16-bit PNG in
// data; false with message set on failure.
bool readInterlaced16PNG(const std::uint8_t* data, std::size_t size, std::uint8_t* pixels, std::uint32_t w,
                         std::uint32_t h, std::string& message)
{
    auto r = std::make_unique<PngInterlaced16Read>();
    r->data = data;
    r->size = size;
    r->rows.resize(h);
    for (std::uint32_t y = 0; y < h; ++y)
        r->rows[y] = pixels + std::size_t(h - 1 - y) * w * 4;
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r.get(), pngLowLevelError, pngLowLevelWarning);
    r->info = r->png ? png_create_info_struct(r->png) : nullptr;
    const bool ok = r->info && pngReadInterlaced16Rows(*r, w);
    png_destroy_read_struct(r->png ? &r->png : nullptr, r->info ? &r->info : nullptr, nullptr);
    if (!ok)
        message = r->message[0] ? r->message : "out of memory";
    return ok;
}

awUtil::Error decodePNG(const std::uint8_t* data, std::size_t size, const awString::IString& name,
                        aw::Reference<ilSPMemoryImg>& out, Resolution* resolution)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
        return awUtil::Error(eDamaged, "Cannot read \"%S\": %s", name.asWChar(), png.message);
    const std::uint32_t w = png.width, h = png.height;
    if (!sizeAllowed(w, h)) {
        png_image_free(&png);
        return awUtil::Error(eTooLarge, "\"%S\" is too large: %d x %d pixels", name.asWChar(), static_cast<int>(w),
                             static_cast<int>(h));
    }
    png.format = PNG_FORMAT_RGBA;  // 8-bit sRGB channels, straight alpha
    // A file that records no gamma holds sRGB values at any depth: libpng would otherwise take
    // 16-bit samples as linear and brighten them, so that a picture saved at 16 bits would open
    // lighter than its 8-bit copy. Samples of 16 bits are rounded to 8.
    png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    std::uint8_t* pixels = nullptr;
    aw::Reference<ilSPMemoryImg> image = newPictureImage(w, h, pixels);
    if (!image) {
        png_image_free(&png);
        return noMemory(name, w, h);
    }
    // The header libpng accepted: IHDR, the first chunk, holds the depth at byte 24 and the
    // interlace method at byte 28 of the file.
    if (data[24] == 16 && data[28] == 1) {
        png_image_free(&png);
        std::string message;
        if (!readInterlaced16PNG(data, size, pixels, w, h, message))
            return awUtil::Error(eDamaged, "Cannot read \"%S\": %s", name.asWChar(), message.c_str());
    } else if (const png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(png));
               !png_image_finish_read(&png, nullptr, pixels, stride, nullptr)) {
        // A negative row stride makes libpng store the rows bottom-up: the file's first row, the
        // picture's top, lands in the image's last row.
        awUtil::Error err(eDamaged, "Cannot read \"%S\": %s", name.asWChar(), png.message);
        png_image_free(&png);
        return err;
    }
    premultiplyPicture(pixels, std::size_t(w) * h);
    if (resolution) {
        *resolution = Resolution();
        readPNGResolution(data, size, *resolution);
    }
    out = image;
    return awUtil::Error();
}

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
// decode with the message kept here.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // The first warning that the picture's data is missing or damaged; empty while none came.
    char damage[JMSG_LENGTH_MAX];
    // The file's bytes, whether libjpeg is still reading the segments before the first scan, and
    // how far its header's segments were walked (jpegSegmentEndingAt).
    const std::uint8_t* data;
    std::size_t size;
    bool inHeader;
    std::size_t headerWalked;
};

void jpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// libjpeg reads past the last code of a scan by at most the width of its bit buffer (64 bits):
// zero bytes it read ahead are not counted among those it says it skipped before the next marker.
constexpr std::size_t kJpegReadAhead = 8;

// The marker of the header segment that ends at end, the segments walked as libjpeg reads them
// (bytes before a marker passed over) from walked, the end of a segment before end (or of the
// start marker); 0 when none ends there. walked moves on to end when one does, so that the walks
// for all of a file's warnings take one pass over its header.
int jpegSegmentEndingAt(const std::uint8_t* data, std::size_t size, std::size_t& walked, std::size_t end)
{
    std::size_t pos = walked;
    while (pos < end && pos + 4 <= size) {
        const std::uint8_t marker = data[pos + 1];
        if (data[pos] != 0xFF || marker == 0xFF || marker == 0x00) {
            ++pos;
            continue;
        }
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {  // markers without a length
            pos += 2;
            continue;
        }
        pos += 2 + (std::size_t(data[pos + 2]) << 8 | data[pos + 3]);
        if (pos == end) {
            walked = end;
            return marker;
        }
    }
    return 0;
}

// Whether the bytes of a segment of this marker leave every pixel as it is: an application
// segment's or a comment's, except Adobe's (APP14), whose last byte is the colour transform.
bool jpegSegmentHoldsNoPixel(int marker) { return (marker >= 0xE0 && marker <= 0xEF && marker != 0xEE) || marker == 0xFE; }

// Bytes libjpeg skipped before a marker (JWRN_EXTRANEOUS_DATA): how many, and the marker. Between
// header segments they are fill when all zero (0xFF fill is not counted); other bytes are the
// rest of the segment before them, whose length says less than it holds (a byte was inserted in
// it or its length changed), and the segment was read from the wrong bytes. Zeros may be such a
// rest too (the last symbol of a Huffman table may be 0): they count as fill only after a segment
// that holds no pixel. After a scan they are the rest of its data when damage made the decoder
// stop short (its later rows came from the wrong bits), unless they are the zero padding some
// writers put before the end-of-image marker: all zero, and starting where the decoder stopped,
// give or take its read-ahead. A decoder that ran into the padding decoded zeros as pixels, and
// stops well past its start.
bool jpegSkippedOnlyPadding(j_common_ptr cinfo, JpegErrorManager& err)
{
    const auto skipped = static_cast<unsigned>(cinfo->err->msg_parm.i[0]);
    // libjpeg stands at the marker's first byte, past the bytes it skipped.
    const auto at = reinterpret_cast<std::uintptr_t>(reinterpret_cast<j_decompress_ptr>(cinfo)->src->next_input_byte);
    const auto start = reinterpret_cast<std::uintptr_t>(err.data);
    if (at < start || at - start >= err.size || err.data[at - start] != 0xFF)
        return false;
    const std::size_t marker = at - start;
    std::size_t zeros = 0;
    while (zeros < marker && err.data[marker - 1 - zeros] == 0)
        ++zeros;
    if (zeros < skipped)
        return false;
    if (err.inHeader)
        return jpegSegmentHoldsNoPixel(jpegSegmentEndingAt(err.data, err.size, err.headerWalked, marker - skipped));
    // Before a restart marker or a later scan: a scan's rest.
    return cinfo->err->msg_parm.i[1] == 0xD9 && zeros - skipped <= kJpegReadAhead;
}

// The marker of a header segment that follows the end-of-image marker at end (past fill), or 0
// when the file ends there or goes on with other bytes or a further picture (its start marker:
// files of several pictures). Such a segment means the end reached was not the file's: a segment
// length that landed exactly on a marker inside an embedded picture (an Exif thumbnail) made
// libjpeg read that picture, with no warning, and the file's own segments follow its end.
int jpegSegmentAfterEnd(const std::uint8_t* data, std::size_t size, std::size_t end)
{
    std::size_t pos = end;
    while (pos < size && (data[pos] == 0x00 || data[pos] == 0xFF))
        ++pos;
    if (pos == size || pos == end || data[pos - 1] != 0xFF)
        return 0;
    const std::uint8_t marker = data[pos];
    return marker >= 0xC0 && !(marker >= 0xD0 && marker <= 0xD9) ? marker : 0;
}

// libjpeg warns when the data runs out or is damaged, and fills what it could not decode with
// grey: such a warning is kept, and the picture refused. Two warnings leave every pixel as its
// writer made it (an unknown JFIF version; bytes outside the scans' data, see above); any other,
// one this code does not know included, refuses the picture. Trace messages are not printed.
void jpegNoteDamage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    if (err->damage[0] != '\0')  // the first is the cause
        return;
    switch (cinfo->err->msg_code) {
    case JWRN_JFIF_MAJOR:
        return;
    case JWRN_EXTRANEOUS_DATA:
        if (jpegSkippedOnlyPadding(cinfo, *err))
            return;
        break;
    default:
        break;
    }
    (*cinfo->err->format_message)(cinfo, err->damage);
}

// A progressive file may hold any number of scans, each a pass over every coefficient of the
// picture: thousands cost minutes of processor time for a small file. Real encoders write a
// dozen or so; beyond this many the file is refused.
constexpr int kMaxJpegScans = 500;
constexpr long kMaxJpegMemory = 512L << 20;

// libjpeg calls this between the passes of its input; the scans read so far are counted there.
void jpegLimitScans(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    const auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > kMaxJpegScans) {
        auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(err->jump, 1);
    }
}

// Stored rows are put in place a block of columns at a time: turned a quarter, a stored row is a
// column, and the strip's rows (kTurnStripRows) fill whole cache lines of each upright row they
// reach rather than one pixel of each.
constexpr std::uint32_t kTurnBlockColumns = 64;

// Every object whose life spans the setjmp lives in this record on the heap, so a jump back
// skips no destructor and clobbers no local.
struct JpegDecode {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    jpeg_progress_mgr progress;
    aw::Reference<ilSPMemoryImg> image;
    std::vector<std::uint8_t> row;      // one CMYK row before its conversion
    std::vector<std::uint8_t> upright;  // RGBA rows of a turned picture, before they are put in place
    std::uint32_t width = 0;            // the picture's, turned as its orientation says
    std::uint32_t height = 0;
    int orientation = 1;
    Resolution resolution;
    bool tooLarge = false;
    bool noMemory = false;
};

// Answers false with d.err.message set when libjpeg gave up, or with tooLarge or noMemory set.
bool runJpeg(JpegDecode& d, const std::uint8_t* data, std::size_t size)
{
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = jpegErrorExit;
    d.err.pub.emit_message = jpegNoteDamage;
    if (setjmp(d.err.jump)) {
        // Damage warned about first is the cause of what failed after it.
        if (d.err.damage[0] != '\0')
            std::snprintf(d.err.message, sizeof d.err.message, "%s", d.err.damage);
        jpeg_destroy_decompress(&d.cinfo);
        return false;
    }
    jpeg_create_decompress(&d.cinfo);
    // The largest picture allowed needs about 330 MB of coefficients when progressive (four
    // components of two bytes a sample); libjpeg refuses what would take more.
    d.cinfo.mem->max_memory_to_use = kMaxJpegMemory;
    d.progress.progress_monitor = jpegLimitScans;
    d.cinfo.progress = &d.progress;
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xFFFF);  // Exif segments, for the orientation
    d.err.data = data;
    d.err.size = size;
    d.err.inHeader = true;
    d.err.headerWalked = 2;
    jpeg_read_header(&d.cinfo, TRUE);
    d.err.inHeader = false;
    // JFIF density units: 0 aspect ratio only, 1 dots per inch, 2 dots per centimetre.
    if (d.cinfo.saw_JFIF_marker && d.cinfo.X_density > 0 && d.cinfo.Y_density > 0 &&
        (d.cinfo.density_unit == 1 || d.cinfo.density_unit == 2)) {
        const double perInch = d.cinfo.density_unit == 2 ? 2.54 : 1.0;
        d.resolution.x = d.cinfo.X_density * perInch;
        d.resolution.y = d.cinfo.Y_density * perInch;
        d.resolution.recorded = true;
    }
    // The first Exif segment tells the orientation, as other readers take it.
    for (jpeg_saved_marker_ptr m = d.cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            d.orientation = exifOrientation(m->data, m->data_length);
            break;
        }
    }
    const bool quarterTurn = d.orientation >= 5;
    if (quarterTurn)
        std::swap(d.resolution.x, d.resolution.y);
    // The frame header's size, before anything is decoded: starting the decompression of a
    // progressive file allocates its whole coefficient buffer (gigabytes for a forged header of a
    // hundred bytes).
    d.width = quarterTurn ? d.cinfo.image_height : d.cinfo.image_width;
    d.height = quarterTurn ? d.cinfo.image_width : d.cinfo.image_height;
    if (!sizeAllowed(d.width, d.height)) {
        d.tooLarge = true;
        jpeg_destroy_decompress(&d.cinfo);
        return false;
    }
    const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&d.cinfo);
    const std::uint32_t storedWidth = quarterTurn ? d.height : d.width;
    const std::uint32_t storedHeight = quarterTurn ? d.width : d.height;
    if (d.cinfo.output_width != storedWidth || d.cinfo.output_height != storedHeight) {
        // No scaling is asked for: the output is the frame's size.
        std::snprintf(d.err.message, sizeof d.err.message, "unexpected output size");
        jpeg_destroy_decompress(&d.cinfo);
        return false;
    }
    std::uint8_t* pixels = nullptr;
    d.image = newPictureImage(d.width, d.height, pixels);
    if (!d.image) {
        d.noMemory = true;
        jpeg_destroy_decompress(&d.cinfo);
        return false;
    }
    const std::size_t rowBytes = std::size_t(storedWidth) * 4;
    if (cmyk)
        d.row.resize(rowBytes);
    const bool turned = d.orientation != 1;
    if (turned)
        d.upright.resize(rowBytes * kTurnStripRows);
    // JPEG pictures are opaque, so their colour is premultiplied as it stands.
    while (d.cinfo.output_scanline < storedHeight) {
        const std::uint32_t y = d.cinfo.output_scanline;
        // The file's first row is the picture's top row: it goes last in the image.
        std::uint8_t* dst = turned ? d.upright.data() + (y % kTurnStripRows) * rowBytes : pixels + (storedHeight - 1 - y) * rowBytes;
        JSAMPROW rowPtr = cmyk ? d.row.data() : dst;
        jpeg_read_scanlines(&d.cinfo, &rowPtr, 1);
        if (cmyk) {
            // CMYK JPEG files are written inverted (the usual practice of the tools that make
            // them): a stored byte is 255 minus the ink.
            for (std::uint32_t x = 0; x < storedWidth; ++x) {
                const std::uint8_t* s = d.row.data() + x * 4;
                dst[x * 4 + 0] = static_cast<std::uint8_t>(s[0] * s[3] / 255);
                dst[x * 4 + 1] = static_cast<std::uint8_t>(s[1] * s[3] / 255);
                dst[x * 4 + 2] = static_cast<std::uint8_t>(s[2] * s[3] / 255);
                dst[x * 4 + 3] = 255;
            }
        }
        if (turned && (y % kTurnStripRows == kTurnStripRows - 1 || y + 1 == storedHeight))
            placeTurnedRows(d.upright.data(), storedWidth, storedHeight, y - y % kTurnStripRows, y % kTurnStripRows + 1,
                            d.orientation, pixels);
    }
    jpeg_finish_decompress(&d.cinfo);
    // libjpeg stands past the end-of-image marker.
    const std::uint8_t* end = d.cinfo.src->next_input_byte;
    if (d.err.damage[0] == '\0' && end >= data && end <= data + size) {
        if (const int marker = jpegSegmentAfterEnd(data, size, static_cast<std::size_t>(end - data)))
            std::snprintf(d.err.damage, sizeof d.err.damage,
                          "Corrupt JPEG data: a header segment (marker 0x%02x) after the end of the image", marker);
    }
    jpeg_destroy_decompress(&d.cinfo);
    if (d.err.damage[0] != '\0') {
        std::snprintf(d.err.message, sizeof d.err.message, "%s", d.err.damage);
        d.image = nullptr;
        return false;
    }
    return true;
}

awUtil::Error decodeJPEG(const std::uint8_t* data, std::size_t size, const awString::IString& name,
                         aw::Reference<ilSPMemoryImg>& out, Resolution* resolution)
{
    auto d = std::make_unique<JpegDecode>();
    std::memset(&d->cinfo, 0, sizeof d->cinfo);
    d->err.message[0] = '\0';
    d->err.damage[0] = '\0';
    if (!runJpeg(*d, data, size)) {
        if (d->tooLarge)
            return awUtil::Error(eTooLarge, "\"%S\" is too large: %d x %d pixels", name.asWChar(),
                                 static_cast<int>(d->width), static_cast<int>(d->height));
        if (d->noMemory)
            return noMemory(name, d->width, d->height);
        return awUtil::Error(eDamaged, "Cannot read \"%S\": %s", name.asWChar(), d->err.message);
    }
    if (resolution)
        *resolution = d->resolution;
    out = d->image;
    return awUtil::Error();
}

}  // namespace

void premultiply(std::uint8_t* rgba, std::size_t count) { premultiplyPicture(rgba, count); }

int exifOrientation(const std::uint8_t* payload, std::size_t size)
{
    // "Exif", two zero bytes, then a TIFF structure whose offsets count from its first byte: the
    // byte order, 42, the offset of the first directory (a count of 12-byte entries: tag, type,
    // count, value; then the next directory's offset). A directory that does not lie whole in the
    // segment is not believed at all.
    if (!payload || size < 6 + 8 || std::memcmp(payload, "Exif\0\0", 6) != 0)
        return 1;
    const std::uint8_t* tiff = payload + 6;
    const std::size_t n = size - 6;
    bool littleEndian = false;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        littleEndian = true;
    else if (!(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    if (exifU16(tiff + 2, littleEndian) != 42)
        return 1;
    const std::uint32_t directory = exifU32(tiff + 4, littleEndian);
    if (directory < 8 || directory > n - 6)
        return 1;
    const std::size_t count = exifU16(tiff + directory, littleEndian);
    if (count > (n - directory - 6) / 12)
        return 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = tiff + directory + 2 + i * 12;
        if (exifU16(entry, littleEndian) != 0x0112)
            continue;
        // One SHORT, held in the first two bytes of the value field.
        if (exifU16(entry + 2, littleEndian) != 3 || exifU32(entry + 4, littleEndian) != 1)
            return 1;
        const int orientation = exifU16(entry + 8, littleEndian);
        return orientation >= 1 && orientation <= 8 ? orientation : 1;
    }
    return 1;
}

void placeTurnedRows(const std::uint8_t* rows, std::uint32_t width, std::uint32_t height, std::uint32_t firstY,
                     std::uint32_t count, int orientation, std::uint8_t* pixels)
{
    const bool quarterTurn = orientation >= 5 && orientation <= 8;
    const std::int64_t uprightWidth = quarterTurn ? height : width;
    const std::int64_t uprightHeight = quarterTurn ? width : height;
    const std::int64_t last = std::int64_t(width) - 1;
    const std::int64_t bottom = std::int64_t(height) - 1;
    for (std::uint32_t x0 = 0; x0 < width; x0 += kTurnBlockColumns) {
        const std::uint32_t x1 = std::min(width, x0 + kTurnBlockColumns);
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::int64_t y = firstY + k;
            // Where the row's first pixel goes (column, row from the top) and the step to the next.
            std::int64_t column = 0, top = 0, stepColumn = 0, stepTop = 0;
            switch (orientation) {
            case 2: column = last, top = y, stepColumn = -1; break;
            case 3: column = last, top = bottom - y, stepColumn = -1; break;
            case 4: column = 0, top = bottom - y, stepColumn = 1; break;
            case 5: column = y, top = 0, stepTop = 1; break;
            case 6: column = bottom - y, top = 0, stepTop = 1; break;
            case 7: column = bottom - y, top = last, stepTop = -1; break;
            case 8: column = y, top = last, stepTop = -1; break;
            default: column = 0, top = y, stepColumn = 1; break;
            }
            // The image's rows go bottom first: a step down the picture is a row back in memory.
            const std::int64_t first = (uprightHeight - 1 - top) * uprightWidth + column;
            const std::int64_t step = stepColumn - stepTop * uprightWidth;
            const std::uint8_t* row = rows + std::size_t(k) * width * 4;
            for (std::uint32_t x = x0; x < x1; ++x)
                std::memcpy(pixels + (first + step * x) * 4, row + std::size_t(x) * 4, 4);
        }
    }
}

awUtil::Error readMemory(const void* data, std::size_t size, const awString::IString& name,
                         aw::Reference<ilSPMemoryImg>& image, Resolution* resolution)
{
    static const std::uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (size >= 8 && std::memcmp(bytes, kPngMagic, 8) == 0)
        return decodePNG(bytes, size, name, image, resolution);
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return decodeJPEG(bytes, size, name, image, resolution);
    return awUtil::Error(eUnknownFormat, "\"%S\" is neither a PNG nor a JPEG file", name.asWChar());
}

awUtil::Error read(const awString::IString& path, aw::Reference<ilSPMemoryImg>& image, Resolution* resolution)
{
    std::vector<std::uint8_t> data;
    int error = 0;
    if (!awDesktopFileImpl::readWholeFile(path.asUTF8(), data, &error))
        return awUtil::Error(eCannotOpen, "Cannot open \"%S\": %s", path.asWChar(), std::strerror(error));
    return readMemory(data.data(), data.size(), path, image, resolution);
}

}  // namespace awPictureReader
