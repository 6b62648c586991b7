/*
 * Draws brush textures and icons from code and writes them to disk. The names come mainly from the
 * factory library, which is built once and shared by later calls; sorted sets collapse duplicates
 * and keep the order the same between runs. A texture's name seeds the noise it is drawn with,
 * while icons take their line art from TpLineArt and are sampled at the wanted scale. A pixel is
 * one 32-bit word, red in the lowest byte and alpha in the highest, and the TIFF writer relies on
 * that packing. writeAll makes the folders first and stops at the first failure.
 */
#include "TpBrushPictures.h"

#include "TpBrushPresetEngine.h"
#include "TpBrushPresetIconManager.h"
#include "TpBrushPresets.h"
#include "TpLineArt.h"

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
    // This is 32-bit FNV-1a. Unlike std::hash, its result does not depend on the standard library
    // in use, and changing either constant would redraw the textures.
    std::uint32_t h = 2166136261u;
    // Read as unsigned char, so bytes above 127 hash alike whether plain char is signed or not.
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    return h;
}

// A small deterministic generator (xorshift) for bristles and grain.
struct Noise {
    // Must not be zero: shifts and xors of zero give zero for ever, so a zero seed is replaced by
    // 1.
    std::uint32_t state;
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 1u) {}
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The low 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
        return static_cast<float>(state & 0xFFFFFFu) / 16777216.0f;
    }
};

// Packs four channels into one word, red lowest. Clamping keeps a value from spilling into its
// neighbour's byte: 300 is stored as 255 and -5 as 0.
std::uint32_t rgba(int r, int g, int b, int a)
{
    const auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    return c(r) | (c(g) << 8) | (c(b) << 16) | (c(a) << 24);
}

// A square picture whose pixels are all zero, that is, fully transparent black.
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
    // The name needs a dot: without one rfind gives npos and insert throws.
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
    // From 12 to 51 marks, as next() stays below 1. Each call moves the generator on, so adding,
    // dropping or reordering calls in this function changes the pictures.
    const int bristles = 12 + static_cast<int>(noise.next() * 40);
    const float spread = 0.25f + noise.next() * 0.2f;
    for (int b = 0; b < bristles; ++b) {
        // With spread between 0.25 and 0.45, a centre lies at most 16 to 28.8 pixels from the
        // middle along each axis, hence inside the 64-pixel picture.
        const float cx = 32 + (noise.next() - 0.5f) * 2 * spread * kSize;
        const float cy = 32 + (noise.next() - 0.5f) * 2 * spread * kSize;
        const float r = 2 + noise.next() * 7;
        const float strength = 0.4f + noise.next() * 0.6f;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Distance in units of the mark's radius. The strength falls as 1 - d * d: full at
                // the centre, three quarters at half the radius, nothing at the edge.
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
                if (d < 1)
                    value[static_cast<std::size_t>(y * kSize + x)] += strength * (1 - d * d);
            }
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Overlapping marks add up and can pass 1, so the sum is capped before it is turned into a
        // byte.
        const int v = static_cast<int>(std::min(1.0f, value[i]) * 255.0f + 0.5f);
        picture.pixels[i] = rgba(v, v, v, 255);
    }
    return picture;
}

// An icon "base" + suffix of points x points at the scale: a rounded tile (state 1 hovered,
// lighter; 2 pressed, darker) with the brush's line art on it.
TpPicture drawIcon(const std::string& base, const std::string& suffix, int points, int scale, int state)
{
    const TpLineArtDrawing art = TpLineArt::brush(base);
    // k is the number of points per unit of the line art's box; dividing by it below takes a point
    // on the tile into the art's own coordinates.
    const float side = static_cast<float>(points), corner = side * 0.18f, k = side / TpLineArt::kBox;
    const float tile = state == 1 ? 0.97f : state == 2 ? 0.80f : 0.90f;
    // The art may be captured by reference because sampled finishes its calls to the painter
    // before it returns.
    return TpInterfacePictures::sampled(base + suffix, points, points, scale, [=, &art](float x, float y) -> TpPictureRgba {
        // qx and qy tell how far the point lies beyond the tile's straight middle part. For 40
        // points the corner is 7.2 and the middle reaches 12.3 from the centre, so the tile ends
        // at 19.5, half a point inside the picture.
        const float qx = std::max(std::fabs(x - side / 2) - (side / 2 - corner - 0.5f), 0.0f);
        const float qy = std::max(std::fabs(y - side / 2) - (side / 2 - corner - 0.5f), 0.0f);
        if (std::hypot(qx, qy) > corner)
            return {0, 0, 0, 0};
        const TpPictureRgba ink = TpLineArt::colourAt(art, x / k, y / k);
        // Ink replaces the tile's colour instead of being blended with it, and brings its own
        // alpha along.
        return ink.a > 0.0f ? ink : TpPictureRgba{tile, tile, tile, 1.0f};
    });
}

