#include "TpBrushPictures.h"

#include "TpBrushPresetEngine.h"
#include "TpBrushPresetIconManager.h"
#include "TpBrushPresets.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace {

using P = awBrushPreset;

// A stable number from a name, so each picture has its own look and a rebuild draws it alike.
std::uint32_t nameHash(const std::string& name)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    return h;
}

// A small deterministic generator (xorshift) for bristles and grain.
struct Noise {
    std::uint32_t state;
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 1u) {}
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state & 0xFFFFFFu) / 16777216.0f;
    }
};

std::uint32_t rgba(int r, int g, int b, int a)
{
    const auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    return c(r) | (c(g) << 8) | (c(b) << 16) | (c(a) << 24);
}

TpPicture blank(const std::string& name, int size)
{
    TpPicture picture;
    picture.name = name;
    picture.width = picture.height = size;
    picture.pixels.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0u);
    return picture;
}

// "name.png" -> "name@2x.png" at scale 2.
std::string scaled(const std::string& name, int scale)
{
    if (scale != 2)
        return name;
    std::string result = name;
    result.insert(result.rfind('.'), "@2x");
    return result;
}

// A tip shape or paper: a cluster of soft bristle marks seeded by the name, grey on black.
TpPicture drawTexture(const std::string& name)
{
    constexpr int kSize = 64;
    TpPicture picture = blank(name, kSize);
    std::vector<float> value(static_cast<std::size_t>(kSize * kSize), 0.0f);
    Noise noise(nameHash(name));
    const int bristles = 12 + static_cast<int>(noise.next() * 40);
    const float spread = 0.25f + noise.next() * 0.2f;
    for (int b = 0; b < bristles; ++b) {
        const float cx = 32 + (noise.next() - 0.5f) * 2 * spread * kSize;
        const float cy = 32 + (noise.next() - 0.5f) * 2 * spread * kSize;
        const float r = 2 + noise.next() * 7;
        const float strength = 0.4f + noise.next() * 0.6f;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
                if (d < 1)
                    value[static_cast<std::size_t>(y * kSize + x)] += strength * (1 - d * d);
            }
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        const int v = static_cast<int>(std::min(1.0f, value[i]) * 255.0f + 0.5f);
        picture.pixels[i] = rgba(v, v, v, 255);
    }
    return picture;
}

// The colour of a media type's icons.
void mediaColour(int media, int& r, int& g, int& b)
{
    static const int colours[][3] = {
        {60, 60, 70},   {30, 60, 160}, {170, 60, 40},  {90, 120, 200}, {40, 150, 90}, {150, 110, 80},
        {200, 80, 120}, {30, 30, 30},  {90, 40, 150},  {220, 140, 170}, {40, 120, 180}, {40, 100, 160},
        {120, 140, 160}, {160, 140, 60}, {230, 90, 40}, {230, 170, 30}, {60, 170, 60}, {40, 140, 200},
        {50, 50, 50},   {70, 70, 70},  {140, 100, 60}, {190, 80, 60},  {130, 150, 170}, {120, 90, 170},
    };
    const int i = media >= 0 && media < static_cast<int>(std::size(colours)) ? media : 0;
    r = colours[i][0];
    g = colours[i][1];
    b = colours[i][2];
}

// An icon: a rounded tile and a stroke across it whose width and slant follow the name; state 1
// is hovered (lighter tile), 2 pressed (darker).
TpPicture drawIcon(const std::string& fileName, const std::string& base, int media, int size, int state)
{
    TpPicture picture = blank(fileName, size);
    int r = 0, g = 0, b = 0;
    mediaColour(media, r, g, b);
    const int tile = state == 1 ? 245 : state == 2 ? 200 : 228;
    const std::uint32_t h = nameHash(base);
    const float width = size * (0.06f + static_cast<float>(h % 7) * 0.025f);
    const float slant = 0.3f + static_cast<float>((h >> 3) % 5) * 0.12f;
    const float corner = size * 0.18f;
    const float s = static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // Rounded-square coverage.
            const float qx = std::max(std::fabs(px - s / 2) - (s / 2 - corner - 1), 0.0f);
            const float qy = std::max(std::fabs(py - s / 2) - (s / 2 - corner - 1), 0.0f);
            const float outside = std::hypot(qx, qy) - corner;
            const float tileCover = std::clamp(0.5f - outside, 0.0f, 1.0f);
            if (tileCover <= 0)
                continue;
            // The stroke: a line from lower left to upper right, at the name's slant.
            const float t = (px - s * 0.2f) / (s * 0.6f);
            const float lineY = s * (0.75f - slant * 0.5f * std::clamp(t, 0.0f, 1.0f) * 2);
            const float d = std::fabs(py - lineY);
            const bool along = t >= 0 && t <= 1;
            const float strokeCover = along ? std::clamp(width / 2 + 0.5f - d, 0.0f, 1.0f) : 0.0f;
            const int cr = static_cast<int>(tile + (r - tile) * strokeCover);
            const int cg = static_cast<int>(tile + (g - tile) * strokeCover);
            const int cb = static_cast<int>(tile + (b - tile) * strokeCover);
            picture.pixels[static_cast<std::size_t>(y * size + x)] =
                rgba(cr, cg, cb, static_cast<int>(tileCover * 255.0f + 0.5f));
        }
    return picture;
}

