#include "awPhotoshopFileImporter.h"

#include "awFileMetadata.h"
#include "awOSFilename.h"
#include "awUtilAsyncTaskProgress.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"
#include "libPSD.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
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
bool readable(const PSDFileMeta& meta, const awPictureReadLimits& limits)
{
    return awPhotoshopFileImporter::sReadsKind(meta.depth, meta.mode) && limits.acceptsCanvas(meta.columns, meta.rows);
}

// The planes a file's merged image needs: one for grey, three for RGB; 0 when it has too few.
unsigned compositePlanes(const PSDFileMeta& meta)
{
    const unsigned wanted = meta.mode == 1 ? 1u : 3u;
    return meta.channels >= wanted && meta.channels <= 56 ? wanted : 0u;
}

awPictureBlendMode pictureBlendMode(std::uint32_t blendingType)
{
    switch (blendingType) {
    case 1:
        return ePictureBlendMultiply;
    case 8:
        return ePictureBlendScreen;
    case 10:
        return ePictureBlendOverlay;
    case 17:
        return ePictureBlendAdd;
    default:
        return ePictureBlendNormal;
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

// Every byte of the plane is 0.
bool planeClear(const awPhotoshopFileImporter::Plane& plane)
{
    return std::all_of(plane.begin(), plane.end(), [](std::uint8_t v) { return v == 0; });
}

// The columns from..to of a band of rows rows, each width words, are all transparent (alpha 0):
// nothing to write into the layer there.
bool columnsClear(const std::uint32_t* band, std::uint32_t width, std::uint32_t rows, std::uint32_t from,
                  std::uint32_t to)
{
    for (std::uint32_t j = 0; j < rows; ++j) {
        const std::uint32_t* row = band + std::size_t(j) * width;
        for (std::uint32_t x = from; x < to; ++x)
            if (row[x] >> 24 != 0)
                return false;
    }
    return true;
}

const char kCompositeName[] = "CompositeImage";

constexpr std::uint32_t fourChars(const char (&s)[5])
{
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
           std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

// A record's part in the file's layer groups. Records run bottom up: a group is a record that
// bounds its layers from below, its layers (and inner groups), then the record that opens it,
// which holds the group's name, visibility, opacity and blend mode. Neither is a layer.
enum class RecordRole { eLayer, eGroupOpening, eGroupEnd };

RecordRole roleOf(const PSDLayerMeta& record)
{
    if (record.hasSection)
        return record.sectionType == 1 || record.sectionType == 2 ? RecordRole::eGroupOpening
               : record.sectionType == 3                          ? RecordRole::eGroupEnd
                                                                  : RecordRole::eLayer;
    // Writers without divider settings mark the bounding record by its name alone; a record so
    // named that holds pixels stays a layer.
    const bool empty = record.width() == 0 || record.height() == 0 || !holdsPixels(record);
    return record.name == "</Layer group>" && empty ? RecordRole::eGroupEnd : RecordRole::eLayer;
}

// The name a person knows a PSD blend key by (the key itself when it is no known one).
std::string blendModeName(std::uint32_t key)
{
    static const struct {
        const char key[5];
        const char* name;
    } names[] = {
        {"norm", "Normal"},       {"diss", "Dissolve"},      {"dark", "Darken"},       {"mul ", "Multiply"},
        {"idiv", "Color Burn"},   {"lbrn", "Linear Burn"},   {"dkCl", "Darker Color"}, {"lite", "Lighten"},
        {"scrn", "Screen"},       {"div ", "Color Dodge"},   {"lddg", "Linear Dodge"}, {"lgCl", "Lighter Color"},
        {"over", "Overlay"},      {"sLit", "Soft Light"},    {"hLit", "Hard Light"},   {"vLit", "Vivid Light"},
        {"lLit", "Linear Light"}, {"pLit", "Pin Light"},     {"hMix", "Hard Mix"},     {"diff", "Difference"},
        {"smud", "Exclusion"},    {"fsub", "Subtract"},      {"fdiv", "Divide"},       {"hue ", "Hue"},
        {"sat ", "Saturation"},   {"colr", "Color"},         {"lum ", "Luminosity"},
    };
    for (const auto& n : names)
        if (fourChars(n.key) == key)
            return n.name;
    std::string text = "\"";
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>(key >> shift & 0xFF);
        text += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return text + "\"";
}

// Groups are not carried over: their layers come in as layers of their own. What a group does to
// them beyond hiding them (its opacity, a blend mode other than pass-through or normal) is left
// out; for a group whose layers show, that changes the picture, and the person is told.
struct GroupPass {
    std::vector<RecordRole> roles;   // per record
    std::vector<bool> hiddenByGroup; // per record: a group around it is hidden
    std::string leftOut;             // what was left out, naming the groups; empty for nothing
};

// At most this many groups are named in the message; the rest are counted.
constexpr std::size_t kGroupsNamed = 5;

GroupPass passGroups(const PSDFile* file, std::uint32_t count)
{
    GroupPass pass;
    pass.roles.assign(count, RecordRole::eLayer);
    pass.hiddenByGroup.assign(count, false);
    struct Group {
        std::uint32_t index;
        const PSDLayerMeta* record;
        bool hidden;      // it or a group around it is hidden
        bool showsLayers; // a layer within it comes in visible
    };
    // The groups around the record at hand, outermost first. The walk runs top down, so a group's
    // opening record comes before its layers; a bounding record without an open group,
    // and a group never bounded (it then reaches the bottom), are tolerated.
    std::vector<Group> enclosing;
    std::vector<std::pair<std::uint32_t, std::string>> dropped; // opening record, what it drops
    const auto close = [&] {
        const Group group = enclosing.back();
        enclosing.pop_back();
        if (!enclosing.empty())
            enclosing.back().showsLayers = enclosing.back().showsLayers || group.showsLayers;
        if (!group.showsLayers)
            return;
        const PSDLayerMeta& r = *group.record;
        const std::uint32_t key = r.sectionSignature == fourChars("8BIM") ? r.sectionKey : r.blendKey;
        std::string what;
        if (r.opacity != 255)
            what = "opacity " + std::to_string((r.opacity * 100 + 127) / 255) + " %";
        if (key != fourChars("pass") && key != fourChars("norm"))
            what += (what.empty() ? "" : ", ") + std::string("blend mode ") + blendModeName(key);
        if (!what.empty())
            dropped.emplace_back(group.index, "the group \"" + r.name + "\" (" + what + ")");
    };
    for (std::uint32_t i = count; i-- > 0;) {
        const PSDLayerMeta* record = PSDGetLayerMeta(file, i);
        if (!record)
            continue;
        const bool aroundHidden = !enclosing.empty() && enclosing.back().hidden;
        const bool hidden = aroundHidden || (record->flags & 0x02) != 0;
        switch (pass.roles[i] = roleOf(*record)) {
        case RecordRole::eGroupOpening:
            enclosing.push_back({i, record, hidden, false});
            break;
        case RecordRole::eGroupEnd:
            if (!enclosing.empty())
                close();
            break;
        case RecordRole::eLayer:
            pass.hiddenByGroup[i] = aroundHidden;
            if (!hidden && !enclosing.empty() && record->width() != 0 && record->height() != 0 && holdsPixels(*record))
                enclosing.back().showsLayers = true;
            break;
        }
    }
    while (!enclosing.empty())
        close();
    // Named top first, as a layer panel lists them.
    std::sort(dropped.begin(), dropped.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (dropped.empty())
        return pass;
    pass.leftOut = "Left out: ";
    for (std::size_t i = 0; i < dropped.size() && i < kGroupsNamed; ++i)
        pass.leftOut += (i ? ", " : "") + dropped[i].second;
    if (dropped.size() > kGroupsNamed)
        pass.leftOut += ", and " + std::to_string(dropped.size() - kGroupsNamed) + " more groups";
    pass.leftOut += ".";
    return pass;
}

} // namespace

awPhotoshopFileImporter::~awPhotoshopFileImporter() = default;

awUtil::Error awPhotoshopFileImporter::readPicture(const awOS::Filename& path, awLayeredPicture& picture,
                                                   awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress,
                                                   const awPictureReadLimits& limits)
{
    picture = awLayeredPicture();
    m_layers.clear();
    m_layerCount = 0;
    m_leftOut.clear();
    const char* name = path.path().asUTF8();
    PSDHandle file = openForReading(path);
    if (!file)
        return awUtil::Error(eCannotOpen, "Cannot open \"%s\": it cannot be read as a PSD file", name);
    const PSDFileMeta& meta = *PSDGetFileMeta(file.get());
    if (!readable(meta, limits))
        return awUtil::Error(eNotReadable,
                             "Cannot open \"%s\": only 8-bit grey or RGB files within the canvas limits are read "
                             "(this one: %u bits, mode %u, %u by %u pixels)",
                             name, static_cast<unsigned>(meta.depth), static_cast<unsigned>(meta.mode),
                             static_cast<unsigned>(meta.columns), static_cast<unsigned>(meta.rows));
    m_width = meta.columns;
    m_height = meta.rows;
    m_layerCount = meta.layerCount;
    if (meta.layerCount > kMaxLayers)
        return awUtil::Error(eNotReadable, "Cannot open \"%s\": it has %u layers, more than %s, the most read", name,
                             static_cast<unsigned>(meta.layerCount), kMaxLayersText);
    std::uint64_t layerPixels = 0;
    const GroupPass groups = passGroups(file.get(), meta.layerCount);

    // Every layer is checked before any is read.
    for (std::uint32_t i = 0; i < meta.layerCount; ++i) {
        const PSDLayerMeta* record = PSDGetLayerMeta(file.get(), i);
        if (!record)
            return awUtil::Error(eDamaged, "Cannot open \"%s\": layer record %u cannot be read", name, i + 1);
        if (groups.roles[i] != RecordRole::eLayer)
            continue;
        const std::int64_t w = record->width(), h = record->height();
        const bool empty = w == 0 || h == 0;
        if (!empty && !limits.acceptsCanvas(w, h))
            return awUtil::Error(eNotReadable, "Cannot open \"%s\": layer %u is beyond the canvas limits", name,
                                 i + 1);
        layerPixels += empty || !holdsPixels(*record) ? 0 : std::uint64_t(w) * std::uint64_t(h);
        if (layerPixels > kMaxLayerPixels)
            return awUtil::Error(eNotReadable,
                                 "Cannot open \"%s\": its layers hold more than %s pixels together (%d canvases of "
                                 "the largest size), the most read",
                                 name, kMaxLayerPixelsText, kMaxLayerCanvases);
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
        layer->hiddenByGroup = groups.hiddenByGroup[i];
        layer->width = static_cast<std::uint32_t>(empty ? 0 : w);
        layer->height = static_cast<std::uint32_t>(empty ? 0 : h);
        m_layers.push_back(std::move(layer));
    }
    if (m_layers.empty()) {
        // A flattened file: its merged image becomes one opaque layer.
        const unsigned planes = compositePlanes(meta);
        if (!planes)
            return awUtil::Error(eNotReadable, "Cannot open \"%s\": its merged image has too few channels", name);
        const std::size_t planeBytes = std::size_t(m_width) * m_height;
        Plane buffer(planeBytes * planes);
        if (!PSDReadCompositeImageData(file.get(), m_width, m_height, buffer.data(), buffer.size()))
            return awUtil::Error(eDamaged, "Cannot open \"%s\": its merged image cannot be decoded", name);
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
    picture.width = static_cast<std::int32_t>(m_width);
    picture.height = static_cast<std::int32_t>(m_height);
    picture.resolutionUnit = meta.GetResUnit() + 1;
    picture.xResolution = meta.GetXResolution();
    picture.yResolution = meta.GetYResolution();
    const std::size_t count = m_layers.size();
    if (progress)
        progress->start(awUtil::AsyncTaskProgress::TaskInfo(static_cast<std::int32_t>(m_width),
                                                            static_cast<std::int32_t>(m_height),
                                                            static_cast<std::int32_t>(count)));
    const auto cancelled = [progress] { return progress && progress->cancelled(); };
    std::vector<std::uint32_t> band;
    // The planes of the layer before, kept for the next: their memory is reused, not asked of
    // the system again for every layer (fresh memory costs a fault a page).
    Plane spare[4];
    const auto failed = [&](awUtil::Error error) {
        m_layers.clear();
        picture = awLayeredPicture();
        return error;
    };
    for (std::size_t k = 0; k < count; ++k) {
        if (cancelled())
            return failed(awUtil::Error(eCancelled, "The opening of \"%s\" was cancelled", name));
        ImportedLayer& layer = *m_layers[k];
        const PSDLayerMeta* record = layer.name == kCompositeName ? nullptr : PSDGetLayerMeta(file.get(), layer.recordIndex);
        Plane* const planes[4] = {&layer.transparency, &layer.red, &layer.green, &layer.blue};
        if (record) {
            for (int i = 0; i < 4; ++i) {
                planes[i]->swap(spare[i]);
                planes[i]->clear();
            }
        }
        std::size_t pixels = record && !holdsPixels(*record) ? 0 : std::size_t(layer.width) * layer.height;
        if (record && pixels) {
            // The transparency first: a layer it leaves wholly transparent holds no pixels, and
            // its colour planes (each the layer's size however few bytes store them) are not
            // decoded at all.
            std::vector<std::uint16_t> order;
            for (std::uint16_t c = 0; c < record->channelCount; ++c)
                if (record->channels[c].id == -1)
                    order.insert(order.begin(), c);
                else
                    order.push_back(c);
            for (const std::uint16_t c : order) {
                Plane* plane = nullptr;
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
                if (!PSDReadChannelImageData(file.get(), layer.recordIndex, c, plane->data(), pixels))
                    return failed(awUtil::Error(eDamaged, "Cannot open \"%s\": the data of layer %u cannot be decoded",
                                                name, layer.recordIndex + 1));
                if (plane == &layer.transparency && planeClear(layer.transparency)) {
                    pixels = 0;
                    break;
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
            const Plane& grey = !layer.blue.empty()    ? layer.blue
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
            if (y < INT_MIN || y > INT_MAX)
                return failed(awUtil::Error(eDamaged, "Cannot open \"%s\": layer %u lies beyond the canvas plane",
                                            name, layer.recordIndex + 1));
            // Written a page column at a time, and transparent columns are left out: the layer
            // keeps pages only where it has pixels (a transparent pixel reads as the clear fill).
            const auto pageSide = static_cast<std::int64_t>(ilSmartImage::kPageSide);
            for (std::uint32_t from = 0; from < layer.width;) {
                const std::int64_t x = std::int64_t(layer.left) + from;
                const std::int64_t pageEnd = (x >= 0 ? x / pageSide : (x - pageSide + 1) / pageSide) * pageSide + pageSide;
                const auto to = static_cast<std::uint32_t>(std::min<std::int64_t>(layer.width, from + (pageEnd - x)));
                if ((!a || !columnsClear(band.data(), layer.width, rows, from, to)) &&
                    image->setSubTile3D(static_cast<int>(x), static_cast<int>(y), 0, static_cast<int>(to - from),
                                        static_cast<int>(rows), 1, band.data(), layer.left, static_cast<int>(y), 0,
                                        static_cast<int>(layer.width), static_cast<int>(rows), 1) != ilStatusOK)
                    return failed(awUtil::Error(eDamaged, "Cannot open \"%s\": layer %u lies beyond the canvas plane",
                                                name, layer.recordIndex + 1));
                from = to;
            }
            if (progress && n + 1 < bands) {
                if (progress->cancelled())
                    return failed(awUtil::Error(eCancelled, "The opening of \"%s\" was cancelled", name));
                progress->set((static_cast<float>(k) + static_cast<float>(n + 1) / static_cast<float>(bands)) /
                              static_cast<float>(count));
            }
        }
        awPictureLayer out;
        out.pixels = image;
        out.opacity = layer.opacity;
        if (record) {
            out.visible = (record->flags & 0x02) == 0 && !layer.hiddenByGroup;
            out.locked = (record->flags & 0x01) != 0;
            out.colorLabel = static_cast<std::int32_t>(record->colorLabel);
        }
        out.blendMode = pictureBlendMode(layer.blendingType);
        out.name = layer.name;
        picture.layers.push_back(std::move(out));
        for (int i = 0; i < 4; ++i) {
            spare[i].swap(*planes[i]);
            *planes[i] = Plane();
        }
        if (progress && !progress->cancelled())
            progress->set(static_cast<float>(k + 1) / static_cast<float>(count));
    }
    file.reset();
    m_layers.clear();
    m_leftOut = groups.leftOut;
    if (progress)
        progress->setStatus(awUtil::AsyncTaskProgress::eSucceeded);
    return awUtil::Error();
}

void awPhotoshopFileImporter::getPSDImageSize(const awOS::Filename& path, int& width, int& height)
{
    PSDHandle file = openForReading(path);
    if (!file || !readable(*PSDGetFileMeta(file.get()), awPictureReadLimits::sProcess()))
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
    if (!readable(meta, awPictureReadLimits::sProcess()) || !planes)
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