// The three states of base at the scale.
void addIconStates(std::vector<TpPicture>& out, const std::string& base, int points, int scale)
{
    out.push_back(drawIcon(base, "", points, scale, 0));
    out.push_back(drawIcon(base, "_over", points, scale, 1));
    out.push_back(drawIcon(base, "_press", points, scale, 2));
}

std::string utf8(const awString::IString& s) { return s.asUTF8(); }

// The factory library, as a first start builds it.
const TpBrushPresets& stockLibrary()
{
    // Built on the first call, and the language lets one thread do it while others wait. It is not
    // deleted, so it stays usable while other globals are being destroyed at exit.
    static TpBrushPresets* library = [] {
        auto* made = new TpBrushPresets;
        made->initStockBrushes();
        return made;
    }();
    return *library;
}

// Every stock brush and template.
template <class F>
void forEachStockPreset(F visit)
{
    const TpBrushPresets& library = stockLibrary();
    for (int g = 0; g < library.getGroupCount(); ++g)
        for (int i = 0; i < library.getBrushCount(g); ++i)
            visit(*library.getGroup(g)->getBrush(i));
    // The three templates are visited besides the groups, and a null one is skipped. A visitor has
    // to cope with a name that turns up more than once.
    for (const aw::Reference<TpBrushPreset>& t :
         {library.syntheticPaintDefault(), library.smudgeDefault(), library.colorlessBlenderDefault()})
        if (t)
            visit(*t);
}

// A file that already holds these bytes counts as success and is not opened for writing, so it
// keeps its modification time.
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
    // Starts at -1, one below the first type that paletteIcons asks for, so the default for that
    // value gives its texture too.
    for (int media = -1; media <= 23; ++media) {
        const P preset = TpBrushPresetEngine::brushDefaultForMediaType(static_cast<P::eMediaType>(media));
        if (!preset.textureName.isEmpty())
            names.insert(utf8(preset.textureName));
    }
    // These six values are asked again through the Ferlo function, whose defaults can name
    // textures of their own.
    for (int type = 14; type <= 19; ++type) {
        const P preset = TpBrushPresetEngine::brushDefaultForFerloType(static_cast<P::eMediaType>(type));
        if (!preset.textureName.isEmpty())
            names.insert(utf8(preset.textureName));
    }
    return {names.begin(), names.end()};
}

TpPicture TpBrushPictures::texture(const std::string& name) { return drawTexture(name); }

// Gathers base names from media types, brush ids and stock presets, then draws three states of
// each distinct one.
std::vector<TpPicture> TpBrushPictures::paletteIcons(int scale)
{
    // Every base name the icon manager can answer.
    std::set<std::string> bases;
    for (int media = 0; media <= 23; ++media) {
        // Only the media type is set here; the other fields keep their defaults, so the answer is
        // the plain icon of that type.
        P preset;
        preset.mediaType = static_cast<P::eMediaType>(media);
        awString::IString base;
        TpBrushPresetIconManager::getBaseNameForMediaType(preset, base);
        bases.insert(utf8(base));
    }
    // Two runs of ids, 100 to 117 and 149 to 157, listed by hand: an icon reached solely through
    // another id has to be added here.
    for (int id : {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 149, 150,
                   151, 152, 153, 154, 155, 156, 157}) {
        awString::IString base;
        TpBrushPresetIconManager::getBaseNameForBrushID(id, base);
        bases.insert(utf8(base));
    }
    forEachStockPreset([&](const TpBrushPreset& brush) {
        // Names that fail the resource test are left out; libraryIcons applies the opposite test
        // to the personalized icon, so such an icon is drawn there instead.
        for (const awString::IString& name : {brush.getIconBaseName(), brush.getPreset().personalizedIcon})
            if (TpBrushPresetIconManager::isResourceIconName(name))
                bases.insert(utf8(name));
    });
    std::vector<TpPicture> pictures;
    for (const std::string& base : bases)
        if (!base.empty())
            addIconStates(pictures, base, 40, scale);
    return pictures;
}

