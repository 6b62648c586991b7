#pragma once
// The user's marker colours file, "ferloPresets.xml": one "ferlo" element per stored record
// (name, base colour name, group) holding its "color" (bytes r, g, b, a) and "object" (command id
// and enabled flag). Reading creates the records in awFerloPreset's map, whatever map is passed;
// any version is read.

#include "awPersistentDataIO.h"

class awFerloPresetIO : public awPersistentDataIO {
public:
    static const wchar_t* const sm_documentTag; // "ferloPresets"
    static const wchar_t* const sm_versionTag;  // "version"

    awFerloPresetIO();
    // The stored records of map; true only when the whole file reached its place.
    bool write(const awPersistentDataMap& map) const override;
    bool read(awPersistentDataMap& map) const override;
};
