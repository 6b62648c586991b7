/*
 * Tests how the brush engine turns a preset's meta values, such as size and flow, into the radii,
 * opacities and spacing used for painting. The rule tests run mainly through one helper, which
 * takes the default preset of a media type, overwrites some meta values and applies the engine's
 * rules again, so that inputs can be set beside expected results in a table. The later tests turn
 * to labels, value texts and the ready-made presets for textures and marker pens. The engine is
 * called through static functions, and no test needs another to run first.
 */
#include "TpBrushPresetEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using E = TpBrushPresetEngine;
using P = awBrushPreset;
using awString::IString;

// Narrow UTF-8 text lets the checks compare with plain string literals and prints readably when
// one fails.
std::string engineText(const IString& s) { return s.asUTF8(); }

// The pointer leads into the preset's own map, so it is good only while that preset lives. With a
// temporary preset it has to be used within the same expression, as the checks below do by
// comparing or copying at once. A missing name gives null.
const MetaParameter* meta(const P& preset, const wchar_t* name)
{
    const auto it = preset.metaParameters.find(IString(name));
    return it == preset.metaParameters.end() ? nullptr : &it->second;
}

// A preset of type with the given meta values (ranges as the type's default has them).
P withMeta(P::eMediaType type, std::initializer_list<std::pair<const wchar_t*, float>> values, unsigned cmdId = 0)
{
    P preset = E::brushDefaultForMediaType(type);
    // Set before the rules run, because they depend on it: at size 40 synthetic paint gets a
    // minimum radius of 25.24824 with id 102, but 40 with id 10000.
    preset.cmdId = cmdId;
    // A name that the default lacks is added by operator[], so a mistyped name does not stop the
    // test by itself.
    for (const auto& [name, value] : values)
        preset.metaParameters[IString(name)].value = value;
    // The same preset is both input and target, so its engine values are rewritten from the meta
    // values just set.
    return E::processMetaParameters(preset, preset, nullptr);
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(TpBrushPresetEngine, ThePencilDefaultIsDerivedFromItsSizeNotCopiedFromItsBase)
{
    const P pencil = E::brushDefaultForMediaType(P::ePencil);
    ASSERT_NE(meta(pencil, L"size"), nullptr);
    // The fields are value, minimum, maximum and step: the pencil starts at 2.1 on a range from
    // 0.1 to 14.
    EXPECT_EQ(*meta(pencil, L"size"), (MetaParameter{2.1f, 0.1f, 14, 0.1f}));
    EXPECT_EQ(pencil.metaParameters.size(), 1u);
    // Between the rows keyed 1.8 and 2.3, 0.6 of the way.
    EXPECT_NEAR(pencil.minRadius, 1.1f, 1e-5);
    // The share is (2.1 - 1.8) / (2.3 - 1.8) = 0.6. Floats make that inexact, so interpolated
    // results are compared with a tolerance.
    EXPECT_NEAR(pencil.maxRadius, 2.1f, 1e-5);
    EXPECT_NEAR(pencil.minOpacity, 0.062f, 1e-5);
    EXPECT_NEAR(pencil.maxOpacity, 0.55f, 1e-5);
    EXPECT_EQ(pencil.squish, 1.0f);
    EXPECT_EQ(pencil.angle, 0.0f);
    EXPECT_NEAR(pencil.strokeParms.spacingBias, 1.18f, 1e-5);
    // Both checks would fail if the default simply handed back the pencil2B constant instead of
    // applying the size rule.
    EXPECT_NE(pencil.maxRadius, P::pencil2B.maxRadius);
    EXPECT_NE(pencil.strokeParms.spacingBias, P::pencil2B.strokeParms.spacingBias);
}

TEST(TpBrushPresetEngine, MetaValuesGiveTheEngineValuesOfEachRule)
{
    struct Case {
        const char* what;
        P preset;
        float minR, maxR, minOp, maxOp;
    };
    // The presets pass through the rules while this array is built; the loop below only compares.
    // Products such as 0.04f * 14 show a row's value times the factor from the second meta value.
    // Full hardness pulls the felt pen's maximum radius down to the row's minimum, 2.5, while a
    // soft pen keeps 6.5. Synthetic paint under a stock id has minimums below its maximums; under
    // a user id they are equal.
    const Case cases[] = {
        {"pencil below the table: its first row exactly", withMeta(P::ePencil, {{L"size", 0.05f}}), 0.6f, 0.8f, 0.01f, 0.2f},
        {"pencil above the table: its last row", withMeta(P::ePencil, {{L"size", 20}}), 2.6f, 13.8f, 0.1f, 0.61f},
        {"airbrush, no flow: the opacity floor", withMeta(P::eAirbrush, {{L"size", 5}, {L"flow", 0}}), 5, 5, 0, 0.005f},
        {"airbrush, full flow", withMeta(P::eAirbrush, {{L"size", 5}, {L"flow", 1}}), 5, 5, 0, 0.04f * 14},
        {"felt pen, hard: no radius spread", withMeta(P::eFeltPen, {{L"size", 6}, {L"hardness", 1}}), 2.5f, 2.5f, 0.25f * 2.6f, 0.8f * 1.16f},
        {"felt pen, soft: the table's radius", withMeta(P::eFeltPen, {{L"size", 6}, {L"hardness", 0}}), 2.5f, 6.5f, 0.25f * 0.2f, 0.8f * 0.6f},
        {"pen: opacity scales the size row", withMeta(P::ePen, {{L"size", 2}, {L"opacity", 1}}), 1.8f, 1.8f, 0.3f * 1.75f, 0.6f * 1.66f},
        {"smear: amount gives the opacities", withMeta(P::eSmear, {{L"size", 8}, {L"smear_amount", 0.5f}}), 8, 8, 0.6f, 0.6f},
        {"synthetic paint of a stock command", withMeta(P::eSyntheticPaint, {{L"size", 40}, {L"smudge_blending", 0.8f}}, 102), 25.24824f, 40, 0.2048784f, 0.8f},
        {"synthetic paint of a user copy", withMeta(P::eSyntheticPaint, {{L"size", 40}, {L"smudge_blending", 0.8f}}, 10000), 40, 40, 0.8f, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.preset.minRadius, c.minR, 1e-5);
        EXPECT_NEAR(c.preset.maxRadius, c.maxR, 1e-5);
        // Opacities get the tighter tolerance because some are tiny: the airbrush floor is 0.005,
        // close to the 0.0056 that a flow of 0.01 gives at the same size.
        EXPECT_NEAR(c.preset.minOpacity, c.minOp, 1e-6);
        EXPECT_NEAR(c.preset.maxOpacity, c.maxOp, 1e-6);
    }
    // Below the table the row comes back exactly, not interpolated.
    const P low = withMeta(P::ePencil, {{L"size", 0.05f}});
    // Equality is needed here, since a tolerance would also accept a value that had been
    // interpolated and picked up a rounding error.
    EXPECT_EQ(low.minRadius, 0.6f);
    EXPECT_EQ(low.maxOpacity, 0.2f);
    // Marker and chisel tip take their slant as the dab angle.
    EXPECT_EQ(withMeta(P::eMarker, {{L"slant", 33}}).angle, 33.0f);
    EXPECT_EQ(withMeta(P::eChiselTip, {{L"slant", 12}}).angle, 12.0f);
    // Blur and sharpen carry strength and sharpness in angle and squish.
    const P sharpen = withMeta(P::eSharpen, {{L"strength", 3}, {L"sharpness", 7}});
    // For a marker the angle field is the slant of the dab, here it is the strength, so the media
    // type decides how the field has to be read.
    EXPECT_EQ(sharpen.angle, 3.0f);
    EXPECT_EQ(sharpen.squish, 7.0f);
}

TEST(TpBrushPresetEngine, DefaultsOfTheOtherMediaTypes)
{
    EXPECT_EQ(E::brushDefaultForMediaType(P::eSmudge).strokeParms.stampBlendStyle, StrokeParameters::eSmudge);
    EXPECT_EQ(E::brushDefaultForMediaType(P::eSyntheticPaint).strokeParms.stampBlendStyle, StrokeParameters::eAcrylic);
    EXPECT_EQ(E::brushDefaultForMediaType(P::eColorlessBlender).strokeParms.stampBlendStyle,
              StrokeParameters::eMarkerColorless);
    EXPECT_EQ(engineText(E::brushDefaultForMediaType(P::eSyntheticPaint).textureName), "Paintbrush 1.tif");
    EXPECT_EQ(engineText(E::brushDefaultForMediaType(P::eSmudge).textureType), "shape");
    EXPECT_TRUE(E::brushDefaultForMediaType(P::eMarker).strokeParms.scaleSaturation);

    // These numbers give a default-constructed preset. 14 to 19 are the marker pens, which
    // brushDefaultForFerloType builds instead.
    for (int type : {14, 15, 16, 17, 18, 19, 23, 24, 99}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(E::brushDefaultForMediaType(static_cast<P::eMediaType>(type)), P());
    }

    // A flood fill carries its tolerance only, and the rules leave its engine values alone.
    P fill = E::brushDefaultForMediaType(P::eFloodFill);
    ASSERT_EQ(fill.metaParameters.size(), 1u);
    EXPECT_EQ(*meta(fill, L"tolerance"), (MetaParameter{10, 1, 255, 1}));
    // With its single meta entry removed, the preset has to equal the stock constant, which shows
    // that the tolerance altered no engine value.
    fill.metaParameters.clear();
    EXPECT_EQ(fill, P::floodFill);

    const P soft = E::brushDefaultForMediaType(P::eSoftEraser);
    // The eraser is marked twice, by zero paint opacity and by the erase flag. The type is checked
    // as well because eEraser exists beside it.
    EXPECT_EQ(soft.paintOpacity, 0.0f);
    EXPECT_TRUE(soft.erase);
    EXPECT_EQ(soft.mediaType, P::eSoftEraser);
}

TEST(TpBrushPresetEngine, EverySizeRangeSpansExactlyItsTable)
{
    // The slider's ends are the table's ends: past them nothing changes, just inside them it does.
    for (P::eMediaType type : {P::ePencil, P::ePen, P::eBrush, P::eAirbrush, P::eMarker, P::eSmear, P::eEraser,
                               P::eChiselTip, P::eFeltPen, P::eSoftEraser, P::eBlur, P::eSharpen}) {
        SCOPED_TRACE(engineText(P::sMediaTypeName(type)));
        // Copied by value, since the default preset is a temporary that is gone after this
        // statement.
        const MetaParameter size = *meta(E::brushDefaultForMediaType(type), L"size");
        const auto radius = [&](float s) { return withMeta(type, {{L"size", s}}).maxRadius; };
        // The outer checks fail if the range is narrower than the table, because min - 1 would
        // still reach other rows. The inner ones fail if it is wider, because 0.01 inside would
        // still lie in the flat part. For the pencil the low end is probed at -0.9, 0.1 and 0.11.
        EXPECT_EQ(radius(size.min - 1), radius(size.min));
        EXPECT_NE(radius(size.min + 0.01f), radius(size.min));
        EXPECT_EQ(radius(size.max + 1), radius(size.max));
        EXPECT_NE(radius(size.max - 0.01f), radius(size.max));
    }
}

TEST(TpBrushPresetEngine, ValuesThatAreNotFiniteAreClampedIntoTheirRange)
{
    const P first = withMeta(P::ePencil, {{L"size", 0.1f}});
    const P last = withMeta(P::ePencil, {{L"size", 14}});
    // expected refers to one of the two presets above, which outlive this table.
    struct Case { const char* what; float size; const P& expected; };
    // NaN lies on neither side of the range; it goes to the low end together with minus infinity,
    // while plus infinity goes to the high end, size 14.
    const Case cases[] = {{"NaN", kNaN, first}, {"-inf", -kInf, first}, {"+inf", kInf, last}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const P p = withMeta(P::ePencil, {{L"size", c.size}});
        EXPECT_EQ(p.minRadius, c.expected.minRadius);
        EXPECT_EQ(p.maxRadius, c.expected.maxRadius);
        EXPECT_EQ(p.minOpacity, c.expected.minOpacity);
        EXPECT_EQ(p.strokeParms.spacingBias, c.expected.strokeParms.spacingBias);
    }
    // Flow NaN is its minimum, 0.01.
    EXPECT_NEAR(withMeta(P::eAirbrush, {{L"size", 50}, {L"flow", kNaN}}).maxOpacity, 0.005f, 1e-7);
    // At size 5 this is 0.04 * 14 * 0.01 = 0.0056, just above the floor, while at size 50 the
    // result is the floor itself. A flow of 0 is finite and is not raised to 0.01, so the earlier
    // airbrush case with no flow ends on the floor too.
    EXPECT_NEAR(withMeta(P::eAirbrush, {{L"size", 5}, {L"flow", kNaN}}).maxOpacity, 0.0056f, 1e-6);

    // A range that is not finite either: the table's first key.
    P broken = E::brushDefaultForMediaType(P::ePencil);
    // With a NaN minimum there is no bound left to clamp to, so the lookup itself has to settle on
    // a row.
    broken.metaParameters[IString(L"size")] = MetaParameter{kNaN, kNaN, kNaN, kNaN};
    E::processMetaParameters(broken, broken, nullptr);
    EXPECT_EQ(broken.maxRadius, 0.8f);

    // Every value of every rule NaN: every engine value still finite.
    for (int type = -1; type <= 24; ++type) {
        SCOPED_TRACE(type);
        P p = E::brushDefaultForMediaType(static_cast<P::eMediaType>(type));
        // A type without a default yields a plain P(), which need not carry the type under test,
        // so the type is set by hand before the rules choose by it.
        p.mediaType = static_cast<P::eMediaType>(type);
        // Names that a type does not use are added too. The minimum is NaN and the maximum minus
        // infinity, so neither end of the range can supply a finite value.
        for (const wchar_t* name : {L"size", L"flow", L"opacity", L"smear_amount", L"smudge_strength",
                                    L"smudge_blending", L"slant", L"hardness", L"strength", L"sharpness", L"wetness"})
            p.metaParameters[IString(name)] = MetaParameter{kNaN, kNaN, -kInf, kNaN};
        E::processMetaParameters(p, p, nullptr);
        for (float v : {p.minRadius, p.maxRadius, p.minOpacity, p.maxOpacity, p.squish, p.angle,
                        p.strokeParms.spacingBias, p.wetness, p.strength, p.blending})
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(TpBrushPresetEngine, LabelsAndSlots)
{
    EXPECT_EQ(engineText(E::labelForMediaType(P::eCustom)), "Do-It-Yourself Brush");
    EXPECT_EQ(engineText(E::labelForMediaType(P::eFloodFillAll)), "Flood Fill All Visible Layers");
    EXPECT_EQ(engineText(E::labelForMediaType(P::eFerloOval)), "");
    EXPECT_EQ(engineText(E::labelForMediaType(P::eDisabled)), "");
    // An empty type label does not mean that the type has no parameters: smudge has none here, yet
    // its slot 2 answers "Strength:" below.
    EXPECT_EQ(engineText(E::labelForMediaType(P::eSmudge)), "");

    // slot counts a type's parameters from 0, and a null name marks a slot that the type does not
    // fill.
    struct Case { P::eMediaType type; int slot; const char* name; const char* label; };
    const Case cases[] = {
        {P::eSharpen, 2, "sharpness", "Sharpness:"},  {P::eBlur, 2, nullptr, nullptr},
        {P::eAirbrush, 1, "flow", "Flow:"},          {P::eEraser, 1, "flow", "Amount Erased:"},
        {P::eSoftEraser, 1, "flow", "Amount Erased:"}, {P::eSyntheticPaint, 2, "smudge_strength", "Paint Load:"},
        {P::eSmudge, 2, "smudge_strength", "Strength:"}, {P::ePencil, 0, "size", "Hardness/Size:"},
        {P::eFerloWide, 2, "slant", "Slant:"},        {P::eFerloOval, 2, nullptr, nullptr},
        {P::eDisabled, 0, nullptr, nullptr},          {P::eCustom, 0, "size", "Size:"},
        {P::eFloodFill, 0, "tolerance", "Tolerance:"}, {P::ePen, 3, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.slot));
        // The starting text shows whether the label was written: a slot without a parameter
        // returns null and leaves the caller's label as it was.
        IString label(L"untouched");
        const wchar_t* name = E::metaParameterForMediaType(c.type, c.slot, label);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr);
            EXPECT_EQ(engineText(label), "untouched");
        } else {
            // Fatal, because the next line builds a string from the pointer. It ends the whole
            // test, so cases after a failing one are not run.
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(engineText(IString(name)), c.name);
            EXPECT_EQ(engineText(label), c.label);
        }
    }
}

