#pragma once
// One of the user's own marker colours: a named colour record of the marker colour library, kept
// in one process-wide map (sFerloPresetMap) and stored in the user data folder
// ("ferloPresets.xml", awFerloPresetIO). Only enabled records made from a library colour (a base
// colour name) are stored. Main thread only.

#include "awPersistentData.h"
#include "awPersistentDataMap.h"

#include "PaintColor.h"

#include <cstdint>

class awFerloPreset : public awPersistentData {
public:
    explicit awFerloPreset(const awString::IString& name);
    awFerloPreset(const awString::IString& name, const awString::IString& groupName);

    // Every record, by name; records stay until exit.
    static awPersistentDataMap& sFerloPresetMap();
    static bool sFind(const awString::IString& name);
    // The record, or null.
    static awFerloPreset* sGet(const awString::IString& name);
    // The record of that name, made (enabled, colour 0, command 0) and registered when missing;
    // either way its group and base colour names become the ones given.
    static awFerloPreset* sCreate(const awString::IString& name, const awString::IString& groupName,
                                  const awString::IString& baseName);

    // Moves record (one of the map's) to the key newName. A disabled record under that key is
    // deleted (it is not stored and only waits to be reused); an enabled one moves aside to the
    // first free "newName~N", so nothing the user keeps is lost. False when record is not in the
    // map under its name.
    static bool sRename(awFerloPreset* record, const awString::IString& newName);

    const PaintColor& GetColor() const { return m_color; }
    void SetColor(const PaintColor& color) { m_color = color; }
    // Channels as bytes (value * 255 + 0.5, truncated).
    void Get(unsigned char& r, unsigned char& g, unsigned char& b, unsigned char& a) const;
    // From bytes; 0 and 255 give exactly 0 and 1.
    void Set(unsigned char r, unsigned char g, unsigned char b, unsigned char a);

    const awString::IString& GetGroupName() const { return m_groupName; }
    void SetGroupName(const awString::IString& name) { m_groupName = name; }
    const awString::IString& GetBaseName() const { return m_baseName; }
    void SetBaseName(const awString::IString& name) { m_baseName = name; }
    std::uint32_t GetCmdID() const { return m_cmdId; }
    void SetCmdID(std::uint32_t id) { m_cmdId = id; }
    bool GetEnable() const { return m_enabled; }
    void SetEnable(bool enabled) { m_enabled = enabled; }
    // Stored only when enabled and made from a library colour.
    bool isSaved() const { return m_enabled && m_baseName.length() != 0; }

    // Copies the colour, group, base name, command id and enabled flag (the key stays).
    awFerloPreset& operator=(const awFerloPreset& other);

private:
    PaintColor m_color;
    awString::IString m_groupName;
    awString::IString m_baseName;
    std::uint32_t m_cmdId = 0;
    bool m_enabled = true;
};
