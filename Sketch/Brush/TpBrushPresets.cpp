/*
 * Answers questions about brushes by two routes: the id map for a command id, and the ordered
 * group list for a group index. addPresetToGroup enters a brush in both and deleteBrush takes it
 * out of both, which keeps the routes in step. The quick list holds bare ids that are checked
 * against the map. Index lookups go through getGroup, whose null for an index out of range becomes
 * 0, false or an empty name.
 */
#include "TpBrushPresets.h"

#include <algorithm>

TpBrushPresets* TpBrushPresets::theOne()
{
    static TpBrushPresets registry;
    return &registry;
}

TpBrushPresets::TpBrushPresets() = default;

// Custom ids start again from 10000. The default brush is left as it is, since unknown ids still
// need an answer afterwards.
void TpBrushPresets::reset()
{
    m_lastCustomId = 10000;
    m_groups.clear();
    m_quickGroup.clear();
    m_presetsById.clear();
}

awBrushPreset& TpBrushPresets::getPresetById(std::uint32_t id)
{
    auto it = m_presetsById.find(id);
    // The result is a reference in either case. For an unknown id it refers to the one shared
    // default brush, so a caller that means to change settings should check isValid first.
    return it != m_presetsById.end() ? it->second->getPreset() : m_defaultPreset.getPreset();
}

awBrushPreset& TpBrushPresets::getPresetDefaultById(std::uint32_t id)
{
    auto it = m_presetsById.find(id);
    return it != m_presetsById.end() ? it->second->getPresetDefault() : m_defaultPreset.getPresetDefault();
}

aw::Reference<TpBrushPreset> TpBrushPresets::getBrushById(std::uint32_t id) const
{
    auto it = m_presetsById.find(id);
    return it != m_presetsById.end() ? it->second : aw::Reference<TpBrushPreset>();
}

bool TpBrushPresets::isQuickBrush(std::uint32_t id) const
{
    // deleteBrush does not touch the quick list, so an id can remain there after its brush is
    // gone; the isValid test makes such an id answer false.
    return isValid(id) && std::find(m_quickGroup.begin(), m_quickGroup.end(), id) != m_quickGroup.end();
}

bool TpBrushPresets::hasMediaType(std::uint32_t id, awBrushPreset::eMediaType type) const
{
    auto it = m_presetsById.find(id);
    return it != m_presetsById.end() && it->second->getPreset().mediaType == type;
}

bool TpBrushPresets::isEraser(std::uint32_t id) const
{
    auto it = m_presetsById.find(id);
    // An exact comparison: an opacity of 0.001 is still a painting brush.
    return it != m_presetsById.end() && it->second->getPreset().paintOpacity == 0.0f;
}

int TpBrushPresets::getGroupIndex(std::uint32_t id) const
{
    if (!isValid(id))
        return -1;
    // Groups are searched in order, so an id held by groups 2 and 5 answers 2.
    for (int g = 0; g < getGroupCount(); ++g)
        if (m_groups[static_cast<std::size_t>(g)]->findBrush(id) >= 0)
            return g;
    return -1;
}

bool TpBrushPresets::isDragSource(std::uint32_t id) const
{
    const int g = getGroupIndex(id);
    return g >= 0 && m_groups[static_cast<std::size_t>(g)]->isDragSource();
}

TpBrushPresetGroup* TpBrushPresets::getGroup(int g) const
{
    return validGroup(g) ? m_groups[static_cast<std::size_t>(g)].get() : nullptr;
}

int TpBrushPresets::getBrushCount(int g) const
{
    const TpBrushPresetGroup* group = getGroup(g);
    return group ? group->getBrushCount() : 0;
}

int TpBrushPresets::getBrushMaxCount(int g) const
{
    const TpBrushPresetGroup* group = getGroup(g);
    return group ? group->getMaxCount() : 0;
}

awString::IString TpBrushPresets::getGroupDisplayName(int g) const
{
    const TpBrushPresetGroup* group = getGroup(g);
    return group ? group->getDisplayName() : awString::IString();
}

bool TpBrushPresets::isGroupCollapsed(int g) const
{
    const TpBrushPresetGroup* group = getGroup(g);
    return group && group->isCollapsed();
}

