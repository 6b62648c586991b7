/*
 * Gives a library brush its visible identity, its copies and its XML form. Names and icons are
 * found by falling through a fixed order of sources, from the user's own choice down to what the
 * media type offers. The factory settings travel with the current ones in setValues, clone and
 * write, so a brush can still be reset after saving or copying.
 */
#include "TpBrushPreset.h"

#include "TpBrushPresetIconManager.h"
#include "TpBrushText.h"
#include "awBrushPresetIO.h"
#include "awXMLXMLFileWriter.h"

void TpBrushPreset::setValues(const awBrushPreset& preset)
{
    m_preset = preset;
    m_presetDefault = preset;
}

awString::IString TpBrushPreset::getDisplayName() const
{
    if (m_preset.personalizedName.length() != 0)
        return m_preset.personalizedName;
    if (m_name.length() != 0)
        return TpBrushText::localized(m_name);
    if (m_preset.mediaType == awBrushPreset::eCustom)
        return TpBrushText::localized(L"Do-It-Yourself Brush");
    return TpBrushText::localized(m_preset.mediaTypeName());
}

awString::IString TpBrushPreset::getBrushDisplayTypeName() const
{
    const awBrushPreset& p = m_preset;
    // The first match wins, so the order of the tests matters. Media types with a label of their
    // own come before the flags: a blur brush with erase set is still "Blur", and a brush with
    // both marker blending and erase set is "Marker".
    const wchar_t* key = L"Standard";
    if (p.mediaType == awBrushPreset::eFloodFill)
        key = L"Flood Fill";
    else if (p.mediaType == awBrushPreset::eFloodFillAll)
        key = L"Flood Fill All Visible Layers";
    else if (p.mediaType == awBrushPreset::eBlur)
        key = L"Blur";
    else if (p.mediaType == awBrushPreset::eSharpen)
        key = L"Sharpen";
    else if (p.strokeParms.useMarkerBlend)
        key = L"Marker";
    else if (p.smear)
        key = L"Smear";
    else if (p.erase || p.mediaType == awBrushPreset::eEraser || p.mediaType == awBrushPreset::eSoftEraser)
        key = L"Eraser";
    else if (p.strokeParms.stampBlendStyle == StrokeParameters::eMarkerColorless)
        key = L"Colorless Blender";
    else if (p.strokeParms.stampBlendStyle == StrokeParameters::eAcrylic)
        key = L"Synthetic Paint";
    else if (p.strokeParms.stampBlendStyle == StrokeParameters::eSmudge)
        key = L"Smudge";
    return TpBrushText::localized(key);
}

void TpBrushPreset::getImageRes(awString::IString& normal, awString::IString& over, awString::IString& press,
                                awString::IString& /*unused*/) const
{
    using Icons = TpBrushPresetIconManager;
    Icons& icons = Icons::sInstance();
    if (m_preset.personalizedIcon.length() != 0) {
        Icons::getIconNames(m_preset.personalizedIcon, normal, over, press);
        // The names are written before the load is tried. When it fails they are not cleared; the
        // next source that applies overwrites them. The stock names further down are returned
        // without a trial load.
        if (icons.loadImage(normal))
            return;
    }
    if (m_preset.useTextureIcon && m_preset.textureName.length() != 0) {
        Icons::getIconNameForTextureBrush(m_preset.textureName, normal, over, press);
        if (icons.loadImage(normal))
            return;
    }
    if (m_iconBaseName.length() != 0)
        Icons::getIconNames(m_iconBaseName, normal, over, press);
    else if (m_preset.mediaType >= awBrushPreset::ePencil && m_preset.mediaType <= awBrushPreset::eCustom)
        Icons::getIconNamesForMediaType(m_preset, normal, over, press);
}

void TpBrushPreset::write(awXML::XMLFileWriter* writer) const
{
    writer->beginElement(awString::IString(L"brush"));
    writer->addAttribute(awString::IString(L"name"), m_name);
    awBrushPresetIO::writeOne(*writer, m_preset);
    // The default block is nested inside the brush element, because the reader uses it to switch
    // from the current to the factory settings of the open brush.
    writer->beginElement(awString::IString(L"default"));
    awBrushPresetIO::writeOne(*writer, m_presetDefault);
    writer->endElement();
    writer->endElement();
}

TpBrushPreset* TpBrushPreset::clone() const
{
    // The count is not copied: the new brush has no holders yet, whatever the count of this one.
    auto* copy = new TpBrushPreset;
    copy->m_preset = m_preset;
    copy->m_presetDefault = m_presetDefault;
    copy->m_iconBaseName = m_iconBaseName;
    copy->m_name = m_name;
    return copy;
}