std::vector<TpPicture> TpBrushPictures::modeIndicators(int scale)
{
    // In the order of the media types.
    const char* const indicators[] = {
        "pencil", "pen", "brush", "airbrush", "marker", "smear", "hardEraser", "chisel", "felt", "softEraser",
        "floodFill", "floodFillAll", "brushBlur", "brushSharpen", "ferlo_oval", "ferlo_square_fine",
        "ferlo_square_medium", "ferlo_wide", "ferlo_multiliner", "ferlo_multilinerSP", "customBrush",
    };
    // In pixels, for the frame below. The indicators pass 32 points instead, since sampled
    // multiplies by the scale itself.
    const int size = 32 * scale;
    std::vector<TpPicture> pictures;
    for (const char* indicator : indicators) {
        const std::string base = std::string("modeIndicator_") + indicator;
        const TpLineArtDrawing art = TpLineArt::brush(base);
        pictures.push_back(TpInterfacePictures::sampled(base, 32, 32, scale, [&art](float x, float y) {
            return TpLineArt::onPlate(art, x, y, TpLineArt::eNormal);
        }));
    }
    // The frame a composed icon is laid into: a light ring, open inside.
    TpPicture frame = blank(scaled("modeIndicator_outline.png", scale), size);
    const float centre = size / 2.0f;
    const float outer = size / 2.0f - 0.5f;
    const float ring = 1.5f * static_cast<float>(scale);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - centre, y + 0.5f - centre);
            // The smaller distance to the ring's two edges, plus a half, gives an edge one pixel
            // soft. At scale 1 the ring runs from 14 to 15.5: at d = 14.75 the cover is clamped to
            // 1, at d = 15.5 it is 0.5 and the alpha 127.
            const float cover = std::clamp(std::min(outer - d, d - (outer - ring)) + 0.5f, 0.0f, 1.0f);
            if (cover > 0)
                frame.pixels[static_cast<std::size_t>(y * size + x)] = rgba(250, 250, 250, static_cast<int>(cover * 255));
        }
    pictures.push_back(frame);
    return pictures;
}

std::vector<TpPicture> TpBrushPictures::libraryIcons(int scale)
{
    // "Sample" is put in by hand, so it is drawn even if no stock brush names it.
    std::set<std::string> bases{"Sample"};
    forEachStockPreset([&](const TpBrushPreset& brush) {
        const awString::IString& icon = brush.getPreset().personalizedIcon;
        if (!icon.isEmpty() && !TpBrushPresetIconManager::isResourceIconName(icon))
            bases.insert(utf8(icon));
    });
    std::vector<TpPicture> pictures;
    for (const std::string& base : bases)
        addIconStates(pictures, base, 40, scale);
    return pictures;
}

awUtil::Error TpBrushPictures::writeTIFF(const TpPicture& picture, const awString::IString& path)
{
    // Into memory first, so an unchanged file is not rewritten.
    const std::string target = path.asUTF8();
    // libtiff writes to this scratch file beside the target; its bytes are then read back,
    // compared and, if they differ, written to the target. The scratch file is removed on success
    // and on failure.
    const std::string scratch = target + ".part";
    TIFF* tiff = TIFFOpen(scratch.c_str(), "w");
    if (tiff == nullptr)
        return awUtil::Error(1, "Cannot write \"%s\"", target.c_str());
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(picture.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(picture.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    // Unassociated alpha: the colours in the pixel words are not multiplied by their alpha, and a
    // reader must be told so.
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
            // Shifting takes the bytes out as red, green, blue, alpha whatever the machine's byte
            // order.
            for (int c = 0; c < 4; ++c)
                row[static_cast<std::size_t>(x * 4 + c)] = static_cast<unsigned char>(p >> (8 * c));
        }
        ok = TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    // Closing flushes the data and completes the file's directory, so it must come before the file
    // is read back.
    TIFFClose(tiff);
    std::ifstream in(scratch, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Closed before the removal, because Windows does not delete a file that is still open this
    // way.
    in.close();
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);
    // After a failed row the second test is not reached, and the target keeps its old content.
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
        // The error code of the creation is not consulted; what counts is that a folder is there
        // afterwards, so an existing one is fine.
        if (!std::filesystem::is_directory(f, error))
            return awUtil::Error(2, "Cannot make the folder \"%s\"", f.c_str());
    }
    const auto png = [](const std::string& dir, const TpPicture& picture) {
        const std::string path = dir + "/" + picture.name;
        return TpInterfacePictures::writePNG(picture, awString::IString(path.c_str(), awString::eUTF8));
    };
    // Textures have one size and no "@2x" twin, so they stay outside the scale loop. The name is
    // used as it stands, extension included.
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
