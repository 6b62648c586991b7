// The factory brush library, built in code: the standard and marker-colour brushes, the paint
// templates, the eight stock groups and the default quick list. Ids, names and order are what
// users' brush files and recordings refer to: change none of them.
#include "TpBrushPresets.h"

#include "TpBrushPresetEngine.h"

#include <iterator>
#include <string>
#include <utility>

namespace {

using awString::IString;
using P = awBrushPreset;
using BP = BrushProfile;
using SP = StrokeParameters;
using Ref = aw::Reference<TpBrushPreset>;

// Wraps the values in a new brush and stamps the id afterwards, so the id in the values passed in
// does not matter. A null iconBase leaves the icon base name unset, as for the paint brushes,
// which carry their icon in personalizedIcon.
Ref makeBrush(const P& values, std::uint32_t id, const wchar_t* name, const wchar_t* iconBase)
{
    Ref brush(new TpBrushPreset(values));
    brush->getPreset().cmdId = id;
    brush->setName(IString(name));
    if (iconBase != nullptr)
        brush->setIconBaseName(IString(iconBase));
    return brush;
}

// The common part of the paint brushes and templates: textured shape brushes whose size,
// strength and blending meta values are those given.
void setPaintBrushFields(P& preset, const wchar_t* texture, SP::EStampBlendStyle style, float strength, float blending,
                         float size, float metaStrength, float metaBlending, const wchar_t* icon)
{
    preset.textureName = texture;
    preset.textureType = L"shape";
    preset.strokeParms.stampBlendStyle = style;
    preset.strength = strength;
    preset.blending = blending;
    // The meta values are passed separately from the engine's strength and blending because the
    // two may differ: brush 102 has a blending of 0.21 but a meta blending of 0.82.
    preset.setMetaParameter(TpBrushPresetEngine::SIZE_META_PARAMETER_NAME, size, 0.1f, 255, 0.1f);
    preset.setMetaParameter(TpBrushPresetEngine::SMUDGE_STRENGTH_META_PARAMETER_NAME, metaStrength, 0, 1, 0.01f);
    preset.setMetaParameter(TpBrushPresetEngine::SMUDGE_BLENDING_META_PARAMETER_NAME, metaBlending, 0, 1, 0.01f);
    preset.personalizedIcon = icon;
    preset.useTextureIcon = false;
}

// One row of the Synthetic Paint and Smudge sets. A meta value of 0 is the engine value.
struct PaintRow {
    // The tables below fill this struct by position, so adding or moving a field shifts the
    // meaning of the values in both of them.
    std::uint32_t id;
    const wchar_t* name;
    const wchar_t* texture;
    const wchar_t* icon;
    float spacingBias, spacingNoise;
    bool rotateToStroke;
    // An equal minimum and maximum give one fixed value, as the radius 17.2 of brush 100; brush
    // 102 instead ranges from 44.5 to 70.5.
    float minRadius, maxRadius, minOpacity, maxOpacity, squish, strength, blending;
    // Since 0 stands for "not set", a real meta value of 0 cannot be written in a row.
    float metaSize, metaStrength, metaBlending;
};

Ref makePaintBrush(const PaintRow& r, P::eMediaType media, SP::EStampBlendStyle style)
{
    // The arguments go by position and match the list used for the templates in
    // createStandardBrushes; a change to the constructor has to be carried through in both places.
    P preset(r.spacingBias, r.spacingNoise, 0, false, false, r.rotateToStroke, BP::eRegularSolid, r.minRadius,
             r.maxRadius, r.minOpacity, r.maxOpacity, r.squish, 0, 1, false, false, media, style);
    setPaintBrushFields(preset, r.texture, style, r.strength, r.blending, r.metaSize != 0 ? r.metaSize : r.maxRadius,
                        r.metaStrength != 0 ? r.metaStrength : r.strength,
                        r.metaBlending != 0 ? r.metaBlending : r.blending, r.icon);
    return makeBrush(preset, r.id, r.name, nullptr);
}

// The brushes of a paint set in table order, with their ids.
template <std::size_t N>
std::pair<std::vector<std::uint32_t>, TpBrushPresets::PresetMap> paintBrushes(const PaintRow (&rows)[N],
                                                                              P::eMediaType media,
                                                                              SP::EStampBlendStyle style)
{
    // The vector carries the order in which the group shows its brushes, and the map serves to
    // look them up by id. An id repeated in a table would be listed twice but keep only the later
    // row's brush.
    std::pair<std::vector<std::uint32_t>, TpBrushPresets::PresetMap> set;
    for (const PaintRow& row : rows) {
        set.first.push_back(row.id);
        set.second[row.id] = makePaintBrush(row, media, style);
    }
    return set;
}

// clang-format off
const PaintRow kSyntheticRows[] = {
    {100, L"Synthetic Soft Round Brush", L"Soft Round Brush.tif", L"palette_Soft_round_brush", 0.1f, 0, false, 17.2f, 17.2f, 0.79f, 0.79f, 1, 0.75f, 0.8f, 0, 0, 0},
    {101, L"Synthetic Soft Round Brush 2", L"Soft Round Brush 2.tif", L"palette_Soft_round_brush2", 0.1f, 0, true, 30, 30, 0.48f, 0.48f, 1, 0.67f, 0.48f, 0, 0, 0},
    {102, L"Synthetic Round Bristle Brush", L"Round Bristle Brush.tif", L"palette_Round_bristle_brush", 0.1f, 0, false, 44.5f, 70.5f, 0.21f, 0.82f, 1, 0.75f, 0.21f, 0, 0, 0.82f},
    {103, L"Synthetic Coarse Round Brush", L"Coarse Round Brush.tif", L"palette_Coarse_round_brush", 0.1f, 0, false, 16.2f, 75.2f, 0.3f, 0.8f, 1, 0.8f, 0.8f, 0, 0, 0},
    {104, L"Synthetic Web Brush", L"Web.tif", L"palette_Web_Brush", 0.1f, 0, false, 57.2f, 57.2f, 0.8f, 0.8f, 1, 0.4f, 0.8f, 0, 0, 0},
    {105, L"Synthetic Bristle Round Brush", L"Bristle Round Brush.tif", L"palette_Bristle_round_brush", 0.1f, 0, true, 24, 75.2f, 0.08f, 0.53f, 1, 0.74f, 0.53f, 0, 0, 0},
    {106, L"Synthetic Flat Brush 3", L"Flat Brush 3.tif", L"palette_Flat_brush3", 0.1f, 0, true, 27.5f, 27.5f, 0.53f, 0.53f, 1, 0.75f, 0.53f, 0, 0, 0},
    {107, L"Synthetic Fan Brush", L"Fan Brush.tif", L"palette_Fan_brush", 0.2f, 0, true, 68, 105.8f, 0.19f, 0.32f, 1, 0.27f, 0.32f, 105.6f, 0, 0},
    {108, L"Synthetic Soft Flat Brush", L"Soft Flat Brush.tif", L"palette_Soft_flat_brush", 0.1f, 0, true, 40.1f, 40.1f, 0.83f, 0.83f, 1, 0.9f, 0.83f, 0, 0, 0},
    {109, L"Synthetic Soft Flat Brush 2", L"Soft Flat Brush 2.tif", L"palette_Soft_flat_brush2", 0.1f, 0, true, 37.3f, 37.3f, 0.31f, 0.51f, 1, 0.5f, 0.51f, 0, 0, 0},
    {110, L"Synthetic Coarse Angular Brush", L"Coarse Angular Brush.tif", L"palette_Coarse_angular_brush", 0.1f, 0, true, 135, 135, 0.29f, 0.29f, 1, 0.8f, 0.29f, 0, 0, 0},
    {111, L"Synthetic Heavy Flat Brush 2", L"Heavy Flat Brush 2.tif", L"palette_Heavy_flat_brush2", 0.1f, 0, false, 22, 43.5f, 0.8f, 0.8f, 0.9f, 0.9f, 0.8f, 0, 0, 0},
    {112, L"Synthetic Coarse Angular Brush 2", L"Coarse Angular Brush 2.tif", L"palette_Coarse_angular_brush2", 0.1f, 0, true, 57.5f, 57.5f, 0.14f, 0.37f, 1, 0.9f, 0.37f, 0, 0, 0},
    {113, L"Synthetic Heavy Flat Brush", L"Heavy Flat Brush.tif", L"palette_Heavy_flat_brush", 0.1f, 0, false, 20.2f, 20.2f, 0.8f, 0.8f, 1, 0.74f, 0.8f, 0, 0, 0},
    {114, L"Synthetic Flat Bristle Brush", L"Flat Bristle Brush.tif", L"palette_Flat_bristle_brush", 0.2f, 0, true, 75.3f, 100, 0.42f, 0.75f, 1, 0.75f, 0.75f, 0, 0, 0},
    {115, L"Synthetic Flat Bristle Brush 2", L"Flat Bristle Brush 2.tif", L"palette_Flat_bristle_brush2", 0.1f, 0.2f, true, 86.7f, 86.7f, 0.12f, 0.75f, 1, 0.9f, 0.75f, 0, 0, 0},
    {116, L"Synthetic Flat Bristle Brush 3", L"Flat Bristle Brush 3.tif", L"palette_Flat_bristle_brush3", 0.1f, 0.5f, true, 42.4f, 42.4f, 0.25f, 0.25f, 1, 0.5f, 0.25f, 0, 0, 0},
    {117, L"Synthetic Angular Flat Brush", L"Angular Flat Brush.tif", L"palette_Angular_flat_brush", 0.1f, 0, false, 38.3f, 38.3f, 0.86f, 0.86f, 0.51f, 0.9f, 0.86f, 0, 0, 0},
};
// These brushes use texture files that the synthetic set uses too, but have their own ids, icons
// and figures. Brush 151 alone sets a meta value: its strength reads 0.75 while the engine works
// with 0.27.
const PaintRow kSmudgeRows[] = {
    {149, L"Smudge Web Brush", L"Web.tif", L"palette_Smudge_Web_Brush", 0.1f, 0, false, 57.2f, 57.2f, 0.33f, 0.33f, 1, 0.29f, 0.33f, 0, 0, 0},
    {150, L"Smudge Flat Brush 3", L"Flat Brush 3.tif", L"palette_Smudge_Flat_brush3", 0.1f, 0, true, 14.1f, 14.1f, 0.18f, 0.18f, 1, 0.31f, 0.18f, 0, 0, 0},
    {151, L"Smudge Coarse Angular Brush", L"Coarse Angular Brush.tif", L"palette_Smudge_Coarse_angular_brush", 0.22f, 0, false, 51.3f, 51.3f, 0.29f, 0.29f, 0.32f, 0.27f, 0.36f, 0, 0.75f, 0},
    {152, L"Smudge Flat Bristle Brush 3", L"Flat Bristle Brush 3.tif", L"palette_Smudge_Flat_bristle_brush3", 0.1f, 0.5f, true, 29.3f, 29.3f, 0.25f, 0.25f, 1, 0.32f, 0.15f, 0, 0, 0},
    {153, L"Smudge Soft Round Brush", L"Soft Round Brush.tif", L"palette_Smudge_Soft_round_brush", 0.1f, 0, false, 17.2f, 17.2f, 0.79f, 0.79f, 1, 0.27f, 0.16f, 0, 0, 0},
    {154, L"Smudge Soft Round Brush 2", L"Soft Round Brush 2.tif", L"palette_Smudge_Soft_round_brush2", 0.1f, 0, false, 29.4f, 29.4f, 0.48f, 0.48f, 1, 0.28f, 0.13f, 0, 0, 0},
    {155, L"Smudge Round Bristle Brush", L"Round Bristle Brush.tif", L"palette_Smudge_Round_bristle_brush", 0.1f, 0, false, 14, 14, 0.21f, 0.82f, 1, 0.3f, 0.48f, 0, 0, 0},
    {156, L"Smudge Coarse Round Brush", L"Coarse Round Brush.tif", L"palette_Smudge_Coarse_round_brush", 0.1f, 0, false, 6.7f, 31.2f, 0.3f, 0.8f, 1, 0.35f, 0.8f, 0, 0, 0},
    {157, L"Smudge Soft Flat Brush", L"Soft Flat Brush.tif", L"palette_Smudge_Soft_flat_brush", 0.1f, 0, true, 40.1f, 40.1f, 0.83f, 0.83f, 1, 0.32f, 0.28f, 0, 0, 0},
};
// clang-format on

// The internal names of the legacy texture brushes 201 to 254.
const wchar_t* const kLegacyNames[] = {
    L"Hard Pencil",       L"Soft Airbrush",    L"Medium Brush",     L"Marker Large",     L"Soft Eraser",
    L"Chisel Tip",        L"Hard Airbrush",    L"PaintBrush",       L"Ball Point Pen",   L"Felt Pen",
    L"Pencil 1",          L"Pencil 2",         L"Pencil 3",         L"Pencil 4",         L"Paint Splatter 1",
    L"Paint Splatter 2",  L"Paint Splatter 3", L"Paint Splatter 4", L"Charcoal",         L"Hatching 1",
    L"Thorny",            L"Dotted_1",         L"Dotted_2",         L"Brush 1",          L"Brush 2",
    L"Brush 3",           L"Brush 4",          L"Brush 5",          L"Brush 6",          L"Brush 7",
    L"Dotted 3",          L"Pencil dragonfly", L"Tube",             L"PaintBrush 1",     L"PaintBrush 2",
    L"PaintBrush 3",      L"Dry Ink",          L"Hatch",            L"Hr",               L"Fibre",
    L"Hatching 2",        L"feathery",         L"Web",              L"Camo",             L"Splatter",
    L"Brush 8",           L"Sparkle",          L"Anemone_2",        L"Drops",            L"Scratches",
    L"Abstract 1",        L"Abstract 2",       L"Spline 1",         L"Spline 2",
};
// One name for each id from 201 to 254, which is 254 - 201 + 1 = 54. getLegacyTextureBrushes
// indexes the table with id - 201, so a missing name would make it read past the end. The check
// covers the count, not the order.
static_assert(std::size(kLegacyNames) == 54);

} // namespace

