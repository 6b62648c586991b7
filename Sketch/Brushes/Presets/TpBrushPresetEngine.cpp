/*
 * Derives the values a stroke is painted with (radii, opacities, squish, angle, spacing) from the
 * few settings a person moves, such as size, flow or slant. Those settings live in the preset's
 * metaParameters map; processMetaParameters reads them, interpolates in the tables below and
 * writes the engine fields. The factory functions build presets from stock values or rows of their
 * own, and the media-type factory ends by running that same derivation. The remaining functions
 * supply the labels, the order of the sliders and the value texts for the same parameters.
 */
#include "TpBrushPresetEngine.h"

#include "awNumberFormatter.h"
#include "TpBrushText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <span>

namespace {

using E = TpBrushPresetEngine;
using P = awBrushPreset;
using BP = BrushProfile;
using SP = StrokeParameters;

// A size-table row: key, minRadius, maxRadius, minOpacity, maxOpacity, squish, angle, spacingBias.
using SizeRow = std::array<float, 8>;
// A second-table row: key, c1, c2, c3.
using SecondRow = std::array<float, 4>;

// clang-format off
constexpr SizeRow kPencilRows[] = {
    {0.1f, 0.6f, 0.8f, 0.01f, 0.2f, 1, 0, 1},
    {1.2f, 1.1f, 1.4f, 0.05f, 0.4f, 1, 0, 1},
    {1.8f, 1.1f, 1.8f, 0.05f, 0.55f, 1, 0, 1},
    {2.3f, 1.1f, 2.3f, 0.07f, 0.55f, 1, 0, 1.3f},
    {4, 1.2f, 3.8f, 0.1f, 0.55f, 0.66f, 75, 1.5f},
    {6, 1.8f, 5.8f, 0.1f, 0.56f, 0.66f, 75, 1.7f},
    {8, 2, 7.8f, 0.1f, 0.57f, 0.66f, 75, 1.9f},
    {10, 2.2f, 9.8f, 0.1f, 0.58f, 0.66f, 75, 2},
    {12, 2.4f, 11.8f, 0.1f, 0.59f, 0.66f, 75, 2},
    {12.51f, 2.4f, 12.51f, 0.1f, 0.6f, 0.66f, 75, 2},
    {14, 2.6f, 13.8f, 0.1f, 0.61f, 0.66f, 75, 2.1f},
};
// Both radii are equal in each row, so a pen line keeps its width and only its opacity has a
// range. The opacities here are still multiplied by the factors of kPenOpacityRows.
constexpr SizeRow kPenRows[] = {
    {0.1f, 0.8f, 0.8f, 0.1f, 0.22f, 1, 0, 1},
    {1.3f, 1.3f, 1.3f, 0.2f, 0.5f, 1, 0, 1},
    {2, 1.8f, 1.8f, 0.3f, 0.6f, 1, 0, 1},
    {4, 2.8f, 2.8f, 0.4f, 0.7f, 1, 0, 1},
};
// Also the blur, sharpen and eraser table.
constexpr SizeRow kBrushRows[] = {
    {2, 1.4f, 1.5f, 0.75f, 0.75f, 1, 0, 1},
    {8, 6, 8, 0.95f, 0.95f, 1, 0, 1},
    {32, 24, 32, 1, 1, 1, 0, 0.95f},
    {150, 120, 150, 1, 1, 1, 0, 0.6f},
    {255, 204, 255, 1, 1, 1, 0, 0.6f},
};
// Also the soft eraser table.
constexpr SizeRow kAirbrushRows[] = {
    {5, 5, 5, 0, 0.04f, 1, 0, 1},
    {16, 16, 16, 0, 0.02f, 1, 0, 1},
    {32, 32, 32, 0, 0.015f, 1, 0, 1},
    {150, 150, 150, 0, 0.01f, 1, 0, 0.8f},
    {255, 255, 255, 0, 0.01f, 1, 0, 0.8f},
};
// Radii and opacities come in equal pairs, so a marker has neither a width range nor an opacity
// range. The angle column is not read for markers: processMetaParameters takes the angle from the
// slant parameter, whose factory value is the same 120.
constexpr SizeRow kMarkerRows[] = {
    {2, 2.2f, 2.2f, 0.8f, 0.8f, 0.6f, 120, 3.5f},
    {5, 5, 5, 0.66f, 0.66f, 0.6f, 120, 2.5f},
    {10, 10, 10, 0.66f, 0.66f, 0.6f, 120, 2.5f},
    {16, 16, 16, 0.66f, 0.66f, 0.6f, 120, 2.5f},
    {30, 30, 30, 0.55f, 0.55f, 0.6f, 120, 1.2f},
    {40, 40, 40, 0.4f, 0.4f, 0.6f, 120, 0.8f},
    {80, 80, 80, 0.4f, 0.4f, 0.6f, 120, 0.8f},
};
// Only the radii and the spacing are used from these rows. The opacities of a smear brush come
// from kSmearAmountRows, so changing the opacity columns here has no effect.
constexpr SizeRow kSmearRows[] = {
    {2, 2, 2, 0.2f, 0.2f, 1, 0, 8},
    {8, 8, 8, 0.4f, 0.4f, 1, 0, 3},
    {14, 14, 14, 0.5f, 0.5f, 1, 0, 1},
    {32, 32, 32, 0.6f, 0.6f, 1, 0, 0.9f},
    {64, 64, 64, 0.8f, 0.8f, 1, 0, 0.8f},
    {100, 100, 100, 0.9f, 0.9f, 1, 0, 0.7f},
    {200, 200, 200, 0.9f, 0.9f, 1, 0, 0.7f},
};
// The angle column is not read here either; the slant parameter supplies it. The squish grows with
// size, from 0.01 at size 2 to 0.16 at size 24.
constexpr SizeRow kChiselTipRows[] = {
    {2, 2.7f, 2.7f, 0.74f, 0.82f, 0.01f, 41, 1},
    {6, 6, 6, 0.74f, 0.82f, 0.09f, 41, 1},
    {12, 12, 12, 0.74f, 0.82f, 0.12f, 41, 1},
    {24, 24, 24, 0.74f, 0.82f, 0.16f, 41, 1},
};
// The maximum radius is the one for hardness 0. A harder tip moves it towards the minimum radius,
// as done in processMetaParameters.
constexpr SizeRow kFeltPenRows[] = {
    {1, 1.4f, 2.4f, 0.25f, 0.8f, 1, 0, 1},
    {6, 2.5f, 6.5f, 0.25f, 0.8f, 1, 0, 1},
    {10, 4, 12, 0.3f, 0.85f, 1, 0, 1},
    {20, 8, 24, 0.4f, 0.85f, 1, 0, 1},
};
// Each of these pens has two rows, one for either end of its size range, so everything between is
// a single straight line. The keys match the size limits set in brushDefaultForFerloType, and the
// first row matches that factory's engine values; change them together.
constexpr SizeRow kFerloOvalRows[] = {{5, 1, 5, 0.15f, 0.15f, 1, 0, 1}, {25, 5, 25, 0.36f, 0.36f, 1, 0, 1}};
constexpr SizeRow kFerloSquareFineRows[] = {{3, 3, 3, 0.15f, 0.15f, 1, 0, 1}, {15, 15, 15, 0.25f, 0.25f, 1, 0, 1}};
constexpr SizeRow kFerloSquareMediumRows[] = {{10, 10, 10, 0.27f, 0.27f, 1, 0, 1}, {50, 50, 50, 0.33f, 0.33f, 1, 0, 0.5f}};
// Opacity and spacing fall as this pen grows: size 120 lies halfway between the rows and gives
// opacity 0.45 and spacing 0.3.
constexpr SizeRow kFerloWideRows[] = {{40, 40, 40, 0.58f, 0.58f, 1, 0, 0.4f}, {200, 200, 200, 0.32f, 0.32f, 1, 0, 0.2f}};
constexpr SizeRow kFerloMultilinerRows[] = {{0.1f, 0.6f, 1.1f, 0.07f, 0.24f, 1, 0, 1}, {4, 1.4f, 2.8f, 0.07f, 0.24f, 1, 0, 1}};
constexpr SizeRow kFerloDrawingPenRows[] = {{0.1f, 1.1f, 1.1f, 0.07f, 0.24f, 1, 0, 1}, {4, 2.8f, 2.8f, 0.07f, 0.24f, 1, 0, 1}};

// The columns multiply minimum opacity, maximum opacity and spacing, in that order, and may be
// above 1: a setting of 1 raises the minimum opacity by 1.75.
constexpr SecondRow kPenOpacityRows[] = {
    {0.01f, 0.05f, 0.1f, 0.5f}, {0.5f, 0.33f, 0.5f, 0.8f}, {0.75f, 1, 0.75f, 0.8f}, {1, 1.75f, 1.66f, 1},
};
// Also the eraser flow table.
constexpr SecondRow kBrushOpacityRows[] = {
    {0.01f, 0.005f, 0.005f, 0.3f}, {0.75f, 0.1f, 0.1f, 0.3f}, {0.9f, 0.2f, 0.2f, 0.4f},
    {0.94f, 0.5f, 0.5f, 0.5f},     {0.95f, 0.9f, 0.9f, 1},     {1, 0.95f, 0.95f, 0.8f},
};
// Unlike the pen and brush tables, the first two columns are the opacities themselves and not
// factors. Only the third one is a factor, for the spacing.
constexpr SecondRow kSmearAmountRows[] = {
    {0.01f, 0.1f, 0.1f, 1}, {0.25f, 0.4f, 0.4f, 1}, {0.5f, 0.6f, 0.6f, 1}, {0.85f, 0.8f, 0.8f, 0.34f}, {1, 1, 1, 0.2f},
};
// Factors for minimum opacity, maximum opacity and spacing. The key is the tip hardness, which
// also narrows the radii separately.
constexpr SecondRow kFeltPenHardnessRows[] = {
    {0.01f, 0.2f, 0.6f, 1}, {0.5f, 1, 0.75f, 1}, {0.8f, 2.5f, 1.1f, 1}, {1, 2.6f, 1.16f, 0.7f},
};

// The stock smudge and synthetic-paint brushes (command ids 100 to 157) carry their own radius
// ratio and opacity factor; every id not listed is (1, 1).
struct SmudgeScale { unsigned cmdId; float ratio; float factor; };
constexpr SmudgeScale kSmudgeScales[] = {
    {102, 0.631206f, 0.256098f}, {103, 0.215426f, 0.375f}, {105, 0.319149f, 0.08f}, {107, 0.642722f, 0.59375f},
    {109, 1, 0.607843f},         {111, 0.505747f, 1},      {112, 1, 0.378378f},     {114, 0.753f, 0.56f},
    {115, 1, 0.16f},             {155, 1, 0.256098f},      {156, 0.214744f, 0.375f},
};
// clang-format on

// The piecewise-linear lookup of x in rows of strictly increasing keys; the result's key is x
// inside the table, the end row's own key outside it. x must be finite.
template <std::size_t N>
std::array<float, N> lookupRow(std::span<const std::array<float, N>> rows, float x)
{
    // Sizes beyond the table stop at its end rows instead of being extrapolated, so a pencil of
    // size 20 paints like one of size 14. A NaN would fail both comparisons and spread through the
    // interpolation, which is why values pass through metaValue first.
    if (x <= rows.front()[0])
        return rows.front();
    if (x >= rows.back()[0])
        return rows.back();
    // Starting at 1 guarantees a row before i, and the bound keeps i on an existing row. The loop
    // stops at the first key not below x: for a pencil of size 2.1 that is the row with key 2.3.
    std::size_t i = 1;
    while (i + 1 < rows.size() && rows[i][0] < x)
        ++i;
    const auto& prev = rows[i - 1];
    const auto& next = rows[i];
    // The divisor cannot be zero because the keys strictly increase. Pencil size 2.1 lies between
    // 1.8 and 2.3, so t is 0.3 / 0.5 = 0.6; the maximum radius becomes 1.8 + 0.5 * 0.6 = 2.1 and
    // the spacing 1 + 0.3 * 0.6 = 1.18.
    const float t = (x - prev[0]) / (next[0] - prev[0]);
    std::array<float, N> result{};
    result[0] = x;
    for (std::size_t c = 1; c < N; ++c)
        result[c] = prev[c] + (next[c] - prev[c]) * t;
    return result;
}

// The meta value under name, inserting a zero entry when missing. A value that is not finite
// becomes the end of the entry's range it points at, or fallback where that end is not finite
// either; the repaired value is kept in the map so the preset stays sane from here on.
float metaValue(P& preset, const wchar_t* name, float fallback)
{
    MetaParameter& entry = preset.metaParameters[awString::IString(name)];
    if (!std::isfinite(entry.value)) {
        // Positive infinity goes to the maximum. Negative infinity and NaN go to the minimum,
        // since a comparison with NaN is false. A finite value outside the entry's range is not
        // changed here.
        const float bound = entry.value > 0 ? entry.max : entry.min;
        entry.value = std::isfinite(bound) ? bound : fallback;
    }
    return entry.value;
}

template <std::size_t N>
float sizeValue(P& preset, const SizeRow (&rows)[N])
{
    // The fallback is the table's smallest key, so a size that cannot be repaired from its own
    // range still selects a valid row.
    return metaValue(preset, E::SIZE_META_PARAMETER_NAME, rows[0][0]);
}

template <std::size_t N>
SizeRow sizeRow(P& preset, const SizeRow (&rows)[N])
{
    return lookupRow<8>(rows, sizeValue(preset, rows));
}

template <std::size_t N>
SecondRow secondRow(P& preset, const wchar_t* name, const SecondRow (&rows)[N])
{
    return lookupRow<4>(rows, metaValue(preset, name, rows[0][0]));
}

void setRadii(P& preset, const SizeRow& r)
{
    preset.minRadius = r[1];
    preset.maxRadius = r[2];
}

// Radii from the size row; opacities and spacing scaled by the second row (pen, brush, eraser).
void applyScaled(P& preset, const SizeRow& r, const SecondRow& c)
{
    setRadii(preset, r);
    // Pen example with the factory values size 1.3 and opacity 0.8: the size row gives opacities
    // 0.2 and 0.5, the second row lies a fifth of the way from 0.75 to 1 and gives 1.15, 0.932 and
    // 0.84. The results are 0.23, 0.466 and a spacing of 0.84.
    preset.minOpacity = r[3] * c[1];
    preset.maxOpacity = r[4] * c[2];
    preset.strokeParms.spacingBias = r[7] * c[3];
}

// Radii and opacities from the size row, with squish and spacing (marker, chisel tip and the
// marker-colour pens).
void applyShaped(P& preset, const SizeRow& r)
{
    setRadii(preset, r);
    preset.minOpacity = r[3];
    preset.maxOpacity = r[4];
    // The angle in r[6] is deliberately not applied here, because most callers take theirs from
    // the slant parameter or leave it alone. The pencil copies it after this call.
    preset.squish = r[5];
    preset.strokeParms.spacingBias = r[7];
}

// The airbrush and the soft eraser: flow scales the full-pressure opacity, never below 0.005.
void applyFlow(P& preset, const SizeRow& r)
{
    const float flow = metaValue(preset, E::FLOW_META_PARAMETER_NAME, 0);
    setRadii(preset, r);
    preset.minOpacity = r[3];
    // Airbrush example at size 50 and flow 0.1: the table gives about 0.01424, times 0.1 and 14 is
    // about 0.0199. At flow 0.01 the product is about 0.002, so the floor of 0.005 takes over and
    // the brush still leaves a mark.
    preset.maxOpacity = std::max(0.005f, flow * r[4] * 14);
    preset.strokeParms.spacingBias = r[7];
}

void applyFerlo(P& preset, const SizeRow& r, bool slanted)
{
    applyShaped(preset, r);
    preset.wetness = metaValue(preset, E::WETNESS_META_PARAMETER_NAME, 0);
    // Only pens with a slant slider pass true. For the others the angle already in the preset
    // stays, and no slant entry is inserted into their map.
    if (slanted)
        preset.angle = metaValue(preset, E::SLANT_META_PARAMETER_NAME, 0);
}

void applySmudge(P& preset, SP::EStampBlendStyle style)
{
    // There is no size table for these brushes: the size is the maximum radius directly, so
    // nothing here limits a finite value.
    const float size = metaValue(preset, E::SIZE_META_PARAMETER_NAME, 0);
    const float strength = metaValue(preset, E::SMUDGE_STRENGTH_META_PARAMETER_NAME, 0);
    const float blending = metaValue(preset, E::SMUDGE_BLENDING_META_PARAMETER_NAME, 0);
    float ratio = 1;
    float factor = 1;
    // A preset whose id is not listed keeps both factors at 1, which makes minimum and maximum
    // equal. Id 103 at size 24 and blending 0.8 gets a minimum radius of about 5.17 and a minimum
    // opacity of 0.3, against maxima of 24 and 0.8.
    for (const SmudgeScale& s : kSmudgeScales) {
        if (s.cmdId == preset.cmdId) {
            ratio = s.ratio;
            factor = s.factor;
        }
    }
    preset.minRadius = ratio * size;
    preset.maxRadius = size;
    preset.minOpacity = factor * blending;
    preset.maxOpacity = blending;
    // The style must be set together with clearing marker blending and smear:
    // TpBrushPreset::getBrushDisplayTypeName tests those two flags before the style, so either one
    // left on would show these brushes as "Marker" or "Smear".
    preset.strokeParms.stampBlendStyle = style;
    preset.strokeParms.useMarkerBlend = false;
    preset.strength = strength;
    preset.blending = blending;
    preset.smear = false;
}

bool sameName(const wchar_t* a, const wchar_t* b) { return wcsicmp(a, b) == 0; }

} // namespace

