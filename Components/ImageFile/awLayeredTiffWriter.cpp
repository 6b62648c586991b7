// The layered TIFF writer: the composite in the main directory, then as its sub-directories the
// thumbnail (large drawings only) and each layer bottom up, each followed by its auxiliary image.
#include "awFileMetadata.h"
#include "awLayeredTiffIO.h"
#include "awLayeredTiffLayout.h"
#include "awOSFilename.h"
#include "awUtilAsyncTaskProgress.h"
#include "ilSPMemoryImg.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace awLayeredTiffLayout;

// The writer's state: the file, the first failure seen, and the strip buffer all layers share.
class TiffWriteSession {
public:
    explicit TiffWriteSession(TIFF* tif) : m_tif(tif) {}
    ~TiffWriteSession()
    {
        if (m_tif)
            TIFFClose(m_tif);
    }
    TIFF* tif() const { return m_tif; }
    bool ok() const { return m_ok; }
    // The system's error number at the first failure (0: none was set, the library refused).
    int firstErrno() const { return m_errno; }
    // Records a library call's result: 0 (or -1 for strips) is a failure that fails the save.
    bool check(long long result)
    {
        if (result <= 0)
            fail();
        return result > 0;
    }
    void fail()
    {
        if (m_ok)
            m_errno = errno;
        m_ok = false;
    }
    // Room for width by rows four-byte pixels; null when the size cannot be had.
    std::uint8_t* strip(int width, int rows)
    {
        const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows) * 4;
        if (m_strip.size() < bytes)
            m_strip.resize(bytes);
        return m_strip.data();
    }
    // Flushes and closes; false when anything failed on the way or in the flush.
    bool finish()
    {
        errno = 0;
        check(TIFFFlush(m_tif));
        TIFFClose(m_tif);
        m_tif = nullptr;
        return m_ok;
    }

private:
    TIFF* m_tif;
    bool m_ok = true;
    int m_errno = 0;
    std::vector<std::uint8_t> m_strip;
};

constexpr int kLayerDeflateLevel = 1;

void swapRedBlue(std::uint8_t* pixels, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        std::swap(pixels[4 * i], pixels[4 * i + 2]);
}

void reverseRows(std::uint8_t* pixels, int width, int rows)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int a = 0, b = rows - 1; a < b; ++a, --b)
        std::swap_ranges(pixels + a * rowBytes, pixels + (a + 1) * rowBytes, pixels + b * rowBytes);
}

void setRgbaTags(TiffWriteSession& s, int width, int height, int compression, int orientation)
{
    TIFF* t = s.tif();
    const std::uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
    s.check(TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width)));
    s.check(TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height)));
    s.check(TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8));
    s.check(TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4));
    s.check(TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT));
    s.check(TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB));
    s.check(TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB));
    s.check(TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG));
    s.check(TIFFSetField(t, TIFFTAG_ORIENTATION, orientation));
    s.check(TIFFSetField(t, TIFFTAG_COMPRESSION, compression));
    // The fastest Deflate level: a 4000 by 3000 canvas of ten layers saves about five times
    // faster than at the library's default level, for files about a tenth larger, and the main
    // thread waits for every save.
    if (compression == COMPRESSION_ADOBE_DEFLATE)
        s.check(TIFFSetField(t, TIFFTAG_ZIPQUALITY, kLayerDeflateLevel));
    s.check(TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra));
}

// Writes rows [0, height) of image's rectangle (x, y, width, height) in strips of rowsPerStrip,
// the first strip holding the rows from y up (bottom first) or, with topFirst, from the top down.
// swap exchanges red and blue. Stops early (true) when progress is cancelled; on every strip
// the progress becomes base + share * rows done / height.
bool writeStrips(TiffWriteSession& s, ilImage* image, int x, int y, int width, int height, int rowsPerStrip,
                 bool topFirst, bool swap, awUtil::AsyncTaskProgress* progress, float base, float share)
{
    const int strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    for (int k = 0; k < strips; ++k) {
        const int first = k * rowsPerStrip;
        const int rows = std::min(rowsPerStrip, height - first);
        std::uint8_t* buffer = s.strip(width, rows);
        const int imageRow = topFirst ? y + height - first - rows : y + first;
        if (image->getTile3D(x, imageRow, 0, width, rows, 1, buffer) != ilStatusOK) {
            // A page lost from the swap file must never be saved as the user's pixels.
            s.fail();
            return false;
        }
        if (topFirst)
            reverseRows(buffer, width, rows);
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows);
        if (swap)
            swapRedBlue(buffer, pixels);
        if (!s.check(TIFFWriteEncodedStrip(s.tif(), static_cast<std::uint32_t>(k), buffer,
                                           static_cast<tmsize_t>(pixels * 4))))
            return false;
        if (progress) {
            if (progress->cancelled())
                return true;
            progress->set(base + share * static_cast<float>(first + rows) / static_cast<float>(height));
        }
    }
    return true;
}

