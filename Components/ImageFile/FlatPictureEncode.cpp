// Writing single pictures: PNG (libpng, with pHYs), JPEG (libjpeg, JFIF density), TIFF (libtiff,
// resolution tags and unassociated alpha) and BMP (24 bits when opaque, else 32 bits with an
// alpha mask). Rows come from the caller one at a time, top row first, straight alpha.
#include "FlatPictureCodecsImpl.h"

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace FlatPictureCodecs {

namespace {

// Lets unique_ptr close the BMP file if an exception or an early return leaves encodeBmp before
// flatFinish has run. unique_ptr skips the call for a null pointer, so fclose gets an open file.
struct FlatFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Closes the file and reports whether everything reached it.
bool flatFinish(std::FILE* f)
{
    // The flush comes before the ferror test, so data still sitting in the stdio buffer is counted
    // too.
    const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
    // fclose stands on the left of the && so that the file is closed even when the flush has
    // failed.
    return std::fclose(f) == 0 && flushed;
}

// Appends the low 16 bits with the low byte first, as BMP stores its numbers: 0x1234 becomes 34
// 12.
void flatPut16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
// Same order for 32 bits: the shift runs 0, 8, 16, 24, so 54 becomes 36 00 00 00 in hex.
void flatPut32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int s = 0; s < 32; s += 8)
        out.push_back(std::uint8_t(v >> s));
}

// libpng reports errors by longjmp: the handler carries the message out.
struct FlatPngError {
    // Lives in the encoder's frame, outside flatPngWrite, so the message is still there after the
    // jump.
    std::jmp_buf jump;
    char message[256] = {};
};
// libpng does not expect its error handler to return, so this ends in longjmp. The message is
// copied first, cut to 255 characters if longer.
void flatPngFail(png_structp png, png_const_charp message)
{
    auto* e = static_cast<FlatPngError*>(png_get_error_ptr(png));
    std::snprintf(e->message, sizeof e->message, "%s", message);
    std::longjmp(e->jump, 1);
}
void flatPngWarn(png_structp, png_const_charp) {}

