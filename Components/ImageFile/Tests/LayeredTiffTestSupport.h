#pragma once
// Shared by the layered TIFF tests and benchmarks: stub formats, composites, files
// written field by field with the library (to make files our writer never would), byte patches
// of directory entries, and reads of a written file's tags.

#include "awLayeredTiffIO.h"
#include "awLayeredTiffLayout.h"
#include "awOSFilename.h"
#include "ilSPMemoryImg.h"

#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace LayeredTiffTestSupport {

// A format that answers the abilities it is given, lists the suffixes it is given, reads and
// writes nothing, and counts its destruction when given a counter.
class StubFormat : public awImageFileIO {
public:
    StubFormat(bool read, bool write, bool layers, std::vector<const wchar_t*> readSuffixes = {},
               std::vector<const wchar_t*> writeSuffixes = {}, int* destroyed = nullptr)
        : m_read(read), m_write(write), m_layers(layers), m_destroyed(destroyed)
    {
        for (const wchar_t* s : readSuffixes)
            readExtensions.emplace_back(s);
        for (const wchar_t* s : writeSuffixes)
            writeExtensions.emplace_back(s);
    }
    ~StubFormat() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    bool canRead() const override { return m_read; }
    bool canWrite() const override { return m_write; }
    bool willLoseData(int) const override { return !m_layers; }
    bool supportMultiLayers() const override { return m_layers; }
    aw::Reference<ilSPMemoryImg> open(const awOS::Filename&, int, bool&, ilSize&, awFileMetadata*,
                                      awUtil::AsyncTaskProgress*) override
    {
        return nullptr;
    }
    bool save(ilSPMemoryImg&, const awOS::Filename&, int, awFileMetadata*, bool, awUtil::AsyncTaskProgress*) override
    {
        return false;
    }
    bool getFlattenedImageSize(const awOS::Filename&, int&, int&) override { return false; }
    aw::Reference<ilSPMemoryImg> readFlattenedImage(const awOS::Filename&, awString::CString&, awFileMetadata*) override
    {
        return nullptr;
    }

private:
    bool m_read, m_write, m_layers;
    int* m_destroyed;
};

inline std::string utf8(const awString::IString& s)
{
    return s.asUTF8();
}

// The last path components of a list of names, in order.
inline std::vector<std::string> baseNames(const std::list<awOS::Filename>& files)
{
    std::vector<std::string> out;
    for (const awOS::Filename& f : files)
        out.push_back(utf8(f.basename()));
    return out;
}

inline awOS::Filename path(const std::string& p)
{
    return awOS::Filename(awString::IString(p.c_str(), awString::eUTF8));
}

// A composite whose pixel (x, y) is opaque with red x, green y, blue x ^ y (bytes R, G, B, A).
inline aw::Reference<ilSPMemoryImg> makeComposite(int width, int height)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    auto* p = static_cast<std::uint8_t*>(image->getDataPtr());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 4) {
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x ^ y);
            p[3] = 255;
        }
    return image;
}

// A premultiplied pixel that differs per layer and place.
inline std::uint32_t layerPixel(int seed, int x, int y)
{
    const std::uint32_t a = 128u + static_cast<std::uint32_t>((x * 7 + y * 3 + seed * 11) & 127);
    const std::uint32_t r = static_cast<std::uint32_t>((x + seed * 40) & 0xFF) % (a + 1);
    const std::uint32_t g = static_cast<std::uint32_t>((y * 5 + seed) & 0xFF) % (a + 1);
    const std::uint32_t b = static_cast<std::uint32_t>(seed * 60) % (a + 1);
    return r | g << 8 | b << 16 | a << 24;
}

inline std::vector<std::uint8_t> readBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Sets the value of the n-th directory entry of tag (little-endian classic TIFF, as the library
// writes here) to the 32-bit value as a LONG. False when there is no such entry.
inline bool patchEntry(std::vector<std::uint8_t>& bytes, std::uint16_t tag, int n, std::uint32_t value)
{
    int seen = 0;
    for (std::size_t i = 8; i + 12 <= bytes.size(); i += 2) {
        const std::uint16_t t = static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8);
        const std::uint16_t type = static_cast<std::uint16_t>(bytes[i + 2] | bytes[i + 3] << 8);
        const bool countIsOne = bytes[i + 4] == 1 && bytes[i + 5] == 0 && bytes[i + 6] == 0 && bytes[i + 7] == 0;
        if (t != tag || (type != 3 && type != 4) || !countIsOne)
            continue;
        if (seen++ != n)
            continue;
        bytes[i + 2] = 4;
        bytes[i + 3] = 0;
        for (int k = 0; k < 4; ++k)
            bytes[i + 8 + k] = static_cast<std::uint8_t>(value >> (8 * k));
        return true;
    }
    return false;
}

