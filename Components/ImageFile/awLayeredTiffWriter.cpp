// The layered TIFF writer: the composite in the main directory, then as its sub-directories the
// thumbnail (large drawings only) and each layer bottom up, each followed by its auxiliary image.
#include "Layer.h"
#include "LayerImagesImpl.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "awFileMetadata.h"
#include "awLayeredTiffIO.h"
#include "awLayeredTiffLayout.h"
#include "awOSFilename.h"
#include "awUtilAsyncTaskProgress.h"
#include "ilSPMemoryImg.h"

#include <tiffio.h>

#include <algorithm>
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
    // Records a library call's result: 0 (or -1 for strips) is a failure that fails the save.
    bool check(long long result)
    {
        if (result <= 0)
            m_ok = false;
        return result > 0;
    }
    void fail() { m_ok = false; }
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
        check(TIFFFlush(m_tif));
        TIFFClose(m_tif);
        m_tif = nullptr;
        return m_ok;
    }

private:
    TIFF* m_tif;
    bool m_ok = true;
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

bool hasAuxImage(Layer* layer)
{
    ilSIDImage* aux = layer->GetAuxImage();
    return aux && aux->getXsize() >= 1 && aux->getYsize() >= 1 && aux->getZsize() >= 1;
}

void setText(TiffWriteSession& s, std::uint32_t tag, const char* text)
{
    if (text)
        s.check(TIFFSetField(s.tif(), tag, text));
}

} // namespace