// The three states of base at the scale.
void addIconStates(std::vector<TpPicture>& out, const std::string& base, int media, int size, int scale)
{
    out.push_back(drawIcon(scaled(base + ".png", scale), base, media, size * scale, 0));
    out.push_back(drawIcon(scaled(base + "_over.png", scale), base, media, size * scale, 1));
    out.push_back(drawIcon(scaled(base + "_press.png", scale), base, media, size * scale, 2));
}

std::string utf8(const awString::IString& s) { return s.asUTF8(); }

// The factory library, as a first start builds it.
const TpBrushPresets& stockLibrary()
{
    static TpBrushPresets* library = [] {
        auto* made = new TpBrushPresets;
        made->initStockBrushes();
        return made;
    }();
    return *library;
}

// Every stock brush and template, with the media type its icons are coloured by.
template <class F>
void forEachStockPreset(F visit)
{
    const TpBrushPresets& library = stockLibrary();
    for (int g = 0; g < library.getGroupCount(); ++g)
        for (int i = 0; i < library.getBrushCount(g); ++i)
            visit(*library.getGroup(g)->getBrush(i));
    for (const aw::Reference<TpBrushPreset>& t :
         {library.syntheticPaintDefault(), library.smudgeDefault(), library.colorlessBlenderDefault()})
        if (t)
            visit(*t);
}

bool writeIfChanged(const std::string& path, const std::string& bytes)
{
    std::ifstream existing(path, std::ios::binary);
    if (existing) {
        std::ostringstream old;
        old << existing.rdbuf();
        if (old.str() == bytes)
            return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

std::vector<std::string> TpBrushPictures::stockTextureNames()
{
    std::set<std::string> names;
    forEachStockPreset([&](const TpBrushPreset& brush) {
        if (!brush.getPreset().textureName.isEmpty())
            names.insert(utf8(brush.getPreset().textureName));
    });
    for (int media = -1; media <= 23; ++media) {
        const P preset = TpBrushPresetEngine::brushDefaultForMediaType(static_cast<P::eMediaType>(media));
        if (!preset.textureName.isEmpty())
            names.insert(utf8(preset.textureName));
    }
    for (int type = 14; type <= 19; ++type) {
        const P preset = TpBrushPresetEngine::brushDefaultForFerloType(static_cast<P::eMediaType>(type));
        if (!preset.textureName.isEmpty())
            names.insert(utf8(preset.textureName));
    }
    return {names.begin(), names.end()};
}

TpPicture TpBrushPictures::texture(const std::string& name) { return drawTexture(name); }

std::vector<TpPicture> TpBrushPictures::paletteIcons(int scale)
{
    // Base name -> media type, from every name the icon manager can answer.
    std::map<std::string, int> bases;
    for (int media = 0; media <= 23; ++media) {
        P preset;
        preset.mediaType = static_cast<P::eMediaType>(media);
        awString::IString base;
        TpBrushPresetIconManager::getBaseNameForMediaType(preset, base);
        bases.emplace(utf8(base), media);
    }
    for (int id : {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 149, 150,
                   151, 152, 153, 154, 155, 156, 157}) {
        awString::IString base;
        TpBrushPresetIconManager::getBaseNameForBrushID(id, base);
        bases.emplace(utf8(base), id < 149 ? P::eSyntheticPaint : P::eSmudge);
    }
    forEachStockPreset([&](const TpBrushPreset& brush) {
        for (const awString::IString& name : {brush.getIconBaseName(), brush.getPreset().personalizedIcon})
            if (TpBrushPresetIconManager::isResourceIconName(name))
                bases.emplace(utf8(name), brush.getPreset().mediaType);
    });
    std::vector<TpPicture> pictures;
    for (const auto& [base, media] : bases)
        if (!base.empty())
            addIconStates(pictures, base, media, 40, scale);
    return pictures;
}

std::vector<TpPicture> TpBrushPictures::modeIndicators(int scale)
{
    const struct { const char* name; int media; } indicators[] = {
        {"pencil", 0}, {"pen", 1}, {"brush", 2}, {"airbrush", 3}, {"marker", 4}, {"smear", 5},
        {"hardEraser", 6}, {"chisel", 7}, {"felt", 8}, {"softEraser", 9}, {"floodFill", 10},
        {"floodFillAll", 11}, {"brushBlur", 12}, {"brushSharpen", 13}, {"ferlo_oval", 14},
        {"ferlo_square_fine", 15}, {"ferlo_square_medium", 16}, {"ferlo_wide", 17},
        {"ferlo_multiliner", 18}, {"ferlo_multilinerSP", 19}, {"customBrush", 23},
    };
    const int size = 32 * scale;
    std::vector<TpPicture> pictures;
    for (const auto& indicator : indicators) {
        const std::string base = std::string("modeIndicator_") + indicator.name;
        pictures.push_back(drawIcon(scaled(base + ".png", scale), base, indicator.media, size, 0));
    }
    // The frame a composed icon is laid into: a light ring, open inside.
    TpPicture frame = blank(scaled("modeIndicator_outline.png", scale), size);
    const float centre = size / 2.0f;
    const float outer = size / 2.0f - 0.5f;
    const float ring = 1.5f * static_cast<float>(scale);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - centre, y + 0.5f - centre);
            const float cover = std::clamp(std::min(outer - d, d - (outer - ring)) + 0.5f, 0.0f, 1.0f);
            if (cover > 0)
                frame.pixels[static_cast<std::size_t>(y * size + x)] = rgba(250, 250, 250, static_cast<int>(cover * 255));
        }
    pictures.push_back(frame);
    return pictures;
}

