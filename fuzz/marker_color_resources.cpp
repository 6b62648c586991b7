// The marker colour catalogue and colour-group files over any bytes, and the store built from
// them: the input is the catalogue, a NUL byte, then the group file (no NUL: the catalogue alone),
// with a few custom colours stored by an earlier run. Whatever the files hold, every display name
// ends, complementary lists hold at most five colours of the current tab, and pushing, inserting,
// swapping and removing custom colours keeps every id distinct.

#include "TpFerloPresets.h"

#include "awFerloPreset.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

awString::IString fromBytes(const char* bytes, std::size_t size)
{
    bool ok = false;
    awString::IString text(awString::CString(bytes, static_cast<int>(size)), awString::eUTF8, &ok);
    return ok ? text : awString::IString();
}

void clearRegistry()
{
    awPersistentDataMap& map = awFerloPreset::sFerloPresetMap();
    for (auto& [name, entry] : map)
        delete entry;
    map.clear();
}

void storeCustom(const wchar_t* name, std::uint32_t id, const wchar_t* base)
{
    awFerloPreset* record =
        awFerloPreset::sCreate(awString::IString(name), awString::IString(L"Custom"), awString::IString(base));
    record->SetCmdID(id);
}

void checkDistinctIds(TpFerloPresets& store)
{
    std::set<std::uint32_t> ids;
    for (const auto* tab : {store.GetGroup(awString::IString(L"Illustration")), store.GetGroup(awString::IString(L"Design")),
                            store.GetGroup(awString::IString(L"Custom"))}) {
        if (tab == nullptr)
            continue;
        for (const TpFerloPreset* preset : tab->GetPresets())
            if (!ids.insert(preset->GetCommandID()).second)
                __builtin_trap();
        for (const TpFerloGroup* group : [&] {
                 std::set<const TpFerloGroup*> children;
                 for (int i = 0; i < tab->GetChildCount(); ++i)
                     children.insert(tab->GetChildByIndex(i));
                 return children;
             }())
            for (const TpFerloPreset* preset : group->GetPresets())
                if (!ids.insert(preset->GetCommandID()).second)
                    __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string input(bytes, size);
    const std::size_t split = input.find('\0');
    const awString::IString colors = fromBytes(bytes, split == std::string::npos ? size : split);
    const awString::IString groups =
        split == std::string::npos ? awString::IString() : fromBytes(bytes + split + 1, size - split - 1);

    clearRegistry();
    storeCustom(L"Custom_003", 20001, L"Custom_001"); // a library id, pointing at a custom colour
    storeCustom(L"Custom_001", 20001, L"Custom_003");
    storeCustom(L"Custom_009", 0, L"R00");
    TpFerloPresets& store = TpFerloPresets::sBuildFrom(colors, groups);
    checkDistinctIds(store);

    // Every colour once, walked through the groups: the look-ups by id, the selections and the
    // sub-group choices each walk the whole store (one user action each), so they run for a
    // bounded sample of ids. Probing every id made the harness quadratic in the colours a group
    // file lists: a file of 32000 colours in one group took 48 s, 16000 took 13 s.
    std::vector<TpFerloPreset*> presets;
    for (const wchar_t* name : {L"Illustration", L"Design", L"Custom"}) {
        const TpFerloGroup* tab = store.GetGroup(awString::IString(name));
        if (tab == nullptr)
            continue;
        presets.insert(presets.end(), tab->GetPresets().begin(), tab->GetPresets().end());
        for (int i = 0; i < tab->GetChildCount(); ++i)
            presets.insert(presets.end(), tab->GetChildByIndex(i)->GetPresets().begin(),
                           tab->GetChildByIndex(i)->GetPresets().end());
    }
    for (const TpFerloPreset* preset : presets) {
        (void)preset->GetDisplayName();
        for (int tab : {1, 2}) {
            store.setCurrentTab(tab);
            const auto* list = store.getComplementaryColors(preset);
            if (list && list->size() > 5)
                __builtin_trap();
        }
    }
    const std::uint32_t last = store.lastCommandId();
    std::vector<std::uint32_t> ids = {20000, 20001, last, last + 1};
    const std::size_t step = presets.size() / 64 + 1;
    for (std::size_t i = 0; i < presets.size(); i += step)
        ids.push_back(presets[i]->GetCommandID());
    for (const std::uint32_t id : ids) {
        TpFerloPreset* preset = store.GetPreset(id, true);
        if (preset == nullptr)
            continue;
        if (preset->GetCommandID() != id)
            __builtin_trap();
        store.selectPreset(preset, false);
        store.selectSubGroupByIndex(static_cast<int>(id % 4), nullptr);
    }
    const std::uint32_t base = 20001 + (size % 7);
    TpFerloPreset* pushed = store.PushCustomPreset(base);
    if (pushed) {
        const std::uint32_t first = pushed->GetCommandID();
        store.InsertCustomPreset(first, base + 1);
        store.PushCustomPreset(first);
        store.SwapPresets(awString::IString(L"Custom"), first, first + 1);
        store.selectPreset(store.GetPreset(first, true), false);
        store.RemovePreset(awString::IString(L"Custom"), first);
        for (const TpFerloPreset* preset : store.GetGroup(awString::IString(L"Custom"))->GetPresets())
            (void)preset->GetDisplayName();
    }
    checkDistinctIds(store);
    store.RemoveCustomColors();
    TpFerloPresets::sDestroy();
    clearRegistry();
    return 0;
}
