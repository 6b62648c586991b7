/*
 * Builds the marker colour store from two catalogue texts plus the registry's enabled custom
 * records, then answers look-ups, selection and edits on it. Catalogue rows become wrapper objects
 * owned by colour groups, which hang under two tabs; custom colours sit in a top-level group of
 * their own. Edits move contents between objects that stay in place, so a held pointer denotes a
 * position rather than a colour. Command ids come from one counter that only grows, and library
 * colours must be numbered before custom records are loaded. Name and complementary indexes hold
 * borrowed pointers into the groups.
 */
#include "TpFerloPresets.h"

#include <iostream>

#include "awFerloPreset.h"

#include <algorithm>
#include <memory>
#include <set>

using awString::IString;

namespace {

// A throwaway record does the byte conversion, so a group's representative colour is computed
// exactly as its presets' colours are. Alpha bypasses the conversion: it arrives as a float and
// overwrites the 255 set on the scratch record.
PaintColor colorFromBytes(unsigned char r, unsigned char g, unsigned char b, float alpha)
{
    awFerloPreset scratch{IString()};
    scratch.Set(r, g, b, 255);
    PaintColor color = scratch.GetColor();
    color.a = alpha;
    return color;
}

// The single slot shared by theOne, sDestroy and sBuildFrom. An empty pointer means that no store
// exists and the next theOne() must build one.
std::unique_ptr<TpFerloPresets>& storeStorage()
{
    static std::unique_ptr<TpFerloPresets> store;
    return store;
}

} // namespace

// --- One colour

TpFerloPreset::TpFerloPreset(const IString& name, const IString& groupName, const IString& baseName, bool create,
                             bool shared)
{
    // Only the private case sets m_ownsRecord. In the other two the record belongs to the registry
    // and outlives this wrapper. baseName reaches a record only in the shared case; the others
    // ignore it.
    if (create && shared) {
        m_record = awFerloPreset::sCreate(name, groupName, baseName);
    } else if (create) {
        m_record = new awFerloPreset(name, groupName);
        m_ownsRecord = true;
    } else {
        m_record = awFerloPreset::sGet(name);
    }
}

TpFerloPreset::~TpFerloPreset()
{
    if (m_ownsRecord)
        delete m_record;
}

TpFerloPreset& TpFerloPreset::operator=(const TpFerloPreset& other)
{
    if (this == &other)
        return *this;
    // The private record takes its name here, once, from the first colour assigned; a source
    // without a record gives it an empty name.
    if (m_record == nullptr) {
        m_record = new awFerloPreset(other.m_record ? other.m_record->name() : IString());
        m_ownsRecord = true;
    }
    // Contents are written through the existing record instead of taking over the pointer, so
    // ownership stays put. When the record is the registry's, the assignment changes the user's
    // stored colour.
    if (other.m_record)
        *m_record = *other.m_record;
    m_displayName = other.m_displayName;
    return *this;
}

// Without a record the getters answer an empty string, 0 or a default colour, and the setters
// below do nothing.
IString TpFerloPreset::GetName() const { return m_record ? m_record->name() : IString(); }
IString TpFerloPreset::GetBaseName() const { return m_record ? m_record->GetBaseName() : IString(); }
IString TpFerloPreset::GetGroupName() const { return m_record ? m_record->GetGroupName() : IString(); }
std::uint32_t TpFerloPreset::GetCommandID() const { return m_record ? m_record->GetCmdID() : 0; }
PaintColor TpFerloPreset::GetColor() const { return m_record ? m_record->GetColor() : PaintColor{}; }

void TpFerloPreset::SetBaseName(const IString& name)
{
    if (m_record)
        m_record->SetBaseName(name);
}

void TpFerloPreset::SetGroupName(const IString& name)
{
    if (m_record)
        m_record->SetGroupName(name);
}

void TpFerloPreset::SetCommandID(std::uint32_t id)
{
    if (m_record)
        m_record->SetCmdID(id);
}

void TpFerloPreset::SetEnable(bool enabled)
{
    if (m_record)
        m_record->SetEnable(enabled);
}

void TpFerloPreset::SetColor(const PaintColor& color)
{
    if (m_record)
        m_record->SetColor(color);
}