TEST(TpBrushPresetEngine, ValueTexts)
{
    struct Case { P::eMediaType type; const wchar_t* name; float value; const char* text; };
    // Parameter names match in any case, as OPACITY shows. Opacity becomes a percentage (0.8 gives
    // 80%), wetness gets two decimals, slant a degree sign, and a pencil's size has its grade in
    // front. A null or empty name gives an empty text.
    const Case cases[] = {
        {P::ePen, L"OPACITY", 0.8f, "80%"},      {P::ePencil, L"size", 1.8f, "HB/1.8"},
        {P::ePencil, L"size", 2.1f, "2B/2.1"}, // past the HB/2B change at 2.05
        {P::eBrush, L"size", 24, "24.0"},        {P::eFerloOval, L"wetness", 0.5f, "0.50"},
        {P::eMarker, L"slant", 41, "41\u00b0"},  {P::eFloodFill, L"tolerance", 10, "10.0"},
        {P::eSharpen, L"sharpness", 5, "5.0"},   {P::ePen, nullptr, 1, ""},
        {P::ePen, L"", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engineText(E::formatMetaParameterValueText(c.type, c.name, c.value)), c.text);

    // The pencil's grade changes halfway between its table's keys (0.65f itself is just below 0.65).
    const struct { float at; const char* below; const char* above; } steps[] = {
        {0.65f, "4H", "2H"}, {1.5f, "2H", "HB"}, {2.05f, "HB", "2B"},  {3.15f, "2B", "4B"},    {5, "4B", "6B"},
        {7, "6B", "8B"},     {9, "8B", "10B"},   {11, "10B", "12B"}, {13.255f, "12B", "14B"},
    };
    // Keeps what stands before the slash, so "2B/2.1" gives "2B" and the rounded number cannot
    // disturb the comparison.
    const auto grade = [](float v) {
        const std::string text = engineText(E::formatMetaParameterValueText(P::ePencil, L"size", v));
        return text.substr(0, text.find('/'));
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.at);
        // The change is probed 0.001 to either side, for instance 2.049 for HB and 2.051 for 2B,
        // because a float at the midpoint itself may fall either way.
        EXPECT_EQ(grade(s.at - 0.001f), s.below);
        EXPECT_EQ(grade(s.at + 0.001f), s.above);
    }
    EXPECT_EQ(grade(0.65f), "4H");
    EXPECT_EQ(grade(12.51f), "12B");
}

