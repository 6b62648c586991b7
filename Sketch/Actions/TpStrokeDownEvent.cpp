/*
 * Records the start of a stroke with the brush preset, colour, symmetry and steady-stroke settings
 * it was drawn with, so that a replay can use them instead of the current ones. A new event
 * captures the live brush, properties writes it out as nested dictionaries, and setProperties lays
 * stored values over what was captured. TpReplayedStrokeState guards the global settings during a
 * replay: it saves them when made, take applies those of one event, and its destructor puts the
 * saved ones back.
 */
#include "TpStrokeDownEvent.h"

#include "TpBrushLink.h"
#include "TpPaintEngineLink.h"

#include "PaintManager.h"
#include "awDebugOutput.h"
#include "awDictionary.h"
#include "awNumberValue.h"
#include "awStringValue.h"

#include <algorithm>

namespace {

void putFloat(awDictionary* d, const wchar_t* key, float v) { d->setValueForKey(key, new awNumberValue(v)); }
void putBool(awDictionary* d, const wchar_t* key, bool v) { d->setValueForKey(key, new awNumberValue(v)); }
void putInt(awDictionary* d, const wchar_t* key, std::int32_t v) { d->setValueForKey(key, new awNumberValue(v)); }
void putString(awDictionary* d, const wchar_t* key, const awString::IString& v)
{
    d->setValueForKey(key, new awStringValue(v));
}

// Readers of one key each: an absent key (or one that is not a number) leaves the field alone.
void getFloat(const awDictionary* d, const wchar_t* key, float& field)
{
    if (awNumberValue* v = d->numberValueForKey(key))
        field = v->floatValue();
}
void getBool(const awDictionary* d, const wchar_t* key, bool& field)
{
    if (awNumberValue* v = d->numberValueForKey(key))
        field = v->booleanValue();
}
// One reader serves the profile, blend style and media type, which are stored as plain integers.
template <class Enum>
void getEnum(const awDictionary* d, const wchar_t* key, Enum& field)
{
    if (awNumberValue* v = d->numberValueForKey(key))
        field = static_cast<Enum>(v->intValue());
}

// A colour component read back: values within 0.0001 of an end snap to it.
void getColor(const awDictionary* d, const wchar_t* key, float& field)
{
    // The snap runs even when the key is absent, and it also limits values beyond the ends:
    // 0.99995 and 1.5 both become 1, -0.2 becomes 0.
    getFloat(d, key, field);
    if (field < 0.0001f)
        field = 0.0f;
    else if (field > 0.9999f)
        field = 1.0f;
}

// Makes the key of one numbered entry, such as Parameter3 for 3; writing and reading both use it,
// so they agree on the names.
awString::IString parameterKey(int n)
{
    awString::IString key;
    key.format("Parameter%d", n);
    return key;
}

} // namespace

// Captures the live brush so that an event read from a recording has a complete preset beneath
// whatever keys are present.
TpStrokeDownEvent::TpStrokeDownEvent() { captureBrush(); }

// An event made from live input also takes the symmetry and steady-stroke settings, and marks them
// as recorded so that properties saves them and a replay applies them.
TpStrokeDownEvent::TpStrokeDownEvent(float x, float y, std::uint32_t flags)
    : m_x(x), m_y(y), m_flags(flags), m_stateRecorded(true), m_xSymmetry(PaintCore.m_xSymmetry),
      m_ySymmetry(PaintCore.m_ySymmetry), m_steadyStroke(TpBrushLink::steadyStroke())
{
    captureBrush();
}

// With no brush installed the pencil2B preset stands in, so the event still has a preset to save;
// the colour comes from the paint engine in both cases.
void TpStrokeDownEvent::captureBrush()
{
    TpBrushLink* brush = TpBrushLink::sInstalled();
    m_preset = brush ? brush->GetBrushPreset() : awBrushPreset::pencil2B;
    m_color = TpPaintEngineLink::sPaintColor();
}