void TpFerloPreset::SetColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    if (m_record)
        m_record->Set(r, g, b, a);
}

IString TpFerloPreset::GetDisplayName() const
{
    // Base names come from the user's file: a colour naming itself, or two naming each other,
    // would otherwise walk for ever.
    std::set<const TpFerloPreset*> seen;
    const TpFerloPreset* current = this;
    // Stops at the first colour with a display name of its own or without a base name. If A and B
    // name each other and both are unnamed, A leads to B, B leads back to A, which is already in
    // seen, and the result is B's empty name. A base name that no colour carries also ends in an
    // empty result.
    while (current->m_displayName.length() == 0 && current->GetBaseName().length() != 0) {
        seen.insert(current);
        const TpFerloPreset* next = TpFerloPresets::theOne().GetPreset(current->GetBaseName());
        if (next == nullptr || seen.count(next) != 0)
            break;
        current = next;
    }
    return current->m_displayName;
}

// --- Groups

TpFerloGroup::TpFerloGroup(const IString& name, const PaintColor& representativeColor, const IString& toolTip)
    : m_name(name), m_representativeColor(representativeColor), m_toolTip(toolTip)
{
}

// Deleting a child deletes its whole subtree. Presets that wrap registry records leave those
// records behind.
TpFerloGroup::~TpFerloGroup()
{
    for (TpFerloGroup* child : m_children)
        delete child;
    for (TpFerloPreset* preset : m_presets)
        delete preset;
}

TpFerloGroup* TpFerloGroup::GetChildByIndex(int index) const
{
    return index >= 0 && index < GetChildCount() ? m_children[static_cast<std::size_t>(index)] : nullptr;
}

void TpFerloGroup::AddChild(TpFerloGroup* child)
{
    if (child == nullptr)
        return;
    child->m_parent = this;
    m_children.push_back(child);
    // A second child with the same name is not entered in the map. It stays reachable by index and
    // is still deleted with the group, because m_children holds it too.
    m_childrenByName.emplace(child->GetName(), child);
}

TpFerloPreset* TpFerloGroup::AddPreset(TpFerloPreset* preset)
{
    if (preset == nullptr)
        return nullptr;
    m_presets.push_back(preset);
    m_presetsByName.emplace(preset->GetName(), preset); // a number listed twice: the first answers
    return preset;
}

// Searches linearly because ids travel with the contents: a map from id to object would go stale
// at each insert, removal or swap.
TpFerloPreset* TpFerloGroup::GetPreset(std::uint32_t id) const
{
    for (TpFerloPreset* preset : m_presets)
        if (preset->GetCommandID() == id)
            return preset;
    return nullptr;
}

TpFerloPreset* TpFerloGroup::GetPreset(const IString& name) const
{
    const auto own = m_presetsByName.find(name);
    if (own != m_presetsByName.end())
        return own->second;
    for (const auto& [childName, child] : m_childrenByName)
        if (TpFerloPreset* found = child->GetPreset(name))
            return found;
    return nullptr;
}

TpFerloGroup* TpFerloGroup::GetGroup(const IString& name) const
{
    const auto direct = m_childrenByName.find(name);
    if (direct != m_childrenByName.end())
        return direct->second;
    for (const auto& [childName, child] : m_childrenByName)
        if (TpFerloGroup* found = child->GetGroup(name))
            return found;
    return nullptr;
}

// Selecting does not clear siblings, so callers deselect the whole tab first. Deselecting leaves
// the ancestors' flags as they are.
void TpFerloGroup::setSelect(bool selected)
{
    if (selected) {
        for (TpFerloGroup* group = this; group; group = group->m_parent)
            group->m_selected = true;
        return;
    }
    m_selected = false;
    for (TpFerloGroup* child : m_children)
        child->setSelect(false);
}

// An index without a child selects the group itself. This matches getSelectIndex: with 4 children
// and none selected it returns 4, and passing 4 back here selects the group itself again.
void TpFerloGroup::setSelectByIndex(int index)
{
    setSelect(false);
    if (TpFerloGroup* child = GetChildByIndex(index))
        child->setSelect(true);
    else
        setSelect(true);
}

