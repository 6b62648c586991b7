/*
 * Reads and writes flat pictures, leaving the format work to FlatPictureCodecs and keeping path
 * handling, choice of codec, metadata and alpha conversion here. Reading loads the whole file,
 * picks a decoder from its bytes and hands back an image or null; readFlattenedImage keeps the
 * decoder's reason, if there is one, in m_lastError. Writing checks the picture, fills an
 * EncodeJob and passes it to the encoder chosen by type, with a callback that supplies the rows
 * top first and with straight alpha.
 */
#include "awQuickTimeImageIO.h"

#include "FlatPictureCodecsImpl.h"
#include "awFileMetadata.h"
#include "awOSFilename.h"
#include "ilSPMemoryImg.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string qtUtf8(const awString::IString& path) { return std::string(path.asUTF8()); }

// "~" and "~/..." name the home folder, as the platform's file URLs expanded them.
std::string qtExpandHome(const std::string& path)
{
    // Only a lone "~" or one followed by a slash is expanded: "~/a.png" becomes HOME plus
    // "/a.png", while "~bob/a.png" comes back unchanged.
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
        return path;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + path.substr(1);
}

// Spells a four-character type code for messages, high byte first: 0x504E4720 gives "PNG ".
std::string qtTypeName(std::uint32_t type)
{
    return std::string{char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
}

} // namespace

// GIF is in the read list only, as saveImage has no case that encodes it.
awQuickTimeImageIO::awQuickTimeImageIO()
{
    for (const wchar_t* suffix : {L".bmp", L".jpeg", L".gif", L".png", L".tiff"})
        readExtensions.push_back(awString::IString(suffix));
    for (const wchar_t* suffix : {L".bmp", L".jpeg", L".png", L".tiff"})
        writeExtensions.push_back(awString::IString(suffix));
}

// The layer count is set even when the size cannot be read; width and height change only on
// success.
bool awQuickTimeImageIO::getFileMetadata(const awOS::Filename& file, awFileMetadata& metadata) const
{
    metadata.layerCount = 1;
    int w = 0, h = 0;
    if (!getImageDimension(file.path(), w, h))
        return false;
    metadata.width = w;
    metadata.height = h;
    return true;
}

aw::Reference<ilSPMemoryImg> awQuickTimeImageIO::open(const awOS::Filename&, int, bool&, ilSize& size, awFileMetadata*,
                                                      awUtil::AsyncTaskProgress*)
{
    size = ilSize(0, 0, 1, 1);
    return {};
}

bool awQuickTimeImageIO::save(ilSPMemoryImg&, const awOS::Filename&, int, awFileMetadata*, bool, awUtil::AsyncTaskProgress*)
{
    return false;
}

bool awQuickTimeImageIO::getFlattenedImageSize(const awOS::Filename& file, int& width, int& height)
{
    return getImageDimension(file.path(), width, height);
}

aw::Reference<ilSPMemoryImg> awQuickTimeImageIO::readFlattenedImage(const awOS::Filename& file, awString::CString&,
                                                                    awFileMetadata* metadata)
{
    std::string why;
    aw::Reference<ilSPMemoryImg> picture = toIlSPMemoryImg(file.path(), metadata, &why);
    // Each call replaces the previous error. A null picture whose reason is empty leaves no error,
    // so callers must test the picture itself. The reason goes through "%s" so that a percent sign
    // in it is not taken as a format.
    m_lastError = picture || why.empty() ? awUtil::Error() : awUtil::Error(1, "%s", why.c_str());
    return picture;
}

bool awQuickTimeImageIO::getImageDimension(const awString::IString& path, int& width, int& height)
{
    return FlatPictureCodecs::readDimension(qtUtf8(path), width, height);
}

aw::Reference<ilSPMemoryImg> awQuickTimeImageIO::toIlSPMemoryImg(const awString::IString& path, awFileMetadata* metadata,
                                                                  std::string* why)
{
    using namespace FlatPictureCodecs;
    const std::string file = qtUtf8(path);
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(file, bytes))
        return {};
    Decoded decoded;
    bool ok = false;
    // The content alone picks the decoder; the file's suffix plays no part.
    switch (sniff(bytes.data(), bytes.size())) {
    case Kind::ePNG:
    case Kind::eJPEG:
        ok = decodePngOrJpeg(bytes, file, decoded);
        break;
    case Kind::eGIF:
        ok = decodeGif(bytes, decoded);
        break;
    case Kind::eBMP:
        ok = decodeBmp(bytes, decoded);
        break;
    case Kind::eTIFF:
        // The TIFF decoder takes the path, not the bytes, so the loaded contents are no longer
        // needed.
        bytes.clear();
        ok = decodeTiff(file, decoded);
        break;
    case Kind::eUnknown:
        break;
    }
    if (!ok || !decoded.image) {
        if (why)
            *why = decoded.why;
        return {};
    }
    // Reached only after a successful decode, so a failure leaves the caller's metadata untouched.
    // The size is reported as 0 here and has to be taken from the returned picture.
    if (metadata) {
        metadata->reset();
        metadata->pageNumber = metadata->pageCount = 0;
        metadata->xPosition = metadata->yPosition = 0.0;
        metadata->width = metadata->height = metadata->layerCount = 0;
        metadata->xResolution = double(float(decoded.xPerInch));
        metadata->yResolution = double(float(decoded.yPerInch));
        // 2 is the TIFF code for inches, matching the per-inch values above.
        metadata->resolutionUnit = 2;
    }
    decoded.image->ForceAlphaValid();
    return decoded.image;
}

