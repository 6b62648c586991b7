#include "awPhotoshopFileImporter.h"

#include "LayerStack.h"
#include "PaintManager.h"
#include "awPsdCurrentStack.h"
#include "awFileMetadata.h"
#include "awLayerLoadScope.h"
#include "awOSFilename.h"
#include "awUtilAsyncTaskProgress.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"
#include "libPSD.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <string>

using namespace vrnh::libPSD;

namespace {

struct FileCloser {
    void operator()(PSDFile* file) const { PSDClose(file); }
};
using PSDHandle = std::unique_ptr<PSDFile, FileCloser>;

PSDHandle openForReading(const awOS::Filename& path)
{
    const std::string name = path.path().asUTF8();
    PSDHandle file(PSDOpen(name.c_str(), false));
    if (file && PSDGetLastError(file.get()) != kPSDNoError)
        file.reset();
    return file;
}

// The files this importer reads: 8 bits per sample, grey or RGB, a canvas the engine can hold.
bool readable(const PSDFileMeta& meta)
{
    return meta.depth == 8 && (meta.mode == 1 || meta.mode == 3) && meta.columns <= INT_MAX &&
           meta.rows <= INT_MAX &&
           PaintCore.isValidSize(static_cast<int>(meta.columns), static_cast<int>(meta.rows));
}

// The planes a file's merged image needs: one for grey, three for RGB; 0 when it has too few.
unsigned compositePlanes(const PSDFileMeta& meta)
{
    const unsigned wanted = meta.mode == 1 ? 1u : 3u;
    return meta.channels >= wanted && meta.channels <= 56 ? wanted : 0u;
}

PSDBlendMode engineBlendMode(std::uint32_t blendingType)
{
    switch (blendingType) {
    case 1:
        return kPSDMultiply;
    case 8:
        return kPSDScreen;
    case 10:
        return kPSDOverlay;
    case 17:
        return kPSDAdd;
    default:
        return kPSDNormal;
    }
}


// A channel of no bytes reads as all zeros. A layer whose transparency is such a channel, or
// whose every channel is (or that has none), holds no pixels whatever its rectangle claims: it
// comes in empty, so that a file of a few bytes a layer cannot make the engine paint and keep
// gigabytes of them.
bool holdsPixels(const PSDLayerMeta& record)
{
    bool data = false;
    for (const ChannelInfo& c : record.channels) {
        if (c.id == -1 && c.length == 0)
            return false;
        data = data || (c.id >= -1 && c.id <= 2 && c.length != 0);
    }
    return data;
}

// The band's pixels are all clear: nothing to write into the layer.
bool bandClear(const std::uint32_t* band, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (band[i] != 0)
            return false;
    return true;
}

const char kCompositeName[] = "CompositeImage";

} // namespace

awPhotoshopFileImporter::~awPhotoshopFileImporter() = default;

