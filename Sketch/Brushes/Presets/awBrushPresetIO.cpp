/*
 * Turns one brush preset into a run of sibling XML elements through the caller's writer.
 * Attributes go to the element begun last, so each group is begun, filled and ended before the
 * next starts; opening and closing the file is left to the caller. Numbers and switches pass
 * through two small helpers that fix their text form, while the profile, blend style and media
 * type are stored by name. The last two elements depend on the preset's strings and are left out
 * when those are empty.
 */
#include "awBrushPresetIO.h"

#include "awBrushPreset.h"
#include "awXMLConvert.h"
#include "awXMLXMLFileWriter.h"

namespace {

using awString::IString;

// Six decimals are kept: 0.1 becomes "0.100000", and a magnitude under 0.0000005 is stored as
// zero, so a value needing more digits does not read back bit for bit.
void addFloat(awXML::XMLFileWriter& writer, const wchar_t* name, float value)
{
    writer.addAttribute(IString(name), awXML::FloatToString(value, 6));
}

void addBool(awXML::XMLFileWriter& writer, const wchar_t* name, bool value)
{
    writer.addAttribute(IString(name), awXML::BooleanToString(value));
}

} // namespace

void awBrushPresetIO::writeOne(awXML::XMLFileWriter& writer, const awBrushPreset& preset)
{
    const awStrokeParms& s = preset.strokeParms;
    writer.beginElement(IString(L"strokeParameters"));
    addFloat(writer, L"spacingBias", s.spacingBias);
    addFloat(writer, L"spacingNoise", s.spacingNoise);
    addFloat(writer, L"colorJitterH", s.colorJitterH);
    addFloat(writer, L"colorJitterS", s.colorJitterS);
    addFloat(writer, L"colorJitterL", s.colorJitterL);
    addFloat(writer, L"opacityJitter", s.opacityJitter);
    addFloat(writer, L"radiusJitter", s.radiusJitter);
    addFloat(writer, L"rotationJitter", s.rotationJitter);
    addBool(writer, L"useMarkerBlend", s.useMarkerBlend);
    addBool(writer, L"useStrokeTimer", s.useStrokeTimer);
    addBool(writer, L"rotateToStroke", s.rotateToStroke);
    addBool(writer, L"scaleSaturation", s.scaleSaturation);
    // A code outside the name tables is still written, as the "Unrecognized ..." text.
    writer.addAttribute(IString(L"profile"), s.profileTypeName());
    writer.addAttribute(IString(L"stampBlendStyle"), s.stampBlendStyleName());
    writer.endElement();

    writer.beginElement(IString(L"brushParameters"));
    addFloat(writer, L"minRadius", preset.minRadius);
    addFloat(writer, L"maxRadius", preset.maxRadius);
    addFloat(writer, L"minOpacity", preset.minOpacity);
    addFloat(writer, L"maxOpacity", preset.maxOpacity);
    addFloat(writer, L"squish", preset.squish);
    addFloat(writer, L"angle", preset.angle);
    addFloat(writer, L"paintOpacity", preset.paintOpacity);
    addBool(writer, L"smear", preset.smear);
    addFloat(writer, L"wetness", preset.wetness);
    addFloat(writer, L"strength", preset.strength);
    addFloat(writer, L"blending", preset.blending);
    writer.endElement();

    writer.beginElement(IString(L"mediaType"));
    writer.addAttribute(IString(L"value"), preset.mediaTypeName());
    // Written signed, as the files always had it: ids above 2^31 read back through the same cast.
    writer.addAttribute(IString(L"cmdId"), awXML::IntegerToString(static_cast<int>(preset.cmdId)));
    writer.endElement();

    // The map key becomes the name attribute, and the range and step travel with the value. An
    // empty map writes no element.
    for (const auto& [name, meta] : preset.metaParameters) {
        writer.beginElement(IString(L"metaParameter"));
        writer.addAttribute(IString(L"name"), name);
        addFloat(writer, L"value", meta.value);
        addFloat(writer, L"minValue", meta.min);
        addFloat(writer, L"maxValue", meta.max);
        addFloat(writer, L"stepValue", meta.step);
        writer.endElement();
    }

    // Either string is enough, so an icon without a name still writes an empty name.
    // useTextureIcon is stored only along with them.
    if (preset.personalizedName.length() != 0 || preset.personalizedIcon.length() != 0) {
        writer.beginElement(IString(L"personalized"));
        writer.addAttribute(IString(L"name"), preset.personalizedName);
        writer.addAttribute(IString(L"icon"), preset.personalizedIcon);
        addBool(writer, L"useTextureIcon", preset.useTextureIcon);
        writer.endElement();
    }

    // The name alone decides: a textureType without a textureName is not written.
    if (preset.textureName.length() != 0) {
        writer.beginElement(IString(L"customBrush"));
        writer.addAttribute(IString(L"type"), preset.textureType);
        writer.addAttribute(IString(L"name"), preset.textureName);
        writer.endElement();
    }
}