const awBrushPreset& TpBrushPresetEngine::sSoftEraser()
{
    // Built at the first call and shared from then on, so callers get a reference to one constant
    // preset. brushDefaultForMediaType copies it before adding parameters.
    static const P softEraser(1, 0, 0, false, false, false, BP::eAirbrush, 32, 32, 0.005f, 0.05f, 1, 0, 0, false, true,
                              P::eSoftEraser, SP::ePaint);
    return softEraser;
}

awBrushPreset TpBrushPresetEngine::brushDefaultForMediaType(awBrushPreset::eMediaType type)
{
    // Each case follows the same order: copy a stock preset, then add its parameters. The copy
    // replaces the whole preset, so parameters set before it would be lost. The engine values are
    // derived once, after the switch.
    P preset;
    // Every size set through this helper shares the last argument 0.1, so a case states just
    // value, minimum and maximum.
    const auto size = [&](float value, float min, float max) { preset.setMetaParameter(SIZE_META_PARAMETER_NAME, value, min, max, 0.1f); };
    const auto percent = [&](const wchar_t* name, float value) { preset.setMetaParameter(name, value, 0.01f, 1, 0.01f); };
    const auto smudges = [&](const P& base, float sizeValue, float strength, const wchar_t* texture) {
        // The three smudge kinds differ in base preset, size, strength and texture. Blending
        // starts at 0.8 for each, which becomes the maximum opacity in applySmudge.
        preset = base;
        size(sizeValue, 2, 255);
        preset.setMetaParameter(SMUDGE_STRENGTH_META_PARAMETER_NAME, strength, 0, 1, 0.01f);
        preset.setMetaParameter(SMUDGE_BLENDING_META_PARAMETER_NAME, 0.8f, 0, 1, 0.01f);
        preset.textureName = texture;
        preset.textureType = L"shape";
    };
    switch (type) {
    case P::ePencil:
        preset = P::pencil2B;
        size(2.1f, 0.1f, 14);
        break;
    case P::ePen:
        preset = P::penLarge;
        size(1.3f, 0.1f, 4);
        percent(OPACITY_META_PARAMETER_NAME, 0.8f);
        break;
    case P::eBrush:
        preset = P::brushMedium;
        size(24, 2, 255);
        percent(OPACITY_META_PARAMETER_NAME, 0.95f);
        break;
    case P::eAirbrush:
        preset = P::airbrushMedium;
        size(50, 5, 255);
        percent(FLOW_META_PARAMETER_NAME, 0.1f);
        break;
    case P::eMarker:
        preset = P::markerLarge;
        size(16, 2, 80);
        preset.setMetaParameter(SLANT_META_PARAMETER_NAME, 120, 0, 180, 1);
        // This flag is set by hand because processMetaParameters never writes it, so it also
        // survives later slider changes.
        preset.strokeParms.scaleSaturation = true;
        break;
    case P::eSmear:
        preset = P::smearMedium;
        size(14, 2, 200);
        percent(SMEAR_AMOUNT_META_PARAMETER_NAME, 0.8f);
        break;
    case P::eEraser:
        preset = P::eraserSmall;
        size(8, 2, 255);
        percent(FLOW_META_PARAMETER_NAME, 0.95f);
        break;
    case P::eChiselTip:
        preset = P::chiselTip;
        size(6, 2, 24);
        preset.setMetaParameter(SLANT_META_PARAMETER_NAME, 41, 0, 180, 1);
        break;
    case P::eFeltPen:
        preset = P::feltPen;
        size(3.5f, 1, 20);
        percent(HARDNESS_META_PARAMETER_NAME, 0.5f);
        break;
    case P::eSoftEraser:
        preset = sSoftEraser();
        size(25, 5, 255);
        percent(FLOW_META_PARAMETER_NAME, 0.35f);
        break;
    case P::eFloodFill:
    case P::eFloodFillAll:
        // No size is set for a fill, and the derivation below leaves its engine values as they
        // were copied.
        preset = type == P::eFloodFill ? P::floodFill : P::floodFillAll;
        preset.setMetaParameter(TOLERANCE_META_PARAMETER_NAME, 10, 1, 255, 1);
        break;
    case P::eBlur:
        preset = P::brushBlur;
        size(24, 2, 255);
        // The range reaches 32 for blur but only 4 for sharpen. The value ends up in the angle
        // field, not in an opacity.
        preset.setMetaParameter(STRENGTH_META_PARAMETER_NAME, 20, 0.1f, 32, 0.1f);
        break;
    case P::eSharpen:
        preset = P::brushSharpen;
        size(24, 2, 255);
        preset.setMetaParameter(STRENGTH_META_PARAMETER_NAME, 2.5f, 1, 4, 0.1f);
        preset.setMetaParameter(SHARPNESS_META_PARAMETER_NAME, 5, 1, 10, 0.1f);
        break;
    case P::eSmudge:
        smudges(P::brushSmudge, 24, 0.4f, L"Web.tif");
        break;
    case P::eSyntheticPaint:
        smudges(P::brushSynthetic, 36, 0.6f, L"Paintbrush 1.tif");
        break;
    case P::eColorlessBlender:
        smudges(P::brushColorlessBlender, 24, 0.4f, L"Web.tif");
        break;
    case P::eDisabled:
        preset = P::disabled;
        break;
    default:
        // The marker-colour pens and custom brushes have factories of their own or are built by
        // their callers: a plain preset, not derived from anything.
        return preset;
    }
    // Overwrites the copied radii and opacities with those belonging to the parameters just set.
    // The paintbrush at size 24 lies two thirds of the way from 8 to 32 and ends with radii 18 and
    // 24. Passing the preset as its own factory default does no harm, since that argument is not
    // read.
    processMetaParameters(preset, preset, nullptr);
    return preset;
}

