// The layered TIFF reader: a file of the writer's layout back into a layered picture, any other
// TIFF as one picture (upright, as its orientation says), and a TIFF's metadata without its
// pixels. Everything read from the file is checked before it sizes a buffer or indexes a list: a
// damaged file ends in the failure path.
#include "awFileMetadata.h"
#include "awLayeredTiffIO.h"
#include "awLayeredTiffLayout.h"
#include "awOSFilename.h"
#include "awTiffUprightImpl.h"
#include "awUtilAsyncTaskProgress.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <tiffio.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace awLayeredTiffLayout;

// Closes the file when the read ends, however it ends.
class TiffReadHandle {
public:
    // "c": strips are read as stored, never chopped into smaller ones (which would change
    // RowsPerStrip, which the acceptance rules read).
    explicit TiffReadHandle(const awOS::Filename& file) : m_tif(TIFFOpen(file.path().asUTF8(), "rc")) {}
    ~TiffReadHandle() { close(); }
    TiffReadHandle(const TiffReadHandle&) = delete;
    TiffReadHandle& operator=(const TiffReadHandle&) = delete;
    TIFF* get() const { return m_tif; }
    void close()
    {
        if (m_tif)
            TIFFClose(m_tif);
        m_tif = nullptr;
    }

private:
    TIFF* m_tif;
};

const char* textTag(TIFF* tif, std::uint32_t tag)
{
    const char* text = nullptr;
    return TIFFGetField(tif, tag, &text) == 1 ? text : nullptr;
}

// The private tag, or the standard one when the private one is missing or empty.
const char* attributeText(TIFF* tif, std::uint32_t fallbackTag)
{
    const char* text = textTag(tif, kTagLayerMetadata);
    return text && *text ? text : textTag(tif, fallbackTag);
}

std::uint64_t (*gSpaceLeftProbe)() = nullptr;

std::uint64_t spaceLeft(const awPictureReadLimits& limits)
{
    return gSpaceLeftProbe ? gSpaceLeftProbe() : limits.space();
}

const char* pathOf(const awOS::Filename& file)
{
    return file.path().asUTF8();
}

awUtil::Error damaged(const awOS::Filename& file, const char* cause)
{
    return awUtil::Error(awLayeredTiffIO::eDamaged, "Cannot read the layers of \"%s\": %s", pathOf(file), cause);
}

awUtil::Error cancelled(const awOS::Filename& file)
{
    return awUtil::Error(awLayeredTiffIO::eCancelled, "The opening of \"%s\" was cancelled", pathOf(file));
}

// Layer pixels live in the paged images' plane, -102400 to 102400 on each axis.
constexpr std::int64_t kPlaneLimit = 102400;

// A position tag, truncated toward zero; false when it lies outside the plane.
bool readPosition(TIFF* tif, std::uint32_t tag, std::int64_t& out)
{
    float value = 0.0f;
    out = 0;
    if (TIFFGetField(tif, tag, &value) != 1)
        return true;
    if (!std::isfinite(value) || std::fabs(value) > static_cast<float>(kPlaneLimit))
        return false;
    out = static_cast<std::int64_t>(value);
    return true;
}

// The resolution tags into the fields of the same names of a picture or the file metadata: 100
// where a resolution is missing; the unit as it was where it is missing.
template <class Target>
void readResolution(TIFF* tif, Target& target)
{
    float resolution = 0.0f;
    target.xResolution = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &resolution) == 1 ? resolution : 100.0;
    target.yResolution = TIFFGetField(tif, TIFFTAG_YRESOLUTION, &resolution) == 1 ? resolution : 100.0;
    std::uint16_t unit = RESUNIT_INCH;
    if (TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit) == 1)
        target.resolutionUnit = unit;
}