// Builds the prototypes that new brushes start from. Each part is made only if it is still
// missing, so a second call changes nothing. It has to run before createStockBrushes, whose Basic
// and Ferlo groups are cloned from these lists and would otherwise stay empty.
void TpBrushPresets::createStandardBrushes()
{
    if (m_standardPresets.empty()) {
        const struct { const wchar_t* name; const wchar_t* icon; P::eMediaType media; } standard[] = {
            {L"Pencil", L"palette_pencil", P::ePencil},
            {L"Airbrush", L"palette_airbrush", P::eAirbrush},
            {L"Marker", L"palette_marker", P::eMarker},
            {L"Chisel Tip Pen", L"palette_chiselPen", P::eChiselTip},
            {L"Ballpoint Pen", L"palette_pen", P::ePen},
            {L"Paintbrush", L"palette_brush", P::eBrush},
            {L"Felt Tip Pen", L"palette_feltPen", P::eFeltPen},
            {L"Smear", L"palette_smear", P::eSmear},
            {L"Blur", L"palette_brushBlur", P::eBlur},
            {L"Sharpen", L"palette_brushSharpen", P::eSharpen},
            {L"Hard Eraser", L"palette_hardEraser", P::eEraser},
            {L"Soft Eraser", L"palette_softEraser", P::eSoftEraser},
            {L"Flood Fill", L"palette_floodFill", P::eFloodFill},
            {L"Flood Fill All Visible Layers", L"palette_floodFillAll", P::eFloodFillAll},
        };
        // A brush's id is its position in the table: Pencil is 0, Smear 7 and Flood Fill All
        // Visible Layers 13. A row put in the middle would renumber those after it, and one added
        // at the end would get 14, which belongs to the Ferlo Super Brush Nib.
        std::uint32_t id = 0;
        for (const auto& s : standard)
            m_standardPresets.push_back(makeBrush(TpBrushPresetEngine::brushDefaultForMediaType(s.media), id++, s.name, s.icon));
        // The map refers to the same objects as the list, keyed by the media type found in the
        // engine's values. addBrush copies from here when asked for a brush of a given type.
        for (const Ref& brush : m_standardPresets)
            m_mediaTypePresets[brush->getPreset().mediaType] = brush;
    }
    if (m_ferloPresets.empty()) {
        // The rows stand in display order, not id order; createFerloBrushes keeps this order in
        // its group.
        const struct { std::uint32_t id; const wchar_t* name; const wchar_t* icon; } ferlo[] = {
            {18, L"Ferlo Multi-liner", L"palette_ferlo_multiliner"},
            {19, L"Ferlo Drawing Pen F", L"palette_ferlo_multilinerSP"},
            {14, L"Ferlo Super Brush Nib", L"palette_ferlo_oval"},
            {15, L"Ferlo Fine Nib", L"palette_ferlo_square_fine"},
            {16, L"Ferlo Medium Broad Nib", L"palette_ferlo_square_medium"},
            {17, L"Ferlo Extra Broad Nib", L"palette_ferlo_wide"},
        };
        for (const auto& f : ferlo) {
            // The id doubles as the media type's number, so the two cannot be changed separately:
            // a different id would ask the engine for another type's defaults.
            const auto media = static_cast<P::eMediaType>(f.id);
            m_ferloPresets.push_back(makeBrush(TpBrushPresetEngine::brushDefaultForFerloType(media), f.id, f.name, f.icon));
        }
        for (const Ref& brush : m_ferloPresets)
            m_mediaTypePresets[brush->getPreset().mediaType] = brush;
    }
    // The templates of new paint brushes: no id, no name, in no group.
    const auto paintTemplate = [](bool rotateToStroke, float radius, float opacity, P::eMediaType media,
                                  SP::EStampBlendStyle style, const wchar_t* texture, float strength, float blending,
                                  const wchar_t* icon) {
        // A template has one radius and one opacity, each used as both minimum and maximum, and
        // its meta values equal the engine values.
        P preset(0.1f, 0, 0, false, false, rotateToStroke, BP::eRegularSolid, radius, radius, opacity, opacity, 1, 0,
                 1, false, false, media, style);
        setPaintBrushFields(preset, texture, style, strength, blending, radius, strength, blending, icon);
        return Ref(new TpBrushPreset(preset));
    };
    // Apart from id and name, these are the figures of brush 108 in the synthetic table.
    if (!m_syntheticPaintDefault)
        m_syntheticPaintDefault = paintTemplate(true, 40.1f, 0.83f, P::eSyntheticPaint, SP::eAcrylic,
                                                L"Soft Flat Brush.tif", 0.9f, 0.83f, L"palette_Soft_flat_brush");
    if (!m_smudgeDefault)
        m_smudgeDefault = paintTemplate(false, 57.2f, 0.8f, P::eSmudge, SP::eSmudge, L"Web.tif", 0.29f, 0.8f,
                                        L"palette_Smudge_Web_Brush");
    // Differs from the smudge template in media type and blend style alone; the texture, figures
    // and icon are the same.
    if (!m_colorlessBlenderDefault)
        m_colorlessBlenderDefault = paintTemplate(false, 57.2f, 0.8f, P::eColorlessBlender, SP::eMarkerColorless,
                                                  L"Web.tif", 0.29f, 0.8f, L"palette_Smudge_Web_Brush");
}