int TpFerloGroup::getSelectIndex() const
{
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i]->m_selected)
            return static_cast<int>(i);
    return GetChildCount();
}

// Gives the deepest selected group, following the first selected child at each level. An
// unselected group hides everything beneath it.
TpFerloGroup* TpFerloGroup::getSelectedColorGroup() const
{
    if (!m_selected)
        return nullptr;
    for (TpFerloGroup* child : m_children)
        if (TpFerloGroup* found = child->getSelectedColorGroup())
            return found;
    return const_cast<TpFerloGroup*>(this);
}

// Needed after each change of places: an entry for an object that has been deleted would dangle.
// As in AddPreset, the first of several equal names wins.
void TpFerloGroup::rebuildNameMap()
{
    m_presetsByName.clear();
    for (TpFerloPreset* preset : m_presets)
        m_presetsByName.emplace(preset->GetName(), preset);
}

TpFerloPreset* TpFerloGroup::InsertPreset(std::uint32_t targetId, TpFerloPreset* preset)
{
    if (preset == nullptr)
        return nullptr;
    const auto target = std::find_if(m_presets.begin(), m_presets.end(),
                                     [targetId](const TpFerloPreset* p) { return p->GetCommandID() == targetId; });
    // The position and the found flag are taken before AddPreset, whose push_back may reallocate
    // the vector and invalidate the iterator.
    const std::size_t at = static_cast<std::size_t>(target - m_presets.begin());
    const bool found = target != m_presets.end();
    AddPreset(preset);
    if (!found)
        return preset;
    // A copy is needed because preset's own object is now the last place and the shift overwrites
    // it. Inserting X before B in A B C gives A B C X after the append, then A B B C after the
    // shift, and finally A X B C.
    TpFerloPreset incoming;
    incoming = *preset;
    // Runs from the back so that each content is copied onward before its place is overwritten.
    for (std::size_t i = m_presets.size() - 1; i > at; --i)
        *m_presets[i] = *m_presets[i - 1];
    *m_presets[at] = incoming;
    rebuildNameMap();
    // This is the object at the target's place, not the one passed in, which now holds the content
    // of the former last place.
    return m_presets[at];
}

bool TpFerloGroup::RemovePreset(std::uint32_t id)
{
    const auto found = std::find_if(m_presets.begin(), m_presets.end(),
                                    [id](const TpFerloPreset* p) { return p->GetCommandID() == id; });
    if (found == m_presets.end())
        return false;
    // Removing B from A B C D shifts to A C D D, and the surplus last object is then dropped. A
    // pointer to B's object stays valid but now shows C, unless B was last.
    for (std::size_t i = static_cast<std::size_t>(found - m_presets.begin()); i + 1 < m_presets.size(); ++i)
        *m_presets[i] = *m_presets[i + 1];
    TpFerloPreset* last = m_presets.back();
    // Disabling must come before the delete: a registry record survives its wrapper, and Load
    // would bring it back if it were still enabled.
    last->SetEnable(false);
    m_presets.pop_back();
    delete last;
    rebuildNameMap();
    return true;
}

bool TpFerloGroup::SwapPresets(int indexA, int indexB)
{
    if (indexA == indexB || indexA < 0 || indexB < 0 || indexA >= GetSize() || indexB >= GetSize())
        return false;
    // Both objects stay where they are; a private temporary carries one content across.
    TpFerloPreset held;
    held = *m_presets[static_cast<std::size_t>(indexA)];
    *m_presets[static_cast<std::size_t>(indexA)] = *m_presets[static_cast<std::size_t>(indexB)];
    *m_presets[static_cast<std::size_t>(indexB)] = held;
    rebuildNameMap();
    return true;
}

bool TpFerloGroup::SwapPresets(std::uint32_t idA, std::uint32_t idB)
{
    // Ids are resolved to the first position that has each. An unknown id leaves -1, and two equal
    // ids resolve to the same position, which the index version rejects.
    int a = -1, b = -1;
    for (int i = 0; i < GetSize(); ++i) {
        const std::uint32_t id = m_presets[static_cast<std::size_t>(i)]->GetCommandID();
        if (a < 0 && id == idA)
            a = i;
        if (b < 0 && id == idB)
            b = i;
    }
    return a >= 0 && b >= 0 && SwapPresets(a, b);
}