// The 32-bit value of the n-th directory entry of tag whose count is 1 (SHORT or LONG); none
// when there is no such entry.
inline std::optional<std::uint32_t> entryValue(const std::vector<std::uint8_t>& bytes, std::uint16_t tag, int n)
{
    int seen = 0;
    for (std::size_t i = 8; i + 12 <= bytes.size(); i += 2) {
        const std::uint16_t t = static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8);
        const std::uint16_t type = static_cast<std::uint16_t>(bytes[i + 2] | bytes[i + 3] << 8);
        const bool countIsOne = bytes[i + 4] == 1 && bytes[i + 5] == 0 && bytes[i + 6] == 0 && bytes[i + 7] == 0;
        if (t != tag || (type != 3 && type != 4) || !countIsOne || seen++ != n)
            continue;
        if (type == 3)
            return static_cast<std::uint32_t>(bytes[i + 8] | bytes[i + 9] << 8);
        return static_cast<std::uint32_t>(bytes[i + 8] | bytes[i + 9] << 8 | bytes[i + 10] << 16 |
                                          static_cast<std::uint32_t>(bytes[i + 11]) << 24);
    }
    return std::nullopt;
}

// Makes every entry of the main directory's sub-directory list (tag 330) the first one: the
// file then names one layer directory again and again.
inline bool repeatFirstSubDirectory(std::vector<std::uint8_t>& bytes)
{
    auto le32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                          static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    };
    if (bytes.size() < 8)
        return false;
    const std::size_t ifd = le32(4);
    if (ifd + 2 > bytes.size())
        return false;
    const std::size_t entries = static_cast<std::size_t>(bytes[ifd] | bytes[ifd + 1] << 8);
    for (std::size_t e = 0; e < entries && ifd + 2 + e * 12 + 12 <= bytes.size(); ++e) {
        const std::size_t at = ifd + 2 + e * 12;
        if ((bytes[at] | bytes[at + 1] << 8) != 330)
            continue;
        const std::uint32_t count = le32(at + 4);
        if (count < 2)
            return false;
        const std::size_t list = le32(at + 8);
        if (list + std::size_t(count) * 4 > bytes.size())
            return false;
        for (std::uint32_t k = 1; k < count; ++k)
            std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(list), bytes.begin() + static_cast<std::ptrdiff_t>(list + 4),
                      bytes.begin() + static_cast<std::ptrdiff_t>(list + std::size_t(k) * 4));
        return true;
    }
    return false;
}

// One layer directory of a crafted file.
struct CraftLayer {
    std::uint32_t width = 4, height = 4;
    std::optional<std::uint32_t> rowsPerStrip; // the height when not given; 0: the tag is left out
    std::string attributes = "1.000, 00000000, 1, 0, 0, 0, 1, 0, 0, 0";
    std::vector<std::uint8_t> textBlock;         // tag 50786 when not empty
    std::optional<std::uint32_t> textBlockCount; // the count written, when other than the size
    float x = 0.0f, y = 0.0f;
    std::uint32_t pixel = 0xFF336699; // every pixel, as stored (B, G, R, A in the file)
    // When given, pixel (x, y) of the directory (y from its first row) instead of `pixel`.
    std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)> pixelAt;
};

// A crafted file: the main directory, then the layer directories as its sub-directories.
struct CraftFile {
    std::uint32_t width = 8, height = 8;
    std::string software = awLayeredTiffIO::AW_TIFF_SOFTWARE_TAG_11;
    std::optional<std::uint32_t> rowsPerStrip;  // the writer's rule when not given
    std::optional<std::string> stackAttributes; // "<layers>, 001, ..." when not given
    std::optional<int> subIfdCount;             // the layers' count when not given
    std::vector<CraftLayer> layers;
};

inline bool writeCraftedDirectory(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint32_t rows,
                                  std::uint32_t pixel, int compression,
                                  const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& pixelAt = nullptr)
{
    const std::uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (rows)
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
    const std::uint32_t stripRows = rows ? rows : height;
    std::vector<std::uint32_t> strip(static_cast<std::size_t>(width) * stripRows, pixel);
    for (std::uint32_t k = 0, first = 0; first < height; ++k, first += stripRows) {
        const std::uint32_t n = std::min(stripRows, height - first);
        if (pixelAt)
            for (std::uint32_t r = 0; r < n; ++r)
                for (std::uint32_t x = 0; x < width; ++x)
                    strip[static_cast<std::size_t>(r) * width + x] = pixelAt(x, first + r);
        if (TIFFWriteEncodedStrip(tif, k, strip.data(), static_cast<tmsize_t>(width) * n * 4) < 0)
            return false;
    }
    return TIFFWriteDirectory(tif) == 1;
}

