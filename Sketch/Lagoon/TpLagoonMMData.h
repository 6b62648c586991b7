#pragma once
// The lagoon menu definitions by name ("MM0" to "MM6"): one process-wide map that the user-data
// file "LagoonMMDefinition.xml" is read into and written from (TpLagoonMMIO), that the
// marking-menu tool builds its menus from and saves them into, and that the lagoon editor reads.
// Entries live for the process. Main thread only.

#include "TpMMDefinition.h"

#include "awPersistentData.h"
#include "awPersistentDataMap.h"

class TpLagoonMMData : public awPersistentData {
public:
    // Element and attribute names of the file.
    static const wchar_t* const sm_tag;                        // "MM"
    static const wchar_t* const sm_MMTooltip;                  // "MMTooltip"
    static const wchar_t* const sm_MMLagoonOverlay;            // "MMLagoonOverlay"
    static const wchar_t* const sm_MMLagoonOverlayNormal;      // "normal"
    static const wchar_t* const sm_MMLagoonOverlayDisabled;    // "disabled"
    static const wchar_t* const sm_MMLagoonOverlayRolledOver;  // "rolledOver"
    static const wchar_t* const sm_MMLagoonOverlayPressed;     // "pressed"
    static const wchar_t* const sm_MMCmd;                      // "MMCmd"

    TpLagoonMMData(const awString::IString& name, const TpMMDefinition& definition);
    ~TpLagoonMMData() override;

    // Nothing: the menus are reset through the marking-menu tool.
    void reset() override {}

    TpMMDefinition& definition() { return m_definition; }
    const TpMMDefinition& definition() const { return m_definition; }

    static awPersistentDataMap& sLagoonMMPresetMap();
    // The definition stored under name, entered first as a default definition when there is none.
    // Owned by the map; callers change it in place.
    static TpMMDefinition& sGet(const awString::IString& name);
    // Enters a copy of definition under name unless an entry exists; the stored one either way.
    static TpMMDefinition& sCreate(const awString::IString& name, const TpMMDefinition& definition);
    // Deletes every entry.
    static void sClear();

private:
    TpMMDefinition m_definition;
};