// Divides colour by alpha, rounding to nearest: colour 64 at alpha 128 gives 127.5 + 0.5, stored
// as 128. Opaque pixels are copied as they are, and alpha 0 is handled apart because it would
// divide by zero.
void awQuickTimeImageIO::unpremultiplyRow(const std::uint8_t* src, std::uint8_t* dst, int count)
{
    for (int i = 0; i < count; ++i, src += 4, dst += 4) {
        const unsigned a = src[3];
        if (a == 255) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 255;
            continue;
        }
        if (a == 0) {
            dst[0] = dst[1] = dst[2] = dst[3] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const double v = double(src[c]) * 255.0 / double(a) + 0.5;
            // Colour above its alpha would overflow a byte: 200 at alpha 100 gives 510.5, held to
            // 255.
            dst[c] = v >= 255.0 ? 255 : std::uint8_t(v);
        }
        dst[3] = std::uint8_t(a);
    }
}

bool awQuickTimeImageIO::saveImage(const awString::IString& path, const ilSPMemoryImg& image, std::uint32_t type,
                                   const ExportSettings* settings, const awFileMetadata* metadata)
{
    using namespace FlatPictureCodecs;
    const std::string file = qtExpandHome(qtUtf8(path));
    auto& picture = const_cast<ilSPMemoryImg&>(image);
    const int w = picture.getXsize(), h = picture.getYsize();
    const auto* pixels = static_cast<const std::uint8_t*>(picture.getDataPtr());
    // The opacity scan and the row callback step four bytes per pixel and w * 4 per row, so any
    // other pixel layout is refused before they run.
    if (!pixels || w < 1 || h < 1 || picture.getNumChans() != 4 || picture.getDataType() != ilUChar) {
        std::fprintf(stderr, "Can't create CGImage for \"%s\"\n", file.c_str());
        return false;
    }
    EncodeJob job;
    job.path = file;
    job.width = w;
    job.height = h;
    if (settings) {
        job.jpegQuality = settings->jpegQuality;
        job.pngCompression = settings->pngCompression;
    }
    if (metadata) {
        // Converts to pixels per inch: unit 3 is centimetres, so 100 per centimetre becomes 254.
        // Any other unit scales to 0, which fails the test below and keeps the job's own defaults,
        // as does a resolution that is not positive on both axes.
        const double scale = metadata->resolutionUnit == 3 ? 2.54 : metadata->resolutionUnit == 2 ? 1.0 : 0.0;
        const double x = metadata->xResolution * scale, y = metadata->yResolution * scale;
        if (x > 0 && y > 0) {
            job.xPerInch = x;
            job.yPerInch = y;
        }
    }
    job.opaque = true;
    // Stops at the first pixel whose alpha is not 255; only a fully opaque picture is scanned to
    // its end.
    for (std::size_t i = 0, n = std::size_t(w) * std::size_t(h); i < n && job.opaque; ++i)
        job.opaque = pixels[i * 4 + 3] == 255;
    // The picture's rows are bottom first; the file's top first. One scratch row: the caller's
    // picture stays premultiplied.
    std::vector<std::uint8_t> scratch(std::size_t(w) * 4);
    // File row 0 is stored row h - 1. Every call refills the same scratch row, so a returned
    // pointer holds its row only until the next call. The lambda refers to locals, so the job must
    // not outlive this function.
    job.row = [&](int y) {
        unpremultiplyRow(pixels + std::size_t(h - 1 - y) * std::size_t(w) * 4, scratch.data(), w);
        return static_cast<const std::uint8_t*>(scratch.data());
    };
    std::string error;
    bool ok = false;
    switch (type) {
    case eTypePNG:
        ok = encodePng(job, error);
        break;
    case eTypeJPEG:
        ok = encodeJpeg(job, error);
        break;
    case eTypeTIFF:
        ok = encodeTiff(job, error);
        break;
    case eTypeBMP:
        ok = encodeBmp(job, error);
        break;
    default:
        std::fprintf(stderr, "Can't handle file type %s for \"%s\" [error %d]\n", qtTypeName(type).c_str(), file.c_str(), -1);
        return false;
    }
    if (!ok)
        std::fprintf(stderr, "Can't export to file \"%s\" [error %s]\n", file.c_str(), error.c_str());
    return ok;
}

bool awQuickTimeImageIO::hasExportSettingsDialog(std::uint32_t type) { return type == eTypeJPEG || type == eTypePNG; }

awImageFileAbilities awQuickTimeImageIO::abilities(const awString::CString& suffix) const
{
    // BMP and JPEG are written opaque; JPEG's quality and PNG's compression are the export options.
    awImageFileAbilities answer = awImageFileIO::abilities(suffix);
    answer.writable = matchWriteExtension(suffix);
    answer.alpha = answer.writable && (suffix == ".png" || suffix == ".tiff");
    // A suffix other than these two passes 0, which stands for no type and so gives no compression
    // option.
    answer.compression = hasExportSettingsDialog(suffix == ".jpeg" ? eTypeJPEG : suffix == ".png" ? eTypePNG : 0u);
    return answer;
}
