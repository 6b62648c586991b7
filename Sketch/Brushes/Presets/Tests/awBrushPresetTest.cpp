/*
 * Pins the values of the stock brush presets and the behaviour that presets share. The first test
 * runs a table with one row per static preset and compares the fields exactly, then checks that
 * other fields still have their defaults. The remaining tests cover a default-constructed preset,
 * the rule for responding to pressure, the lookups from code to name at both ends of their ranges,
 * and copying. The stock presets are only read; changes are made to copies.
 */
#include "awBrushPreset.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string narrow(const awString::IString& s) { return s.asUTF8(); }
} // namespace

TEST(awBrushPreset, StockPresetsMatchTheTable)
{
    // One row holds what is expected of one preset, and its pointer leads to the static object
    // itself. media, profile and blend are plain numbers, which pins the enum codes as well as the
    // choice of value.
    struct Row {
        const char* name;
        const awBrushPreset* preset;
        int media, profile;
        float spacing;
        // One column covers two flags, useMarkerBlend and useStrokeTimer, which agree in each row;
        // the four markers and feltPen have them on. A preset in which they differ would need a
        // second column.
        bool markerTimer;
        // These are compared without tolerance, so a literal in the table must give the very same
        // float as the preset holds.
        float minR, maxR, minOp, maxOp, squish, angle, paintOp;
        bool smear, erase;
        int blend;
    };
    using P = awBrushPreset;
    // The columns follow the fields of Row. pencil4B, for example, reads: media type 0, profile 0,
    // spacing 1.5, timer off, radius 1.2 to 3.75, opacity 0.1 to 0.55, squish 0.66, angle 75,
    // paint opacity 1, no smear, no erase, blend style 0. Only the erasers have erase set and
    // paint opacity 0.
    const Row rows[] = {
        {"disabled", &P::disabled, -1, 0, 1, false, 1.1f, 1.4f, 0.05f, 0.4f, 1, 0, 1, false, false, 0},
        {"pencil2H", &P::pencil2H, 0, 0, 1, false, 1.1f, 1.4f, 0.05f, 0.4f, 1, 0, 1, false, false, 0},
        {"pencilHB", &P::pencilHB, 0, 0, 1, false, 1.1f, 1.75f, 0.05f, 0.55f, 1, 0, 1, false, false, 0},
        {"pencil2B", &P::pencil2B, 0, 0, 1.25f, false, 1.1f, 2.25f, 0.07f, 0.55f, 1, 0, 1, false, false, 0},
        {"pencil4B", &P::pencil4B, 0, 0, 1.5f, false, 1.2f, 3.75f, 0.1f, 0.55f, 0.66f, 75, 1, false, false, 0},
        {"brushFine", &P::brushFine, 2, 2, 1, false, 1.5f, 1.5f, 0.75f, 0.75f, 1, 0, 1, false, false, 0},
        {"brushSmall", &P::brushSmall, 2, 2, 1, false, 8, 8, 0.9f, 0.9f, 1, 0, 1, false, false, 0},
        {"brushMedium", &P::brushMedium, 2, 2, 1, false, 32, 32, 0.95f, 0.95f, 1, 0, 1, false, false, 0},
        {"brushLarge", &P::brushLarge, 2, 2, 1, false, 96, 96, 1, 1, 1, 0, 1, false, false, 0},
        {"brushBlur", &P::brushBlur, 12, 0, 1, false, 32, 32, 0.95f, 0.95f, 1, 20, 1, false, false, 0},
        {"brushSharpen", &P::brushSharpen, 13, 0, 1, false, 1, 4, 0.95f, 0.95f, 1, 20, 1, false, false, 0},
        {"airbrushFine", &P::airbrushFine, 3, 0, 1, false, 8, 8, 0.005f, 0.1f, 1, 0, 1, false, false, 0},
        {"airbrushSmall", &P::airbrushSmall, 3, 0, 1, false, 16, 16, 0.005f, 0.1f, 1, 0, 1, false, false, 0},
        {"airbrushMedium", &P::airbrushMedium, 3, 0, 1, false, 32, 32, 0.005f, 0.05f, 1, 0, 1, false, false, 0},
        {"airbrushLarge", &P::airbrushLarge, 3, 0, 1, false, 96, 96, 0.001f, 0.025f, 1, 0, 1, false, false, 0},
        {"markerFine", &P::markerFine, 4, 2, 3.5f, true, 2.5f, 2.5f, 0.8f, 0.8f, 0.6f, 120, 1, false, false, 0},
        {"markerSmall", &P::markerSmall, 4, 2, 2.5f, true, 5, 5, 0.66f, 0.66f, 0.6f, 120, 1, false, false, 0},
        {"markerMedium", &P::markerMedium, 4, 2, 2.5f, true, 10, 10, 0.66f, 0.66f, 0.6f, 120, 1, false, false, 0},
        {"markerLarge", &P::markerLarge, 4, 2, 2.5f, true, 16, 16, 0.66f, 0.66f, 0.6f, 120, 1, false, false, 0},
        {"eraserFine", &P::eraserFine, 6, 2, 1, false, 4, 4, 0.9f, 0.9f, 1, 0, 0, false, true, 0},
        {"eraserSmall", &P::eraserSmall, 6, 2, 1, false, 8, 8, 0.9f, 0.9f, 1, 0, 0, false, true, 0},
        {"eraserMedium", &P::eraserMedium, 6, 2, 1, false, 32, 32, 0.95f, 0.95f, 1, 0, 0, false, true, 0},
        {"eraserLarge", &P::eraserLarge, 6, 2, 1, false, 96, 96, 1, 1, 1, 0, 0, false, true, 0},
        {"penSmall", &P::penSmall, 1, 0, 1, false, 1.4f, 1.4f, 0.35f, 0.4f, 1, 0, 1, false, false, 0},
        {"penLarge", &P::penLarge, 1, 0, 1, false, 1.7f, 1.7f, 0.4f, 0.5f, 1, 0, 1, false, false, 0},
        {"chiselTip", &P::chiselTip, 7, 0, 1, false, 8, 8, 0.74f, 0.82f, 0.11f, 41, 1.2f, false, false, 0},
        {"feltPen", &P::feltPen, 8, 0, 1, true, 1.4f, 7, 0.55f, 1, 1, 0, 1, false, false, 0},
        {"smearFine", &P::smearFine, 5, 0, 1, false, 1.5f, 1.5f, 0.75f, 0.75f, 1, 0, 1, true, false, 0},
        {"smearSmall", &P::smearSmall, 5, 2, 1, false, 8, 8, 0.9f, 0.9f, 1, 0, 1, true, false, 0},
        {"smearMedium", &P::smearMedium, 5, 2, 1, false, 32, 32, 0.95f, 0.95f, 1, 0, 1, true, false, 0},
        {"smearLarge", &P::smearLarge, 5, 2, 1, false, 96, 96, 1, 1, 1, 0, 1, true, false, 0},
        {"brushSmudge", &P::brushSmudge, 20, 2, 0.1f, false, 32, 32, 1, 1, 1, 0, 1, false, false, 2},
        {"brushSynthetic", &P::brushSynthetic, 21, 2, 0.1f, false, 32, 32, 1, 1, 1, 0, 1, false, false, 3},
        {"brushColorlessBlender", &P::brushColorlessBlender, 22, 2, 0.1f, false, 32, 32, 1, 1, 1, 0, 1, false, false, 4},
        {"floodFill", &P::floodFill, 10, 2, 1, false, 96, 96, 1, 1, 1, 0, 1, true, false, 0},
        {"floodFillAll", &P::floodFillAll, 11, 2, 1, false, 96, 96, 1, 1, 1, 0, 1, true, false, 0},
    };
    // Catches a row lost or added by accident. A new stock preset needs a row here, and both this
    // count and the list in awBrushPresetIOTest have to follow.
    ASSERT_EQ(sizeof rows / sizeof rows[0], 36u);
    const awBrushPreset defaults;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const awBrushPreset& p = *r.preset;
        EXPECT_EQ(p.mediaType, r.media);
        EXPECT_EQ(p.strokeParms.profile, r.profile);
        EXPECT_EQ(p.strokeParms.spacingBias, r.spacing);
        EXPECT_EQ(p.strokeParms.useMarkerBlend, r.markerTimer);
        EXPECT_EQ(p.strokeParms.useStrokeTimer, r.markerTimer);
        EXPECT_EQ(p.minRadius, r.minR);
        EXPECT_EQ(p.maxRadius, r.maxR);
        EXPECT_EQ(p.minOpacity, r.minOp);
        EXPECT_EQ(p.maxOpacity, r.maxOp);
        EXPECT_EQ(p.squish, r.squish);
        EXPECT_EQ(p.angle, r.angle);
        EXPECT_EQ(p.paintOpacity, r.paintOp);
        EXPECT_EQ(p.smear, r.smear);
        EXPECT_EQ(p.erase, r.erase);
        EXPECT_EQ(p.strokeParms.stampBlendStyle, r.blend);
        // Everything outside the eighteen values keeps its default.
        EXPECT_EQ(p.strokeParms.spacingNoise, 0.0f);
        EXPECT_EQ(p.strokeParms.rotationJitter, 0.0f);
        EXPECT_FALSE(p.strokeParms.rotateToStroke);
        EXPECT_FALSE(p.strokeParms.scaleSaturation);
        EXPECT_EQ(p.strokeParms.opacityJitter, 0.0f);
        EXPECT_EQ(p.strokeParms.colorJitterH, 0.0f);
        // Compared with a fresh preset instead of fixed numbers, so changing these defaults
        // doesn't break the table.
        EXPECT_EQ(p.wetness, defaults.wetness);
        EXPECT_EQ(p.strength, defaults.strength);
        EXPECT_EQ(p.blending, defaults.blending);
        EXPECT_TRUE(p.metaParameters.empty());
        EXPECT_TRUE(p.personalizedName.isEmpty());
        EXPECT_TRUE(p.useTextureIcon);
        EXPECT_EQ(p.cmdId, 0u);
    }
    EXPECT_EQ(narrow(awBrushPreset::eraserSmall.mediaTypeName()), "eraser");
}