ilSize awPhotoshopFileImporter::openPSDImage(const awOS::Filename& path, int stack, bool& layersLoaded,
                                             awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress)
{
    layersLoaded = false;
    m_layers.clear();
    m_layerCount = 0;
    awPsdCurrentStack current(stack);
    PSDHandle file = openForReading(path);
    if (!file)
        return {};
    const PSDFileMeta& meta = *PSDGetFileMeta(file.get());
    if (!readable(meta))
        return {};
    m_width = meta.columns;
    m_height = meta.rows;
    m_layerCount = meta.layerCount;

    // Every layer is checked before the stack is touched: a refused file leaves it as it was.
    for (std::uint32_t i = 0; i < meta.layerCount; ++i) {
        const PSDLayerMeta* record = PSDGetLayerMeta(file.get(), i);
        if (!record)
            return {};
        const std::int64_t w = record->width(), h = record->height();
        const bool empty = w == 0 || h == 0;
        if (!empty && (w > INT_MAX || h > INT_MAX || !PaintCore.isValidSize(static_cast<int>(w), static_cast<int>(h))))
            return {};
        auto layer = std::make_unique<ImportedLayer>();
        layer->channelCount = record->channelCount;
        layer->name = record->name.c_str();
        layer->blendingType = static_cast<std::uint32_t>(record->getBlendingType());
        layer->top = record->top;
        layer->left = record->left;
        layer->bottom = record->bottom;
        layer->right = record->right;
        layer->opacity = static_cast<float>(record->opacity / 255.0);
        layer->recordIndex = i;
        layer->width = static_cast<std::uint32_t>(empty ? 0 : w);
        layer->height = static_cast<std::uint32_t>(empty ? 0 : h);
        m_layers.push_back(std::move(layer));
    }
    if (m_layers.empty()) {
        // A flattened file: its merged image becomes one opaque layer.
        const unsigned planes = compositePlanes(meta);
        if (!planes)
            return {};
        const std::size_t planeBytes = std::size_t(m_width) * m_height;
        std::vector<std::uint8_t> buffer(planeBytes * planes);
        if (!PSDReadCompositeImageData(file.get(), m_width, m_height, buffer.data(), buffer.size()))
            return {};
        auto layer = std::make_unique<ImportedLayer>();
        layer->channelCount = meta.channels;
        layer->name = kCompositeName;
        layer->bottom = static_cast<std::int32_t>(m_height);
        layer->right = static_cast<std::int32_t>(m_width);
        layer->width = m_width;
        layer->height = m_height;
        layer->red.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(planeBytes));
        if (planes == 3) {
            layer->green.assign(buffer.begin() + static_cast<std::ptrdiff_t>(planeBytes),
                                buffer.begin() + static_cast<std::ptrdiff_t>(2 * planeBytes));
            layer->blue.assign(buffer.begin() + static_cast<std::ptrdiff_t>(2 * planeBytes), buffer.end());
        }
        m_layers.push_back(std::move(layer));
    }

    if (metadata) {
        metadata->reset();
        metadata->resolutionUnit = meta.GetResUnit() + 1;
        metadata->xResolution = meta.GetXResolution();
        metadata->yResolution = meta.GetYResolution();
    }
    PaintCore.DeleteAllLayers(stack);
    const std::size_t count = m_layers.size();
    if (progress)
        progress->start(awUtil::AsyncTaskProgress::TaskInfo(static_cast<std::int32_t>(m_width),
                                                            static_cast<std::int32_t>(m_height),
                                                            static_cast<std::int32_t>(count)));
    const auto cancelled = [progress] { return progress && progress->cancelled(); };
    std::vector<std::uint32_t> band;
    // Ended after the last layer, before the stack is shown.
    std::optional<awLayerLoadScope> loading(std::in_place, stack);
    for (std::size_t k = 0; k < count && !cancelled(); ++k) {
        ImportedLayer& layer = *m_layers[k];
        const PSDLayerMeta* record = layer.name == kCompositeName ? nullptr : PSDGetLayerMeta(file.get(), layer.recordIndex);
        const std::size_t pixels = record && !holdsPixels(*record) ? 0 : std::size_t(layer.width) * layer.height;
        if (record && pixels) {
            for (std::uint16_t c = 0; c < record->channelCount; ++c) {
                std::vector<std::uint8_t>* plane = nullptr;
                switch (record->channels[c].id) {
                case -1:
                    plane = &layer.transparency;
                    break;
                case 0:
                    plane = &layer.red;
                    break;
                case 1:
                    plane = &layer.green;
                    break;
                case 2:
                    plane = &layer.blue;
                    break;
                default:
                    continue;
                }
                plane->assign(pixels, 0);
                if (!PSDReadChannelImageData(file.get(), layer.recordIndex, c, plane->data(), pixels)) {
                    m_layers.clear();
                    layersLoaded = false;
                    return {};
                }
            }
        }

        // Colours: the three planes, or grey from one of them; a layer with transparency only is
        // black under it.
        const std::uint8_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!layer.red.empty() && !layer.green.empty() && !layer.blue.empty()) {
            r = layer.red.data();
            g = layer.green.data();
            b = layer.blue.data();
        } else {
            const std::vector<std::uint8_t>& grey = !layer.blue.empty()    ? layer.blue
                                                    : !layer.green.empty() ? layer.green
                                                                           : layer.red;
            if (!grey.empty())
                r = g = b = grey.data();
        }
        std::vector<std::uint8_t> black;
        if (!r && pixels) {
            black.assign(layer.width, 0);
        }
        const std::uint8_t* a = layer.transparency.empty() ? nullptr : layer.transparency.data();

        const std::uint8_t clear[4] = {0, 0, 0, 0};
        aw::Reference<ilSmartImage> image(new ilSmartImage(ilPixel(ilUChar, 4, clear)));
        const std::uint32_t bands = (layer.height + kBandRows - 1) / kBandRows;
        band.resize(std::size_t(layer.width) * kBandRows);
        bool stopped = false;
        for (std::uint32_t n = 0; n < bands && pixels; ++n) {
            const std::uint32_t rows = std::min(kBandRows, layer.height - n * kBandRows);
            // Band rows go bottom up: the band's row j is the file's row height - 1 - (n x 128 + j).
            for (std::uint32_t j = 0; j < rows; ++j) {
                const std::size_t at = std::size_t(layer.height - 1 - (n * kBandRows + j)) * layer.width;
                const auto plane = [&](const std::uint8_t* p) { return p ? p + at : black.data(); };
                PSDInterleaveImageData(static_cast<int>(layer.width), plane(r), plane(g), plane(b), a ? a + at : nullptr,
                                       band.data() + std::size_t(j) * layer.width, m_premultiply);
            }
            const std::int64_t y = std::int64_t(m_height) - layer.bottom + std::int64_t(n) * kBandRows;
            // Clear bands are left out: the layer keeps pages only where it has pixels.
            const bool clear = a && bandClear(band.data(), std::size_t(layer.width) * rows);
            if (y < INT_MIN || y > INT_MAX ||
                (!clear && image->setTile3D(layer.left, static_cast<int>(y), 0, static_cast<int>(layer.width),
                                 static_cast<int>(rows), 1, band.data()) != ilStatusOK)) {
                m_layers.clear();
                layersLoaded = false;
                return {};
            }
            if (progress && n + 1 < bands) {
                if (progress->cancelled()) {
                    stopped = true;
                    break;
                }
                progress->set((static_cast<float>(k) + static_cast<float>(n + 1) / static_cast<float>(bands)) /
                              static_cast<float>(count));
            }
        }
        if (stopped)
            break;

        void* handle = PaintCore.AddLayer(image.get(), nullptr, false, true, true, stack, false, 0, 0, -2, false,
                                          false, true);
        LayerStack* target = PaintCore.GetLayerStack(PaintCore.GetCurrentLayerStack());
        const int index = target ? target->GetLayerIndex(handle) : -1;
        if (index < 1) {
            m_layers.clear();
            layersLoaded = false;
            return {};
        }
        layersLoaded = true;
        PaintCore.SetLayerOpacity(layer.opacity, index, stack);
        if (record) {
            PaintCore.SetLayerActive((record->flags & 0x02) == 0, index, stack, 1);
            PaintCore.SetLayerLocked((record->flags & 0x01) != 0, index, stack);
            PaintCore.SetLayerColorLabel(static_cast<LayerColorLabel>(record->colorLabel), index, stack);
        }
        PaintCore.SetLayerBlendMode(engineBlendMode(layer.blendingType), handle, stack);
        PaintCore.SetLayerName(layer.name, index, stack);
        layer.red = {};
        layer.green = {};
        layer.blue = {};
        layer.transparency = {};
        if (progress && !progress->cancelled())
            progress->set(static_cast<float>(k + 1) / static_cast<float>(count));
    }
    file.reset();
    loading.reset();
    if (!cancelled()) {
        PaintCore.SetCurrentLayer(0, stack, true, false);
        PaintCore.ForceUpdate();
        if (progress)
            progress->setStatus(awUtil::AsyncTaskProgress::eSucceeded);
    }
    m_layers.clear();
    return ilSize(static_cast<std::int32_t>(m_width), static_cast<std::int32_t>(m_height), 1, 4);
}