inline bool writeCrafted(const std::string& file, const CraftFile& c)
{
    awLayeredTiffIO::Instance_(); // the private tags
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    if (!tif)
        return false;
    const int subCount = c.subIfdCount.value_or(static_cast<int>(c.layers.size()));
    std::vector<toff_t> offsets(static_cast<std::size_t>(subCount > 0 ? subCount : 1), 0);
    if (subCount > 0)
        TIFFSetField(tif, TIFFTAG_SUBIFD, static_cast<std::uint16_t>(subCount), offsets.data());
    TIFFSetField(tif, TIFFTAG_SOFTWARE, c.software.c_str());
    const std::string stack = c.stackAttributes.value_or(
        awLayeredTiffLayout::stackAttributes(static_cast<int>(c.layers.size()), 1, 0, false));
    TIFFSetField(tif, TIFFTAG_HOSTCOMPUTER, stack.c_str());
    TIFFSetField(tif, awLayeredTiffLayout::kTagLayerMetadata, stack.c_str());
    const std::uint32_t mainRows = c.rowsPerStrip.value_or(c.height <= 256 ? c.height : 256);
    bool ok = writeCraftedDirectory(tif, c.width, c.height, mainRows, 0xFF808080, COMPRESSION_LZW);
    for (const CraftLayer& l : c.layers) {
        TIFFSetField(tif, awLayeredTiffLayout::kTagLayerMetadata, l.attributes.c_str());
        TIFFSetField(tif, TIFFTAG_XPOSITION, static_cast<double>(l.x));
        TIFFSetField(tif, TIFFTAG_YPOSITION, static_cast<double>(l.y));
        TIFFSetField(tif, TIFFTAG_PAGENAME, "crafted");
        if (!l.textBlock.empty())
            TIFFSetField(tif, awLayeredTiffLayout::kTagBinaryMetadata,
                         l.textBlockCount.value_or(static_cast<std::uint32_t>(l.textBlock.size())), l.textBlock.data());
        ok = writeCraftedDirectory(tif, l.width, l.height, l.rowsPerStrip.value_or(l.height), l.pixel,
                                   COMPRESSION_ADOBE_DEFLATE, l.pixelAt) &&
             ok;
    }
    TIFFClose(tif);
    return ok;
}

// The tags of one directory of a written file, read back with the library.
struct DirectoryTags {
    std::uint32_t width = 0, height = 0, rowsPerStrip = 0, strips = 0;
    std::vector<std::uint64_t> stripBytes;
    std::string pageName, hostComputer, layerMetadata, model, software;
    float xResolution = 0, yResolution = 0, xPosition = 0, yPosition = 0;
    std::uint16_t resolutionUnit = 0, orientation = 0, compression = 0, subfileCount = 0;
    bool hasArtist = false, hasXPosition = false;
};

inline std::string tagText(TIFF* tif, std::uint32_t tag)
{
    const char* text = nullptr;
    return TIFFGetField(tif, tag, &text) == 1 && text ? text : "";
}

inline DirectoryTags readTags(TIFF* tif)
{
    DirectoryTags d;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &d.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &d.height);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &d.rowsPerStrip);
    d.strips = TIFFNumberOfStrips(tif);
    std::uint64_t* counts = nullptr;
    if (TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) == 1 && counts)
        d.stripBytes.assign(counts, counts + d.strips);
    d.pageName = tagText(tif, TIFFTAG_PAGENAME);
    d.hostComputer = tagText(tif, TIFFTAG_HOSTCOMPUTER);
    d.layerMetadata = tagText(tif, awLayeredTiffLayout::kTagLayerMetadata);
    d.model = tagText(tif, TIFFTAG_MODEL);
    d.software = tagText(tif, TIFFTAG_SOFTWARE);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &d.xResolution);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &d.yResolution);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &d.resolutionUnit);
    TIFFGetField(tif, TIFFTAG_ORIENTATION, &d.orientation);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &d.compression);
    d.hasXPosition = TIFFGetField(tif, TIFFTAG_XPOSITION, &d.xPosition) == 1;
    TIFFGetField(tif, TIFFTAG_YPOSITION, &d.yPosition);
    d.hasArtist = !tagText(tif, TIFFTAG_ARTIST).empty();
    std::uint16_t count = 0;
    std::uint64_t* list = nullptr;
    if (TIFFGetField(tif, TIFFTAG_SUBIFD, &count, &list) == 1)
        d.subfileCount = count;
    return d;
}

// The main directory's tags and those of every sub-directory, in order.
inline std::vector<DirectoryTags> readLayout(const std::string& file)
{
    std::vector<DirectoryTags> out;
    awLayeredTiffIO::Instance_();
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    if (!tif)
        return out;
    out.push_back(readTags(tif));
    std::uint16_t count = 0;
    std::uint64_t* list = nullptr;
    std::vector<std::uint64_t> offsets;
    if (TIFFGetField(tif, TIFFTAG_SUBIFD, &count, &list) == 1 && list)
        offsets.assign(list, list + count);
    for (std::uint64_t offset : offsets)
        if (TIFFSetSubDirectory(tif, offset) == 1)
            out.push_back(readTags(tif));
    TIFFClose(tif);
    return out;
}

} // namespace LayeredTiffTestSupport
