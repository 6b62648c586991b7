/*
 * Keeps the lagoon menu definitions in a map that holds plain pointers to heap objects, so this
 * code frees each one itself. sGet goes through sCreate with a default definition, and both hand
 * back a reference into the stored entry, not a copy. Such a reference stays good until sClear
 * deletes the entries.
 */
#include "TpLagoonMMData.h"

const wchar_t* const TpLagoonMMData::sm_tag = L"MM";
const wchar_t* const TpLagoonMMData::sm_MMTooltip = L"MMTooltip";
const wchar_t* const TpLagoonMMData::sm_MMLagoonOverlay = L"MMLagoonOverlay";
const wchar_t* const TpLagoonMMData::sm_MMLagoonOverlayNormal = L"normal";
const wchar_t* const TpLagoonMMData::sm_MMLagoonOverlayDisabled = L"disabled";
const wchar_t* const TpLagoonMMData::sm_MMLagoonOverlayRolledOver = L"rolledOver";
const wchar_t* const TpLagoonMMData::sm_MMLagoonOverlayPressed = L"pressed";
const wchar_t* const TpLagoonMMData::sm_MMCmd = L"MMCmd";

TpLagoonMMData::TpLagoonMMData(const awString::IString& name, const TpMMDefinition& definition)
    : awPersistentData(name), m_definition(definition)
{
}

TpLagoonMMData::~TpLagoonMMData() = default;

awPersistentDataMap& TpLagoonMMData::sLagoonMMPresetMap()
{
    static awPersistentDataMap map;
    return map;
}

TpMMDefinition& TpLagoonMMData::sGet(const awString::IString& name) { return sCreate(name, TpMMDefinition()); }

TpMMDefinition& TpLagoonMMData::sCreate(const awString::IString& name, const TpMMDefinition& definition)
{
    awPersistentDataMap& map = sLagoonMMPresetMap();
    if (awPersistentData** existing = map.findValue(name)) {
        // An entry of another kind under a lagoon key cannot come from this file's reader; it is
        // replaced so that every entry here is a definition.
        if (auto* data = dynamic_cast<TpLagoonMMData*>(*existing))
            return data->definition();
        // The delete comes first because existing points into the map's own slot, which the erase
        // takes away.
        delete *existing;
        map.erase(name);
    }
    auto* data = new TpLagoonMMData(name, definition);
    map[name] = data;
    return data->definition();
}

void TpLagoonMMData::sClear()
{
    awPersistentDataMap& map = sLagoonMMPresetMap();
    // The objects go before clear(), since afterwards no pointer to them is left. References
    // handed out by sGet or sCreate dangle from here on.
    for (auto& entry : map)
        delete entry.second;
    map.clear();
}