TEST(awBrushPreset, DefaultsAndPressureResponse)
{
    const awBrushPreset p;
    EXPECT_EQ(narrow(p.mediaTypeName()), "pencil");
    EXPECT_EQ(narrow(p.strokeParms.profileTypeName()), "airbrush");
    EXPECT_EQ(narrow(p.strokeParms.stampBlendStyleName()), "normal");
    EXPECT_EQ(p.cmdId, 0u);
    EXPECT_TRUE(p.metaParameters.empty());
    EXPECT_TRUE(p.useTextureIcon);
    EXPECT_EQ(p.maxRadius, 1.0f);
    EXPECT_EQ(p.paintOpacity, 1.0f);
    EXPECT_TRUE(p.respondsToPressure()); // radius 0 to 1

    // Radius 32 to 32 and opacity 0.95 to 0.95: with both ranges empty, pressure has nothing to
    // vary.
    EXPECT_FALSE(awBrushPreset::brushMedium.respondsToPressure());
    EXPECT_TRUE(awBrushPreset::pencil2B.respondsToPressure());
    EXPECT_TRUE(awBrushPreset::airbrushFine.respondsToPressure()); // opacity range alone
}

TEST(awBrushPreset, NameTablesAndTheirEnds)
{
    // Media type codes run from -1, which is disabled, to 23; -2 and 24 lie just outside and must
    // give the fallback name. 14 and 19 are the first and last of the ferlo codes.
    const struct {
        int code;
        const char* media;
    } media[] = {{-2, "Unrecognized media type"}, {-1, "disabled"}, {0, "pencil"}, {13, "sharpen"}, {14, "ferloOval"}, {19, "ferloFODrawingPen"}, {20, "Smudge"}, {21, "Synthetic Paint"}, {22, "Colorless Blender"}, {23, "custom"}, {24, "Unrecognized media type"}};
    for (const auto& m : media) {
        SCOPED_TRACE(m.code);
        EXPECT_EQ(narrow(awBrushPreset::sMediaTypeName(m.code)), m.media);
    }
    // One code is looked up in two tables of different length. Profiles end at 8 and blend styles
    // at 5, so code 6 has a profile name but already gets the fallback as a blend style, and 9 is
    // past both. The name of blend style 4 is the text that awBrushPresetIOTest reads as
    // eMarkerColorless.
    const struct {
        int code;
        const char* profile;
        const char* blend;
    } strokes[] = {{-1, "Unrecognized Profile", "Unrecognized Stamp Blend Style"},
                   {0, "airbrush", "normal"},
                   {4, "hardSolid", "makerColorless"},
                   {5, "softBuzz", "oilPainting"},
                   {6, "mediumBuzz", "Unrecognized Stamp Blend Style"},
                   {8, "custom", "Unrecognized Stamp Blend Style"},
                   {9, "Unrecognized Profile", "Unrecognized Stamp Blend Style"}};
    for (const auto& s : strokes) {
        SCOPED_TRACE(s.code);
        EXPECT_EQ(narrow(awStrokeParms::sProfileTypeName(s.code)), s.profile);
        EXPECT_EQ(narrow(awStrokeParms::sStampBlendStyleName(s.code)), s.blend);
    }
}

