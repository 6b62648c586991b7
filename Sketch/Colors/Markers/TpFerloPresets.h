#pragma once
// The marker colour library's store: every colour the library shows, arranged under the tabs
// "Illustration" and "Design" in colour groups, the complementary colours of each, and the
// user's custom colours in the group "Custom"; and which colour, colour group and tab are
// selected. Built once, on first use, from the two resource files (FerloColorResources) and the
// custom colours of the marker-colour registry (awFerloPreset), which must have been read by
// then. Library colours are numbered from 20001 in build order, custom colours after the highest
// id in use. Custom colours are named by their position ("Custom_001", …): inserting, removing
// and swapping move contents between positions, never names. Main thread only.

#include "FerloColorResources.h"

#include "PaintColor.h"
#include "awStringIString.h"

#include <cstdint>
#include <map>
#include <vector>

class awFerloPreset;

// One colour: a record of the registry (a custom colour) or a private one (a library colour,
// a temporary copy).
class TpFerloPreset {
public:
    // A temporary without a record.
    TpFerloPreset() = default;
    // create and shared: the registry's record of that name, made when missing; create alone:
    // a private record (base name empty); neither: the registry's record of that name, if any.
    TpFerloPreset(const awString::IString& name, const awString::IString& groupName, const awString::IString& baseName,
                  bool create, bool shared);
    ~TpFerloPreset();
    TpFerloPreset(const TpFerloPreset&) = delete;
    // Copies the other's colour, group, base name, command id, enabled flag and display name;
    // the name stays (it belongs to the position). A temporary gets a private record first.
    TpFerloPreset& operator=(const TpFerloPreset& other);

    awFerloPreset* record() const { return m_record; }
    awString::IString GetName() const;
    awString::IString GetBaseName() const;
    void SetBaseName(const awString::IString& name);
    awString::IString GetGroupName() const;
    void SetGroupName(const awString::IString& name);
    std::uint32_t GetCommandID() const;
    void SetCommandID(std::uint32_t id);
    void SetEnable(bool enabled);
    PaintColor GetColor() const;
    void SetColor(const PaintColor& color);
    // Bytes times 1/255, snapped to 0 and 1 within 1e-4.
    void SetColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a);

    // The display name; an empty one is looked up through the base names (a custom colour shows
    // the name of the library colour it was made from). A chain of base names that comes back
    // to a colour already seen ends there.
    awString::IString GetDisplayName() const;
    const awString::IString& ownDisplayName() const { return m_displayName; }
    void SetDisplayName(const awString::IString& name) { m_displayName = name; }

private:
    awFerloPreset* m_record = nullptr;
    awString::IString m_displayName;
    bool m_ownsRecord = false;
};

// A tab, a colour group under a tab, or the group "Custom".
class TpFerloGroup {
public:
    TpFerloGroup(const awString::IString& name, const PaintColor& representativeColor, const awString::IString& toolTip);
    ~TpFerloGroup();
    TpFerloGroup(const TpFerloGroup&) = delete;
    TpFerloGroup& operator=(const TpFerloGroup&) = delete;

    const awString::IString& GetName() const { return m_name; }
    const PaintColor& GetRepresentativeColor() const { return m_representativeColor; }
    const awString::IString& GetToolTip() const { return m_toolTip; }
    TpFerloGroup* GetParent() const { return m_parent; }
    bool isSelected() const { return m_selected; }

    const std::vector<TpFerloPreset*>& GetPresets() const { return m_presets; }
    int GetSize() const { return static_cast<int>(m_presets.size()); }
    // The children by name (code point order).
    const std::map<awString::IString, TpFerloGroup*>& GetChildren() const { return m_childrenByName; }
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    // The child at index in the order added; null outside 0 to count - 1.
    TpFerloGroup* GetChildByIndex(int index) const;
    // Null is ignored. The group owns what it is given.
    void AddChild(TpFerloGroup* child);
    TpFerloPreset* AddPreset(TpFerloPreset* preset);

    // The group's own colour with the id, or null.
    TpFerloPreset* GetPreset(std::uint32_t id) const;
    // The group's own colour of that name, else the first found below its children in name order.
    TpFerloPreset* GetPreset(const awString::IString& name) const;
    // A descendant of that name: a child first, else the first found below the children.
    TpFerloGroup* GetGroup(const awString::IString& name) const;

    // true: the group and its ancestors; false: the group and its descendants.
    void setSelect(bool selected);
    // Deselects, then selects the child at index, or the group itself without such a child.
    void setSelectByIndex(int index);
    // The first selected child's index; the child count when none is; 0 without children.
    int getSelectIndex() const;
    TpFerloGroup* getSelectedColorGroup() const;