void readMetadata(TIFF* tif, awFileMetadata& m)
{
    m.reset();
    readResolution(tif, m);
    const std::uint32_t tags[awFileMetadata::kTextCount] = {TIFFTAG_ARTIST, TIFFTAG_IMAGEDESCRIPTION,
                                                            TIFFTAG_DATETIME, TIFFTAG_COPYRIGHT,
                                                            TIFFTAG_MAKE, TIFFTAG_MODEL,
                                                            TIFFTAG_DOCUMENTNAME, TIFFTAG_PAGENAME};
    for (int i = 0; i < awFileMetadata::kTextCount; ++i)
        if (const char* text = textTag(tif, tags[i]))
            *m.textField(i) = strdup(text);
    std::uint16_t page = 0, pages = 0;
    if (TIFFGetField(tif, TIFFTAG_PAGENUMBER, &page, &pages) == 1) {
        m.pageNumber = page;
        m.pageCount = pages;
    }
    float position = 0.0f;
    if (TIFFGetField(tif, TIFFTAG_XPOSITION, &position) == 1)
        m.xPosition = position;
    if (TIFFGetField(tif, TIFFTAG_YPOSITION, &position) == 1)
        m.yPosition = position;
}

// What the main directory says about the file's layers.
struct StackInfo {
    int version = 0;      // 1 or 2 for a file of our layout, else 0
    bool ours = false;    // software and strip rows are those of our layout
    bool layered = false; // ours, with the stack attributes
    long layerCount = 0;
    long currentLayer = 0;
    long thumbnail = 0;
};

StackInfo examine(TIFF* tif, std::uint32_t height)
{
    StackInfo info;
    const char* software = textTag(tif, TIFFTAG_SOFTWARE);
    if (!software)
        return info;
    if (std::strcmp(software, awLayeredTiffIO::AW_TIFF_SOFTWARE_TAG) == 0)
        info.version = 1;
    else if (std::strcmp(software, awLayeredTiffIO::AW_TIFF_SOFTWARE_TAG_11) == 0)
        info.version = 2;
    else
        return info;
    std::uint32_t rows = 0;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    const std::uint32_t wanted = info.version == 1 || height <= 255 ? height : 256;
    if (rows != wanted) {
        info.version = 0;
        return info;
    }
    info.ours = true;
    const char* attributes = attributeText(tif, TIFFTAG_HOSTCOMPUTER);
    if (!attributes)
        return info;
    info.layered = true;
    FieldReader fields(attributes);
    info.layerCount = fields.nextInt();
    info.currentLayer = fields.nextInt();
    fields.nextInt(true); // the background colour: the stack keeps its own
    info.thumbnail = info.version == 2 ? fields.nextInt() : 0;
    return info;
}

// One layer directory's attributes.
struct LayerInfo {
    double opacity = 1.0;
    std::uint32_t fill = 0;
    bool visible = true;
    bool locked = false;
    bool aux = false;
    unsigned flags = 0;
    std::int32_t blendMode = ePictureBlendNormal;
};

LayerInfo parseLayerAttributes(const char* text)
{
    LayerInfo info;
    if (!text)
        return info;
    FieldReader fields(text);
    info.opacity = fields.nextDouble();
    info.fill = static_cast<std::uint32_t>(fields.nextInt(true));
    info.visible = fields.nextInt() != 0;
    info.locked = fields.nextInt() != 0;
    info.aux = fields.nextInt() != 0;
    fields.nextInt();
    info.flags = static_cast<unsigned>(fields.nextInt());
    const long mode = fields.nextInt();
    // The writer stores 0 to 4 (overlay included); anything else reads as normal.
    info.blendMode = mode >= ePictureBlendNormal && mode <= ePictureBlendOverlay ? static_cast<std::int32_t>(mode)
                                                                                : ePictureBlendNormal;
    if (!std::isfinite(info.opacity))
        info.opacity = 1.0;
    info.opacity = std::clamp(info.opacity, 0.0, 1.0);
    return info;
}

