/*
 * Holds one brush as current settings beside the defaults they started from, with a name and icon
 * base name.
 */
#include "TpBrushPreset.h"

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
        return m_name;
    return m_preset.mediaTypeName();
}

TpBrushPreset* TpBrushPreset::clone() const
{
    auto* copy = new TpBrushPreset;
    copy->m_preset = m_preset;
    copy->m_presetDefault = m_presetDefault;
    copy->m_iconBaseName = m_iconBaseName;
    // Copied field by field because setValues would overwrite edited defaults with the current
    // settings.
    copy->m_name = m_name;
    return copy;
}
