/*
 * Checks how a pen-down event captures the brush and colour in force when it is built, writes them
 * under "parameters", and lays a recording over whatever a rebuilt event has captured. The tests
 * change the faked preset or colour between writing and reading, so each expected value shows
 * whether it came from the dictionary or from the newer capture. Symmetry and steadying follow
 * another path: they are top-level keys, and a rebuilt event does not take them from the engine.
 * ScopedFakeLinks has to exist before the first event of a test, because the constructor does the
 * capturing.
 */
#include "TpStrokeDownEvent.h"
#include "EventTestSupport.h"
#include "FakeLinks.h"
#include "TpBrushLink.h"
#include "PaintManager.h"
#include "awNumberValue.h"
#include "awStringValue.h"

#include <gtest/gtest.h>

namespace {

// Gives gtest plain text to compare and print; a wide literal passed here converts to an IString
// first.
std::string narrow(const awString::IString& s) { return s.asUTF8(); }

// Brush settings sit one level down in this nested dictionary, while the position, symmetry and
// steadying keys are read from the top level.
awDictionary* parametersOf(awDictionary* written) { return written->dictionaryForKey(L"parameters"); }

// A preset that differs from the stock ones in every recorded and every unrecorded setting.
awBrushPreset customPreset()
{
    // Settings not assigned below keep the chisel tip's values, so comparing whole presets covers
    // those as well.
    awBrushPreset p = awBrushPreset::chiselTip;
    p.strokeParms.spacingNoise = 0.3f;
    p.strokeParms.rotationJitter = 12;
    p.strokeParms.colorJitterH = 0.1f;
    p.strokeParms.colorJitterS = 5;
    p.strokeParms.colorJitterL = 6;
    p.strokeParms.scaleSaturation = true;
    p.strokeParms.rotateToStroke = true;
    p.strokeParms.stampBlendStyle = StrokeParameters::eOilPainting;
    p.strokeParms.profile = BrushProfile::eCustom;
    p.wetness = 0.4f;
    p.strength = 0.6f;
    p.blending = 0.7f;
    p.mediaType = awBrushPreset::eCustom;
    p.cmdId = 10007;
    // "size" is added before "flow" on purpose: the recording numbers its entries by name, which
    // the read-back test checks.
    p.metaParameters[L"size"] = MetaParameter{3, 1, 10, 0.5f};
    p.metaParameters[L"flow"] = MetaParameter{0.5f, 0, 1, 0.1f};
    p.personalizedName = L"Mine";
    p.personalizedIcon = L"icon7";
    p.useTextureIcon = false;
    p.textureType = L"Shape";
    p.textureName = L"leaf";
    return p;
}

} // namespace