void TpFerloGroup::RemoveAll()
{
    for (TpFerloPreset* preset : m_presets) {
        preset->SetEnable(false);
        delete preset;
    }
    m_presets.clear();
    m_presetsByName.clear();
}

// --- The store

const wchar_t* const TpFerloPresets::TAB_ILLUSTRATION = L"Illustration";
const wchar_t* const TpFerloPresets::TAB_DESIGN = L"Design";
const wchar_t* const TpFerloPresets::GROUP_PRESET_CUSTOM = L"Custom";

TpFerloPresets& TpFerloPresets::theOne()
{
    std::unique_ptr<TpFerloPresets>& store = storeStorage();
    if (!store) {
        using namespace FerloColorResources;
        // The slot stays empty until the constructor returns, so nothing run during the build may
        // call theOne(), and that includes GetDisplayName: it would start another build.
        store = std::make_unique<TpFerloPresets>(loadResource(colorsFileName()), loadResource(groupsFileName()));
        // A damaged or missing catalogue is not silent: the library shows fewer colours, and the
        // line says which file and why.
        const IString* names[] = {&colorsFileName(), &groupsFileName()};
        const bool whole[] = {store->m_colorsWhole, store->m_groupsWhole};
        for (int i = 0; i < 2; ++i)
            if (!whole[i])
                std::cerr << "velloquine: " << names[i]->asUTF8()
                          << ": the marker colour catalogue is missing or damaged; only what it holds before the fault "
                             "is shown"
                          << std::endl;
    }
    return *store;
}

// Every group and preset pointer handed out by the store dies here. Registry records remain and
// are picked up again by the next build.
void TpFerloPresets::sDestroy() { storeStorage().reset(); }

TpFerloPresets& TpFerloPresets::sBuildFrom(const IString& colorsText, const IString& groupsText)
{
    std::unique_ptr<TpFerloPresets>& store = storeStorage();
    // The old store goes first, so if the new build throws, none is left and the next theOne()
    // starts from the resources.
    store.reset();
    store = std::make_unique<TpFerloPresets>(colorsText, groupsText);
    return *store;
}

TpFerloPresets::TpFerloPresets(const IString& colorsText, const IString& groupsText)
{
    // The order matters: Load treats the last id given out here as the end of the library range,
    // and the complementary lists need both the parsed colours and the finished tabs.
    BuildStandardFerloPresets(colorsText, groupsText);
    Load();
    BuildComplementaryColorPresets(IString(TAB_ILLUSTRATION));
    BuildComplementaryColorPresets(IString(TAB_DESIGN));
}

TpFerloPresets::~TpFerloPresets()
{
    m_complementary.clear();
    m_tabIndex.clear();
    m_selectedPreset = nullptr;
    for (auto& [name, group] : m_groups)
        delete group;
}

void TpFerloPresets::BuildStandardFerloPresets(const IString& colorsText, const IString& groupsText)
{
    m_colors = FerloColorResources::readColors(colorsText, &m_colorsWhole);
    m_colorGroups = FerloColorResources::readGroups(groupsText, &m_groupsWhole);
    // This order fixes the ids. If the first tab takes 20001 to 20003, the second starts at 20004.
    for (const wchar_t* name : {TAB_ILLUSTRATION, TAB_DESIGN}) {
        auto* tab = new TpFerloGroup(IString(name), PaintColor{0.0f, 0.0f, 0.0f, 1.0f}, IString());
        _buildColorGroup(tab);
        // Without resources a tab has no colour groups: nothing to select.
        if (TpFerloGroup* first = tab->GetChildByIndex(0))
            first->setSelect(true);
        m_groups[tab->GetName()] = tab;
    }
}

