#pragma once

#include "awPersistentDataIO.h"

// The preference file "userPreferences.xml": root "userPreferences" with version "1.1" and one
// element per preference, named by its kind, with the attributes name, value and default:
//
//     <?xml version="1.0" encoding="UTF-8" standalone="yes"?>
//     <userPreferences version="1.1">
//       <bool name="Left Handed" value="true" default="false"/>
//     </userPreferences>
//
// The same format serves other files of the same shape under other base names (testSetFilename).
class awUserPreferenceIO : public awPersistentDataIO {
public:
    static const wchar_t* const sm_documentTag;   // "userPreferences"
    static const wchar_t* const sm_versionTag;    // "version"

    awUserPreferenceIO();
    ~awUserPreferenceIO() override;

    // Writes every typed preference of map in key order. False when the path is empty or any
    // part of the file could not be written; the old file then stays as it was.
    bool write(const awPersistentDataMap& map) const override;
    // Reads the file into map: each entry's value and default from the file (declaring the
    // entry when needed). False when the file is missing or malformed, or an entry cannot be
    // read; the entries read before that stay set and the rest keep their values.
    bool read(awPersistentDataMap& map) const override;
};