TEST(TpStrokeDownEvent, CapturesTheBrushInForceOrThe2BPencil)
{
    {
        // No links: the stock pencil and the engine's colour.
        PaintCore.SetColor(PaintColor{0.6f, 0.7f, 0.8f, 0.9f}, false);
        // With no link installed the constructor falls back to the 2B pencil and to the colour
        // held by PaintCore itself.
        TpStrokeDownEvent none(1, 2, 3);
        EXPECT_EQ(none.brushPreset(), awBrushPreset::pencil2B);
        EXPECT_EQ(none.color(), (PaintColor{0.6f, 0.7f, 0.8f, 0.9f}));
    }
    // Declared after the block above, since that block needs the links to be absent.
    ScopedFakeLinks links;
    const awBrushPreset preset = customPreset();
    links.brush.setPreset(&preset);
    links.engine.setColor(PaintColor{0.1f, 0.2f, 0.3f, 0.4f});
    TpStrokeDownEvent e(5.5f, 6.5f, 0x100);
    EXPECT_EQ(e.brushPreset(), preset);
    EXPECT_EQ(e.color(), (PaintColor{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(e.x(), 5.5f);
    EXPECT_EQ(e.flags(), 0x100u);
    EXPECT_EQ(e.timeStamp(), 0.0);
    // One call each, even after the getters have run: the preset and colour are fetched once and
    // then held by the event.
    EXPECT_EQ(links.brush.calls(), 1);
    EXPECT_EQ(links.engine.calls(), 1);
}

TEST(TpStrokeDownEvent, ReadsBackRecordedSettingsAndKeepsTheRestFromTheBrushInForce)
{
    ScopedFakeLinks links;
    const awBrushPreset recordedWith = customPreset();
    links.brush.setPreset(&recordedWith);
    TpStrokeDownEvent original(1, 2, 0);
    // properties() hands over a dictionary that already carries a reference, so no retain() is
    // needed here, unlike for the dictionaries built by hand further down.
    DictionaryPtr written(original.properties());

    awDictionary* p = parametersOf(written.get());
    ASSERT_NE(p, nullptr);
    // Count is one more than the number of entries: "flow" and "size" give 3, and the test without
    // meta-parameters expects 1. Entry names start at Parameter1, so Count is the first number not
    // in use.
    EXPECT_EQ(p->numberValueForKey(L"Count")->intValue(), 3);
    EXPECT_EQ(narrow(p->dictionaryForKey(L"SubParameters")->dictionaryForKey(L"Parameter1")->stringValueForKey(L"sm_nameTag")),
              "flow"); // in name order
    // opacityJitter is outside the recorded set, so a reader can get it only from the brush in
    // force.
    EXPECT_EQ(p->valueForKey(L"opacityJitter"), nullptr);

    // Rebuilt while another brush is in force, with settings outside the recorded set and a
    // meta-parameter of another name.
    awBrushPreset inForce = awBrushPreset::eraserSmall;
    inForce.strokeParms.opacityJitter = 0.9f;
    inForce.strokeParms.radiusJitter = 0.8f;
    inForce.metaParameters[L"hardness"] = MetaParameter{1, 2, 3, 4};
    // Same name as a recorded meta-parameter but other numbers, to show which side wins when both
    // have it.
    inForce.metaParameters[L"size"] = MetaParameter{9, 9, 9, 9};
    links.brush.setPreset(&inForce);
    // The default constructor captures the brush in force too, so the eraser has to be installed
    // before this line; setProperties() then writes over the recorded fields only.
    TpStrokeDownEvent rebuilt;
    rebuilt.setProperties(written.get());

    // Meta-parameters are merged by name, not replaced as a set: "size" returns as the recorded
    // {3, 1, 10, 0.5} instead of the nines, "flow" is added, and "hardness" survives because the
    // recording does not mention it.
    awBrushPreset expected = recordedWith;
    expected.strokeParms.opacityJitter = 0.9f;
    expected.strokeParms.radiusJitter = 0.8f;
    expected.erase = true; // not recorded: the eraser in force says so
    expected.metaParameters[L"hardness"] = MetaParameter{1, 2, 3, 4};
    EXPECT_EQ(rebuilt.brushPreset(), expected);
}

TEST(TpStrokeDownEvent, WritesEmptyMetaParametersAndNoNameKeysWhenThereAreNone)
{
    ScopedFakeLinks links;
    const awBrushPreset plain = awBrushPreset::pencil4B;
    links.brush.setPreset(&plain);
    TpStrokeDownEvent original(0, 0, 0);
    DictionaryPtr written(original.properties());
    awDictionary* p = parametersOf(written.get());
    EXPECT_EQ(p->numberValueForKey(L"Count")->intValue(), 1);
    // The container is written even when it has no entries, so a reader finds SubParameters in
    // either case.
    ASSERT_NE(p->dictionaryForKey(L"SubParameters"), nullptr);
    EXPECT_EQ(p->dictionaryForKey(L"SubParameters")->count(), 0u);
    for (const wchar_t* key : {L"sm_personalizednameTag", L"sm_iconTag", L"sm_useTextureIconTag", L"sm_textureType",
                               L"sm_textureName"}) {
        SCOPED_TRACE(narrow(key));
        EXPECT_EQ(p->valueForKey(key), nullptr);
    }

    // Read while a named, textured brush with meta-parameters is in force: the names and the
    // texture are emptied, the meta-parameters stay.
    const awBrushPreset named = customPreset();
    links.brush.setPreset(&named);
    TpStrokeDownEvent rebuilt;
    rebuilt.setProperties(written.get());
    // A missing name key means that the recorded brush had no name, so the field is cleared. This
    // is the opposite of a setting such as opacityJitter, whose absence leaves the captured value
    // alone.
    EXPECT_TRUE(rebuilt.brushPreset().personalizedName.isEmpty());
    EXPECT_TRUE(rebuilt.brushPreset().personalizedIcon.isEmpty());
    EXPECT_TRUE(rebuilt.brushPreset().textureName.isEmpty());
    EXPECT_TRUE(rebuilt.brushPreset().textureType.isEmpty());
    EXPECT_EQ(rebuilt.brushPreset().metaParameters, named.metaParameters);

    // A name alone brings the icon and texture-icon keys along.
    awBrushPreset onlyName = plain;
    onlyName.personalizedName = L"n";
    links.brush.setPreset(&onlyName);
    // The event is a temporary and is gone after this statement; the dictionary has to stand on
    // its own.
    DictionaryPtr withName(TpStrokeDownEvent(0, 0, 0).properties());
    // An empty string alone would not prove that the key exists, so the next check asks for the
    // value itself.
    EXPECT_EQ(narrow(parametersOf(withName.get())->stringValueForKey(L"sm_iconTag")), "");
    EXPECT_NE(parametersOf(withName.get())->valueForKey(L"sm_iconTag"), nullptr);
    EXPECT_NE(parametersOf(withName.get())->valueForKey(L"sm_useTextureIconTag"), nullptr);
}

TEST(TpStrokeDownEvent, SnapsColoursNearTheEnds)
{
    ScopedFakeLinks links;
    const awBrushPreset plain = awBrushPreset::pencil2B;
    links.brush.setPreset(&plain);
    // Red 0.00005 comes back as exactly 0 and green 0.99995 as exactly 1, while 0.5 and an alpha
    // of 0.0001 come back unchanged.
    links.engine.setColor(PaintColor{0.00005f, 0.99995f, 0.5f, 0.0001f});
    DictionaryPtr written(TpStrokeDownEvent(0, 0, 0).properties());
    // Another colour is put in force so that the result cannot be mistaken for the one captured by
    // the rebuilt event.
    links.engine.setColor(PaintColor{0.3f, 0.3f, 0.3f, 0.3f});
    TpStrokeDownEvent rebuilt;
    rebuilt.setProperties(written.get());
    EXPECT_EQ(rebuilt.color(), (PaintColor{0.0f, 1.0f, 0.5f, 0.0001f}));
}

TEST(TpStrokeDownEvent, ToleratesMissingAndDamagedParameters)
{
    ScopedFakeLinks links;
    const awBrushPreset plain = awBrushPreset::brushSmall;
    links.brush.setPreset(&plain);
    links.engine.setColor(PaintColor{0.2f, 0.2f, 0.2f, 1.0f});

    // No "parameters": the position is read, the captured brush and colour stay.
    DictionaryPtr top(new awDictionary);
    // A new dictionary starts without a reference; this one stands in for the reference that
    // properties() would have supplied to the DictionaryPtr.
    top->retain();
    top->setValueForKey(L"x", new awNumberValue(7.5f));
    TpStrokeDownEvent a;
    a.setProperties(top.get());
    EXPECT_EQ(a.x(), 7.5f);
    EXPECT_EQ(a.brushPreset(), plain);
    EXPECT_EQ(a.color(), (PaintColor{0.2f, 0.2f, 0.2f, 1.0f}));

    // A count far beyond the entries, an entry without a name and one with only a name.
    auto* params = new awDictionary;
    top->setValueForKey(L"parameters", params);
    // The largest int. Reading has to end with the entries present, not run through two billion
    // numbers.
    params->setValueForKey(L"Count", new awNumberValue(2147483647));
    auto* sub = new awDictionary;
    params->setValueForKey(L"SubParameters", sub);
    auto* nameless = new awDictionary;
    // A value without a name has nothing to be filed under, so the 5 must not turn up in the
    // result.
    nameless->setValueForKey(L"sm_valueTag", new awNumberValue(5.0f));
    sub->setValueForKey(L"Parameter1", nameless);
    auto* bare = new awDictionary;
    bare->setValueForKey(L"sm_nameTag", new awStringValue(L"size"));
    sub->setValueForKey(L"Parameter2", bare);
    TpStrokeDownEvent b;
    b.setProperties(top.get());
    // Stops the test here on a wrong size, because at() below throws when "size" is missing.
    ASSERT_EQ(b.brushPreset().metaParameters.size(), 1u);
    EXPECT_EQ(b.brushPreset().metaParameters.at(L"size"), MetaParameter{});
    EXPECT_EQ(b.color(), (PaintColor{0.2f, 0.2f, 0.2f, 1.0f})); // no colour keys: kept
}

// A pen-down made live keeps the engine's symmetry and the steadying and writes them; one read
// back holds them only when its properties name one (a key that is not a number names none), the
// others off.
TEST(TpStrokeDownEvent, KeepsTheSymmetryAndSteadyingOnlyWhereTheyWereRecorded)
{
    // The symmetry flags and the steadying are shared by the whole process; the destructor resets
    // them however the test ends, so later tests start with all three off.
    struct AllOff {
        ~AllOff()
        {
            PaintCore.m_xSymmetry = PaintCore.m_ySymmetry = false;
            TpBrushLink::setSteadyStroke(false);
        }
    } off;
    PaintCore.m_xSymmetry = true;
    PaintCore.m_ySymmetry = false;
    TpBrushLink::setSteadyStroke(true);
    TpStrokeDownEvent live(1.0f, 2.0f, 0);
    // Switched off before properties() is called, so the values written can only be those the
    // event took when it was built.
    PaintCore.m_xSymmetry = false;
    TpBrushLink::setSteadyStroke(false);
    DictionaryPtr written(live.properties());
    TpStrokeDownEvent readBack;
    EXPECT_FALSE(readBack.stateRecorded()) << "a rebuilt event holds none until its properties";
    readBack.setProperties(written.get());
    EXPECT_TRUE(readBack.stateRecorded());
    EXPECT_TRUE(readBack.xSymmetry());
    EXPECT_FALSE(readBack.ySymmetry());
    EXPECT_TRUE(readBack.steadyStroke());

    // The values are allocated once with the table and each goes into one dictionary only, so a
    // row cannot be run twice.
    const struct {
        const char* name;
        awValue* x;
        awValue* y;
        awValue* steady;
        bool recorded, xOn, yOn, steadyOn;
    } cases[] = {
        {"no keys (an older recording)", nullptr, nullptr, nullptr, false, false, false, false},
        {"y alone", nullptr, new awNumberValue(true), nullptr, true, false, true, false},
        {"steadying alone", nullptr, nullptr, new awNumberValue(true), true, false, false, true},
        {"all off", new awNumberValue(false), new awNumberValue(false), new awNumberValue(false), true, false, false, false},
        {"x as text", new awStringValue(L"true"), nullptr, nullptr, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DictionaryPtr top(new awDictionary);
        top->retain();
        if (c.x)
            top->setValueForKey(L"xSymmetry", c.x);
        if (c.y)
            top->setValueForKey(L"ySymmetry", c.y);
        if (c.steady)
            top->setValueForKey(L"steadyStroke", c.steady);
        TpStrokeDownEvent event;
        event.setProperties(top.get());
        EXPECT_EQ(event.stateRecorded(), c.recorded);
        EXPECT_EQ(event.xSymmetry(), c.xOn);
        EXPECT_EQ(event.ySymmetry(), c.yOn);
        EXPECT_EQ(event.steadyStroke(), c.steadyOn);
        // Checks the second generation: in "y alone" the x key was never given, yet it is written
        // now, because one recorded key makes the event write x as well.
        DictionaryPtr again(event.properties());
        EXPECT_EQ(again->numberValueForKey(L"xSymmetry") != nullptr, c.recorded) << "written only when recorded";
    }
}