void TpFerloPresets::_buildColorGroup(TpFerloGroup* tab)
{
    if (tab == nullptr)
        return;
    for (const ColorGroup& record : m_colorGroups) {
        if (record.category != tab->GetName())
            continue;
        auto* group = new TpFerloGroup(record.name, colorFromBytes(record.red, record.green, record.blue, 1.0f), IString());
        tab->AddChild(group);
        for (const ColorGroupItem& item : record.colors) {
            // A group may list a number that the colour file lacks. It is skipped before an id is
            // drawn, so it leaves no gap in the numbering.
            const auto entry = m_colors.find(item.number);
            if (entry == m_colors.end())
                continue;
            std::uint32_t id = 0;
            // When the ids run out the tab keeps what has been built so far; the group is already
            // attached and therefore owned.
            if (!nextCommandId(id))
                return;
            // A private record keeps library colours out of the registry. The same number in two
            // groups gives two objects with different ids.
            auto* preset = new TpFerloPreset(item.number, record.name, IString(), true, false);
            preset->SetColor(entry->second.red, entry->second.green, entry->second.blue, 255);
            preset->SetCommandID(id);
            preset->SetDisplayName(entry->second.name);
            group->AddPreset(preset);
        }
    }
}

bool TpFerloPresets::nextCommandId(std::uint32_t& id)
{
    // The highest id given out is 2147483646; the next attempt reaches the limit and fails. The
    // counter always stays below the limit, so the addition cannot wrap.
    if (m_lastCommandId + 1 >= kIdLimit)
        return false;
    id = ++m_lastCommandId;
    return true;
}

TpFerloGroup* TpFerloPresets::customGroup()
{
    const IString name(GROUP_PRESET_CUSTOM);
    TpFerloGroup* group = GetGroup(name);
    if (group == nullptr) {
        group = new TpFerloGroup(name, PaintColor{0.0f, 0.0f, 0.0f, 1.0f}, IString());
        m_groups[name] = group;
    }
    return group;
}

void TpFerloPresets::Load()
{
    const IString custom(GROUP_PRESET_CUSTOM);
    // Records are gathered before any is renamed, so no renaming happens while the registry's map
    // is being walked.
    std::vector<awFerloPreset*> records;
    for (const auto& [key, entry] : awFerloPreset::sFerloPresetMap()) {
        auto* record = dynamic_cast<awFerloPreset*>(entry);
        if (record && record->GetEnable() && record->GetGroupName() == custom)
            records.push_back(record);
    }
    if (records.empty())
        return;

    // Stored ids are the user's data and may clash: with a library id (the catalogue grew), with
    // each other, or be 0 or past the signed range. Those keep nothing of their number and are
    // renumbered past the highest id in use, in registry order.
    const std::uint32_t firstLibraryId = 20001, lastLibraryId = m_lastCommandId;
    std::set<std::uint32_t> used;
    std::vector<bool> keeps(records.size(), false);
    // Keepers must all be known before new numbers are drawn. With library ids up to 20500 and
    // stored ids 20003, 30000, 30000 and 0, only the first 30000 stays and the counter becomes
    // 30000; the others become 30001, 30002 and 30003. Without library colours the library range
    // is empty.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::uint32_t id = records[i]->GetCmdID();
        const bool libraryId = id >= firstLibraryId && id <= lastLibraryId;
        if (id == 0 || id >= kIdLimit || libraryId || !used.insert(id).second)
            continue;
        keeps[i] = true;
        m_lastCommandId = std::max(m_lastCommandId, id);
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::uint32_t id = 0;
        // With no id left the record is disabled, which makes the loop below pass over it.
        if (!keeps[i] && !nextCommandId(id)) {
            records[i]->SetEnable(false);
            continue;
        }
        if (!keeps[i])
            records[i]->SetCmdID(id);
    }

    TpFerloGroup* group = customGroup();
    for (awFerloPreset* record : records) {
        if (!record->GetEnable())
            continue;
        // Names belong to positions: a stored name of another position would make the next
        // new colour reuse this one's record.
        IString name;
        name.format(L"Custom_%03d", group->GetSize() + 1);
        // The rename must come before the constructor, which fetches the record by its new name.
        // Records stored as Custom_002 and Custom_005 thus become Custom_001 and Custom_002.
        awFerloPreset::sRename(record, name);
        auto* preset = new TpFerloPreset(name, custom, record->GetBaseName(), false, false);
        group->AddPreset(preset);
    }
}