    // Places preset's content in front of the colour targetId, moving the contents from there on
    // one place back (the preset object is appended at the end); the object at the target's place.
    // Without the target, the preset simply stands last.
    TpFerloPreset* InsertPreset(std::uint32_t targetId, TpFerloPreset* preset);
    // Moves the contents after the colour one place forward and deletes the last object,
    // disabled. False when no colour has the id.
    bool RemovePreset(std::uint32_t id);
    // Exchanges the contents of two places; false for equal or out-of-range places.
    bool SwapPresets(int indexA, int indexB);
    bool SwapPresets(std::uint32_t idA, std::uint32_t idB);
    // Disables and deletes every colour.
    void RemoveAll();

private:
    void rebuildNameMap();

    std::vector<TpFerloPreset*> m_presets;
    std::map<awString::IString, TpFerloPreset*> m_presetsByName;
    awString::IString m_name;
    std::vector<TpFerloGroup*> m_children;
    std::map<awString::IString, TpFerloGroup*> m_childrenByName;
    bool m_selected = false;
    TpFerloGroup* m_parent = nullptr;
    PaintColor m_representativeColor;
    awString::IString m_toolTip;
};

class TpFerloPresets {
public:
    static const wchar_t* const TAB_ILLUSTRATION; // "Illustration"
    static const wchar_t* const TAB_DESIGN;       // "Design"
    static const wchar_t* const GROUP_PRESET_CUSTOM; // "Custom"
    // Command ids stay below this, so that they fit the library's 32-bit signed ids.
    static constexpr std::uint32_t kIdLimit = 2147483647u;

    // The one store, built on the first call from the resources and the registry.
    static TpFerloPresets& theOne();
    // Destroys it; the next theOne() builds it anew (tests, the fuzz target).
    static void sDestroy();
    // Makes the one store from these texts instead of the resources (the fuzz target).
    static TpFerloPresets& sBuildFrom(const awString::IString& colorsText, const awString::IString& groupsText);

    // A store of these two files' texts and the registry's custom colours.
    TpFerloPresets(const awString::IString& colorsText, const awString::IString& groupsText);
    ~TpFerloPresets();
    TpFerloPresets(const TpFerloPresets&) = delete;
    TpFerloPresets& operator=(const TpFerloPresets&) = delete;

    TpFerloGroup* getCurrentTabGroup() const;
    TpFerloGroup* GetGroup(const awString::IString& name) const;
    TpFerloPreset* GetPreset(std::uint32_t id, bool searchAll) const;
    TpFerloPreset* GetPreset(const awString::IString& name) const;
    // The complementary colours (under the current tab) of the colour, or of the library colour
    // a custom colour was made from; null when there are none.
    const std::vector<TpFerloPreset*>* getComplementaryColors(const TpFerloPreset* preset) const;

    void selectPreset(TpFerloPreset* preset, bool);
    void selectSubGroupByIndex(int index, TpFerloGroup* tab);
    TpFerloPreset* selectedPreset() const { return m_selectedPreset; }
    // 1 "Illustration", 2 "Design".
    int currentTab() const { return m_currentTab; }
    void setCurrentTab(int tab) { m_currentTab = tab; }
    std::uint32_t lastCommandId() const { return m_lastCommandId; }

    TpFerloPreset* PushCustomPreset(std::uint32_t sourceId);
    TpFerloPreset* InsertCustomPreset(std::uint32_t targetId, std::uint32_t sourceId);
    awString::IString GetCustomPresetName() const;
    bool RemovePreset(const awString::IString& groupName, std::uint32_t id);
    bool SwapPresets(const awString::IString& groupName, std::uint32_t idA, std::uint32_t idB);
    void RemoveCustomColors();

private:
    void BuildStandardFerloPresets(const awString::IString& colorsText, const awString::IString& groupsText);
    void _buildColorGroup(TpFerloGroup* tab);
    void Load();
    void BuildComplementaryColorPresets(const awString::IString& tabName);
    void processSelect();
    TpFerloGroup* customGroup();
    // The next free command id; false when the ids are used up.
    bool nextCommandId(std::uint32_t& id);
    // The base name a copy of source gets: source's name, or its base name when it has one.
    static awString::IString baseNameFor(const TpFerloPreset& source);

    std::map<awString::IString, TpFerloGroup*> m_groups;
    FerloColorMap m_colors;
    std::vector<ColorGroup> m_colorGroups;
    bool m_colorsWhole = true;   // each resource was there and well-formed to its end
    bool m_groupsWhole = true;
    std::uint32_t m_lastCommandId = 20000;
    TpFerloPreset* m_selectedPreset = nullptr;
    int m_currentTab = 1;
    std::map<const TpFerloPreset*, std::vector<TpFerloPreset*>> m_complementary;
    // Each tab's colours by name, as the tab's GetPreset answers (built with the complementary
    // colours): a catalogue of many groups must not make each look-up walk all of them.
    std::map<const TpFerloGroup*, std::map<awString::IString, TpFerloPreset*>> m_tabIndex;
};