awString::IString TpBrushPresetEngine::labelForMediaType(awBrushPreset::eMediaType type)
{
    // The media type's numeric value is the index, so the texts must stay in the order of the
    // enum. A new type inserted in the middle of the enum needs its text at the same place here.
    static const wchar_t* const keys[] = {
        L"Pencil",       L"Ballpoint Pen", L"Paintbrush",     L"Airbrush",       L"Marker",
        L"Smear",        L"Hard Eraser",   L"Chisel Tip Pen", L"Felt Tip Pen",   L"Soft Eraser",
        L"Flood Fill",   L"Flood Fill All Visible Layers",    L"Blur",           L"Sharpen",
    };
    // Tested before the index, so the custom type needs no place in the list.
    if (type == P::eCustom)
        return TpBrushText::localized(L"Do-It-Yourself Brush");
    // The test for a negative value comes first because the cast would turn it into a huge number.
    // A type past the list gives an empty text.
    if (type >= 0 && static_cast<std::size_t>(type) < std::size(keys))
        return TpBrushText::localized(keys[type]);
    return awString::IString();
}

// Changes the preset in place and returns the same object. Everything is derived again at each
// call, whichever parameter changed, and the results never feed back into the parameters, so a
// second call gives the same values. The media type decides which parameters are read; a missing
// one is inserted as zero, which the tables raise to their first row.
awBrushPreset& TpBrushPresetEngine::processMetaParameters(awBrushPreset& preset, const awBrushPreset& /*factoryDefault*/,
                                                          const wchar_t* /*changedName*/)
{
    P& p = preset;
    switch (p.mediaType) {
    case P::ePencil: {
        const SizeRow r = sizeRow(p, kPencilRows);
        applyShaped(p, r);
        // Only the pencil takes its angle from the table. Between sizes 2.3 and 4 the tip turns
        // gradually from round to slanted: size 3.15 is halfway and gives squish 0.83 and angle
        // 37.5.
        p.angle = r[6];
        break;
    }
    case P::ePen:
        applyScaled(p, sizeRow(p, kPenRows), secondRow(p, OPACITY_META_PARAMETER_NAME, kPenOpacityRows));
        break;
    case P::eBrush:
        applyScaled(p, sizeRow(p, kBrushRows), secondRow(p, OPACITY_META_PARAMETER_NAME, kBrushOpacityRows));
        break;
    case P::eEraser:
        // The eraser shares both tables with the paintbrush but is steered by flow instead of
        // opacity. At the factory values, size 8 and flow 0.95, both opacities are 0.95 * 0.9 =
        // 0.855.
        applyScaled(p, sizeRow(p, kBrushRows), secondRow(p, FLOW_META_PARAMETER_NAME, kBrushOpacityRows));
        break;
    case P::eAirbrush:
    case P::eSoftEraser:
        applyFlow(p, sizeRow(p, kAirbrushRows));
        break;
    case P::eMarker:
    case P::eChiselTip: {
        const SizeRow r = p.mediaType == P::eMarker ? sizeRow(p, kMarkerRows) : sizeRow(p, kChiselTipRows);
        applyShaped(p, r);
        // Has to come from the parameter, since the user can turn the tip, while the table would
        // give the same angle at every size.
        p.angle = metaValue(p, SLANT_META_PARAMETER_NAME, 0);
        break;
    }
    case P::eSmear: {
        const SizeRow r = sizeRow(p, kSmearRows);
        const SecondRow c = secondRow(p, SMEAR_AMOUNT_META_PARAMETER_NAME, kSmearAmountRows);
        setRadii(p, r);
        // Taken straight from the amount, independent of the size. Amount 0.8 at size 14 gives
        // about 0.771 for both opacities and a spacing factor of about 0.434.
        p.minOpacity = c[1];
        p.maxOpacity = c[2];
        p.strokeParms.spacingBias = r[7] * c[3];
        break;
    }
    case P::eFeltPen: {
        const SizeRow r = sizeRow(p, kFeltPenRows);
        // The radius spread follows the hardness itself, not its key clamped into the table.
        const float hardness = metaValue(p, HARDNESS_META_PARAMETER_NAME, kFeltPenHardnessRows[0][0]);
        const SecondRow c = lookupRow<4>(kFeltPenHardnessRows, hardness);
        p.minRadius = r[1];
        // Hardness 1 makes both radii equal and hardness 0 keeps the table's full spread. The
        // factory pen, size 3.5 and hardness 0.5, has radii 1.95 and 4.45 in the table, so its
        // maximum becomes 1.95 + 2.5 * 0.5 = 3.2.
        p.maxRadius = r[1] + (r[2] - r[1]) * (1 - hardness);
        p.minOpacity = r[3] * c[1];
        p.maxOpacity = r[4] * c[2];
        p.strokeParms.spacingBias = r[7] * c[3];
        break;
    }
    case P::eBlur:
    case P::eSharpen: {
        // The angle and squish fields carry strength and sharpness to the brush tool.
        p.angle = metaValue(p, STRENGTH_META_PARAMETER_NAME, 0);
        if (p.mediaType == P::eSharpen)
            p.squish = metaValue(p, SHARPNESS_META_PARAMETER_NAME, 0);
        // Shares the paintbrush's size table but has no second table: the opacities are used
        // unscaled and the spacing already in the preset is kept.
        const SizeRow r = sizeRow(p, kBrushRows);
        setRadii(p, r);
        p.minOpacity = r[3];
        p.maxOpacity = r[4];
        break;
    }
    case P::eFerloOval:
        applyFerlo(p, sizeRow(p, kFerloOvalRows), false);
        break;
    case P::eFerloSquareFine:
        applyFerlo(p, sizeRow(p, kFerloSquareFineRows), false);
        break;
    case P::eFerloSquareMedium:
        applyFerlo(p, sizeRow(p, kFerloSquareMediumRows), true);
        break;
    case P::eFerloWide:
        applyFerlo(p, sizeRow(p, kFerloWideRows), true);
        break;
    case P::eFerloMultiliner:
        applyFerlo(p, sizeRow(p, kFerloMultilinerRows), false);
        break;
    case P::eFerloFODrawingPen:
        applyFerlo(p, sizeRow(p, kFerloDrawingPenRows), false);
        break;
    case P::eSmudge:
        applySmudge(p, SP::eSmudge);
        break;
    case P::eSyntheticPaint:
        applySmudge(p, SP::eAcrylic);
        break;
    case P::eColorlessBlender:
        applySmudge(p, SP::eMarkerColorless);
        break;
    default:
        // Flood fills (their tolerance is read by the fill itself), custom brushes and unknown
        // types keep their engine values.
        break;
    }
    return preset;
}