std::uint32_t packedFill(ilImage* image)
{
    const ilPixel& fill = image->getFill();
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    if (fill.getData() && fill.getType() == ilUChar)
        std::memcpy(bytes, fill.getData(), static_cast<std::size_t>(std::min(fill.getNumChans(), 4)));
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool hasAuxImage(const awPictureLayer& layer)
{
    ilSIDImage* aux = layer.aux.get();
    return aux && aux->getXsize() >= 1 && aux->getYsize() >= 1 && aux->getZsize() >= 1;
}

// A colour as the stack attributes store it: R, G, B, A bytes from the low one up.
std::uint32_t packedColour(const float rgba[4])
{
    auto byte = [](float v) {
        const float b = v * 255.0f + 0.5f;
        return b <= 0.0f ? 0u : b >= 255.0f ? 255u
                                            : static_cast<std::uint32_t>(b);
    };
    return byte(rgba[0]) | byte(rgba[1]) << 8 | byte(rgba[2]) << 16 | byte(rgba[3]) << 24;
}

awUtil::Error writeFailure(const awOS::Filename& file, int number)
{
    return awUtil::Error(awLayeredTiffIO::eWriteFailed, "Could not write \"%s\": %s", file.path().asUTF8(),
                         number ? std::strerror(number) : "the TIFF library refused the data");
}

void setText(TiffWriteSession& s, std::uint32_t tag, const char* text)
{
    if (text)
        s.check(TIFFSetField(s.tif(), tag, text));
}

} // namespace