namespace {

// Every colour below group by name, the one group.GetPreset(name) answers winning: the group's
// own first, then each child's in name order, depth first. One walk instead of one per look-up:
// a catalogue of many groups made the complementary colours' look-ups quadratic.
void indexFerloPresets(const TpFerloGroup& group, std::map<IString, TpFerloPreset*>& index)
{
    for (TpFerloPreset* preset : group.GetPresets())
        index.emplace(preset->GetName(), preset);
    for (const auto& [childName, child] : group.GetChildren())
        indexFerloPresets(*child, index);
}

} // namespace

void TpFerloPresets::BuildComplementaryColorPresets(const IString& tabName)
{
    TpFerloGroup* tab = GetGroup(tabName);
    if (tab == nullptr)
        return;
    std::map<IString, TpFerloPreset*>& byName = m_tabIndex[tab];
    byName.clear();
    indexFerloPresets(*tab, byName);
    auto presetNamed = [&byName](const IString& name) -> TpFerloPreset* {
        const auto found = byName.find(name);
        return found == byName.end() ? nullptr : found->second;
    };
    for (const auto& [number, color] : m_colors) {
        if (color.complementaries.empty())
            continue;
        TpFerloPreset* source = presetNamed(number);
        // The map is keyed by object, so the same colour number gets a separate list under each
        // tab.
        if (source == nullptr || m_complementary.count(source) != 0)
            continue;
        // The entry exists before any partner is found. A colour whose partners are all absent
        // from this tab therefore has an empty list, and getComplementaryColors returns a pointer
        // to it rather than null.
        std::vector<TpFerloPreset*>& list = m_complementary[source];
        // The limit applies to the listed entries, not to the hits: of seven listed only the first
        // five are tried, and if one of those is absent the list holds four.
        const std::size_t count = std::min<std::size_t>(color.complementaries.size(), 5);
        for (std::size_t i = 0; i < count; ++i) {
            const IString& other = color.complementaries[i].number;
            if (other.length() == 0)
                continue;
            if (TpFerloPreset* found = presetNamed(other))
                list.push_back(found);
        }
    }
}

TpFerloGroup* TpFerloPresets::getCurrentTabGroup() const
{
    if (m_currentTab == 1)
        return GetGroup(IString(TAB_ILLUSTRATION));
    if (m_currentTab == 2)
        return GetGroup(IString(TAB_DESIGN));
    return nullptr;
}

TpFerloGroup* TpFerloPresets::GetGroup(const IString& name) const
{
    const auto top = m_groups.find(name);
    if (top != m_groups.end())
        return top->second;
    // A name found at the top level wins over one further down. If both tabs hold a group of this
    // name, the tab that sorts first answers.
    for (const auto& [groupName, group] : m_groups)
        if (TpFerloGroup* found = group->GetGroup(name))
            return found;
    return nullptr;
}

namespace {
// The group's own colour with the id, else one directly in a child (children in name order).
TpFerloPreset* presetInGroupOrChildren(const TpFerloGroup& group, std::uint32_t id)
{
    // One level is enough for both shapes: a tab keeps its colours in its children, the custom
    // group keeps its own.
    if (TpFerloPreset* own = group.GetPreset(id))
        return own;
    for (const auto& [name, child] : group.GetChildren())
        if (TpFerloPreset* found = child->GetPreset(id))
            return found;
    return nullptr;
}
} // namespace

TpFerloPreset* TpFerloPresets::GetPreset(std::uint32_t id, bool searchAll) const
{
    // The current tab has precedence. Custom colours lie outside both tabs, so they are found only
    // with searchAll.
    if (TpFerloGroup* tab = getCurrentTabGroup())
        if (TpFerloPreset* found = presetInGroupOrChildren(*tab, id))
            return found;
    if (!searchAll)
        return nullptr;
    for (const auto& [name, group] : m_groups)
        if (TpFerloPreset* found = presetInGroupOrChildren(*group, id))
            return found;
    return nullptr;
}

TpFerloPreset* TpFerloPresets::GetPreset(const IString& name) const
{
    for (const auto& [groupName, group] : m_groups)
        if (TpFerloPreset* found = group->GetPreset(name))
            return found;
    return nullptr;
}

