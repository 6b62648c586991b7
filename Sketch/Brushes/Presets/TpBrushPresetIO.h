#pragma once
// The brush library's file ("brushPresets.xml": its groups, every brush's current and factory
// settings, and the quick list) and the exchange files of one group or one brush. Reading feeds a
// registry as the file is parsed (TpBrushPresetContentHandler); with the import flag, every group
// read is a new one and every brush gets a fresh id. Writes put the file in place only whole.

#include "awPersistentDataIO.h"

#include "awStringIString.h"

class TpBrushPresets;
class awBrushPreset;

class TpBrushPresetIO : public awPersistentDataIO {
public:
    static const wchar_t* const sm_documentTag; // "brushPresets"
    static const wchar_t* const sm_versionTag;  // "version"
    static const wchar_t* const sm_version;     // "1.3"

    explicit TpBrushPresetIO(bool import);

    const awOS::Filename& filePath() const { return fileName; }

    // The whole library, at the object's location or at path; false when the file could not be
    // written whole (the old file then stays as it was).
    bool write(const TpBrushPresets& library) const;
    bool write(const TpBrushPresets& library, const awString::IString& path) const;
    // One group as an exchange file (an index outside the library writes an empty root).
    bool write(const TpBrushPresets& library, const int& groupIndex, const awString::IString& path) const;
    // One brush as an exchange file.
    bool write(const awString::IString& name, const awBrushPreset& preset, const awBrushPreset& defaultPreset,
               const awString::IString& path) const;
    // The file at the object's location, never importing; true when it parsed completely and its
    // version is one this reader knows. What was read before a failure stays in the registry.
    bool read(TpBrushPresets& library) const;
    // The file at path, importing when the object was made to.
    bool read(TpBrushPresets& library, const awString::IString& path) const;

    // The generic user-data interface is not this file's: both answer false.
    bool write(const awPersistentDataMap& map) const override;
    bool read(awPersistentDataMap& map) const override;

private:
    bool readFile(TpBrushPresets& library, const awString::IString& path, bool import) const;

    bool m_import;
};