bool awLayeredTiffIO::saveTiffImg(ilSPMemoryImg& composite, const awOS::Filename& file, int slot,
                                  awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress)
{
    LayerStack* stack = PaintCore.LayerStackFromHandle(slot);
    awLayeredTiffLayout::installLibraryHooks();
    const int width = composite.getWidth(), height = composite.getHeight();
    if (width < 1 || height < 1 || composite.getNumChans() != 4 || composite.getDataType() != ilUChar)
        return false;
    TIFF* tif = TIFFOpen(file.path().asUTF8(), "w");
    if (!tif)
        return false;
    TiffWriteSession s(tif);

    const std::vector<Layer*> layers = layersToSave(slot);
    const auto auxCount = std::count_if(layers.begin(), layers.end(), hasAuxImage);
    const bool thumbnail = static_cast<std::int64_t>(width) * height > kThumbnailPixelThreshold;
    const std::size_t subCount = layers.size() + static_cast<std::size_t>(auxCount) + (thumbnail ? 1 : 0);
    if (subCount > std::numeric_limits<std::uint16_t>::max())
        return false;
    if (subCount > 0) {
        std::vector<toff_t> offsets(subCount, 0);
        s.check(TIFFSetField(tif, TIFFTAG_SUBIFD, static_cast<std::uint16_t>(subCount), offsets.data()));
    }

    // The main directory: the composite, top row first, and what describes the document.
    const int mainRows = height <= kStripRows ? height : kStripRows;
    setRgbaTags(s, width, height, COMPRESSION_LZW, ORIENTATION_TOPLEFT);
    s.check(TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(mainRows)));
    s.check(TIFFSetField(tif, TIFFTAG_XRESOLUTION, metadata ? metadata->xResolution : 100.0));
    s.check(TIFFSetField(tif, TIFFTAG_YRESOLUTION, metadata ? metadata->yResolution : 100.0));
    s.check(TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT,
                         metadata ? static_cast<std::uint16_t>(metadata->resolutionUnit & 0xFFFF) : RESUNIT_INCH));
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
    int currentLayer = 0;
    std::uint32_t background = 0;
    int stackX = 0, stackY = 0;
    if (stack) {
        const auto current = std::find(layers.begin(), layers.end(), stack->GetCurrentLayerPtr());
        currentLayer = current == layers.end() ? static_cast<int>(layers.size()) : 1 + static_cast<int>(current - layers.begin());
        const PaintColor bg = stack->GetBackgroundColor();
        auto byte = [](float v) {
            const float b = v * 255.0f + 0.5f;
            return b <= 0.0f ? 0u : b >= 255.0f ? 255u
                                                : static_cast<std::uint32_t>(b);
        };
        background = byte(bg.r) | byte(bg.g) << 8 | byte(bg.b) << 16 | byte(bg.a) << 24;
        stack->GetLayerStackOffset(stackX, stackY);
    }
    const std::string stackText =
        stackAttributes(static_cast<int>(layers.size()), currentLayer, background, thumbnail);
    s.check(TIFFSetField(tif, TIFFTAG_HOSTCOMPUTER, stackText.c_str()));
    s.check(TIFFSetField(tif, kTagLayerMetadata, stackText.c_str()));
    if (stack)
        setText(s, kTagXMLMetadata, stack->GetLayerStackMetadata());
    writeStrips(s, &composite, 0, 0, width, height, mainRows, true, false, nullptr, 0.0f, 0.0f);
    s.check(TIFFWriteDirectory(tif));

    if (thumbnail && s.ok()) {
        aw::Reference<ilSPMemoryImg> small = ResizeImg(&composite, kThumbnailSide);
        if (!small)
            return false;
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
        Layer* layer = layers[static_cast<std::size_t>(j)];
        ilImage* image = layer->GetImage();
        if (!image || image->getNumChans() != 4) {
            s.fail();
            break;
        }
        int ox = 0, oy = 0;
        layer->GetOffset(ox, oy);
        const unsigned flags = layer->GetLayerFlags();
        const bool textLayer = (flags & eLayerText) != 0;
        LayerImagesImpl::tryShrink(image, false);
        const ilTile b = LayerImagesImpl::bounds(image);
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
        const std::string attributes = layerAttributes(layer->GetOpacity(), packedFill(image), layer->IsVisible(),
                                                       layer->IsLocked(), aux, flags, layer->GetLayerBlendMode());
        s.check(TIFFSetField(tif, TIFFTAG_MODEL, attributes.c_str()));
        s.check(TIFFSetField(tif, kTagLayerMetadata, attributes.c_str()));
        setText(s, TIFFTAG_PAGENAME, layer->GetLayerName());
        // Positions are unsigned rationals, which the library refuses to write negative: a text
        // layer reaching past the left or bottom edge stores 0 here and its position in the block.
        s.check(TIFFSetField(tif, TIFFTAG_XPOSITION, static_cast<double>(std::max<std::int64_t>(x, 0))));
        s.check(TIFFSetField(tif, TIFFTAG_YPOSITION, static_cast<double>(std::max<std::int64_t>(y, 0))));
        setText(s, kTagXMLMetadata, layer->GetMetadata());
        if (textLayer && layer->GetTextObject()) {
            const std::vector<std::uint8_t> block =
                encodeTextBlock(*layer->GetTextObject(), x < 0 ? static_cast<std::int32_t>(x) : 0,
                                y < 0 ? static_cast<std::int32_t>(y) : 0, stackX, stackY);
            s.check(TIFFSetField(tif, kTagBinaryMetadata, static_cast<std::uint32_t>(block.size()), block.data()));
        }
        const std::string label = colorLabelString(layer->GetLayerColorLabel());
        s.check(TIFFSetField(tif, kTagAdditionalData, label.c_str()));
        if (!writeStrips(s, image, static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(w),
                         static_cast<int>(h), rows, false, true, progress, share * static_cast<float>(j), share))
            break;
        if (progress && progress->cancelled())
            break;
        s.check(TIFFWriteDirectory(tif));

        if (aux && s.ok()) {
            ilSIDImage* auxImage = layer->GetAuxImage();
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
    if (progress && ok && !progress->cancelled())
        progress->setStatus(awUtil::AsyncTaskProgress::eSucceeded);
    return ok;
}