// The order of these calls is the order of the groups, since each one appends at the end. Nothing
// here checks for groups that already exist, so a second run would append all eight again.
void TpBrushPresets::createStockBrushes()
{
    createBasicBrushes();
    createFerloBrushes();
    createSyntheticBrushes();
    PresetMap legacy;
    // Has to come before the four groups that pick their brushes from this map; ids not found in
    // it are passed over without an error.
    getLegacyTextureBrushes(legacy);
    createTraditionalBrushes(legacy);
    createTextureBrushes(legacy);
    createShapeBrushes(legacy);
    createSplatterBrushes(legacy);
    createSmudgeBrushes();
}

// The list owns the group and the caller gets a plain pointer. It stays valid while further groups
// are appended, because the list moves only the owning pointers, and ends with the group's
// removal.
TpBrushPresetGroup* TpBrushPresets::appendStockGroup(const IString& name)
{
    // Stock groups keep their names even beside a stored group of the same name.
    auto group = std::make_unique<TpBrushPresetGroup>();
    group->setName(name);
    m_groups.push_back(std::move(group));
    return m_groups.back().get();
}

void TpBrushPresets::createBasicBrushes()
{
    TpBrushPresetGroup* group = appendStockGroup(IString(L"Basic"));
    // The library holds copies: editing a library brush leaves the template of its type alone.
    for (const Ref& brush : m_standardPresets)
        addPresetToGroup(group, brush->clone());
}