// Lists the sliders of a media type by position. Used positions come first without gaps, so a
// caller can count up from 0 until null is returned. On null the label is left unchanged.
const wchar_t* TpBrushPresetEngine::metaParameterForMediaType(awBrushPreset::eMediaType type, int index,
                                                              awString::IString& label)
{
    struct Slot { const wchar_t* name; const wchar_t* label; };
    using Slots = std::array<Slot, 3>;
    // A null name marks an unused position and is what the final check turns into a null result.
    const Slot none{nullptr, nullptr};
    const Slot size{SIZE_META_PARAMETER_NAME, L"Size:"};
    const Slot slant{SLANT_META_PARAMETER_NAME, L"Slant:"};
    const Slot density{WETNESS_META_PARAMETER_NAME, L"Density:"};
    const Slot smudgeOpacity{SMUDGE_BLENDING_META_PARAMETER_NAME, L"Opacity:"};
    // This is the answer for types without a case of their own; each listed type replaces it
    // completely.
    Slots slots{size, none, none};
    switch (type) {
    case P::ePencil: slots = {Slot{SIZE_META_PARAMETER_NAME, L"Hardness/Size:"}, none, none}; break;
    case P::ePen: slots = {size, Slot{OPACITY_META_PARAMETER_NAME, L"Ink Opacity:"}, none}; break;
    case P::eBrush: slots = {size, Slot{OPACITY_META_PARAMETER_NAME, L"Paint Opacity:"}, none}; break;
    case P::eAirbrush: slots = {size, Slot{FLOW_META_PARAMETER_NAME, L"Flow:"}, none}; break;
    case P::eMarker:
    case P::eChiselTip: slots = {size, slant, none}; break;
    case P::eSmear:
        slots = {Slot{SIZE_META_PARAMETER_NAME, L"Size of Smear:"}, Slot{SMEAR_AMOUNT_META_PARAMETER_NAME, L"Amount of Smear:"}, none};
        break;
    case P::eEraser:
    case P::eSoftEraser: slots = {size, Slot{FLOW_META_PARAMETER_NAME, L"Amount Erased:"}, none}; break;
    case P::eFeltPen: slots = {size, Slot{HARDNESS_META_PARAMETER_NAME, L"Tip Hardness:"}, none}; break;
    case P::eFloodFill:
    case P::eFloodFillAll: slots = {Slot{TOLERANCE_META_PARAMETER_NAME, L"Tolerance:"}, none, none}; break;
    case P::eBlur: slots = {size, Slot{STRENGTH_META_PARAMETER_NAME, L"Strength:"}, none}; break;
    case P::eSharpen:
        slots = {size, Slot{STRENGTH_META_PARAMETER_NAME, L"Strength:"}, Slot{SHARPNESS_META_PARAMETER_NAME, L"Sharpness:"}};
        break;
    case P::eFerloOval:
    case P::eFerloSquareFine:
    case P::eFerloMultiliner:
    case P::eFerloFODrawingPen: slots = {size, density, none}; break;
    case P::eFerloSquareMedium:
    // These two pens offer the slant, and they are the same two for which applyFerlo reads it and
    // the factory creates it. The three places must agree.
    case P::eFerloWide: slots = {size, density, slant}; break;
    case P::eSmudge:
    case P::eColorlessBlender:
        slots = {size, smudgeOpacity, Slot{SMUDGE_STRENGTH_META_PARAMETER_NAME, L"Strength:"}};
        break;
    case P::eSyntheticPaint:
        // The same parameter as the smudge brush's strength, shown under another label.
        slots = {size, smudgeOpacity, Slot{SMUDGE_STRENGTH_META_PARAMETER_NAME, L"Paint Load:"}};
        break;
    case P::eDisabled: slots = {none, none, none}; break;
    default: break; // custom and unknown types: a size only
    }
    if (index < 0 || index >= static_cast<int>(slots.size()) || slots[index].name == nullptr)
        return nullptr;
    label = TpBrushText::localized(slots[index].label);
    // The name returned is the parameter's key in metaParameters, while the label is the localized
    // text for display.
    return slots[index].name;
}

