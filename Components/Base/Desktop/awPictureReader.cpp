/*
 * Decodes PNG and JPEG bytes into bottom-up RGBA pictures. read() loads the whole file and hands
 * it to readMemory(), which chooses a decoder by the leading bytes. Each decoder checks the
 * dimensions before it allocates the pixel buffer, and assigns the caller's reference as its last
 * step, so an error return leaves that reference untouched.
 */
#include "awPictureReader.h"

#include <png.h>
#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace awPictureReader {

namespace {

constexpr std::uint32_t kMaxSide = 30000;
constexpr std::uint64_t kMaxPixels = 40960000;

// Both limits count: 30000 x 1365 is 40950000 pixels and passes, while 30000 x 1366 is 40980000
// and fails although each side is allowed. A zero side is refused as well.
bool sizeAllowed(std::uint32_t w, std::uint32_t h)
{
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && std::uint64_t(w) * h <= kMaxPixels;
}

awUtil::Error decodePNG(const std::uint8_t* data, std::size_t size, const awString::IString& name,
                        aw::Reference<awRGBAPicture>& out)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // When this fails libpng has already released its own state and left the reason in
    // image.message, so there is nothing to free.
    if (!png_image_begin_read_from_memory(&image, data, size))
        return awUtil::Error(eDamaged, "Cannot read \"%S\": %s", name.asWChar(), image.message);
    if (!sizeAllowed(image.width, image.height)) {
        const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
        png_image_free(&image);
        return awUtil::Error(eTooLarge, "\"%S\" is too large: %d x %d pixels", name.asWChar(), w, h);
    }
    // The format must be set before the size and stride macros are used, since they compute from
    // it. It also makes libpng expand palette, grey and 16-bit input to four 8-bit channels.
    image.format = PNG_FORMAT_RGBA;
    aw::Reference<awRGBAPicture> picture(new awRGBAPicture);
    picture->width = static_cast<std::int32_t>(image.width);
    picture->height = static_cast<std::int32_t>(image.height);
    picture->pixels.resize(PNG_IMAGE_SIZE(image));
    // A negative row stride makes libpng store the rows bottom-up.
    const png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    // No background colour is passed, because the output keeps its alpha channel.
    if (!png_image_finish_read(&image, nullptr, picture->pixels.data(), stride, nullptr)) {
        awUtil::Error err(eDamaged, "Cannot read \"%S\": %s", name.asWChar(), image.message);
        png_image_free(&image);
        return err;
    }
    out = picture;
    return awUtil::Error();
}

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
// decode with the message kept here.
struct JpegErrorManager {
    // Must stay the first member: jpegErrorExit() receives only the address of pub through
    // cinfo->err and casts it back to the whole record.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Swallows warnings and trace messages: data that libjpeg can carry on with still decodes, and
// nothing is printed to stderr.
void jpegSilence(j_common_ptr, int) {}

// Every object whose life spans the setjmp lives in this record on the heap, so a jump back
// skips no destructor and clobbers no local.
struct JpegDecode {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> row;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool tooLarge = false;
};

// Answers false with d.err.message set when libjpeg gave up.
bool runJpeg(JpegDecode& d, const std::uint8_t* data, std::size_t size)
{
    // jpeg_std_error fills in the whole handler table, so the two replacements have to come after
    // it.
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = jpegErrorExit;
    d.err.pub.emit_message = jpegSilence;
    // The jump target must exist before the first libjpeg call that can fail,
    // jpeg_create_decompress included. A fatal error in any call below lands here a second time
    // with a nonzero value.
    if (setjmp(d.err.jump)) {
        jpeg_destroy_decompress(&d.cinfo);
        return false;
    }
    jpeg_create_decompress(&d.cinfo);
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.cinfo, TRUE);
    // libjpeg does not convert CMYK or YCCK to RGB, so those come out as CMYK and are converted in
    // the loop below. Everything else, grey included, is delivered as RGBA with alpha 255. Both
    // layouts take four bytes a pixel, so the row size is the same.
    const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&d.cinfo);
    d.width = d.cinfo.output_width;
    d.height = d.cinfo.output_height;
    if (!sizeAllowed(d.width, d.height)) {
        // Lets decodeJPEG() tell this refusal from a libjpeg failure; err.message is not set on
        // this path.
        d.tooLarge = true;
        jpeg_destroy_decompress(&d.cinfo);
        return false;
    }
    const std::size_t rowBytes = std::size_t(d.width) * 4;
    d.pixels.resize(rowBytes * d.height);
    d.row.resize(rowBytes);
    while (d.cinfo.output_scanline < d.height) {
        // The file's first row is the picture's top row: it goes last in the buffer.
        const std::size_t y = d.height - 1 - d.cinfo.output_scanline;
        JSAMPROW rowPtr = d.row.data();
        // Advances output_scanline, which is why y is worked out before the call. With height 16
        // the first row read goes to y = 15.
        jpeg_read_scanlines(&d.cinfo, &rowPtr, 1);
        std::uint8_t* dst = d.pixels.data() + y * rowBytes;
        if (!cmyk) {
            std::memcpy(dst, d.row.data(), rowBytes);
            continue;
        }
        // CMYK JPEG files are written inverted (the usual practice of the tools that make them):
        // a stored byte is 255 minus the ink.
        for (std::uint32_t x = 0; x < d.width; ++x) {
            const std::uint8_t* s = d.row.data() + x * 4;
            // Stored values are light left over, so colour and black multiply: 128 with black 128
            // gives 128 * 128 / 255 = 64. The product never exceeds 255, so the cast loses
            // nothing.
            dst[x * 4 + 0] = static_cast<std::uint8_t>(s[0] * s[3] / 255);
            dst[x * 4 + 1] = static_cast<std::uint8_t>(s[1] * s[3] / 255);
            dst[x * 4 + 2] = static_cast<std::uint8_t>(s[2] * s[3] / 255);
            dst[x * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(&d.cinfo);
    jpeg_destroy_decompress(&d.cinfo);
    return true;
}

awUtil::Error decodeJPEG(const std::uint8_t* data, std::size_t size, const awString::IString& name,
                         aw::Reference<awRGBAPicture>& out)
{
    auto d = std::make_unique<JpegDecode>();
    // A zeroed cinfo has no memory manager, so if jpeg_create_decompress itself fails, the destroy
    // after the jump finds nothing to release.
    std::memset(&d->cinfo, 0, sizeof d->cinfo);
    d->err.message[0] = '\0';
    if (!runJpeg(*d, data, size)) {
        if (d->tooLarge)
            return awUtil::Error(eTooLarge, "\"%S\" is too large: %d x %d pixels", name.asWChar(),
                                 static_cast<int>(d->width), static_cast<int>(d->height));
        return awUtil::Error(eDamaged, "Cannot read \"%S\": %s", name.asWChar(), d->err.message);
    }
    aw::Reference<awRGBAPicture> picture(new awRGBAPicture);
    picture->width = static_cast<std::int32_t>(d->width);
    picture->height = static_cast<std::int32_t>(d->height);
    picture->pixels = std::move(d->pixels);
    out = picture;
    return awUtil::Error();
}

}  // namespace

awUtil::Error readMemory(const void* data, std::size_t size, const awString::IString& name,
                         aw::Reference<awRGBAPicture>& picture)
{
    static const std::uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The size is tested first, so empty input is never dereferenced and data may be null when
    // size is 0.
    if (size >= 8 && std::memcmp(bytes, kPngMagic, 8) == 0)
        return decodePNG(bytes, size, name, picture);
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return decodeJPEG(bytes, size, name, picture);
    return awUtil::Error(eUnknownFormat, "\"%S\" is neither a PNG nor a JPEG file", name.asWChar());
}

awUtil::Error read(const awString::IString& path, aw::Reference<awRGBAPicture>& picture)
{
    std::FILE* f = std::fopen(path.asUTF8(), "rb");
    if (!f)
        return awUtil::Error(eCannotOpen, "Cannot open \"%S\": %s", path.asWChar(), std::strerror(errno));
    std::vector<std::uint8_t> data;
    std::uint8_t chunk[65536];
    std::size_t n;
    // fread answers 0 both at the end of the file and on an error; ferror below tells the two
    // apart. After an error the bytes read so far are dropped.
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    const bool failed = std::ferror(f) != 0;
    // Saved before fclose, which may overwrite errno.
    const int readErrno = errno;
    std::fclose(f);
    if (failed)
        return awUtil::Error(eCannotOpen, "Cannot open \"%S\": %s", path.asWChar(), std::strerror(readErrno));
    return readMemory(data.data(), data.size(), path, picture);
}

}  // namespace awPictureReader