// The text of a layer directory's block, or none when the block is damaged (the message is
// printed and the layer keeps its pixels); block receives what was decoded. Without the
// block's trailer the text is laid out at the layer's position (x, y).
std::optional<awPictureText> readText(TIFF* tif, std::int64_t x, std::int64_t y, TextBlock& block)
{
    std::uint32_t count = 0;
    const std::uint8_t* bytes = nullptr;
    std::printf("Loading text object for text layer!");
    if (TIFFGetField(tif, kTagBinaryMetadata, &count, &bytes) != 1 || !decodeTextBlock(bytes, count, block)) {
        std::printf("ERROR loading text object from Tiff file!\n");
        block = TextBlock();
        return std::nullopt;
    }
    awPictureText text;
    const int runs = static_cast<int>(block.runs.size());
    for (int i = 0; i < runs; ++i) {
        const TextBlock::Run& from = block.runs[static_cast<std::size_t>(i)];
        awPictureTextRun run;
        run.text = block.texts[static_cast<std::size_t>(i)].c_str();
        run.fontName = from.fontName;
        run.size = from.size;
        std::copy(from.color, from.color + 4, run.color);
        run.bold = from.flags[0];
        run.italic = from.flags[1];
        run.underline = from.flags[2];
        run.strikethrough = from.flags[3];
        run.charSet = from.value;
        text.runs.push_back(std::move(run));
    }
    if (runs < block.announcedRuns)
        std::printf("oading Text Object -- not as many strings as expected %d, %d\n", runs, block.announcedRuns);
    std::printf("\n----Loaded Text Object from TIFF File------------------\n");
    for (int i = 0; i < runs; ++i) {
        const awPictureTextRun& r = text.runs[static_cast<std::size_t>(i)];
        std::printf("  String    %02d = %s\n", i, r.text.c_str());
        std::printf("  TextStyle %02d = %s, %f, %d, %d, %d, %d, %d\n", i, r.fontName.c_str(),
                    static_cast<double>(r.size), r.bold, r.italic, r.underline, r.strikethrough, r.charSet);
    }
    std::printf("\n");
    if (block.hasTrailer) {
        text.scaleX = block.scaleX;
        text.scaleY = block.scaleY;
        text.rotation = block.rotation;
        text.pivotX = block.pivotX;
        text.pivotY = block.pivotY;
        text.width = block.width;
        text.height = block.height;
    } else {
        text.pivotX = static_cast<float>(x);
        text.pivotY = static_cast<float>(y);
    }
    return text;
}

// Writes one decoded strip (rows of width pixels, placed at x, y) into a layer image, page cell
// by page cell: a cell that holds only the layer's fill value is not written (its pages stay
// absent), a cell of one other value becomes solid pages, and only the rest gets page memory.
// So a layer's memory follows its painted area, not its directory's size.
bool writeStripCells(ilImage* image, std::uint8_t* strip, std::int64_t x, std::int64_t y, std::uint32_t width,
                     std::uint32_t rows, const std::uint8_t fill[4])
{
    constexpr std::int64_t kCell = ilSmartImage::kPageSide;
    auto cellStart = [](std::int64_t v) { return v - ((v % kCell) + kCell) % kCell; };
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (std::int64_t cy = cellStart(y); cy < y + rows; cy += kCell) {
        const std::int64_t y0 = std::max(cy, y), y1 = std::min<std::int64_t>(cy + kCell, y + rows);
        for (std::int64_t cx = cellStart(x); cx < x + width; cx += kCell) {
            const std::int64_t x0 = std::max(cx, x), x1 = std::min<std::int64_t>(cx + kCell, x + width);
            const std::uint8_t* first = strip + static_cast<std::size_t>(y0 - y) * rowBytes + static_cast<std::size_t>(x0 - x) * 4;
            bool uniform = true;
            for (std::int64_t r = y0; r < y1 && uniform; ++r) {
                const std::uint8_t* p = strip + static_cast<std::size_t>(r - y) * rowBytes + static_cast<std::size_t>(x0 - x) * 4;
                for (std::int64_t c = x0; c < x1; ++c, p += 4)
                    if (std::memcmp(p, first, 4) != 0) {
                        uniform = false;
                        break;
                    }
            }
            const int nx = static_cast<int>(x1 - x0), ny = static_cast<int>(y1 - y0);
            ilStatus status = ilStatusOK;
            if (!uniform)
                status = image->setSubTile3D(static_cast<int>(x0), static_cast<int>(y0), 0, nx, ny, 1, strip,
                                             static_cast<int>(x), static_cast<int>(y), 0, static_cast<int>(width),
                                             static_cast<int>(rows), 1);
            else if (std::memcmp(first, fill, 4) != 0)
                status = image->fillTile3D(static_cast<int>(x0), static_cast<int>(y0), 0, nx, ny, 1, first);
            if (status != ilStatusOK)
                return false;
        }
    }
    return true;
}