awString::IString TpBrushPresetEngine::formatMetaParameterValueText(awBrushPreset::eMediaType type, const wchar_t* name,
                                                                    float value)
{
    awString::IString text;
    // A missing name gives an empty text, so the null that metaParameterForMediaType returns for
    // an unused position can be passed in directly.
    if (name == nullptr || *name == 0)
        return text;
    if (sameName(name, SIZE_META_PARAMETER_NAME)) {
        text = awNumberFormatter{awNumberFormatter::eNumber, 1, false}.format(value, true);
        if (type == P::ePencil) {
            // A pencil's grade changes halfway between the keys of its size table, except that
            // the 12.51 row shares "12B" with the row before it.
            const auto mid = [](std::size_t i, std::size_t j) { return (kPencilRows[i][0] + kPencilRows[j][0]) / 2; };
            // The limits work out as 0.65, 1.5, 2.05, 3.15, 5, 7, 9, 11 and 13.255. They refer to
            // rows by position, so inserting or removing a pencil row means revising these indices
            // and grades as well.
            const struct { float below; const wchar_t* grade; } grades[] = {
                {mid(0, 1), L"4H"}, {mid(1, 2), L"2H"}, {mid(2, 3), L"HB"},  {mid(3, 4), L"2B"},  {mid(4, 5), L"4B"},
                {mid(5, 6), L"6B"}, {mid(6, 7), L"8B"}, {mid(7, 8), L"10B"}, {mid(9, 10), L"12B"},
            };
            const wchar_t* grade = L"14B";
            for (const auto& g : grades) {
                // The first limit above the value decides, and a value exactly on a limit belongs
                // to the next grade: 2.1 is below 3.15 and gives "2B", 5 is not below 5 and gives
                // "6B". From 13.255 on the preset "14B" stays.
                if (value < g.below) {
                    grade = g.grade;
                    break;
                }
            }
            // The slash goes in front of the number first and the grade in front of that, so the
            // text reads grade, slash, size.
            text.prepend(L'/');
            text.prepend(awString::IString(grade));
        }
        return text;
    }
    for (const wchar_t* percentName : {FLOW_META_PARAMETER_NAME, OPACITY_META_PARAMETER_NAME,
                                       SMEAR_AMOUNT_META_PARAMETER_NAME, SMUDGE_STRENGTH_META_PARAMETER_NAME,
                                       SMUDGE_BLENDING_META_PARAMETER_NAME, HARDNESS_META_PARAMETER_NAME}) {
        // These parameters are stored as fractions, so 0.35 is handed over as 35.
        if (sameName(name, percentName))
            return awNumberFormatter{awNumberFormatter::ePercent, 0, false}.format(value * 100.0, true);
    }
    if (sameName(name, SLANT_META_PARAMETER_NAME))
        return awNumberFormatter{awNumberFormatter::eDegrees, 0, false}.format(value, true);
    // What is left, such as strength, sharpness and tolerance, gets one decimal. Density gets two
    // because its range is only 0 to 1: 0.55 shows as "0.55".
    text.format(sameName(name, WETNESS_META_PARAMETER_NAME) ? "%.2f" : "%.1f", static_cast<double>(value));
    return text;
}

