#pragma once
// The one registry of the brushes the user can pick: the brush library as an ordered list of
// groups, the quick brushes (an ordered list of ids) and every brush placed in a group by its id
// (the command id of its current settings). An unknown id never fails: lookups answer the
// registry's default-constructed brush, false, 0 or -1. The library stays empty until it is read
// from the user's store or built from the stock sets (initStockBrushes). The registry also keeps
// the factory brush of each media type, the templates new brushes are made from. Main thread only.
//
// Ids: 0 to 13 the standard brushes, 14 to 19 the marker-colour pens, 100 to 117 Synthetic
// Paint, 149 to 157 Smudge, 201 to 254 the legacy texture brushes, 10001 up the user's own. User
// files and recordings name brushes by these ids.

#include "TpBrushPreset.h"
#include "TpBrushPresetGroup.h"
#include "TpBrushPresetQuickGroup.h"
#include "TpMarkingMenuLink.h"

#include "awReference.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace awXML {
class XMLFileWriter;
}

class TpBrushPresets {
public:
    using CustomBrushMMData = TpMarkingMenuLink::CustomBrushMMData;
    using PresetMap = std::map<std::uint32_t, aw::Reference<TpBrushPreset>>;
    // "Drop in front of no brush": the end of the group.
    static constexpr std::uint32_t kNoBrush = 0xFFFFFFFFu;

    // Made on first use, destroyed at exit.
    static TpBrushPresets* theOne();

    // The factory brushes of each media type and the paint templates are made here; the library
    // stays empty.
    TpBrushPresets();
    ~TpBrushPresets();
    TpBrushPresets(const TpBrushPresets&) = delete;
    TpBrushPresets& operator=(const TpBrushPresets&) = delete;

    // --- Life cycle
    // The eight stock groups, appended.
    void initStockBrushes() { createStockBrushes(); }
    // The default quick list, appended.
    void initQuickBrushes() { createQuickBrushes(true); }
    // Appends to the quick list: the default list, or every library brush at an even position of
    // its group, then every one at an odd position.
    void createQuickBrushes(bool fromDefaultList);
    // A stored library without the marker-colour group gets it appended and its quick list
    // rebuilt from the whole library (quickBrushesReset then tells the shell to reset the layout).
    void mergePresetsWithUserSetting();
    bool quickBrushesReset() const { return m_quickBrushesReset; }
    // Back to the factory library: user brushes leave the groups, the id map and the marking
    // menus; custom ids start over at 10001.
    void reset();
    // Empties the library (groups, quick brushes, id map, their marking-menu commands) without
    // rebuilding it; the factory brushes and templates stay.
    void clearLibrary();
    // "groups" with every group, then the quick list; true.
    bool write(awXML::XMLFileWriter* writer) const;
    // One group; false outside the library.
    bool write(int group, awXML::XMLFileWriter* writer) const;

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
    // The brush's localized category; empty for an unknown id.
    awString::IString getBrushDisplayType(std::uint32_t id) const;
    // The brush's name; a nameless user brush is "Custom " and its media label.
    awString::IString getBrushDisplayName(std::uint32_t id) const;
    // The factory brush's name of a media type ("Do-It-Yourself Brush" for custom).
    awString::IString getMediaDisplayName(awBrushPreset::eMediaType type) const;
    // The brush's icon names (TpBrushPreset::getImageRes); untouched for an unknown id.
    void getBrushIconOverlay(std::uint32_t id, awString::IString& normal, awString::IString& over,
                             awString::IString& press, awString::IString& fourth) const;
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
    bool isCustomGroup(int g) const { return validGroup(g); }
    // g = -1: the library has no room for another group (18 or more).
    bool isGroupFull(int g) const;
    bool containsQuickBrush(int g) const;
    // Every group full and no room for another group.
    bool isFull() const;
    // Positions not checked: the caller passes valid ones.
    std::uint32_t getId(int g, int pos) const;
    awBrushPreset& getPreset(int g, int pos);
    void getBrushIconOverlay(int g, int pos, awString::IString& normal, awString::IString& over,
                             awString::IString& press, awString::IString& fourth) const;
    bool collapseGroup(int g, bool collapsed);
    void setBrushMaxCount(int g, int n);
    // Null outside the library.
    TpBrushPresetGroup* getGroup(int g) const;