awDictionary* TpStrokeDownEvent::properties()
{
    auto* d = new awDictionary;
    d->retain();
    d->setValueForKey(L"x", new awNumberValue(m_x));
    d->setValueForKey(L"y", new awNumberValue(m_y));
    d->setValueForKey(L"flags", new awNumberValue(static_cast<unsigned int>(m_flags)));
    d->setValueForKey(L"timeStamp", new awNumberValue(timeStamp()));
    // The keys are left out when the settings were not recorded. Writing them as off would make a
    // reloaded event switch symmetry and steady stroke off, where it should leave them alone.
    if (m_stateRecorded) {
        putBool(d, L"xSymmetry", m_xSymmetry);
        putBool(d, L"ySymmetry", m_ySymmetry);
        putBool(d, L"steadyStroke", m_steadyStroke);
    }

    auto* p = new awDictionary;
    d->setValueForKey(L"parameters", p);
    const awBrushPreset& b = m_preset;
    const awStrokeParms& s = b.strokeParms;
    putFloat(p, L"sm_r", m_color.r);
    putFloat(p, L"sm_g", m_color.g);
    putFloat(p, L"sm_b", m_color.b);
    putFloat(p, L"sm_a", m_color.a);
    putFloat(p, L"sm_spacingBiasTag", s.spacingBias);
    putFloat(p, L"sm_spacingNoiseTag", s.spacingNoise);
    putFloat(p, L"sm_rotationJitterTag", s.rotationJitter);
    putBool(p, L"sm_useMarkerBlendTag", s.useMarkerBlend);
    putBool(p, L"sm_useStrokeTimerTag", s.useStrokeTimer);
    putBool(p, L"sm_rotateToStrokeTag", s.rotateToStroke);
    putBool(p, L"sm_scaleSaturationTag", s.scaleSaturation);
    putInt(p, L"sm_profileTag", s.profile);
    putInt(p, L"sm_stampBlendStyleTag", s.stampBlendStyle);
    putFloat(p, L"sm_colorJitterH", s.colorJitterH);
    putFloat(p, L"sm_colorJitterS", s.colorJitterS);
    putFloat(p, L"sm_colorJitterL", s.colorJitterL);
    putFloat(p, L"sm_minRadiusTag", b.minRadius);
    putFloat(p, L"sm_maxRadiusTag", b.maxRadius);
    putFloat(p, L"sm_minOpacityTag", b.minOpacity);
    putFloat(p, L"sm_maxOpacityTag", b.maxOpacity);
    putFloat(p, L"sm_squishTag", b.squish);
    putFloat(p, L"sm_angleTag", b.angle);
    putFloat(p, L"sm_paintOpacityTag", b.paintOpacity);
    putBool(p, L"sm_smearTag", b.smear);
    putFloat(p, L"sm_wetnessTag", b.wetness);
    putFloat(p, L"sm_strengthTag", b.strength);
    putFloat(p, L"sm_blendingTag", b.blending);
    putInt(p, L"sm_mediavalueTag", b.mediaType);
    // Written directly because putInt takes a signed value; the reader fetches it as unsigned too.
    p->setValueForKey(L"sm_cmdIdTag", new awNumberValue(static_cast<unsigned int>(b.cmdId)));

    auto* sub = new awDictionary;
    p->setValueForKey(L"SubParameters", sub);
    // Numbering starts at 1 and n ends one past the last entry. Two meta-parameters give
    // Parameter1, Parameter2 and a Count of 3; none gives a Count of 1. The reader relies on this
    // offset.
    int n = 1;
    for (const auto& [name, meta] : b.metaParameters) {
        auto* entry = new awDictionary;
        sub->setValueForKey(parameterKey(n++), entry);
        putString(entry, L"sm_nameTag", name);
        putFloat(entry, L"sm_valueTag", meta.value);
        putFloat(entry, L"sm_minValueTag", meta.min);
        putFloat(entry, L"sm_maxValueTag", meta.max);
        putFloat(entry, L"sm_stepValueTag", meta.step);
    }
    putInt(p, L"Count", n);

    // Either a name or an icon is enough for all three keys to be written.
    if (!b.personalizedName.isEmpty() || !b.personalizedIcon.isEmpty()) {
        putString(p, L"sm_personalizednameTag", b.personalizedName);
        putString(p, L"sm_iconTag", b.personalizedIcon);
        putBool(p, L"sm_useTextureIconTag", b.useTextureIcon);
    }
    // The type is saved only along with a texture name; without a name both read back as empty.
    if (!b.textureName.isEmpty()) {
        putString(p, L"sm_textureType", b.textureType);
        putString(p, L"sm_textureName", b.textureName);
    }
    return d;
}