// Reads the current directory's strips into image at (x, y), exchanging red and blue back.
bool readLayerStrips(TIFF* tif, ilImage* image, std::int64_t x, std::int64_t y, std::uint32_t width,
                     std::uint32_t height, std::uint32_t rowsPerStrip, const std::uint8_t fill[4],
                     std::vector<std::uint8_t>& buffer, awUtil::AsyncTaskProgress* progress, float base, float share)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const std::size_t budget = rowBytes * rowsPerStrip;
    if (buffer.size() < budget)
        buffer.resize(budget);
    const std::uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    if (TIFFNumberOfStrips(tif) < strips)
        return false;
    for (std::uint32_t k = 0; k < strips; ++k) {
        const std::uint32_t first = k * rowsPerStrip;
        const std::uint32_t rows = std::min(rowsPerStrip, height - first);
        const std::size_t wanted = rowBytes * rows;
        const tmsize_t got = TIFFReadEncodedStrip(tif, k, buffer.data(), static_cast<tmsize_t>(budget));
        if (got < 1 || static_cast<std::size_t>(got) < wanted)
            return false;
        for (std::size_t i = 0; i < wanted; i += 4)
            std::swap(buffer[i], buffer[i + 2]);
        if (!writeStripCells(image, buffer.data(), x, y + first, width, rows, fill))
            return false;
        if (progress) {
            if (progress->cancelled())
                return false;
            progress->set(base + share * static_cast<float>(first + rows) / static_cast<float>(height));
        }
    }
    return true;
}

// The current directory, width x height as its tags say, as a picture through the library's RGBA
// reader (rows bottom first). A layer's auxiliary image comes as stored, read on past damage; the
// picture of the file (upright) as its orientation shows it, width and height swapped for 5 to 8,
// and refused on damage.
aw::Reference<ilSPMemoryImg> readRgba(TIFF* tif, std::uint32_t width, std::uint32_t height, bool upright)
{
    const bool swapped = upright && awTiffUpright::swapsAxes(awTiffUpright::orientation(tif));
    aw::Reference<ilSPMemoryImg> picture(new ilSPMemoryImg(
        ilSize(static_cast<int>(swapped ? height : width), static_cast<int>(swapped ? width : height), 1, 4), ilUChar,
        ilInterleaved));
    void* pixels = picture->getDataPtr();
    if (!pixels)
        return nullptr;
    const bool read = upright ? awTiffUpright::read(tif, width, height, static_cast<std::uint8_t*>(pixels))
                              : TIFFReadRGBAImage(tif, width, height, static_cast<std::uint32_t*>(pixels), 0) == 1;
    return read ? picture : nullptr;
}

bool directorySize(TIFF* tif, std::uint32_t& width, std::uint32_t& height, const awPictureReadLimits& limits)
{
    width = height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    return limits.acceptsCanvas(width, height);
}

// The directories a load reads for one layer: its own and, with an auxiliary image, the next.
struct PlannedLayer {
    toff_t offset = 0;
    toff_t auxOffset = 0;
    bool aux = false;
};

// Adds the current directory's strips to those seen; false when one was seen before.
bool noteStrips(TIFF* tif, std::set<std::uint64_t>& seen)
{
    const std::uint32_t strips = TIFFNumberOfStrips(tif);
    for (std::uint32_t k = 0; k < strips; ++k)
        if (TIFFGetStrileByteCount(tif, k) > 0 && !seen.insert(TIFFGetStrileOffset(tif, k)).second)
            return false;
    return true;
}