void TpBrushPresets::createFerloBrushes()
{
    TpBrushPresetGroup* group = appendStockGroup(IString(L"Ferlo"));
    for (const Ref& brush : m_ferloPresets) {
        // The type map keeps the prototype while the group gets a clone, so edits to the library
        // brush do not change what later brushes of this type start from.
        m_mediaTypePresets[brush->getPreset().mediaType] = brush;
        addPresetToGroup(group, brush->clone());
    }
}

void TpBrushPresets::createSyntheticBrushes()
{
    // The rows are built into new brushes on each call, so unlike the Basic and Ferlo groups there
    // is no prototype to protect and no clone is needed.
    createBrushGroup(IString(L"Synthetic Paint"), paintBrushes(kSyntheticRows, P::eSyntheticPaint, SP::eAcrylic));
}

void TpBrushPresets::createSmudgeBrushes()
{
    createBrushGroup(IString(L"Smudge"), paintBrushes(kSmudgeRows, P::eSmudge, SP::eSmudge));
}

// Builds the 54 legacy brushes under their ids, each with the engine's defaults for the texture
// type of the same number.
void TpBrushPresets::getLegacyTextureBrushes(PresetMap& out)
{
    for (std::uint32_t id = 201; id <= 254; ++id) {
        const P preset = TpBrushPresetEngine::brushDefaultForTextureType(static_cast<int>(id));
        // The local string keeps the characters alive while makeBrush reads them through the
        // pointer. The icon named in the engine's values thus also becomes the icon base name.
        const std::wstring icon = preset.personalizedIcon.asWChar();
        // Id 201 takes the first name, Hard Pencil, and 254 the last one at index 53, Spline 2.
        out[id] = makeBrush(preset, id, kLegacyNames[id - 201], icon.c_str());
    }
}