// Applies what the dictionary holds and keeps the rest. A number whose key is missing retains the
// value captured when the event was made, whereas the name strings are replaced in any case once
// parameters are found.
void TpStrokeDownEvent::setProperties(awDictionary* properties)
{
    if (!properties)
        return;
    getFloat(properties, L"x", m_x);
    getFloat(properties, L"y", m_y);
    if (awNumberValue* v = properties->numberValueForKey(L"flags"))
        m_flags = v->unsignedIntValue();
    if (awNumberValue* v = properties->numberValueForKey(L"timeStamp"))
        setTimeStamp(v->doubleValue());
    // Any of the keys says they were kept; one absent is off.
    if (properties->numberValueForKey(L"xSymmetry") || properties->numberValueForKey(L"ySymmetry") ||
        properties->numberValueForKey(L"steadyStroke")) {
        m_stateRecorded = true;
        // All three are cleared first, so that a key missing beside a present one reads as off and
        // not as an earlier value.
        m_xSymmetry = m_ySymmetry = m_steadyStroke = false;
        getBool(properties, L"xSymmetry", m_xSymmetry);
        getBool(properties, L"ySymmetry", m_ySymmetry);
        getBool(properties, L"steadyStroke", m_steadyStroke);
    }

    // Without the parameters the event keeps the brush and colour it captured when made.
    const awDictionary* p = properties->dictionaryForKey(L"parameters");
    if (!p)
        return;
    awBrushPreset& b = m_preset;
    awStrokeParms& s = b.strokeParms;
    getFloat(p, L"sm_spacingBiasTag", s.spacingBias);
    getFloat(p, L"sm_spacingNoiseTag", s.spacingNoise);
    getFloat(p, L"sm_rotationJitterTag", s.rotationJitter);
    getBool(p, L"sm_useMarkerBlendTag", s.useMarkerBlend);
    getBool(p, L"sm_useStrokeTimerTag", s.useStrokeTimer);
    getBool(p, L"sm_rotateToStrokeTag", s.rotateToStroke);
    getBool(p, L"sm_scaleSaturationTag", s.scaleSaturation);
    getEnum(p, L"sm_profileTag", s.profile);
    getEnum(p, L"sm_stampBlendStyleTag", s.stampBlendStyle);
    getFloat(p, L"sm_colorJitterH", s.colorJitterH);
    getFloat(p, L"sm_colorJitterS", s.colorJitterS);
    getFloat(p, L"sm_colorJitterL", s.colorJitterL);
    getFloat(p, L"sm_minRadiusTag", b.minRadius);
    getFloat(p, L"sm_maxRadiusTag", b.maxRadius);
    getFloat(p, L"sm_minOpacityTag", b.minOpacity);
    getFloat(p, L"sm_maxOpacityTag", b.maxOpacity);
    getFloat(p, L"sm_squishTag", b.squish);
    getFloat(p, L"sm_angleTag", b.angle);
    getFloat(p, L"sm_paintOpacityTag", b.paintOpacity);
    getBool(p, L"sm_smearTag", b.smear);
    getFloat(p, L"sm_wetnessTag", b.wetness);
    getFloat(p, L"sm_strengthTag", b.strength);
    getFloat(p, L"sm_blendingTag", b.blending);
    getEnum(p, L"sm_mediavalueTag", b.mediaType);
    if (awNumberValue* v = p->numberValueForKey(L"sm_cmdIdTag"))
        b.cmdId = v->unsignedIntValue();

    // The names are always replaced: a recording without them had none.
    b.personalizedName = p->stringValueForKey(L"sm_personalizednameTag");
    b.personalizedIcon = p->stringValueForKey(L"sm_iconTag");
    // Unlike the strings around it, this flag keeps its value when its key is absent.
    getBool(p, L"sm_useTextureIconTag", b.useTextureIcon);
    b.textureType = p->stringValueForKey(L"sm_textureType");
    b.textureName = p->stringValueForKey(L"sm_textureName");

    // Entries 1 to Count - 1 replace or add the meta-parameters of their names; others stay.
    // A damaged count cannot run the loop past the entries that are there.
    const awDictionary* sub = p->dictionaryForKey(L"SubParameters");
    const awNumberValue* count = p->numberValueForKey(L"Count");
    if (sub && count) {
        // Count is one more than the number of entries, hence the subtraction, done in 64 bits so
        // that the lowest int cannot overflow. With two entries, a Count of 3 gives 2, a Count of
        // 1000 is also held to 2, and a Count of 0 gives -1, which skips the loop.
        const std::int64_t last = std::min<std::int64_t>(count->intValue() - std::int64_t{1}, sub->count());
        for (int n = 1; n <= last; ++n) {
            const awDictionary* entry = sub->dictionaryForKey(parameterKey(n));
            // A gap or an entry without a name is passed over, and the later numbers are still
            // read.
            if (!entry || !entry->valueForKey(L"sm_nameTag"))
                continue;
            // The lookup adds the parameter if the preset lacks it; one already there keeps any
            // field whose key is missing.
            MetaParameter& meta = b.metaParameters[entry->stringValueForKey(L"sm_nameTag")];
            getFloat(entry, L"sm_valueTag", meta.value);
            getFloat(entry, L"sm_minValueTag", meta.min);
            getFloat(entry, L"sm_maxValueTag", meta.max);
            getFloat(entry, L"sm_stepValueTag", meta.step);
        }
    }

    getColor(p, L"sm_r", m_color.r);
    getColor(p, L"sm_g", m_color.g);
    getColor(p, L"sm_b", m_color.b);
    getColor(p, L"sm_a", m_color.a);
}