awBrushPreset TpBrushPresetEngine::brushDefaultForTextureType(int type)
{
    // Names the set of parameters a row gets, each modelled on a media type's sliders. For these
    // custom brushes the parameters do not drive the engine values, because processMetaParameters
    // leaves custom brushes alone.
    enum Meta { kP, kB, kA, kE, kM, kF, kT };
    struct Row {
        const wchar_t* icon;
        const wchar_t* texture;
        float spacingBias, spacingNoise, rotationJitter;
        bool rotateToStroke;
        int profile;
        float minRadius, maxRadius, minOpacity, maxOpacity, squish, angle;
        Meta meta;
        float metaSize; // 0: the set's own size
    };
    constexpr bool y = true;
    constexpr bool n = false;
    // clang-format off
    static const Row rows[] = {
        /*201*/ {L"Pencil_Sharp", nullptr, 2.6f, 0, 0, n, 0, 1, 2, 0.2f, 0.9f, 1, 0, kP, 0},
        /*202*/ {L"Soft_Airbrush", nullptr, 1, 0, 0, n, 0, 40, 40, 0.01f, 0.05f, 1, 0, kP, 0},
        /*203*/ {L"Medium_Brush", nullptr, 1, 0, 0, n, 0, 10, 10, 0.9f, 0.9f, 0.66f, 0, kP, 0},
        /*204*/ {L"Marker_Large", nullptr, 1, 0, 0, n, 2, 20, 20, 0.66f, 0.66f, 0.6f, 120, kM, 0},
        /*205*/ {L"Soft_Eraser", nullptr, 1, 0, 0, n, 0, 5, 20, 0.1f, 0.2f, 1, 0, kE, 0},
        /*206*/ {L"Chisel_Tip", nullptr, 1, 1, 0, n, 0, 6, 6, 0.75f, 0.8f, 0.2f, 41, kP, 0},
        /*207*/ {L"Hard_Airbrush", nullptr, 1, 0, 0, n, 0, 25, 25, 0.01f, 0.1f, 1, 0, kP, 0},
        /*208*/ {L"PaintBrush", L"PaintBrush.tif", 1, 0, 0, y, 4, 25, 25, 0.9f, 0.9f, 0.5f, 0, kP, 0},
        /*209*/ {L"Ball_Point_Pen", nullptr, 1, 0, 0, n, 0, 1.3f, 1.3f, 0.2f, 0.5f, 1, 0, kP, 0},
        /*210*/ {L"Felt_Pen", nullptr, 1, 0, 0, n, 4, 2, 2, 1, 1, 1, 0, kP, 0},
        /*211*/ {L"Pencil_1", nullptr, 3, 2, 45, n, 2, 1, 4, 0.5f, 0.5f, 0.25f, 0, kP, 0},
        /*212*/ {L"Pencil_2", L"Pencil 2.tif", 1, 0.9f, 0, n, 4, 2, 4, 0.2f, 0.5f, 1, 0, kP, 0},
        /*213*/ {L"Pencil_3", L"Pencil 3.tif", 1, 1, 0, n, 2, 2, 3, 0.1f, 0.5f, 1, 0, kP, 0},
        /*214*/ {L"Pencil_4", L"Pencil 4.tif", 0.2f, 0, 0, n, 2, 4, 6, 0.1f, 0.51f, 0.5f, 0, kP, 0},
        /*215*/ {L"Paint_Splatter_1", L"Paint Splatter 1.tif", 1.08435f, 1.6f, 90, y, 4, 80, 140, 0.571429f, 0.747945f, 1, 123, kB, 0},
        /*216*/ {L"Paint_Splatter_2", L"Paint Splatter 2.tif", 3.4f, 1.56106f, 110.632f, y, 4, 140, 255, 0.453754f, 0.75f, 1, 0, kP, 1.252081f},
        /*217*/ {L"Paint_Splatter_3", L"Paint Splatter 3.tif", 1.42623f, 0.33263f, 70.2133f, y, 4, 255, 255, 0.5f, 0.75f, 1, 0, kP, 1.252081f},
        /*218*/ {L"Paint_Splatter_4", L"Ink Splatter.tif", 0.338674f, 2.82927f, 148.139f, n, 4, 42.0356f, 141.355f, 0.233822f, 0.517147f, 1, 360, kP, 1.252081f},
        /*219*/ {L"Charcoal", L"Charcoal.tif", 1.6f, 0, 51.3497f, y, 0, 24.9881f, 25, 0.18f, 0.68f, 1, 360, kB, 0},
        /*220*/ {L"Hatching_1", L"Hatching 1.tif", 1.9f, 0, 0, y, 0, 50.038f, 50.038f, 0.515724f, 0.91f, 1, 193, kB, 0},
        /*221*/ {L"Thorny", L"Thorny.tif", 3.5f, 0, 0, y, 4, 25.0299f, 25.0299f, 0.145577f, 0.6f, 1, 360, kB, 0},
        /*222*/ {L"Dotted_1", L"Dotted_1.tif", 3.1f, 0, 0, y, 2, 20, 20, 0.885f, 0.885f, 1, 282, kB, 0},
        /*223*/ {L"Dotted_2", L"Dotted_2.tif", 2.3f, 0, 60, y, 0, 33, 33.0166f, 0.92f, 0.92f, 1, 0, kB, 0},
        /*224*/ {L"Brush_1", L"Brush 1.tif", 1, 0, 0, y, 0, 24.7344f, 26.6091f, 0.5f, 0.5f, 0.71f, 97, kB, 0},
        /*225*/ {L"Brush_2", L"Brush 2.tif", 1.5f, 0, 0, y, 2, 24.9869f, 24.9869f, 0.41f, 0.52f, 1, 0, kB, 0},
        /*226*/ {L"Brush_3", L"Brush 3.tif", 1.47392f, 0, 70.127f, y, 2, 16.7f, 16.7f, 0.800757f, 1, 0.43f, 0, kB, 0},
        /*227*/ {L"Brush_4", L"Brush 4.tif", 1.04722f, 0.542696f, 0, y, 2, 11.2f, 11.2f, 0.01f, 1, 0.51f, 0, kB, 253.94014f},
        /*228*/ {L"Brush_5", L"Brush 5.tif", 0.522424f, 0, 0, y, 0, 16.7f, 18.6f, 0.49793f, 0.498381f, 0.45f, 172, kB, 0},
        /*229*/ {L"Brush_6", L"Brush 6.tif", 1, 0, 0, y, 0, 11.2f, 11.2f, 0.12f, 0.53f, 1, 91, kB, 0},
        /*230*/ {L"Brush_7", L"Brush 7.tif", 2, 0, 0, y, 4, 27.8f, 27.8f, 0.01f, 0.413802f, 0.42f, 269, kB, 0},
        /*231*/ {L"Dotted_3", L"Dotted 3.tif", 10, 0, 0, n, 4, 5, 20, 0.53f, 0.88f, 1, 0, kB, 0},
        /*232*/ {L"Shape_1", L"Pencil dragonfly.tif", 4.84288f, 0, 0, n, 4, 55, 55, 0.671052f, 0.86982f, 1, 0, kP, 1.252081f},
        /*233*/ {L"Tube", L"Tube.tif", 0.586364f, 0, 0, y, 0, 8.30386f, 50, 1, 1, 1, 0, kP, 1.252081f},
        /*234*/ {L"PaintBrush_1", L"Paintbrush 1.tif", 0.1f, 0, 0, y, 4, 1, 25, 0.01f, 0.29f, 1, 269, kB, 0},
        /*235*/ {L"PaintBrush_2", L"Paintbrush 2.tif", 0.1f, 0, 0, y, 4, 1, 25, 0.01f, 0.29f, 1, 269, kB, 0},
        /*236*/ {L"PaintBrush_3", L"Paintbrush 3.tif", 0.272719f, 0.369057f, 25.7913f, y, 4, 1, 25, 0.01f, 0.29f, 1, 269, kB, 0},
        /*237*/ {L"Dry_Ink", L"Dry Ink.tif", 2, 1.0348f, 90, y, 4, 0.1f, 42.3716f, 0.995947f, 1, 1, 90, kP, 1.252081f},
        /*238*/ {L"Hatch", L"Hatch.tif", 1, 0, 0, y, 0, 20, 30, 0.22f, 1, 1, 55, kF, 0},
        /*239*/ {L"Hr", L"Hr.tif", 3.3f, 0, 108, y, 2, 75, 75, 0.7f, 0.7f, 1, 0, kB, 0},
        /*240*/ {L"Fibre", L"Fibre.tif", 1, 0, 0, y, 0, 0.1f, 20, 1, 1, 1, 193, kA, 0},
        /*241*/ {L"Hatching_2", L"Hatching 2.tif", 1, 0.526265f, 24.8f, y, 2, 22.3f, 22.3f, 0.61f, 0.63f, 1, 51.4877f, kB, 37.894981f},
        /*242*/ {L"Feather", L"feathery.tif", 3.3f, 0, 0, y, 2, 0.1f, 88.8f, 1, 1, 0.58f, 0, kB, 0},
        /*243*/ {L"Spider_web", L"Web.tif", 1.1f, 1.7f, 180, n, 2, 25, 50, 0.1f, 0.35f, 1, 0, kP, 2.1f},
        /*244*/ {L"Camo", L"Camo.tif", 1.4f, 0, 62.6f, y, 2, 18.6f, 18.6f, 0.01f, 0.655844f, 1, 360, kB, 0},
        /*245*/ {L"Splatter", L"Splatter.tif", 0.9f, 0, 140, y, 0, 50, 50, 0.2f, 0.2f, 1, 41, kT, 0},
        /*246*/ {L"M_Pencil_3", L"M_Pencil_3.tif", 1, 0, 125.3f, y, 0, 1, 7.5f, 0.1f, 1, 1, 0, kA, 0},
        /*247*/ {L"Sparkle", L"Sparkle.tif", 7.3f, 0, 0, y, 4, 88, 88, 1, 1, 1, 90, kB, 0},
        /*248*/ {L"Anemone_2", L"Anemone_2.tif", 1.5f, 0.6f, 30, y, 2, 10, 50, 0.6f, 0.6f, 0.5f, 0, kB, 0},
        /*249*/ {L"Drops", L"Drops.tif", 1.9f, 1, 82, n, 0, 25, 25, 1, 1, 1, 193, kA, 0},
        /*250*/ {L"Scrathes", L"Scrathes.tif", 0.6f, 0, 90, y, 2, 50, 50, 0.5f, 0.5f, 1, 0, kB, 0},
        /*251*/ {L"Abstract_1", L"Abstract 1.tif", 0.667741f, 0, 64.0577f, y, 0, 29.1523f, 127.265f, 0.590031f, 0.814755f, 1, 102.803f, kP, 1.252081f},
        /*252*/ {L"Abstract_2", L"Abstract 2.tif", 0.842595f, 2.11225f, 45.3796f, y, 0, 29.1831f, 191.849f, 0.567682f, 0.778313f, 1, 0, kP, 1.252081f},
        /*253*/ {L"Spline_1", L"Spline 1.tif", 1.00867f, 0, 0, y, 0, 0.1f, 163.358f, 0.995453f, 1, 1, 19.6444f, kP, 1.252081f},
        /*254*/ {L"Spline_02", L"Spline 2.tif", 1.21057f, 0, 0, y, 0, 46.195f, 201.665f, 0.214515f, 0.936469f, 1, 0, kP, 1.252081f},
    };
    // clang-format on
    constexpr int kFirst = 201;
    // Any other number gets the pencil defaults relabelled as a custom brush. The media type is
    // changed after the derivation, so the pencil's engine values are already in place and are not
    // derived again later.
    if (type < kFirst || type >= kFirst + static_cast<int>(std::size(rows))) {
        P preset = brushDefaultForMediaType(P::ePencil);
        preset.mediaType = P::eCustom;
        preset.textureType = L"shape";
        preset.useTextureIcon = false;
        return preset;
    }
    // Found by position: type 201 is row 0 and 254 is row 53. The rows must stay complete and in
    // order, since the numbers beside them are only comments and are not checked.
    const Row& r = rows[type - kFirst];
    const bool markerInk = type == 204 || type == 238;
    const bool eraser = type == 205;
    // The eraser row paints with 0 and row 245 with 1.2; all others use 1.
    const float paintOpacity = eraser ? 0.0f : (type == 245 ? 1.2f : 1.0f);
    P preset(r.spacingBias, r.spacingNoise, r.rotationJitter, markerInk, markerInk, r.rotateToStroke,
             static_cast<BP::BrushProfileType>(r.profile), r.minRadius, r.maxRadius, r.minOpacity, r.maxOpacity, r.squish,
             r.angle, paintOpacity, false, eraser, P::eCustom, SP::ePaint);
    const auto size = [&](float value, float min, float max) {
        // A row's own size replaces only the value, never the range. Row 227 carries 253.94014
        // within 2 to 255, while a 0 selects the set's usual size, here 24.
        preset.setMetaParameter(SIZE_META_PARAMETER_NAME, r.metaSize != 0 ? r.metaSize : value, min, max, 0.1f);
    };
    switch (r.meta) {
    // Row 216 shows that size and radii are independent here: its size parameter is 1.252081 while
    // its radii are 140 and 255.
    case kP: size(5.808264f, 0.1f, 14); break;
    case kB:
        preset.setMetaParameter(OPACITY_META_PARAMETER_NAME, 0.95f, 0.01f, 1, 0.01f);
        size(24, 2, 255);
        break;
    case kA:
        preset.setMetaParameter(FLOW_META_PARAMETER_NAME, 0.1f, 0.01f, 1, 0.01f);
        size(50, 5, 255);
        break;
    case kE:
        preset.setMetaParameter(FLOW_META_PARAMETER_NAME, 0.35f, 0.01f, 1, 0.01f);
        size(25, 5, 255);
        break;
    case kM:
        size(16, 2, 80);
        preset.setMetaParameter(SLANT_META_PARAMETER_NAME, 120, 0, 180, 1);
        break;
    // Only the size is given; unlike the felt pen media type, this set has no hardness.
    case kF: size(3.5f, 1, 20); break;
    case kT:
        size(6, 2, 24);
        preset.setMetaParameter(SLANT_META_PARAMETER_NAME, 41, 0, 180, 1);
        break;
    }
    // Set as the personalized icon, so TpBrushPreset::getImageRes tries it before any other
    // source.
    preset.personalizedIcon = r.icon;
    if (r.texture != nullptr) {
        preset.textureName = r.texture;
        preset.textureType = L"shape";
    }
    // Keeps the texture from serving as the icon when the named icon does not load.
    preset.useTextureIcon = false;
    return preset;
}