std::vector<TpPicture> TpBrushPictures::libraryIcons(int scale)
{
    std::map<std::string, int> bases{{"Sample", P::eCustom}};
    forEachStockPreset([&](const TpBrushPreset& brush) {
        const awString::IString& icon = brush.getPreset().personalizedIcon;
        if (!icon.isEmpty() && !TpBrushPresetIconManager::isResourceIconName(icon))
            bases.emplace(utf8(icon), brush.getPreset().mediaType);
    });
    std::vector<TpPicture> pictures;
    for (const auto& [base, media] : bases)
        addIconStates(pictures, base, media, 40, scale);
    return pictures;
}

awUtil::Error TpBrushPictures::writeTIFF(const TpPicture& picture, const awString::IString& path)
{
    // Into memory first, so an unchanged file is not rewritten.
    const std::string target = path.asUTF8();
    const std::string scratch = target + ".part";
    TIFF* tiff = TIFFOpen(scratch.c_str(), "w");
    if (tiff == nullptr)
        return awUtil::Error(1, "Cannot write \"%s\"", target.c_str());
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(picture.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(picture.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(picture.height));
    bool ok = true;
    std::vector<unsigned char> row(static_cast<std::size_t>(picture.width) * 4u);
    for (int y = 0; y < picture.height && ok; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
            for (int c = 0; c < 4; ++c)
                row[static_cast<std::size_t>(x * 4 + c)] = static_cast<unsigned char>(p >> (8 * c));
        }
        ok = TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    TIFFClose(tiff);
    std::ifstream in(scratch, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);
    if (!ok || !writeIfChanged(target, bytes.str()))
        return awUtil::Error(1, "Cannot write \"%s\"", target.c_str());
    return {};
}

awUtil::Error TpBrushPictures::writeAll(const awString::IString& folder)
{
    const std::string top = folder.asUTF8();
    const std::string textures = top + "/BrushPresetTextures";
    const std::string icons = top + "/BrushPresetIcons";
    std::error_code error;
    for (const std::string& f : {top, textures, icons}) {
        std::filesystem::create_directories(f, error);
        if (!std::filesystem::is_directory(f, error))
            return awUtil::Error(2, "Cannot make the folder \"%s\"", f.c_str());
    }
    const auto png = [](const std::string& dir, const TpPicture& picture) {
        const std::string path = dir + "/" + picture.name;
        return TpInterfacePictures::writePNG(picture, awString::IString(path.c_str(), awString::eUTF8));
    };
    for (const std::string& name : stockTextureNames()) {
        const std::string path = textures + "/" + name;
        if (awUtil::Error e = writeTIFF(texture(name), awString::IString(path.c_str(), awString::eUTF8)); e.failed())
            return e;
    }
    for (int scale : {1, 2}) {
        for (const TpPicture& picture : paletteIcons(scale))
            if (awUtil::Error e = png(top, picture); e.failed())
                return e;
        for (const TpPicture& picture : modeIndicators(scale))
            if (awUtil::Error e = png(top, picture); e.failed())
                return e;
        for (const TpPicture& picture : libraryIcons(scale))
            if (awUtil::Error e = png(icons, picture); e.failed())
                return e;
    }
    return {};
}