    // --- Quick brushes
    int getQuickBrushCount() const { return m_quickGroup.getBrushCount(); }
    // i not checked.
    std::uint32_t getQuickBrushId(int i) const { return m_quickGroup.getBrush(i); }
    // False for an unknown id; no duplicate check.
    bool addQuickBrush(std::uint32_t id);
    // False for an unknown newId; otherwise newId takes oldId's slot (swapping when it had one).
    bool replaceQuickBrush(std::uint32_t newId, std::uint32_t oldId);
    const TpBrushPresetQuickGroup& quickGroup() const { return m_quickGroup; }

    // --- Library editing
    // With mergeByName, the first group whose name equals name ignoring case; otherwise (or
    // without one) a new group under name (made unique), appended. index is its position.
    bool addGroup(const awString::IString& name, int& index, bool mergeByName);
    // The same, the new group placed after group `after` (appended when that is the last or
    // beyond). With mergeByName and a match nothing is made.
    bool insertGroup(const awString::IString& name, int after, bool mergeByName);
    // The group and its brushes leave the library and the id map; quick ids stay. False for an
    // index outside the library.
    bool deleteGroup(int g);
    // Sets the group's display name without the characters < > " ' &; false outside the library.
    bool setGroupDisplayName(int g, const awString::IString& name);
    // name without the characters < > " ' &.
    static awString::IString getValidName(const awString::IString& name);
    // A name no group has (ignoring case): name itself, else the localized "Set %02d" from 1 up.
    void prepareValidGroupName(awString::IString& name) const;
    // Appends brush to group and makes it the id map's entry for its id.
    void addPresetToGroup(TpBrushPresetGroup* group, TpBrushPreset* brush);
    // Leaves the id map, then the first group holding it; false when no group held it.
    bool deleteBrush(std::uint32_t id);
    // Drag and drop: within the brush's group (targetGroup its own or -1) to beforeId's place or
    // the end; into another group in front of beforeId, or at its end for kNoBrush. False, moving
    // nothing, for an unknown brush, a full or invalid target, or a beforeId not in the target.
    bool moveBrush(std::uint32_t id, int targetGroup, std::uint32_t beforeId);
    // The brush to select instead of id when it (deletedGroup -1) or group deletedGroup goes.
    std::uint32_t getNextBrush(std::uint32_t id, int deletedGroup) const;

    // --- The user's brushes. newId must be 0 for a fresh id (10001 up); another value becomes the
    // new brush's id. Fresh ids end below kIdLimit: past that, creation answers false.
    static constexpr std::uint32_t kIdLimit = 2147483647u;
    // A do-it-yourself brush from the factory brush (or paint template) of a media type, with a
    // private copy of its texture. False for a type without one, or an invalid group.
    bool addBrush(int group, awBrushPreset::eMediaType type, std::uint32_t& newId);
    // A copy of brush sourceId: as a do-it-yourself brush, or keeping its type and named "... copy".
    bool addBrush(int group, std::uint32_t& newId, std::uint32_t sourceId, bool asDoItYourself);
    // The panels' copy: false for an invalid or full group or an unknown source; with a beforeId,
    // the copy is then moved in front of it (false, the copy staying at the end, when it cannot be).
    bool copyBrush(std::uint32_t sourceId, std::uint32_t& newId, int group, std::uint32_t beforeId, bool keepMediaType,
                   bool asDoItYourself);
    // The common creation step: names, texture copy, id, the new brush placed at the group's end
    // and given its marking-menu command. False for an invalid group or no id left.
    bool createBrush(int group, awBrushPreset values, awBrushPreset defaults, std::uint32_t& newId, bool copyName,
                     bool copyTexture, const awString::IString& name);
    // A brush read from a file into group (taken by the registry: the caller's reference is
    // released by the caller). With freshId it gets a new id; otherwise a known id takes the read
    // values over and the read brush is dropped. False for a null brush, an invalid group, or no
    // fresh id left.
    bool addBrush(int group, TpBrushPreset* preset, bool freshId);
    // Renames a brush (forbidden characters removed) and updates its marking-menu command.
    void setBrushDisplayName(std::uint32_t id, const awString::IString& name);
    // The marking-menu data of every brush of 10000 up, by brush id.
    void getCustomMMData(std::map<std::uint32_t, CustomBrushMMData>& out) const;
    // Copies the texture textureName of folder into the user's textures under a new unique name
    // ("<UUID>.tif"), which it answers; empty when there was nothing to copy.
    static awString::IString copyBrushTexture(const awString::IString& folder, const awString::IString& textureName,
                                              const awString::IString& textureType);
    // Takes the groups, quick list and brushes of other (a library read whole), replacing this
    // library's; custom ids continue above both.
    void takeLibrary(TpBrushPresets& other);

