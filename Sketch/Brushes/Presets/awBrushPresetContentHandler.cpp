/*
 * Fills a brush preset from the attributes of XML elements, one element at a time.
 * readPresetElement finds the reader for an element name, and that reader sets its own group of
 * fields; no two readers touch the same field, so the order of different elements does not matter.
 * Numbers and switches missing from an element get the reader's fallback, not the value the preset
 * had, whereas an unknown profile or media type leaves the old one.
 */
#include "awBrushPresetContentHandler.h"

#include "awBrushPreset.h"
#include "awXMLConvert.h"
#include "awXMLSAXAttributes.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace {

using awString::IString;

using awXML::attributeText;
using awXML::attributeValue;

// A number out of float range ("1e39") parses as infinity; it, like any value that is not a
// number, takes the field's default, so no brush ever gets an infinite radius from a file.
float floatValue(const awXML::SAXAttributes& attributes, const wchar_t* name, float defaultValue)
{
    const float value = awXML::StringToFloat(attributeValue(attributes, name), defaultValue);
    // NaN must go too: it compares false with every number, so the swap of the radii could not put
    // it in order.
    return std::isfinite(value) ? value : defaultValue;
}

bool boolValue(const awXML::SAXAttributes& attributes, const wchar_t* name)
{
    return awXML::StringToBoolean(attributeValue(attributes, name), false);
}

// The code whose name matches value ignoring case, searching codes first..last of nameOf.
template <typename NameOf>
bool codeForName(const IString& value, int first, int last, NameOf nameOf, int& code)
{
    // Both ends are included, and the codes between must be contiguous. On failure code is left
    // untouched, which readStrokeParams relies on for its blend style.
    for (int c = first; c <= last; ++c) {
        if (value.compareNoCase(nameOf(c)) == 0) {
            code = c;
            return true;
        }
    }
    return false;
}

} // namespace

void awBrushPresetContentHandler::readStrokeParams(const awXML::SAXAttributes& attributes, awBrushPreset* preset)
{
    // A null preset drops the data, yet readPresetElement still reports the element as known.
    if (preset == nullptr)
        return;
    awStrokeParms& s = preset->strokeParms;
    s.spacingBias = floatValue(attributes, L"spacingBias", 0);
    s.spacingNoise = floatValue(attributes, L"spacingNoise", 0);
    s.colorJitterH = floatValue(attributes, L"colorJitterH", 0);
    s.colorJitterS = floatValue(attributes, L"colorJitterS", 0);
    s.colorJitterL = floatValue(attributes, L"colorJitterL", 0);
    s.opacityJitter = floatValue(attributes, L"opacityJitter", 0);
    s.radiusJitter = floatValue(attributes, L"radiusJitter", 0);
    s.rotationJitter = floatValue(attributes, L"rotationJitter", 0);
    s.useMarkerBlend = boolValue(attributes, L"useMarkerBlend");
    s.useStrokeTimer = boolValue(attributes, L"useStrokeTimer");
    s.rotateToStroke = boolValue(attributes, L"rotateToStroke");
    s.scaleSaturation = boolValue(attributes, L"scaleSaturation");
    int code = 0;
    // An unknown profile keeps the one the preset had; an unknown blend style falls back to paint.
    if (codeForName(attributeValue(attributes, L"profile"), BrushProfile::eAirbrush, BrushProfile::eCustom,
                    awStrokeParms::sProfileTypeName, code))
        s.profile = static_cast<BrushProfile::BrushProfileType>(code);
    // Reset, since code may hold the profile just found; an unknown blend style would otherwise
    // take that number as its own.
    code = StrokeParameters::ePaint;
    codeForName(attributeValue(attributes, L"stampBlendStyle"), StrokeParameters::ePaint, StrokeParameters::eOilPainting,
                awStrokeParms::sStampBlendStyleName, code);
    s.stampBlendStyle = static_cast<StrokeParameters::EStampBlendStyle>(code);
}