void TpStrokeDownEvent::describe(awDebugTools::awDebugOutput& out)
{
    if (out.isEnabled())
        out.printf("\tStroke Down{ x=%f, y=%f, time=%f }\n", m_x, m_y, m_timeStamp);
}

// Saves the settings that take may overwrite, so it must be made before the first replayed stroke
// changes them.
TpReplayedStrokeState::TpReplayedStrokeState()
    : m_x(PaintCore.m_xSymmetry), m_y(PaintCore.m_ySymmetry), m_steady(TpBrushLink::steadyStroke())
{
}

// Restores the saved settings however the scope is left, and whether or not take ever changed
// them.
TpReplayedStrokeState::~TpReplayedStrokeState()
{
    PaintCore.m_xSymmetry = m_x;
    PaintCore.m_ySymmetry = m_y;
    TpBrushLink::setSteadyStroke(m_steady);
}

// May be called for one stroke after another, since the saved values are not touched. An event
// without recorded settings changes nothing, so those applied by an earlier call stay in force.
void TpReplayedStrokeState::take(const TpStrokeDownEvent& down)
{
    if (!down.stateRecorded())
        return;
    PaintCore.m_xSymmetry = down.xSymmetry();
    PaintCore.m_ySymmetry = down.ySymmetry();
    TpBrushLink::setSteadyStroke(down.steadyStroke());
}