// This and the next three groups divide the ids 201 to 254 among them, 17 + 17 + 13 + 7 = 54, with
// each id in exactly one list. Keep it so: an id in two lists would put the same brush object into
// two groups, and one in none would vanish from the library.
void TpBrushPresets::createTraditionalBrushes(const PresetMap& legacy)
{
    // The list sets the display order: Hard Pencil (201) comes first, followed by Pencil 1 to 4
    // (211 to 214).
    createBrushGroup(IString(L"Traditional"),
                     {201, 211, 212, 213, 214, 205, 209, 210, 202, 207, 203, 208, 206, 204, 234, 235, 236}, legacy);
}

void TpBrushPresets::createTextureBrushes(const PresetMap& legacy)
{
    createBrushGroup(IString(L"Texture"),
                     {224, 225, 226, 227, 228, 229, 230, 246, 244, 219, 220, 221, 223, 238, 239, 241, 250}, legacy);
}

void TpBrushPresets::createShapeBrushes(const PresetMap& legacy)
{
    createBrushGroup(IString(L"Shape"), {237, 240, 242, 243, 247, 248, 222, 249, 251, 252, 253, 254, 233}, legacy);
}

void TpBrushPresets::createSplatterBrushes(const PresetMap& legacy)
{
    // Membership goes by this list and not by the names: beside the splatters it holds 231, Dotted
    // 3, and 232, Pencil dragonfly.
    createBrushGroup(IString(L"Splatter"), {215, 216, 217, 218, 245, 231, 232}, legacy);
}

void TpBrushPresets::createBrushGroup(const IString& name,
                                      const std::pair<std::vector<std::uint32_t>, PresetMap>& set)
{
    createBrushGroup(name, set.first, set.second);
}

// Appends a new group and fills it in the order of ids. The brushes go in as they are, not as
// clones, so the map and the group share the objects until the map is gone.
void TpBrushPresets::createBrushGroup(const IString& name, const std::vector<std::uint32_t>& ids,
                                      const PresetMap& presets)
{
    TpBrushPresetGroup* group = appendStockGroup(name);
    for (std::uint32_t id : ids)
        if (const auto it = presets.find(id); it != presets.end())
            addPresetToGroup(group, it->second.get());
}