TEST(TpBrushPresetEngine, TextureBrushes)
{
    for (int type = 201; type <= 254; ++type) {
        SCOPED_TRACE(type);
        const P p = E::brushDefaultForTextureType(type);
        EXPECT_EQ(p.mediaType, P::eCustom);
        EXPECT_FALSE(p.useTextureIcon);
        // Comparing two truth values checks both directions: 205 has to erase, and no other number
        // in the range may.
        EXPECT_EQ(p.paintOpacity == 0.0f, type == 205);
        EXPECT_EQ(p.erase, type == 205);
        EXPECT_EQ(p.strokeParms.useMarkerBlend, type == 204 || type == 238);
        EXPECT_NE(meta(p, L"size"), nullptr);
        // Custom brushes paint with their table's values whatever their meta entries say.
        P processed = p;
        E::processMetaParameters(processed, processed, nullptr);
        EXPECT_EQ(processed, p);
    }
    // An opacity above 1 is kept as it stands and not cut to 1.
    EXPECT_EQ(E::brushDefaultForTextureType(245).paintOpacity, 1.2f);

    const P splatter2 = E::brushDefaultForTextureType(216);
    EXPECT_EQ(engineText(splatter2.personalizedIcon), "Paint_Splatter_2");
    EXPECT_EQ(engineText(splatter2.textureName), "Paint Splatter 2.tif");
    EXPECT_EQ(engineText(splatter2.textureType), "shape");
    EXPECT_EQ(splatter2.strokeParms.profile, BrushProfile::eHardSolid);
    EXPECT_EQ(splatter2.minRadius, 140.0f);
    // The size entry does not describe the radius: the brush paints with at least 140, while the
    // pencil's table for the same range ends at 13.8. A size rule run on this preset would ruin
    // it, so custom brushes have to stay exempt from the rules.
    EXPECT_EQ(*meta(splatter2, L"size"), (MetaParameter{1.252081f, 0.1f, 14, 0.1f}));
    EXPECT_EQ(engineText(E::brushDefaultForTextureType(250).personalizedIcon), "Scrathes");
    EXPECT_EQ(engineText(E::brushDefaultForTextureType(254).personalizedIcon), "Spline_02");
    EXPECT_EQ(engineText(E::brushDefaultForTextureType(242).textureName), "feathery.tif");
    EXPECT_EQ(engineText(E::brushDefaultForTextureType(201).textureName), "");
    const P brush4 = E::brushDefaultForTextureType(227);
    // Ranges belong to the single brush: this size runs from 2 to 255, the splatter's above from
    // 0.1 to 14.
    EXPECT_EQ(*meta(brush4, L"size"), (MetaParameter{253.94014f, 2, 255, 0.1f}));
    EXPECT_EQ(*meta(brush4, L"opacity"), (MetaParameter{0.95f, 0.01f, 1, 0.01f}));
    EXPECT_EQ(*meta(E::brushDefaultForTextureType(245), L"slant"), (MetaParameter{41, 0, 180, 1}));

    for (int outside : {200, 255, -1}) {
        SCOPED_TRACE(outside);
        // An unknown number gives a usable pencil instead of an empty preset, with three fields
        // changed so that it still passes for a texture brush.
        P expected = E::brushDefaultForMediaType(P::ePencil);
        expected.mediaType = P::eCustom;
        expected.textureType = L"shape";
        expected.useTextureIcon = false;
        EXPECT_EQ(E::brushDefaultForTextureType(outside), expected);
    }
}

