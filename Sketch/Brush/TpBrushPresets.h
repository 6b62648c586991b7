#pragma once
// The one registry of the brushes the user can pick: the brush library as an ordered list of
// groups, the quick brushes (an ordered list of ids) and every brush placed in a group by its id
// (the command id of its current settings). An unknown id never fails: lookups answer the
// registry's default-constructed brush, false, 0 or -1. The library stays empty until it is read
// from the user's store or built from the stock sets. Main thread only.

#include "TpBrushPreset.h"
#include "TpBrushPresetGroup.h"

#include "awReference.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TpBrushPresets {
public:
    // Made on first use, destroyed at exit.
    static TpBrushPresets* theOne();

    TpBrushPresets();
    TpBrushPresets(const TpBrushPresets&) = delete;
    TpBrushPresets& operator=(const TpBrushPresets&) = delete;

    // Empties the library: groups, quick brushes and the id map; custom ids start over.
    void reset();

    // --- Lookups by id
    // The current settings, changeable in place (never a copy); the default brush's for an
    // unknown id.
    awBrushPreset& getPresetById(std::uint32_t id);
    awBrushPreset& getPresetDefaultById(std::uint32_t id);
    // The counted brush, or null for an unknown id.
    aw::Reference<TpBrushPreset> getBrushById(std::uint32_t id) const;
    bool isValid(std::uint32_t id) const { return m_presetsById.count(id) != 0; }
    bool isCustomBrush(std::uint32_t id) const { return isValid(id); }
    bool isStandardBrush(std::uint32_t id) const { return id < 23 && isValid(id); }
    bool isStockBrush(std::uint32_t id) const { return id >= 201 && id <= 399 && isValid(id); }
    bool isQuickBrush(std::uint32_t id) const;
    bool isFloodFill(std::uint32_t id) const { return hasMediaType(id, awBrushPreset::eFloodFill); }
    bool isFloodFillAll(std::uint32_t id) const { return hasMediaType(id, awBrushPreset::eFloodFillAll); }
    bool isBlur(std::uint32_t id) const { return hasMediaType(id, awBrushPreset::eBlur); }
    bool isSharpen(std::uint32_t id) const { return hasMediaType(id, awBrushPreset::eSharpen); }
    // Exactly 0 paint opacity in the current settings; false for an unknown id.
    bool isEraser(std::uint32_t id) const;
    // The first group holding the id, or -1.
    int getGroupIndex(std::uint32_t id) const;
    bool isDragSource(std::uint32_t id) const;

    // --- Lookups by group index: false, 0 or empty outside 0 to count - 1, unless noted.
    int getGroupCount() const { return static_cast<int>(m_groups.size()); }
    int getBrushCount(int g) const;
    int getBrushMaxCount(int g) const;
    awString::IString getGroupDisplayName(int g) const;
    bool isGroupCollapsed(int g) const;
    bool isGroupDragTarget(int g) const;
    bool isGroupDragSource(int g) const;
    // g = -1: the library has no room for another group (18 or more).
    bool isGroupFull(int g) const;
    bool containsQuickBrush(int g) const;
    // Every group full and no room for another group.
    bool isFull() const;
    // Positions not checked: the caller passes valid ones.
    std::uint32_t getId(int g, int pos) const;
    awBrushPreset& getPreset(int g, int pos);
    bool collapseGroup(int g, bool collapsed);
    void setBrushMaxCount(int g, int n);
    // Null outside the library.
    TpBrushPresetGroup* getGroup(int g) const;

    // --- Quick brushes
    int getQuickBrushCount() const { return static_cast<int>(m_quickGroup.size()); }
    // i not checked.
    std::uint32_t getQuickBrushId(int i) const { return m_quickGroup[static_cast<std::size_t>(i)]; }
    // False for an unknown id; no duplicate check.
    bool addQuickBrush(std::uint32_t id);

    // --- Library editing
    // With mergeByName, the first group whose name equals name ignoring case; otherwise (or
    // without one) a new group under name (made unique), appended. index is its position.
    bool addGroup(const awString::IString& name, int& index, bool mergeByName);
    // Appends brush to group and makes it the id map's entry for its id.
    void addPresetToGroup(TpBrushPresetGroup* group, TpBrushPreset* brush);
    // Leaves the id map, then the first group holding it; false when no group held it.
    bool deleteBrush(std::uint32_t id);

    // The brush answered for every unknown id.
    const TpBrushPreset& defaultPreset() const { return m_defaultPreset; }
    std::uint32_t lastCustomId() const { return m_lastCustomId; }

private:
    bool hasMediaType(std::uint32_t id, awBrushPreset::eMediaType type) const;
    bool validGroup(int g) const { return g >= 0 && g < getGroupCount(); }
    bool hasGroupNamed(const awString::IString& name) const;

    TpBrushPreset m_defaultPreset;
    std::uint32_t m_lastCustomId = 10000;
    std::vector<std::unique_ptr<TpBrushPresetGroup>> m_groups;
    std::vector<std::uint32_t> m_quickGroup;
    std::map<std::uint32_t, aw::Reference<TpBrushPreset>> m_presetsById;
};