// Walks the layer directories as the load will, before any pixel is read: the directories and
// their sizes, and what the layers need in all (4 bytes a pixel of every directory). False for
// a damaged walk, and for a file that reads a directory or a strip twice: a file of our layout
// never does, and a loop through one directory or one strip read over and over makes a small
// file cost without end.
bool planLayers(TIFF* tif, const StackInfo& info, const std::vector<toff_t>& offsets, std::vector<PlannedLayer>& plan,
                std::uint64_t& bytes, const awPictureReadLimits& limits)
{
    std::set<toff_t> directories;
    std::set<std::uint64_t> strips;
    bytes = 0;
    auto visit = [&](std::size_t index, LayerInfo* attributes) {
        std::uint32_t width = 0, height = 0;
        if (index >= offsets.size() || !directories.insert(offsets[index]).second ||
            TIFFSetSubDirectory(tif, offsets[index]) != 1 || !directorySize(tif, width, height, limits) ||
            !noteStrips(tif, strips))
            return false;
        if (attributes)
            *attributes = parseLayerAttributes(attributeText(tif, TIFFTAG_MODEL));
        bytes += static_cast<std::uint64_t>(width) * height * 4;
        return true;
    };
    long index = info.thumbnail;
    for (long j = 0; j < info.layerCount; ++j) {
        LayerInfo attributes;
        if (index < 0 || !visit(static_cast<std::size_t>(index), &attributes))
            return false;
        PlannedLayer layer;
        layer.offset = offsets[static_cast<std::size_t>(index)];
        layer.aux = attributes.aux;
        if (layer.aux) {
            if (!visit(static_cast<std::size_t>(index) + 1, nullptr))
                return false;
            layer.auxOffset = offsets[static_cast<std::size_t>(index) + 1];
        }
        plan.push_back(layer);
        index += layer.aux ? 2 : 1;
    }
    return true;
}

