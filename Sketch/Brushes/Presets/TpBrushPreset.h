#pragma once
// One brush of the brush library: its current settings, the factory settings it can be reset to,
// and the internal name and stock icon base name under which the library shows it. Counted: every
// holder (the registry's id map, a group, the brush tool's effective brush) keeps it through
// aw::Reference<TpBrushPreset>; a new brush starts at count 0 and its creator takes the first
// reference. The count is a plain integer: main thread only.

#include "awBrushPreset.h"

#include "awStringIString.h"

#include <cstdint>

namespace awXML {
class XMLFileWriter;
}

class TpBrushPreset {
public:
    TpBrushPreset() = default;
    // Both the current and the default settings are preset.
    explicit TpBrushPreset(const awBrushPreset& preset) : m_preset(preset), m_presetDefault(preset) {}
    TpBrushPreset(const TpBrushPreset&) = delete;
    TpBrushPreset& operator=(const TpBrushPreset&) = delete;

    void ref() const { ++m_refCount; }
    // True when the count reached 0: the last holder deletes the brush.
    bool unref() const { return --m_refCount == 0; }
    int refCount() const { return m_refCount; }

    awBrushPreset& getPreset() { return m_preset; }
    const awBrushPreset& getPreset() const { return m_preset; }
    awBrushPreset& getPresetDefault() { return m_presetDefault; }
    const awBrushPreset& getPresetDefault() const { return m_presetDefault; }
    // Both the current and the default settings.
    void setValues(const awBrushPreset& preset);

    // The command id of the current settings: a brush has no other id.
    std::uint32_t getId() const { return m_preset.cmdId; }

    const awString::IString& getName() const { return m_name; }
    void setName(const awString::IString& name) { m_name = name; }
    const awString::IString& getIconBaseName() const { return m_iconBaseName; }
    void setIconBaseName(const awString::IString& name) { m_iconBaseName = name; }
    // The user's name for the brush: the current settings' personalized name.
    void setDisplayName(const awString::IString& name) { m_preset.personalizedName = name; }
    // The personalized name as it is, else the localized internal name, else the localized
    // "Do-It-Yourself Brush" for a custom brush or the media type's name.
    awString::IString getDisplayName() const;
    awString::IString getMediaTypeName() const { return m_preset.mediaTypeName(); }
    // The localized category the library shows ("Marker", "Eraser", "Smudge", "Standard", ...).
    awString::IString getBrushDisplayTypeName() const;
    // The normal, hovered and pressed icon file names: the personalized icon when it loads, else
    // the texture's icon when the brush shows it and it loads, else the stock icon base name,
    // else the media type's icon. The fourth name is left alone.
    void getImageRes(awString::IString& normal, awString::IString& over, awString::IString& press,
                     awString::IString& unused) const;

    // A new brush (count 0) with copies of both settings and both names.
    TpBrushPreset* clone() const;
    // "brush" named by the internal name: the current settings' elements, then "default" holding
    // the default settings' elements.
    void write(awXML::XMLFileWriter* writer) const;

private:
    awBrushPreset m_preset;
    awBrushPreset m_presetDefault;
    awString::IString m_iconBaseName;
    awString::IString m_name;
    mutable int m_refCount = 0;
};