bool TpBrushPresets::isGroupDragTarget(int g) const
{
    const TpBrushPresetGroup* group = getGroup(g);
    return group && group->isDragTarget();
}

bool TpBrushPresets::isGroupDragSource(int g) const
{
    const TpBrushPresetGroup* group = getGroup(g);
    return group && group->isDragSource();
}

namespace {
// The library offers no room for another group from this many on.
constexpr int kMaxGroups = 18;
} // namespace

bool TpBrushPresets::isGroupFull(int g) const
{
    if (g == -1)
        return getGroupCount() >= kMaxGroups;
    const TpBrushPresetGroup* group = getGroup(g);
    return group && group->isFull();
}

bool TpBrushPresets::containsQuickBrush(int g) const
{
    const TpBrushPresetGroup* group = getGroup(g);
    if (!group)
        return false;
    for (int i = 0; i < group->getBrushCount(); ++i)
        if (isQuickBrush(group->getBrush(i)->getId()))
            return true;
    return false;
}

bool TpBrushPresets::isFull() const
{
    // Both conditions must hold: 17 full groups still answer false, because an 18th can be added,
    // and 18 groups with one free place answer false as well.
    if (getGroupCount() < kMaxGroups)
        return false;
    return std::all_of(m_groups.begin(), m_groups.end(), [](const auto& group) { return group->isFull(); });
}

std::uint32_t TpBrushPresets::getId(int g, int pos) const { return getGroup(g)->getBrush(pos)->getId(); }

awBrushPreset& TpBrushPresets::getPreset(int g, int pos) { return getGroup(g)->getBrush(pos)->getPreset(); }

bool TpBrushPresets::collapseGroup(int g, bool collapsed)
{
    if (TpBrushPresetGroup* group = getGroup(g))
        group->setCollapsed(collapsed);
    return true;
}

void TpBrushPresets::setBrushMaxCount(int g, int n)
{
    if (TpBrushPresetGroup* group = getGroup(g))
        group->setMaxCount(n);
}

bool TpBrushPresets::addQuickBrush(std::uint32_t id)
{
    if (!isValid(id))
        return false;
    m_quickGroup.push_back(id);
    return true;
}

bool TpBrushPresets::hasGroupNamed(const awString::IString& name) const
{
    return std::any_of(m_groups.begin(), m_groups.end(),
                       [&name](const auto& group) { return group->getName().compareNoCase(name) == 0; });
}

// Always succeeds: index is set either to an existing group or to the one appended.
bool TpBrushPresets::addGroup(const awString::IString& name, int& index, bool mergeByName)
{
    if (mergeByName) {
        for (int g = 0; g < getGroupCount(); ++g)
            if (m_groups[static_cast<std::size_t>(g)]->getName().compareNoCase(name) == 0) {
                index = g;
                return true;
            }
    }
    awString::IString unique = name;
    // The requested name is tried first and dropped if it is empty or taken. With "Pens" and "Set
    // 01" present, asking for "pens" without merging tries "Set 01", then settles on "Set 02".
    for (int n = 1; unique.length() == 0 || hasGroupNamed(unique); ++n)
        unique.format("Set %02d", n);
    auto group = std::make_unique<TpBrushPresetGroup>();
    group->setName(unique);
    m_groups.push_back(std::move(group));
    // Taken after the push, so adding to three groups gives index 3.
    index = getGroupCount() - 1;
    return true;
}

void TpBrushPresets::addPresetToGroup(TpBrushPresetGroup* group, TpBrushPreset* brush)
{
    if (group == nullptr || brush == nullptr)
        return;
    group->addBrush(brush);
    // If the id is already mapped, the new brush replaces the older one in lookups by id, while
    // the older one stays in its group.
    m_presetsById[brush->getId()] = brush;
}

bool TpBrushPresets::deleteBrush(std::uint32_t id)
{
    // The map entry goes first and regardless of the groups, so the id is invalid afterwards even
    // when the answer is false.
    m_presetsById.erase(id);
    for (auto& group : m_groups)
        if (group->removeBrush(id))
            return true;
    return false;
}