// Loads the layers into picture; an error on any damage, too little space for them, or a
// cancellation.
awUtil::Error loadLayers(TIFF* tif, awLayeredPicture& picture, const StackInfo& info,
                         const std::vector<toff_t>& offsets, awUtil::AsyncTaskProgress* progress,
                         std::uint32_t docWidth, std::uint32_t docHeight, const awOS::Filename& file,
                         const awPictureReadLimits& limits)
{
    // The main directory's text, read before the walk leaves it.
    if (const char* metadata = textTag(tif, kTagXMLMetadata))
        picture.metadata = metadata;
    std::vector<PlannedLayer> plan;
    std::uint64_t needed = 0;
    if (!planLayers(tif, info, offsets, plan, needed, limits))
        return damaged(file, "a layer directory is missing, repeated, beyond the size limits or shares its strips");
    // Pages that differ from their layer's fill take memory and then swap space: a file whose
    // layers could not all be kept is refused before any is read.
    const std::uint64_t left = spaceLeft(limits);
    if (needed > left)
        return awUtil::Error(awLayeredTiffIO::eNoSpace,
                             "The layers of %s need %llu MB; only %llu MB of memory and swap space are left.",
                             pathOf(file), static_cast<unsigned long long>(needed >> 20),
                             static_cast<unsigned long long>(left >> 20));
    if (progress)
        progress->start(awUtil::AsyncTaskProgress::TaskInfo(static_cast<std::int32_t>(docWidth),
                                                            static_cast<std::int32_t>(docHeight),
                                                            static_cast<std::int32_t>(info.layerCount)));
    const float share = 0.98f / static_cast<float>(std::max<std::size_t>(plan.size(), 1));
    std::vector<std::uint8_t> buffer;
    for (std::size_t j = 0; j < plan.size(); ++j) {
        if (TIFFSetSubDirectory(tif, plan[j].offset) != 1)
            return damaged(file, "a layer directory cannot be read");
        const LayerInfo attributes = parseLayerAttributes(attributeText(tif, TIFFTAG_MODEL));
        const char* label = textTag(tif, kTagAdditionalData);
        const char* name = textTag(tif, TIFFTAG_PAGENAME);
        const char* metadataText = textTag(tif, kTagXMLMetadata);
        awPictureLayer layer;
        if (name)
            layer.name = name;
        if (metadataText)
            layer.metadata = metadataText;
        std::int64_t x = 0, y = 0;
        std::uint32_t width = 0, height = 0, rowsPerStrip = 0;
        if (!readPosition(tif, TIFFTAG_XPOSITION, x) || !readPosition(tif, TIFFTAG_YPOSITION, y) ||
            !directorySize(tif, width, height, limits) || x + width > kPlaneLimit || y + height > kPlaneLimit)
            return damaged(file, "a layer lies beyond the size limits");
        // RowsPerStrip sizes the strip buffer and divides the height: 1 to the height only.
        if (TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) != 1 || rowsPerStrip < 1 || rowsPerStrip > height)
            return damaged(file, "a layer's rows per strip do not fit its height");

        layer.flags = attributes.flags ? attributes.flags : ePictureLayerRaster;
        // A text block of version 2 or later moves the layer by its x and y: the part of the
        // position that the position tags cannot hold (they are never negative).
        TextBlock block;
        if (layer.flags & ePictureLayerText)
            layer.text = readText(tif, x, y, block);
        layer.offsetX = layer.text && block.version >= 2 ? block.x : 0;
        layer.offsetY = layer.text && block.version >= 2 ? block.y : 0;

        const std::uint8_t fillBytes[4] = {static_cast<std::uint8_t>(attributes.fill),
                                           static_cast<std::uint8_t>(attributes.fill >> 8),
                                           static_cast<std::uint8_t>(attributes.fill >> 16),
                                           static_cast<std::uint8_t>(attributes.fill >> 24)};
        aw::Reference<ilSmartImage> image(new ilSmartImage(ilPixel(ilUChar, 4, fillBytes)));
        if (!readLayerStrips(tif, image.get(), x, y, width, height, rowsPerStrip, fillBytes, buffer,
                             progress, share * static_cast<float>(j), share))
            return progress && progress->cancelled() ? cancelled(file)
                                                     : damaged(file, "a layer's strips cannot be read whole");
        layer.pixels = image;
        layer.visible = attributes.visible;
        layer.locked = attributes.locked;
        layer.opacity = static_cast<float>(attributes.opacity);
        layer.colorLabel = static_cast<std::int32_t>(label ? FieldReader(label).nextInt() : 0);
        layer.blendMode = attributes.blendMode;

        if (plan[j].aux) {
            std::uint32_t auxWidth = 0, auxHeight = 0;
            if (TIFFSetSubDirectory(tif, plan[j].auxOffset) != 1 || !directorySize(tif, auxWidth, auxHeight, limits))
                return damaged(file, "a layer's auxiliary image cannot be read");
            aw::Reference<ilSPMemoryImg> aux = readRgba(tif, auxWidth, auxHeight, false);
            if (!aux)
                return damaged(file, "a layer's auxiliary image cannot be read");
            layer.aux = aux;
        }
        picture.layers.push_back(std::move(layer));
        if (progress) {
            if (progress->cancelled())
                return cancelled(file);
            progress->set(share * static_cast<float>(j + 1));
        }
    }
    return awUtil::Error();
}

} // namespace

void awLayeredTiffIO::SetSpaceLeftProbe(std::uint64_t (*probe)())
{
    gSpaceLeftProbe = probe;
}