TEST(awBrushPreset, CopiesShareNothing)
{
    // pencil2B has no meta parameters of its own, so this copy ends up with exactly five.
    awBrushPreset five = awBrushPreset::pencil2B;
    for (const wchar_t* name : {L"a", L"b", L"c", L"d", L"e"})
        five.metaParameters[name] = MetaParameter{1, 0, 2, 0.5f};
    awBrushPreset three;
    for (const wchar_t* name : {L"size", L"flow", L"opacity"})
        three.metaParameters[name] = MetaParameter{2, 1, 3, 1};
    three.personalizedName = L"mine";
    three.cmdId = 10001;

    // The target holds more entries than the source, under other names. Assignment must replace
    // the map, not merge into it: a merge would leave 5 + 3 = 8 entries.
    five = three;
    EXPECT_EQ(five.metaParameters.size(), 3u);
    EXPECT_EQ(five.metaParameters.count(L"a"), 0u);
    EXPECT_EQ(five, three);

    // Changes go to the copy only; the source must still have 2 and mine, which shows that neither
    // the map nor the string is shared.
    five.metaParameters[L"size"].value = 9;
    five.personalizedName = L"changed";
    EXPECT_EQ(three.metaParameters[L"size"].value, 2.0f);
    EXPECT_EQ(narrow(three.personalizedName), "mine");
    EXPECT_NE(five, three);
}