const std::vector<TpFerloPreset*>* TpFerloPresets::getComplementaryColors(const TpFerloPreset* preset) const
{
    if (preset == nullptr)
        return nullptr;
    const IString name = preset->GetBaseName().length() != 0 ? preset->GetBaseName() : preset->GetName();
    // The lists belong to one tab's objects, so the colour is translated by name into the current
    // tab's object first. A colour taken from the other tab gets the partners shown under this
    // one, or null if its name does not occur here.
    TpFerloGroup* tab = getCurrentTabGroup();
    // The tabs' colours never change after the build: their index answers as GetPreset would.
    TpFerloPreset* shown = nullptr;
    if (const auto indexed = m_tabIndex.find(tab); indexed != m_tabIndex.end()) {
        const auto found = indexed->second.find(name);
        shown = found == indexed->second.end() ? nullptr : found->second;
    } else if (tab) {
        shown = tab->GetPreset(name);
    }
    const auto found = shown ? m_complementary.find(shown) : m_complementary.end();
    return found != m_complementary.end() ? &found->second : nullptr;
}

// Brings the group selection in line with the selected colour, but only within the current tab.
// Custom colours leave the group selection alone.
void TpFerloPresets::processSelect()
{
    if (m_selectedPreset == nullptr || m_selectedPreset->GetGroupName() == IString(GROUP_PRESET_CUSTOM))
        return;
    TpFerloGroup* group = GetGroup(m_selectedPreset->GetGroupName());
    TpFerloGroup* tab = getCurrentTabGroup();
    if (group && tab && group->GetParent() == tab) {
        tab->setSelect(false);
        group->setSelect(true);
    }
}

namespace {
// The tab becomes current by its name; the other tab shows the colour group at the same index.
void followOnOtherTab(TpFerloPresets& store, TpFerloGroup* tab, int index)
{
    const bool illustration = tab->GetName() == IString(TpFerloPresets::TAB_ILLUSTRATION);
    store.setCurrentTab(illustration ? 1 : 2);
    TpFerloGroup* other =
        store.GetGroup(IString(illustration ? TpFerloPresets::TAB_DESIGN : TpFerloPresets::TAB_ILLUSTRATION));
    // If the other tab has fewer groups than index requires, the tab itself becomes selected with
    // no child: index 7 among 5 groups does this.
    if (other && other != tab)
        other->setSelectByIndex(index);
}
} // namespace

void TpFerloPresets::selectPreset(TpFerloPreset* preset, bool)
{
    if (preset != m_selectedPreset) {
        m_selectedPreset = preset;
        processSelect();
    }
    if (preset == nullptr)
        return;
    // This part runs even when the same colour is selected again, which restores its group after
    // another one was opened. The custom group has no parent, so for its colours the tab and group
    // stay as they were.
    TpFerloGroup* group = GetGroup(preset->GetGroupName());
    if (group == nullptr || group->GetParent() == nullptr)
        return;
    TpFerloGroup* tab = group->GetParent();
    tab->setSelect(false);
    group->setSelect(true);
    // The index can be read only now, after the group has been marked as the tab's one selected
    // child.
    followOnOtherTab(*this, tab, tab->getSelectIndex());
}

void TpFerloPresets::selectSubGroupByIndex(int index, TpFerloGroup* tab)
{
    if (tab == nullptr)
        tab = getCurrentTabGroup();
    if (tab == nullptr)
        return;
    tab->setSelect(false);
    tab->setSelectByIndex(index);
    followOnOtherTab(*this, tab, index);
}

// The name comes from the number of custom colours: with two present it is Custom_003. Before the
// group exists the result is empty, so callers that create a colour call customGroup() first.
IString TpFerloPresets::GetCustomPresetName() const
{
    const TpFerloGroup* group = GetGroup(IString(GROUP_PRESET_CUSTOM));
    IString name;
    if (group)
        name.format(L"Custom_%03d", group->GetSize() + 1);
    return name;
}

// A copy of a copy still names the library colour. Naming the custom colour instead would point at
// a position whose content can change.
IString TpFerloPresets::baseNameFor(const TpFerloPreset& source)
{
    return source.GetBaseName().length() != 0 ? source.GetBaseName() : source.GetName();
}