TEST(TpBrushPresetEngine, MarkerColourPens)
{
    const P pencil = E::brushDefaultForMediaType(P::ePencil);
    // Only 14 to 19 are marker pens; the two other types tried here get the pencil default,
    // whatever type was asked for.
    EXPECT_EQ(E::brushDefaultForFerloType(P::ePencil), pencil);
    EXPECT_EQ(E::brushDefaultForFerloType(P::eSmudge), pencil);

    for (int type = 14; type <= 19; ++type) {
        SCOPED_TRACE(type);
        const P p = E::brushDefaultForFerloType(static_cast<P::eMediaType>(type));
        EXPECT_EQ(p.mediaType, type);
        EXPECT_EQ(p.useTextureIcon, type == 14);
        EXPECT_TRUE(p.strokeParms.useMarkerBlend && p.strokeParms.useStrokeTimer);
        EXPECT_EQ(meta(p, L"size")->step, 1.0f);
        EXPECT_EQ(*meta(p, L"wetness"), (MetaParameter{1, 0, 1, 0.01f}));
        // Two of the six pens take a slant. For the others the entry has to be absent, not merely
        // zero, since meta gives null only then.
        EXPECT_EQ(meta(p, L"slant") != nullptr, type == 16 || type == 17);
        // Built at the first row of the pen's table, so the rules change nothing at that size.
        P processed = p;
        E::processMetaParameters(processed, processed, nullptr);
        // If the built preset and the first row of the table drifted apart, a pen would change its
        // look the first time the rules ran, so an edit to one needs the same edit to the other.
        EXPECT_EQ(processed.minRadius, p.minRadius);
        EXPECT_EQ(processed.maxRadius, p.maxRadius);
        EXPECT_EQ(processed.maxOpacity, p.maxOpacity);
        EXPECT_EQ(processed.strokeParms.spacingBias, p.strokeParms.spacingBias);
    }
    const P wide = E::brushDefaultForFerloType(P::eFerloWide);
    EXPECT_EQ(engineText(wide.textureName), "wide.tif");
    EXPECT_EQ(engineText(wide.personalizedIcon), "palette_ferlo_wide");
    // Value and minimum are both 40, which places the new pen on its table's first row.
    EXPECT_EQ(*meta(wide, L"size"), (MetaParameter{40, 40, 200, 1}));
    EXPECT_EQ(engineText(E::brushDefaultForFerloType(P::eFerloFODrawingPen).personalizedIcon), "palette_ferlo_multilinerSP");
}