awBrushPreset TpBrushPresetEngine::brushDefaultForFerloType(awBrushPreset::eMediaType type)
{
    struct Row {
        P::eMediaType type;
        float spacingBias;
        int profile;
        float minRadius, maxRadius, minOpacity, maxOpacity;
        float size, sizeMin, sizeMax;
        const wchar_t* icon;
        const wchar_t* texture;
    };
    // clang-format off
    static const Row rows[] = {
        {P::eFerloOval, 1, 0, 1, 5, 0.15f, 0.15f, 5, 5, 25, L"palette_ferlo_oval", nullptr},
        {P::eFerloSquareFine, 1, 4, 3, 3, 0.15f, 0.15f, 3, 3, 15, L"palette_ferlo_square_fine", L"fine.tif"},
        {P::eFerloSquareMedium, 1, 2, 10, 10, 0.27f, 0.27f, 10, 10, 50, L"palette_ferlo_square_medium", L"mediumbroad.tif"},
        {P::eFerloWide, 0.4f, 2, 40, 40, 0.58f, 0.58f, 40, 40, 200, L"palette_ferlo_wide", L"wide.tif"},
        {P::eFerloMultiliner, 1, 0, 0.6f, 1.1f, 0.07f, 0.24f, 0.1f, 0.1f, 4, L"palette_ferlo_multiliner", nullptr},
        {P::eFerloFODrawingPen, 1, 0, 1.1f, 1.1f, 0.07f, 0.24f, 0.1f, 0.1f, 4, L"palette_ferlo_multilinerSP", nullptr},
    };
    // clang-format on
    for (const Row& r : rows) {
        if (r.type != type)
            continue;
        // The engine values are the first row of the pen's size table already: nothing to derive.
        P preset(r.spacingBias, 0, 0, true, true, false, static_cast<BP::BrushProfileType>(r.profile), r.minRadius,
                 r.maxRadius, r.minOpacity, r.maxOpacity, 1, 0, 1, false, false, r.type, SP::ePaint);
        // The size starts at the lower end of its range, which is also the first key of the pen's
        // size table. That is why the row's engine values are right without a derivation.
        preset.setMetaParameter(SIZE_META_PARAMETER_NAME, r.size, r.sizeMin, r.sizeMax, 1);
        // Density starts at its maximum. applyFerlo copies it into wetness at the next derivation.
        preset.setMetaParameter(WETNESS_META_PARAMETER_NAME, 1, 0, 1, 0.01f);
        // Just the two pens whose derivation reads a slant get one, and it starts at 0.
        if (type == P::eFerloSquareMedium || type == P::eFerloWide)
            preset.setMetaParameter(SLANT_META_PARAMETER_NAME, 0, 0, 180, 1);
        preset.personalizedIcon = r.icon;
        if (r.texture != nullptr) {
            preset.textureName = r.texture;
            preset.textureType = L"shape";
        }
        preset.useTextureIcon = type == P::eFerloOval;
        return preset;
    }
    // A type that is not in the list gets the complete pencil default and keeps the pencil's media
    // type, unlike the fallback of brushDefaultForTextureType, which turns it into a custom brush.
    return brushDefaultForMediaType(P::ePencil);
}