TpFerloPreset* TpFerloPresets::PushCustomPreset(std::uint32_t sourceId)
{
    const IString custom(GROUP_PRESET_CUSTOM);
    TpFerloGroup* group = customGroup();
    std::uint32_t id = 0;
    if (!nextCommandId(id))
        return nullptr;
    auto* preset = new TpFerloPreset(GetCustomPresetName(), custom, IString(), true, true);
    preset->SetCommandID(id);
    // The registry may hand back a record that an earlier removal left disabled under this name;
    // Load would skip it if it were not enabled again.
    preset->SetEnable(true);
    if (const TpFerloPreset* source = GetPreset(sourceId, true)) {
        preset->SetColor(source->GetColor());
        preset->SetDisplayName(source->ownDisplayName());
        preset->SetBaseName(baseNameFor(*source));
    }
    return group->AddPreset(preset);
}

TpFerloPreset* TpFerloPresets::InsertCustomPreset(std::uint32_t targetId, std::uint32_t sourceId)
{
    // The target may be any colour in the store. One outside the custom group passes here, and the
    // new colour then stands last.
    if (GetPreset(targetId, true) == nullptr)
        return nullptr;
    const IString custom(GROUP_PRESET_CUSTOM);
    TpFerloGroup* group = customGroup();
    if (group->GetSize() == 0)
        return PushCustomPreset(sourceId);
    const TpFerloPreset* source = GetPreset(sourceId, true);
    if (source == nullptr)
        return nullptr;
    std::uint32_t id = 0;
    if (!nextCommandId(id))
        return nullptr;
    // The source's base name, read before the contents move (the source may be a custom colour).
    const IString baseName = baseNameFor(*source);
    auto* preset = new TpFerloPreset(GetCustomPresetName(), custom, IString(), true, true);
    *preset = *source;
    // The assignment also copied the source's id, enabled flag and group, so these must be set
    // afterwards.
    preset->SetCommandID(id);
    preset->SetEnable(true);
    preset->SetGroupName(custom);
    TpFerloPreset* placed = group->InsertPreset(targetId, preset);
    // Set on the returned object, because the one created above may now hold another colour's
    // content.
    placed->SetBaseName(baseName);
    return placed;
}

bool TpFerloPresets::RemovePreset(const IString& groupName, std::uint32_t id)
{
    TpFerloGroup* group = GetGroup(groupName);
    // Checked before anything is touched, so a failed removal keeps the selection and the index.
    if (group == nullptr || group->GetPreset(id) == nullptr)
        return false;
    // The selected object may be the one deleted (the last place) even when it shows another colour.
    if (m_selectedPreset &&
        (m_selectedPreset->GetCommandID() == id || (!group->GetPresets().empty() && m_selectedPreset == group->GetPresets().back())))
        m_selectedPreset = nullptr;
    // A tab's colours changed: its index no longer answers for it.
    if (group->GetParent() != nullptr)
        m_tabIndex.clear();
    return group->RemovePreset(id);
}

bool TpFerloPresets::SwapPresets(const IString& groupName, std::uint32_t idA, std::uint32_t idB)
{
    TpFerloGroup* group = GetGroup(groupName);
    if (group != nullptr && group->GetParent() != nullptr)
        m_tabIndex.clear();
    // Only contents change places; a selected object stays selected and shows the other colour
    // afterwards.
    return group != nullptr && group->SwapPresets(idB, idA);
}

void TpFerloPresets::RemoveCustomColors()
{
    const bool hadSelection = m_selectedPreset != nullptr;
    // The id is read while the selected object surely exists; afterwards it tells whether any
    // remaining colour still carries it. A selected library colour thus stays selected.
    const std::uint32_t selectedId = hadSelection ? m_selectedPreset->GetCommandID() : 0;
    const bool selectedIsCustom = hadSelection && m_selectedPreset->GetGroupName() == IString(GROUP_PRESET_CUSTOM);
    if (selectedIsCustom)
        m_selectedPreset = nullptr; // its object goes with the group's colours
    if (TpFerloGroup* group = GetGroup(IString(GROUP_PRESET_CUSTOM)))
        group->RemoveAll();
    if (hadSelection && GetPreset(selectedId, true) == nullptr)
        m_selectedPreset = nullptr;
}