awUtil::Error awLayeredTiffIO::writePicture(const awLayeredPicture& picture, const awOS::Filename& file,
                                            awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress)
{
    awLayeredTiffLayout::installLibraryHooks();
    ilSPMemoryImg* image0 = picture.composite.get();
    if (!image0 || image0->getWidth() < 1 || image0->getHeight() < 1 || image0->getNumChans() != 4 ||
        image0->getDataType() != ilUChar)
        return awUtil::Error(eBadPicture, "Nothing to write to \"%s\": the picture has no RGBA composite",
                             file.path().asUTF8());
    ilSPMemoryImg& composite = *image0;
    const int width = composite.getWidth(), height = composite.getHeight();
    errno = 0;
    TIFF* tif = TIFFOpen(file.path().asUTF8(), "w");
    if (!tif)
        return awUtil::Error(eCannotCreate, "Cannot create \"%s\": %s", file.path().asUTF8(),
                             std::strerror(errno ? errno : EIO));
    TiffWriteSession s(tif);
    errno = 0; // what a failing write leaves here names the cause

    // Mask and stencil layers have no place in this format.
    std::vector<const awPictureLayer*> layers;
    for (std::size_t index : picture.ordinaryLayers())
        layers.push_back(&picture.layers[index]);
    const auto auxCount =
        std::count_if(layers.begin(), layers.end(), [](const awPictureLayer* l) { return hasAuxImage(*l); });
    const bool thumbnail = static_cast<std::int64_t>(width) * height > kThumbnailPixelThreshold;
    const std::size_t subCount = layers.size() + static_cast<std::size_t>(auxCount) + (thumbnail ? 1 : 0);
    if (subCount > std::numeric_limits<std::uint16_t>::max())
        return awUtil::Error(eBadPicture, "Cannot write \"%s\": %zu layers are more than the format holds",
                             file.path().asUTF8(), layers.size());
    if (subCount > 0) {
        std::vector<toff_t> offsets(subCount, 0);
        s.check(TIFFSetField(tif, TIFFTAG_SUBIFD, static_cast<std::uint16_t>(subCount), offsets.data()));
    }

    // The main directory: the composite, top row first, and what describes the document.
    const int mainRows = height <= kStripRows ? height : kStripRows;
    setRgbaTags(s, width, height, COMPRESSION_LZW, ORIENTATION_TOPLEFT);
    s.check(TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(mainRows)));
    s.check(TIFFSetField(tif, TIFFTAG_XRESOLUTION, picture.xResolution));
    s.check(TIFFSetField(tif, TIFFTAG_YRESOLUTION, picture.yResolution));
    s.check(TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, static_cast<std::uint16_t>(picture.resolutionUnit & 0xFFFF)));
    if (metadata) {
        setText(s, TIFFTAG_DOCUMENTNAME, metadata->documentName);
        setText(s, TIFFTAG_IMAGEDESCRIPTION, metadata->imageDescription);
        setText(s, TIFFTAG_MAKE, metadata->make);
        setText(s, TIFFTAG_MODEL, metadata->model);
        setText(s, TIFFTAG_PAGENAME, metadata->pageName);
        setText(s, TIFFTAG_DATETIME, metadata->dateTime);
        setText(s, TIFFTAG_ARTIST, metadata->artist);
        setText(s, TIFFTAG_COPYRIGHT, metadata->rightsNotice);
        s.check(TIFFSetField(tif, TIFFTAG_XPOSITION, metadata->xPosition));
        s.check(TIFFSetField(tif, TIFFTAG_YPOSITION, metadata->yPosition));
        s.check(TIFFSetField(tif, TIFFTAG_PAGENUMBER, metadata->pageNumber, metadata->pageCount));
    }
    s.check(TIFFSetField(tif, TIFFTAG_SOFTWARE, AW_TIFF_SOFTWARE_TAG_11));
    // The count is that of the layer directories written, so that the reader finds them all.
    // The current layer counts among the layers written; a current mask or none gives the count.
    const awPictureLayer* current = picture.currentLayer >= 0 &&
                                            static_cast<std::size_t>(picture.currentLayer) < picture.layers.size()
                                        ? &picture.layers[static_cast<std::size_t>(picture.currentLayer)]
                                        : nullptr;
    const auto found = std::find(layers.begin(), layers.end(), current);
    const int currentLayer =
        found == layers.end() ? static_cast<int>(layers.size()) : 1 + static_cast<int>(found - layers.begin());
    const std::uint32_t background = packedColour(picture.background);
    const int stackX = picture.originX, stackY = picture.originY;
    const std::string stackText =
        stackAttributes(static_cast<int>(layers.size()), currentLayer, background, thumbnail);
    s.check(TIFFSetField(tif, TIFFTAG_HOSTCOMPUTER, stackText.c_str()));
    s.check(TIFFSetField(tif, kTagLayerMetadata, stackText.c_str()));
    if (picture.metadata)
        setText(s, kTagXMLMetadata, picture.metadata->c_str());
    writeStrips(s, &composite, 0, 0, width, height, mainRows, true, false, nullptr, 0.0f, 0.0f);
    s.check(TIFFWriteDirectory(tif));

    if (thumbnail && s.ok()) {
        aw::Reference<ilSPMemoryImg> small = ResizeImg(&composite, kThumbnailSide);
        if (!small)
            return awUtil::Error(eBadPicture, "Cannot write \"%s\": its thumbnail could not be made",
                                 file.path().asUTF8());
        const int tw = small->getWidth(), th = small->getHeight();
        s.check(TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE));
        setRgbaTags(s, tw, th, COMPRESSION_LZW, ORIENTATION_TOPLEFT);
        s.check(TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(th)));
        s.check(TIFFSetField(tif, TIFFTAG_PAGENAME, "Thumbnail"));
        s.check(TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL));
        writeStrips(s, small.get(), 0, 0, tw, th, th, true, false, nullptr, 0.0f, 0.0f);
        s.check(TIFFWriteDirectory(tif));
    }

    const int layerCount = static_cast<int>(layers.size());
    const float share = layerCount >= 1 ? 1.0f / static_cast<float>(layerCount) : 0.0f;
    if (progress)
        progress->start(awUtil::AsyncTaskProgress::TaskInfo(width, height, layerCount));
    for (int j = 0; j < layerCount && s.ok(); ++j) {
        const awPictureLayer& layer = *layers[static_cast<std::size_t>(j)];
        ilImage* image = layer.pixels.get();
        if (!image || image->getNumChans() != 4) {
            s.fail();
            break;
        }
        const int ox = layer.offsetX, oy = layer.offsetY;
        const unsigned flags = layer.flags;
        const bool textLayer = (flags & ePictureLayerText) != 0;
        const ilTile b = layer.contentBounds();
        // Canvas position (x, y) of the source rectangle (sx, sy, w, h) of the image.
        std::int64_t x = static_cast<std::int64_t>(ox) + b.x + stackX;
        std::int64_t y = static_cast<std::int64_t>(oy) + b.y + stackY;
        std::int64_t sx = b.x, sy = b.y, w = b.nx, h = b.ny;
        if (!textLayer) {
            if (x < 0) {
                sx -= x;
                w += x;
                x = 0;
            }
            if (y < 0) {
                sy -= y;
                h += y;
                y = 0;
            }
            w = std::min<std::int64_t>(w, width - x);
            h = std::min<std::int64_t>(h, height - y);
        }
        if (w < 1 || h < 1) {
            x = y = 0;
            sx = sy = 0;
            w = h = 1;
        }
        if (w > std::numeric_limits<std::int32_t>::max() || h > std::numeric_limits<std::int32_t>::max()) {
            s.fail();
            break;
        }
        const bool aux = hasAuxImage(layer);
        const int rows = h <= kStripRows ? static_cast<int>(h) : kStripRows;
        setRgbaTags(s, static_cast<int>(w), static_cast<int>(h), COMPRESSION_ADOBE_DEFLATE, ORIENTATION_BOTLEFT);
        s.check(TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(rows)));
        s.check(TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL));
        const std::string attributes = layerAttributes(layer.opacity, packedFill(image), layer.visible, layer.locked,
                                                       aux, flags, layer.blendMode);
        s.check(TIFFSetField(tif, TIFFTAG_MODEL, attributes.c_str()));
        s.check(TIFFSetField(tif, kTagLayerMetadata, attributes.c_str()));
        setText(s, TIFFTAG_PAGENAME, layer.name ? layer.name->c_str() : nullptr);
        // Positions are unsigned rationals, which the library refuses to write negative: a text
        // layer reaching past the left or bottom edge stores 0 here and its position in the block.
        s.check(TIFFSetField(tif, TIFFTAG_XPOSITION, static_cast<double>(std::max<std::int64_t>(x, 0))));
        s.check(TIFFSetField(tif, TIFFTAG_YPOSITION, static_cast<double>(std::max<std::int64_t>(y, 0))));
        setText(s, kTagXMLMetadata, layer.metadata ? layer.metadata->c_str() : nullptr);
        if (textLayer && layer.text) {
            const std::vector<std::uint8_t> block =
                encodeTextBlock(*layer.text, x < 0 ? static_cast<std::int32_t>(x) : 0,
                                y < 0 ? static_cast<std::int32_t>(y) : 0, stackX, stackY);
            s.check(TIFFSetField(tif, kTagBinaryMetadata, static_cast<std::uint32_t>(block.size()), block.data()));
        }
        const std::string label = colorLabelString(layer.colorLabel);
        s.check(TIFFSetField(tif, kTagAdditionalData, label.c_str()));
        if (!writeStrips(s, image, static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(w),
                         static_cast<int>(h), rows, false, true, progress, share * static_cast<float>(j), share))
            break;
        if (progress && progress->cancelled())
            break;
        s.check(TIFFWriteDirectory(tif));

        if (aux && s.ok()) {
            ilSIDImage* auxImage = layer.aux.get();
            const int aw = auxImage->getXsize(), ah = auxImage->getYsize();
            aw::Reference<ilSPMemoryImg> copy(new ilSPMemoryImg(ilSize(aw, ah, 1, 4), ilUChar, ilInterleaved));
            if (copy->copyTile3D(0, 0, 0, aw, ah, 1, auxImage, 0, 0, 0) != ilStatusOK) {
                s.fail();
                break;
            }
            s.check(TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE));
            setRgbaTags(s, aw, ah, COMPRESSION_ADOBE_DEFLATE, ORIENTATION_BOTLEFT);
            s.check(TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL));
            if (!writeStrips(s, copy.get(), 0, 0, aw, ah, ah, false, true, nullptr, 0.0f, 0.0f))
                break;
            s.check(TIFFWriteDirectory(tif));
        }
        if (progress) {
            if (progress->cancelled())
                break;
            progress->set(share * static_cast<float>(j + 1));
        }
    }
    const bool ok = s.finish();
    if (!ok)
        return writeFailure(file, s.firstErrno());
    if (progress && !progress->cancelled())
        progress->setStatus(awUtil::AsyncTaskProgress::eSucceeded);
    return awUtil::Error();
}