    // --- Exchange: a group as a zip archive of its XML file and the textures its brushes use.
    // False for an invalid group, or when the archive could not be made whole (no zip tool, a
    // file that could not be added).
    bool exportCustomBrush(int group, const awString::IString& path) const;
    bool exportByUsingZip(int group, const awString::IString& path) const;
    // Imports an archive (suffix "zip", any case) or a plain XML brush file as new groups at the
    // library's end, every brush with a fresh id and a private copy of its texture. True when an
    // imported group holds a brush.
    bool doImportCustomGroupFromFile(const awString::IString& path);
    // The import, its last group then moved after group `after` (-1: to the front).
    bool importCustomGroup(const awString::IString& path, int after);
    // The import, its brushes then moved into group `group` as far as it has room; an emptied
    // imported group is deleted.
    bool importCustomBrush(const awString::IString& path, int group);

    // --- Marking-menu commands of brushes
    // The icon name without everything up to and including its first "palette_".
    static awString::IString getIconBaseNameFromPersonalizedName(const awString::IString& icon);
    static void setMMData(const TpBrushPreset& brush, CustomBrushMMData& data);
    static void setMMData(const awBrushPreset& preset, CustomBrushMMData& data);
    static void setMMIcons(const awBrushPreset& preset, CustomBrushMMData& data);
    // Every brush outside the legacy texture range gets its command.
    void addCustomBrushesToMM() const;

    // --- The factory brushes
    // The factory brush of a media type, or null.
    aw::Reference<TpBrushPreset> getMediaTypePreset(awBrushPreset::eMediaType type) const;
    const std::vector<aw::Reference<TpBrushPreset>>& standardPresets() const { return m_standardPresets; }
    const std::vector<aw::Reference<TpBrushPreset>>& ferloPresets() const { return m_ferloPresets; }
    aw::Reference<TpBrushPreset> syntheticPaintDefault() const { return m_syntheticPaintDefault; }
    aw::Reference<TpBrushPreset> smudgeDefault() const { return m_smudgeDefault; }
    aw::Reference<TpBrushPreset> colorlessBlenderDefault() const { return m_colorlessBlenderDefault; }
    // The 54 legacy texture brushes by id, new on every call.
    static void getLegacyTextureBrushes(PresetMap& out);

    // The brush answered for every unknown id.
    const TpBrushPreset& defaultPreset() const { return m_defaultPreset; }
    std::uint32_t lastCustomId() const { return m_lastCustomId; }

private:
    void createStandardBrushes();
    void createStockBrushes();
    void createBasicBrushes();
    void createFerloBrushes();
    void createSyntheticBrushes();
    void createSmudgeBrushes();
    void createTraditionalBrushes(const PresetMap& legacy);
    void createTextureBrushes(const PresetMap& legacy);
    void createShapeBrushes(const PresetMap& legacy);
    void createSplatterBrushes(const PresetMap& legacy);
    void createBrushGroup(const awString::IString& name, const std::vector<std::uint32_t>& ids, const PresetMap& presets);
    void createBrushGroup(const awString::IString& name, const std::pair<std::vector<std::uint32_t>, PresetMap>& set);
    TpBrushPresetGroup* appendStockGroup(const awString::IString& name);
    // Removes the marking-menu command of a library brush.
    static void removeFromMarkingMenus(std::uint32_t brushId);

    bool hasMediaType(std::uint32_t id, awBrushPreset::eMediaType type) const;
    bool validGroup(int g) const { return g >= 0 && g < getGroupCount(); }
    bool hasGroupNamed(const awString::IString& name) const;
    // The group made for name (made unique) and inserted at position.
    int makeGroup(const awString::IString& name, std::size_t position);

    std::map<awBrushPreset::eMediaType, aw::Reference<TpBrushPreset>> m_mediaTypePresets;
    std::vector<aw::Reference<TpBrushPreset>> m_standardPresets;
    std::vector<aw::Reference<TpBrushPreset>> m_ferloPresets;
    TpBrushPreset m_defaultPreset;
    std::uint32_t m_lastCustomId = 10000;
    std::vector<std::unique_ptr<TpBrushPresetGroup>> m_groups;
    TpBrushPresetQuickGroup m_quickGroup;
    PresetMap m_presetsById;
    aw::Reference<TpBrushPreset> m_syntheticPaintDefault;
    aw::Reference<TpBrushPreset> m_smudgeDefault;
    aw::Reference<TpBrushPreset> m_colorlessBlenderDefault;
    bool m_quickBrushesReset = false;
};