void awBrushPresetContentHandler::readBrushParams(const awXML::SAXAttributes& attributes, awBrushPreset* preset)
{
    if (preset == nullptr)
        return;
    preset->minRadius = floatValue(attributes, L"minRadius", 0);
    preset->maxRadius = floatValue(attributes, L"maxRadius", 0);
    // Radii in the wrong order are exchanged: 8 and 3 become 3 and 8, and a minimum of 5 with no
    // maximum becomes 0 to 5. The opacities stay as read.
    if (preset->maxRadius < preset->minRadius)
        std::swap(preset->minRadius, preset->maxRadius);
    preset->minOpacity = floatValue(attributes, L"minOpacity", 0);
    preset->maxOpacity = floatValue(attributes, L"maxOpacity", 0);
    preset->squish = floatValue(attributes, L"squish", 0);
    preset->angle = floatValue(attributes, L"angle", 0);
    preset->paintOpacity = floatValue(attributes, L"paintOpacity", 0);
    preset->smear = boolValue(attributes, L"smear");
    preset->wetness = floatValue(attributes, L"wetness", 1);
    preset->strength = floatValue(attributes, L"strength", 1);
    preset->blending = floatValue(attributes, L"blending", 1);
}

void awBrushPresetContentHandler::readMediaType(const awXML::SAXAttributes& attributes, awBrushPreset* preset)
{
    if (preset == nullptr)
        return;
    int code = 0;
    if (codeForName(attributeValue(attributes, L"value"), awBrushPreset::eDisabled, awBrushPreset::eCustom,
                    awBrushPreset::sMediaTypeName, code))
        preset->mediaType = static_cast<awBrushPreset::eMediaType>(code);
    // Set whether or not the name was known; without the attribute the id becomes 0.
    preset->cmdId = static_cast<std::uint32_t>(awXML::StringToInteger(attributeValue(attributes, L"cmdId"), 0));
}

void awBrushPresetContentHandler::readMetaParams(const awXML::SAXAttributes& attributes, awBrushPreset* preset)
{
    if (preset == nullptr)
        return;
    IString name = attributeText(attributes, L"name");
    // Lower case lets "Size" and "size" share one entry. setMetaParameter does not change case, so
    // code that looks up or overwrites a loaded entry must use lower case.
    name.toLowerCase();
    preset->metaParameters[name] = MetaParameter{
        floatValue(attributes, L"value", 0),
        floatValue(attributes, L"minValue", 0),
        floatValue(attributes, L"maxValue", 0),
        floatValue(attributes, L"stepValue", 0),
    };
}

void awBrushPresetContentHandler::readPersonalizedIcon(const awXML::SAXAttributes& attributes, awBrushPreset* preset)
{
    if (preset == nullptr)
        return;
    preset->personalizedName = attributeText(attributes, L"name");
    preset->personalizedIcon = attributeText(attributes, L"icon");
    // The fallback is false, although a new preset starts with true.
    preset->useTextureIcon = boolValue(attributes, L"useTextureIcon");
}

void awBrushPresetContentHandler::readTextureInfo(const awXML::SAXAttributes& attributes, awBrushPreset* preset)
{
    if (preset == nullptr)
        return;
    preset->textureType = attributeText(attributes, L"type");
    preset->textureName = attributeText(attributes, L"name");
    // texturePath is consulted only when name yields nothing, so name wins when both are given.
    if (preset->textureName.length() == 0)
        preset->textureName = attributeText(attributes, L"texturePath");
}

bool awBrushPresetContentHandler::readPresetElement(const awString::IString& localName,
                                                    const awXML::SAXAttributes& attributes, awBrushPreset* preset)
{
    using Reader = void (*)(const awXML::SAXAttributes&, awBrushPreset*);
    // A new element needs one row and a reader of this signature; the readers are held as plain
    // function pointers, so they must be static members.
    static const struct {
        const wchar_t* element;
        Reader read;
    } readers[] = {
        {L"strokeParameters", readStrokeParams},
        {L"brushParameters", readBrushParams},
        {L"mediaType", readMediaType},
        {L"metaParameter", readMetaParams},
        {L"personalized", readPersonalizedIcon},
        {L"customBrush", readTextureInfo},
    };
    for (const auto& r : readers) {
        if (awXML::StringIs(localName, r.element)) {
            r.read(attributes, preset);
            return true;
        }
    }
    // An unknown element changes nothing, and false leaves it to the caller.
    return false;
}