// Everything libpng touches between setjmp and a longjmp is a plain pointer: no destructor is
// skipped by the jump.
bool flatPngWrite(std::FILE* f, const EncodeJob& job, FlatPngError& err)
{
    // &err comes back through png_get_error_ptr, which is how flatPngFail finds the jump buffer.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, flatPngFail, flatPngWarn);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // Later libpng errors land here a second time, with setjmp returning nonzero. png and info
    // were set before it and stay unchanged until they are destroyed, so their values still hold
    // after the jump.
    if (!info || setjmp(err.jump)) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, job.pngCompression);
    // Eight bits for each of four channels: each row handed over must hold width * 4 bytes in R,
    // G, B, A order.
    png_set_IHDR(png, info, png_uint_32(job.width), png_uint_32(job.height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Resolution is written only when both axes have one. It has to be set before png_write_info,
    // which writes the chunks that precede the pixels.
    if (job.xPerInch > 0 && job.yPerInch > 0)
        png_set_pHYs(png, info, perMetre(job.xPerInch), perMetre(job.yPerInch), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < job.height; ++y)
        png_write_row(png, const_cast<png_bytep>(job.row(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// base must stay the first member: libjpeg hands back only a pointer to it, and flatJpegFail casts
// that pointer to the whole struct.
struct FlatJpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};
// Replaces libjpeg's default error_exit, which would end the process. format_message needs a
// buffer of JMSG_LENGTH_MAX characters, hence the size of message.
void flatJpegFail(j_common_ptr cinfo)
{
    auto* e = reinterpret_cast<FlatJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

// rgb is one row of width * 3 samples owned by the caller. A vector created here could have its
// destructor skipped by the longjmp.
bool flatJpegWrite(std::FILE* f, const EncodeJob& job, FlatJpegError& err, JSAMPLE* rgb)
{
    jpeg_compress_struct cinfo;
    // jpeg_std_error fills in every handler, so error_exit is replaced after it. Both come before
    // jpeg_create_compress, which can already report an error.
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = flatJpegFail;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(job.width);
    cinfo.image_height = JDIMENSION(job.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space to be set, and resets quality and density, so those are assigned
    // afterwards.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, job.jpegQuality, TRUE);
    if (job.xPerInch > 0 && job.yPerInch > 0) {
        cinfo.write_JFIF_header = TRUE;
        cinfo.density_unit = 1;  // dots per inch
        // Rounded to the nearest whole number and capped to the 16-bit field: 299.6 gives 300,
        // 70000 gives 65535.
        cinfo.X_density = UINT16(std::fmin(65535.0, std::floor(job.xPerInch + 0.5)));
        cinfo.Y_density = UINT16(std::fmin(65535.0, std::floor(job.yPerInch + 0.5)));
    }
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < job.height; ++y) {
        const std::uint8_t* src = job.row(y);
        // Drops the fourth byte of each pixel, since the JPEG gets no alpha; colours are copied
        // without blending. Pixel 2 goes from src[8..10] to rgb[6..8].
        for (int x = 0; x < job.width; ++x) {
            rgb[x * 3 + 0] = src[x * 4 + 0];
            rgb[x * 3 + 1] = src[x * 4 + 1];
            rgb[x * 3 + 2] = src[x * 4 + 2];
        }
        JSAMPROW row = rgb;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// A nonzero result tells libtiff that the message has been dealt with, so its process-wide
// handlers are not called and nothing is printed.
int flatTiffSilent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

} // namespace

// Converts to dots per metre, rounded to nearest: 300 / 0.0254 is 11811.02, giving 11811; 96 gives
// 3780.
std::uint32_t perMetre(double perInch) { return std::uint32_t(std::floor(perInch / 0.0254 + 0.5)); }

bool encodePng(const EncodeJob& job, std::string& error)
{
    std::FILE* f = std::fopen(job.path.c_str(), "wb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    // flatFinish runs whether or not the writing worked, so the file is closed before it is
    // removed. The message comes from libpng if writing failed, from errno if only the flush or
    // close did.
    FlatPngError err;
    const bool written = flatPngWrite(f, job, err);
    const bool closed = flatFinish(f);
    if (written && closed)
        return true;
    error = written ? std::strerror(errno) : err.message;
    std::remove(job.path.c_str());
    return false;
}

bool encodeJpeg(const EncodeJob& job, std::string& error)
{
    // Allocated before the file is opened: if this throws, no handle is left open and no empty
    // file is created.
    std::vector<JSAMPLE> rgb(std::size_t(job.width) * 3);
    std::FILE* f = std::fopen(job.path.c_str(), "wb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    FlatJpegError err;
    const bool written = flatJpegWrite(f, job, err, rgb.data());
    const bool closed = flatFinish(f);
    if (written && closed)
        return true;
    error = written ? std::strerror(errno) : err.message;
    std::remove(job.path.c_str());
    return false;
}

bool encodeTiff(const EncodeJob& job, std::string& error)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        error = "out of memory";
        return false;
    }
    // Handlers set through the options apply to this one TIFF handle, leaving other users of
    // libtiff in the process alone.
    TIFFOpenOptionsSetErrorHandlerExtR(options, flatTiffSilent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, flatTiffSilent, nullptr);
    TIFF* tif = TIFFOpenExt(job.path.c_str(), "w", options);
    TIFFOpenOptionsFree(options);
    if (!tif) {
        error = "cannot create the file";
        return false;
    }
    const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    // The order matters: EXTRASAMPLES is checked against SAMPLESPERPIXEL, and TIFFDefaultStripSize
    // works from the row size, so it comes last. The chain stops at the first field refused.
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(job.width)) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(job.height)) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4) &&
              TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (ok && job.xPerInch > 0 && job.yPerInch > 0)
        ok = TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(job.xPerInch)) &&
             TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(job.yPerInch)) &&
             TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // TIFFWriteScanline takes a writable buffer and an encoder may alter it, so the caller's row
    // is copied first.
    std::vector<std::uint8_t> line(std::size_t(job.width) * 4);
    for (int y = 0; ok && y < job.height; ++y) {
        std::memcpy(line.data(), job.row(y), line.size());
        ok = TIFFWriteScanline(tif, line.data(), std::uint32_t(y), 0) == 1;
    }
    ok = ok && TIFFWriteDirectory(tif) == 1;
    // TIFFClose cannot report a failed flush: flush first.
    ok = ok && TIFFFlush(tif) == 1;
    // Closes on both paths, and ahead of the remove below.
    TIFFClose(tif);
    if (!ok) {
        error = "cannot write the file";
        std::remove(job.path.c_str());
    }
    return ok;
}

bool encodeBmp(const EncodeJob& job, std::string& error)
{
    // BITMAPFILEHEADER, then BITMAPINFOHEADER for 24 bits or BITMAPV4HEADER with bit fields (R, G,
    // B, A masks) for 32 bits; rows bottom first, padded to 4 bytes.
    const int bits = job.opaque ? 24 : 32;
    const std::uint32_t dibSize = job.opaque ? 40 : 108;
    // Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes with one of padding. At 32 bits there is no padding.
    const std::size_t rowBytes = ((std::size_t(job.width) * std::size_t(bits) + 31) / 32) * 4;
    const std::uint64_t imageBytes = std::uint64_t(rowBytes) * std::uint64_t(job.height);
    const std::uint32_t offset = 14 + dibSize;
    // File size and image size are 32-bit fields in the header. Checking in 64 bits before fopen
    // means that a refused picture leaves an existing file untouched.
    if (imageBytes + offset > 0xFFFFFFFFull) {
        error = "too large for BMP";
        return false;
    }
    std::vector<std::uint8_t> head;
    head.push_back('B');
    head.push_back('M');
    flatPut32(head, std::uint32_t(offset + imageBytes));
    flatPut32(head, 0);
    flatPut32(head, offset);
    flatPut32(head, dibSize);
    flatPut32(head, std::uint32_t(job.width));
    // A positive height declares the rows bottom first, which the write loop must match.
    flatPut32(head, std::uint32_t(job.height));
    flatPut16(head, 1);
    flatPut16(head, std::uint32_t(bits));
    flatPut32(head, job.opaque ? 0 : 3);  // BI_RGB or BI_BITFIELDS
    flatPut32(head, std::uint32_t(imageBytes));
    flatPut32(head, job.xPerInch > 0 ? perMetre(job.xPerInch) : 0);
    flatPut32(head, job.yPerInch > 0 ? perMetre(job.yPerInch) : 0);
    flatPut32(head, 0);
    flatPut32(head, 0);
    if (!job.opaque) {
        // Masks apply to the pixel read as a little-endian number: bytes B, G, R, A form
        // 0xAARRGGBB.
        flatPut32(head, 0x00FF0000u);
        flatPut32(head, 0x0000FF00u);
        flatPut32(head, 0x000000FFu);
        flatPut32(head, 0xFF000000u);
        flatPut32(head, 0x73524742u);  // 'sRGB'
        // So far 74 bytes are filled; the zeros bring the header to 122, the offset already stored
        // for the pixels.
        head.resize(14 + 108, 0);      // end points and gamma unused
    }
    std::unique_ptr<std::FILE, FlatFileCloser> file(std::fopen(job.path.c_str(), "wb"));
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(head.data(), 1, head.size(), file.get()) == head.size();
    // Zeroed once: the pixel loop never touches the padding at the end, so it stays zero in each
    // row.
    std::vector<std::uint8_t> line(rowBytes, 0);
    for (int fileRow = 0; ok && fileRow < job.height; ++fileRow) {
        // With height 3, file rows 0, 1, 2 take picture rows 2, 1, 0.
        const std::uint8_t* src = job.row(job.height - 1 - fileRow);
        for (int x = 0; x < job.width; ++x) {
            std::uint8_t* dst = &line[std::size_t(x) * std::size_t(bits / 8)];
            dst[0] = src[x * 4 + 2];
            dst[1] = src[x * 4 + 1];
            dst[2] = src[x * 4 + 0];
            if (bits == 32)
                dst[3] = src[x * 4 + 3];
        }
        ok = std::fwrite(line.data(), 1, line.size(), file.get()) == line.size();
    }
    // release hands the file over, so the unique_ptr will not close it again. flatFinish is on the
    // left because a false ok would otherwise skip the close.
    ok = flatFinish(file.release()) && ok;
    if (!ok) {
        error = std::strerror(errno);
        std::remove(job.path.c_str());
    }
    return ok;
}

} // namespace FlatPictureCodecs