awUtil::Error awLayeredTiffIO::readPicture(const awOS::Filename& file, awLayeredPicture& picture, bool layers,
                                           awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress,
                                           const awPictureReadLimits& limits)
{
    awLayeredTiffLayout::installLibraryHooks();
    picture = awLayeredPicture();
    m_layersUnreadable = false;
    errno = 0;
    TiffReadHandle handle(file);
    TIFF* tif = handle.get();
    if (!tif) {
        // The library leaves errno set after reading a file that is simply no TIFF: the system's
        // reason counts only when the file itself cannot be opened.
        const int fd = ::open(pathOf(file), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int cause = fd < 0 ? errno : 0;
        if (fd >= 0)
            ::close(fd);
        return awUtil::Error(eCannotOpen, "Cannot open \"%s\": %s", pathOf(file),
                             cause ? std::strerror(cause) : "it is not a TIFF file");
    }
    StackInfo info;
    auto failure = [&](awUtil::Error error) {
        handle.close();
        // A file of our layout that announces layers, read for them: the caller falls back on
        // its flattened picture and says so.
        m_layersUnreadable = layers && info.layered && info.layerCount > 0 && !(progress && progress->cancelled());
        picture = awLayeredPicture();
        return error;
    };
    std::uint32_t width = 0, height = 0;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    // JPEG-compressed files are the flattened readers' to open or refuse: a failure without a
    // message, so that the cause a person is told is theirs.
    if (compression == COMPRESSION_JPEG)
        return failure(awUtil::Error(eNotReadable));
    if (!directorySize(tif, width, height, limits))
        return failure(awUtil::Error(eNotReadable, "Cannot open \"%s\": a picture of %u by %u pixels is beyond the "
                                                   "canvas limits",
                                     pathOf(file), width, height));
    if (metadata)
        readMetadata(tif, *metadata);
    readResolution(tif, picture);
    info = examine(tif, height);
    std::vector<toff_t> offsets;
    if (info.layered && info.layerCount > 0) {
        std::uint16_t count = 0;
        toff_t* list = nullptr;
        if (TIFFGetField(tif, TIFFTAG_SUBIFD, &count, &list) == 1 && list)
            offsets.assign(list, list + count);
    }

    picture.width = static_cast<std::int32_t>(width);
    picture.height = static_cast<std::int32_t>(height);
    if (layers && info.layered && info.layerCount > 0) {
        if (offsets.empty())
            return failure(damaged(file, "the list of layer directories is missing"));
        awUtil::Error error = loadLayers(tif, picture, info, offsets, progress, width, height, file, limits);
        if (error.failed())
            return failure(std::move(error));
        handle.close();
        picture.currentLayer = static_cast<std::int32_t>(
            std::clamp<long>(info.currentLayer, 1, static_cast<long>(picture.layers.size())) - 1);
        if (progress)
            progress->set(1.0f);
    } else {
        if (const std::string why = awTiffUpright::refusal(tif); !why.empty())
            return failure(awUtil::Error(eNotReadable, "Cannot open \"%s\": %s", pathOf(file), why.c_str()));
        picture.composite = readRgba(tif, width, height, true);
        if (!picture.composite)
            return failure(damaged(file, "its picture cannot be read"));
        // Turned a quarter, the canvas and its resolutions are the upright picture's.
        if (awTiffUpright::swapsAxes(awTiffUpright::orientation(tif))) {
            std::swap(picture.width, picture.height);
            std::swap(picture.xResolution, picture.yResolution);
            if (metadata)
                std::swap(metadata->xResolution, metadata->yResolution);
        }
        handle.close();
    }
    if (progress && !progress->cancelled())
        progress->setStatus(awUtil::AsyncTaskProgress::eSucceeded);
    return awUtil::Error();
}

bool awLayeredTiffIO::getFileMetadata(const awOS::Filename& file, awFileMetadata& metadata) const
{
    awLayeredTiffLayout::installLibraryHooks();
    TiffReadHandle handle(file);
    TIFF* tif = handle.get();
    if (!tif)
        return false;
    std::uint32_t width = 0, height = 0;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_JPEG)
        return false;
    const StackInfo info = examine(tif, height);
    // A flat picture of a kind the reader refuses has no metadata either, so that an open is
    // refused on the header alone, before the drawing shown is closed.
    if (!(info.layered && info.layerCount > 0) && !awTiffUpright::refusal(tif).empty())
        return false;
    readMetadata(tif, metadata);
    // A file that opens as one picture opens it upright: a quarter turn swaps its sides and
    // resolutions. Layers are read as stored.
    if (!(info.layered && info.layerCount > 0) && awTiffUpright::swapsAxes(awTiffUpright::orientation(tif))) {
        std::swap(width, height);
        std::swap(metadata.xResolution, metadata.yResolution);
    }
    metadata.width = static_cast<std::int32_t>(std::min<std::uint32_t>(width, std::numeric_limits<std::int32_t>::max()));
    metadata.height = static_cast<std::int32_t>(std::min<std::uint32_t>(height, std::numeric_limits<std::int32_t>::max()));
    metadata.layerCount = info.layered ? static_cast<std::int32_t>(std::clamp<long>(info.layerCount, 0, 1 << 30))
                          : info.ours  ? 0
                                       : 1;
    return true;
}