void awPhotoshopFileImporter::getPSDImageSize(const awOS::Filename& path, int& width, int& height)
{
    PSDHandle file = openForReading(path);
    if (!file || !readable(*PSDGetFileMeta(file.get())))
        return;
    width = static_cast<int>(PSDGetFileMeta(file.get())->columns);
    height = static_cast<int>(PSDGetFileMeta(file.get())->rows);
}

aw::Reference<ilSPMemoryImg> awPhotoshopFileImporter::readFlattenedImage(const awOS::Filename& path,
                                                                         awString::CString&, awFileMetadata*)
{
    PSDHandle file = openForReading(path);
    if (!file)
        return nullptr;
    const PSDFileMeta& meta = *PSDGetFileMeta(file.get());
    const unsigned planes = compositePlanes(meta);
    if (!readable(meta) || !planes)
        return nullptr;
    const std::uint32_t width = meta.columns, height = meta.rows;
    const std::size_t planeBytes = std::size_t(width) * height;
    std::vector<std::uint8_t> buffer(planeBytes * planes);
    if (!PSDReadCompositeImageData(file.get(), width, height, buffer.data(), buffer.size()))
        return nullptr;
    aw::Reference<ilSPMemoryImg> image(
        new ilSPMemoryImg(ilSize(static_cast<int>(width), static_cast<int>(height), 1, 4), ilUChar, ilInterleaved));
    auto* out = static_cast<std::uint8_t*>(image->getDataPtr());
    if (!out)
        return nullptr;
    const std::uint8_t* red = buffer.data();
    const std::uint8_t* green = planes == 3 ? red + planeBytes : red;
    const std::uint8_t* blue = planes == 3 ? red + 2 * planeBytes : red;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::size_t from = std::size_t(height - 1 - y) * width; // rows bottom first
        std::uint8_t* p = out + std::size_t(y) * width * 4;
        for (std::uint32_t x = 0; x < width; ++x, p += 4) {
            p[0] = red[from + x];
            p[1] = green[from + x];
            p[2] = blue[from + x];
            p[3] = 255;
        }
    }
    return image;
}
