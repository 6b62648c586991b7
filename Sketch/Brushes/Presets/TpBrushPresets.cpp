/*
 * Keeps the brush library in two views that must agree: the ordered groups, which fix positions,
 * and the id map, which answers lookups by id. addPresetToGroup fills both, while deleteBrush,
 * deleteGroup and clearLibrary take brushes out of both and drop their marking-menu commands. The
 * quick list holds bare ids, so an id can outlive its brush there. Lookups by group index go
 * through getGroup, which turns a bad index into null. Marking-menu data is built from a brush's
 * current settings and handed to TpMarkingMenuLink.
 */
#include "TpBrushPresets.h"

#include "TpBrushPresetEngine.h"
#include "TpBrushPresetIconManager.h"
#include "TpBrushText.h"
#include "awXMLXMLFileWriter.h"

#include <algorithm>

namespace {

using awString::IString;

// The library offers no room for another group from this many on.
constexpr int kMaxGroups = 18;

// Never kept in a name the user gives a brush or a group: they would break the files and menus
// that carry the name.
constexpr const wchar_t* kForbiddenNameCharacters = L"<>\"'&";

// Both ends belong to the range: 201 and 399 pass, 200 and 400 do not. isStockBrush uses the same
// bounds but also wants the id in the library.
bool isLegacyTextureId(std::uint32_t id) { return id >= 201 && id <= 399; }

} // namespace

TpBrushPresets* TpBrushPresets::theOne()
{
    // Every caller shares this one object and the registry keeps ownership, so the pointer must
    // not be deleted.
    static TpBrushPresets registry;
    return &registry;
}

TpBrushPresets::TpBrushPresets() { createStandardBrushes(); }

TpBrushPresets::~TpBrushPresets() = default;

// --- Life cycle

void TpBrushPresets::createQuickBrushes(bool fromDefaultList)
{
    if (fromDefaultList) {
        // These ids are appended without asking the id map; isQuickBrush answers false for one the
        // library does not hold.
        static const std::uint32_t kDefaultQuickBrushes[] = {
            0, 2, 4, 6, 10, 12, 18, 14, 16, 100, 102, 149, 151, 211, 213, 234, 244, 217,
            1, 3, 5, 210, 11, 13, 19, 15, 17, 101, 110, 150, 155, 212, 214, 235, 219, 218,
        };
        for (std::uint32_t id : kDefaultQuickBrushes)
            m_quickGroup.addBrush(id);
        return;
    }
    // Parity restarts in each group: groups A, B, C and D, E give A, C, D and then B, E.
    std::vector<std::uint32_t> even;
    std::vector<std::uint32_t> odd;
    for (const auto& group : m_groups)
        for (int i = 0; i < group->getBrushCount(); ++i)
            (i % 2 == 0 ? even : odd).push_back(group->getBrush(i)->getId());
    for (const auto* list : {&even, &odd})
        for (std::uint32_t id : *list)
            m_quickGroup.addBrush(id);
}

void TpBrushPresets::mergePresetsWithUserSetting()
{
    // Without factory pens there is nothing to append, and the stored quick list stays as it is.
    if (m_ferloPresets.empty())
        return;
    if (std::any_of(m_groups.begin(), m_groups.end(),
                    [](const auto& group) { return group->getName().compareNoCase(IString(L"Ferlo")) == 0; }))
        return;
    // The group has to be in the library before the quick list is rebuilt, as the rebuild walks
    // the groups. The clear is needed because createQuickBrushes only appends: the stored ids
    // would otherwise stay in front of the new ones.
    createFerloBrushes();
    m_quickGroup.clear();
    createQuickBrushes(false);
    m_quickBrushesReset = true;
}

void TpBrushPresets::clearLibrary()
{
    // The ids are read from the groups, so the commands must go before the groups are cleared.
    for (const auto& group : m_groups)
        for (int i = 0; i < group->getBrushCount(); ++i)
            removeFromMarkingMenus(group->getBrush(i)->getId());
    m_groups.clear();
    m_quickGroup.clear();
    m_presetsById.clear();
}

void TpBrushPresets::reset()
{
    // Restarting the counter goes together with clearLibrary, which drops the brushes that hold
    // the old custom ids. The stock groups must be back before addCustomBrushesToMM runs, since it
    // walks the id map that clearLibrary has just emptied.
    m_lastCustomId = 10000;
    clearLibrary();
    initStockBrushes();
    initQuickBrushes();
    addCustomBrushesToMM();
}

bool TpBrushPresets::write(awXML::XMLFileWriter* writer) const
{
    // The quick list is written after this element is closed, as its sibling and not as one more
    // group.
    writer->beginElement(IString(L"groups"));
    for (const auto& group : m_groups)
        group->write(writer);
    writer->endElement();
    m_quickGroup.write(writer);
    return true;
}

bool TpBrushPresets::write(int group, awXML::XMLFileWriter* writer) const
{
    const TpBrushPresetGroup* g = getGroup(group);
    if (g == nullptr)
        return false;
    g->write(writer);
    return true;
}

// --- Lookups by id

awBrushPreset& TpBrushPresets::getPresetById(std::uint32_t id)
{
    auto it = m_presetsById.find(id);
    // For an unknown id the answer is the one shared default brush, so a change made through it
    // shows in later unknown lookups; check isValid before writing.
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
    // The counted reference keeps the brush alive for the caller even after it has been deleted
    // from the library.
    return it != m_presetsById.end() ? it->second : aw::Reference<TpBrushPreset>();
}

// Deleting a brush leaves its id in the quick list, so membership there is not enough: the id must
// still be in the library.
bool TpBrushPresets::isQuickBrush(std::uint32_t id) const { return isValid(id) && m_quickGroup.hasBrush(id); }

bool TpBrushPresets::hasMediaType(std::uint32_t id, awBrushPreset::eMediaType type) const
{
    auto it = m_presetsById.find(id);
    return it != m_presetsById.end() && it->second->getPreset().mediaType == type;
}

bool TpBrushPresets::isEraser(std::uint32_t id) const
{
    auto it = m_presetsById.find(id);
    // The comparison is exact: a brush with an opacity of 0.01 still paints and is no eraser.
    return it != m_presetsById.end() && it->second->getPreset().paintOpacity == 0.0f;
}

IString TpBrushPresets::getBrushDisplayType(std::uint32_t id) const
{
    auto it = m_presetsById.find(id);
    return it != m_presetsById.end() ? it->second->getBrushDisplayTypeName() : IString();
}

IString TpBrushPresets::getBrushDisplayName(std::uint32_t id) const
{
    // Three sources are tried in order: the personalized name, the brush's display name, and for
    // ids from 10000 up a label made from the media type. An unknown id below 10000 ends with the
    // empty name.
    IString name;
    int mediaType = -1;
    if (auto it = m_presetsById.find(id); it != m_presetsById.end()) {
        const TpBrushPreset& brush = *it->second;
        name = brush.getPreset().personalizedName;
        mediaType = brush.getPreset().mediaType;
        // A nameless user brush is named after its kind below, not by the media type's identifier.
        if (name.length() == 0 && (id < 10000 || brush.getName().length() != 0))
            name = brush.getDisplayName();
    }
    // A do-it-yourself brush gets its media label alone, since the prefix is added for the other
    // types.
    if (name.length() == 0 && id >= 10000) {
        if (mediaType != awBrushPreset::eCustom)
            name = TpBrushText::localized(L"Custom ");
        name.append(TpBrushPresetEngine::labelForMediaType(static_cast<awBrushPreset::eMediaType>(mediaType)));
    }
    return name;
}

IString TpBrushPresets::getMediaDisplayName(awBrushPreset::eMediaType type) const
{
    // Answered before the map is asked, so the name does not depend on a factory brush for this
    // type.
    if (type == awBrushPreset::eCustom)
        return TpBrushText::localized(L"Do-It-Yourself Brush");
    const auto it = m_mediaTypePresets.find(type);
    return it != m_mediaTypePresets.end() ? it->second->getDisplayName() : IString();
}

void TpBrushPresets::getBrushIconOverlay(std::uint32_t id, IString& normal, IString& over, IString& press,
                                         IString& fourth) const
{
    if (auto it = m_presetsById.find(id); it != m_presetsById.end())
        it->second->getImageRes(normal, over, press, fourth);
}

int TpBrushPresets::getGroupIndex(std::uint32_t id) const
{
    // Asking the map first spares an unknown id the walk through every group, and a brush that has
    // left the map counts as being in no group.
    if (!isValid(id))
        return -1;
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

// --- Lookups by group index

TpBrushPresetGroup* TpBrushPresets::getGroup(int g) const
{
    // The pointer is borrowed: the library owns the group, and deleteGroup or clearLibrary ends
    // its life. Adding or inserting other groups does not move it, because the vector holds
    // unique_ptrs.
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

IString TpBrushPresets::getGroupDisplayName(int g) const
{
    const TpBrushPresetGroup* group = getGroup(g);
    return group ? group->getDisplayName() : IString();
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

bool TpBrushPresets::isGroupFull(int g) const
{
    // Only -1 asks about the library as a whole. Any other index outside it answers false, so
    // false does not prove that the group exists.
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
    // With 17 groups the answer is false even when each of them is full, as a new group could
    // still be made; from 18 on the groups themselves decide.
    if (getGroupCount() < kMaxGroups)
        return false;
    return std::all_of(m_groups.begin(), m_groups.end(), [](const auto& group) { return group->isFull(); });
}

std::uint32_t TpBrushPresets::getId(int g, int pos) const { return getGroup(g)->getBrush(pos)->getId(); }

awBrushPreset& TpBrushPresets::getPreset(int g, int pos) { return getGroup(g)->getBrush(pos)->getPreset(); }

void TpBrushPresets::getBrushIconOverlay(int g, int pos, IString& normal, IString& over, IString& press,
                                         IString& fourth) const
{
    if (const TpBrushPresetGroup* group = getGroup(g))
        group->getBrush(pos)->getImageRes(normal, over, press, fourth);
}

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

// --- Quick brushes

bool TpBrushPresets::addQuickBrush(std::uint32_t id)
{
    if (!isValid(id))
        return false;
    m_quickGroup.addBrush(id);
    return true;
}

bool TpBrushPresets::replaceQuickBrush(std::uint32_t newId, std::uint32_t oldId)
{
    if (!isValid(newId))
        return false;
    m_quickGroup.replaceBrush(newId, oldId);
    return true;
}

// --- Library editing

bool TpBrushPresets::hasGroupNamed(const IString& name) const
{
    return std::any_of(m_groups.begin(), m_groups.end(),
                       [&name](const auto& group) { return group->getName().compareNoCase(name) == 0; });
}

void TpBrushPresets::prepareValidGroupName(IString& name) const
{
    // A name that is neither empty nor taken is kept exactly as given.
    if (name.length() != 0 && !hasGroupNamed(name))
        return;
    const IString format = TpBrushText::localized(L"Set %02d");
    // The lowest free number wins: with Set 01 and Set 03 taken, an empty name becomes Set 02.
    for (int n = 1;; ++n) {
        IString candidate;
        // A localized format that fails or yields nothing is replaced by the English one, so an
        // empty candidate is not taken as a free name.
        if (candidate.format(&format, n) < 0 || candidate.length() == 0)
            candidate.format("Set %02d", n);
        if (!hasGroupNamed(candidate)) {
            name = candidate;
            return;
        }
    }
}

int TpBrushPresets::makeGroup(const IString& name, std::size_t position)
{
    // The name is made unique on a copy, so the caller's string does not show the name the group
    // really got.
    IString unique = name;
    prepareValidGroupName(unique);
    auto group = std::make_unique<TpBrushPresetGroup>();
    group->setName(unique);
    group->setDragTarget(true);
    group->setDragSource(true);
    // A position past the end becomes an append: with 3 groups, 7 turns into 3, which is also the
    // index returned. Clamping must come before the insert, whose iterator may not pass the end.
    position = std::min(position, m_groups.size());
    m_groups.insert(m_groups.begin() + static_cast<std::ptrdiff_t>(position), std::move(group));
    return static_cast<int>(position);
}

bool TpBrushPresets::addGroup(const IString& name, int& index, bool mergeByName)
{
    if (mergeByName) {
        for (int g = 0; g < getGroupCount(); ++g)
            if (m_groups[static_cast<std::size_t>(g)]->getName().compareNoCase(name) == 0) {
                index = g;
                return true;
            }
    }
    // A taken name is not refused but exchanged by makeGroup: with a group Inks present and
    // mergeByName false, asking for inks makes Set 01 if that is free.
    index = makeGroup(name, m_groups.size());
    return true;
}

bool TpBrushPresets::insertGroup(const IString& name, int after, bool mergeByName)
{
    if (mergeByName && hasGroupNamed(name))
        return true;
    // An after of 2 puts the new group at position 3, and any negative value puts it at the front;
    // makeGroup clamps what lies beyond the end.
    makeGroup(name, after < 0 ? 0 : static_cast<std::size_t>(after) + 1);
    return true;
}

bool TpBrushPresets::deleteGroup(int g)
{
    if (!validGroup(g))
        return false;
    TpBrushPresetGroup& group = *m_groups[static_cast<std::size_t>(g)];
    // The map entries and commands go first because their ids come from the group, which the erase
    // after the loop destroys.
    for (int i = 0; i < group.getBrushCount(); ++i) {
        const std::uint32_t id = group.getBrush(i)->getId();
        m_presetsById.erase(id);
        removeFromMarkingMenus(id);
    }
    m_groups.erase(m_groups.begin() + g);
    return true;
}

IString TpBrushPresets::getValidName(const IString& name)
{
    IString valid;
    // Forbidden characters are dropped and not replaced, so Ink & Wash keeps both spaces around
    // the gap, and a name made only of such characters comes out empty.
    for (std::uint32_t i = 0; i < name.length(); ++i) {
        const wchar_t c = name[i];
        bool forbidden = false;
        for (const wchar_t* f = kForbiddenNameCharacters; *f; ++f)
            forbidden = forbidden || c == *f;
        if (!forbidden)
            valid.append(c);
    }
    return valid;
}

bool TpBrushPresets::setGroupDisplayName(int g, const IString& name)
{
    TpBrushPresetGroup* group = getGroup(g);
    if (group == nullptr)
        return false;
    // The cleaned name is set as it is, without the uniqueness step that makeGroup applies.
    group->setDisplayName(getValidName(name));
    return true;
}

void TpBrushPresets::addPresetToGroup(TpBrushPresetGroup* group, TpBrushPreset* brush)
{
    if (group == nullptr || brush == nullptr)
        return;
    group->addBrush(brush);
    // Assignment and not insert: when the id is already in the map, the entry changes over to this
    // brush.
    m_presetsById[brush->getId()] = brush;
}

bool TpBrushPresets::deleteBrush(std::uint32_t id)
{
    // The map entry goes whether or not a group holds the brush, while the marking-menu command is
    // removed only once a group has given the brush up. The search ends at the first such group.
    m_presetsById.erase(id);
    for (auto& group : m_groups) {
        if (group->removeBrush(id)) {
            removeFromMarkingMenus(id);
            return true;
        }
    }
    return false;
}

bool TpBrushPresets::moveBrush(std::uint32_t id, int targetGroup, std::uint32_t beforeId)
{
    // kNoBrush stands for the end of the group and is no library id, so it is exempt from the
    // check.
    if (!isValid(id) || (beforeId != kNoBrush && !isValid(beforeId)))
        return false;
    const int s = getGroupIndex(id);
    if (s < 0)
        return false;
    TpBrushPresetGroup& source = *m_groups[static_cast<std::size_t>(s)];
    const int p = source.findBrush(id);
    if (targetGroup == s || targetGroup == -1) {
        // Within its group the brush goes to the index beforeId has now, or to the last one: in a
        // group of 5, a brush at 1 dropped on kNoBrush goes to 4. Dropping it on its own place
        // answers false, as does a beforeId that is not in this group. Fullness does not matter
        // here because the count stays the same.
        const int d = beforeId == kNoBrush ? source.getBrushCount() - 1 : source.findBrush(beforeId);
        if (d < 0 || d == p || d >= source.getBrushCount())
            return false;
        source.moveBrush(p, d);
        return true;
    }
    TpBrushPresetGroup* target = getGroup(targetGroup);
    if (target == nullptr || target->isFull())
        return false;
    // Where it lands is settled before anything moves, so a beforeId of another group moves nothing.
    const int at = beforeId == kNoBrush ? target->getBrushCount() : target->findBrush(beforeId);
    // A negative index means beforeId is not in the target group; the source is still untouched at
    // this point.
    if (at < 0)
        return false;
    // Holding a counted reference keeps the brush alive between leaving the source and entering
    // the target. The id map needs no update, as neither the id nor the brush object changes.
    const aw::Reference<TpBrushPreset> brush = source.getBrush(p);
    source.removeBrushAt(p);
    target->insertBrush(at, brush.get());
    return true;
}

std::uint32_t TpBrushPresets::getNextBrush(std::uint32_t id, int deletedGroup) const
{
    const int s = getGroupIndex(id);
    if (s < 0)
        return 0;
    const auto firstOf = [this](int g) { return getGroup(g)->getBrush(0)->getId(); };
    if (deletedGroup == -1) {
        const TpBrushPresetGroup& group = *getGroup(s);
        const int p = group.findBrush(id);
        // The neighbour on the right is preferred, then the one on the left: in a group 10, 11,
        // 12, deleting 11 selects 12 and deleting 12 selects 11.
        if (p + 1 < group.getBrushCount())
            return group.getBrush(p + 1)->getId();
        if (p > 0)
            return group.getBrush(p - 1)->getId();
        for (int g = 0; g < getGroupCount(); ++g)
            if (getBrushCount(g) > 0)
                return firstOf(g);
        return 0;
    }
    // A brush outside the deleted group survives, so it stays selected.
    if (s != deletedGroup)
        return id;
    // The selection lands next to the gap: the first brush of the nearest later group that has
    // one, or else the last brush of the nearest earlier one. When group 1 of three goes and group
    // 2 is empty, the last brush of group 0 is chosen.
    for (int g = deletedGroup + 1; g < getGroupCount(); ++g)
        if (getBrushCount(g) > 0)
            return firstOf(g);
    for (int g = deletedGroup - 1; g >= 0; --g)
        if (getBrushCount(g) > 0)
            return getGroup(g)->getBrush(getBrushCount(g) - 1)->getId();
    return 0;
}

// --- Marking-menu commands

void TpBrushPresets::removeFromMarkingMenus(std::uint32_t brushId)
{
    // Starts as the brush id, which is what sDelDIY receives unless sGetBrushMMCmdId writes
    // another command id.
    std::uint32_t cmdId = brushId;
    TpMarkingMenuLink::sGetBrushMMCmdId(brushId, cmdId);
    TpMarkingMenuLink::sDelDIY(cmdId);
}

IString TpBrushPresets::getIconBaseNameFromPersonalizedName(const IString& icon)
{
    const IString marker(L"palette_");
    // For x_palette_pencil the marker is found at 2 and is 8 long, so the result starts at 10:
    // pencil. An icon without the marker comes back unchanged.
    const std::uint32_t at = icon.find(marker);
    return at == IString::npos ? icon : icon.substr(at + marker.length());
}

void TpBrushPresets::setMMData(const TpBrushPreset& brush, CustomBrushMMData& data)
{
    data.cmdId = brush.getId();
    TpMarkingMenuLink::sGetBrushMMCmdId(brush.getId(), data.cmdId);
    data.name = brush.getDisplayName();
    // Comes after cmdId is settled, because the icon lookup may ask the link by that command id.
    setMMIcons(brush.getPreset(), data);
}

void TpBrushPresets::setMMData(const awBrushPreset& preset, CustomBrushMMData& data)
{
    data.cmdId = preset.cmdId;
    TpMarkingMenuLink::sGetBrushMMCmdId(preset.cmdId, data.cmdId);
    // Taken straight from the settings: with no brush at hand there is no display name, so a
    // preset without a personalized name gives an empty one.
    data.name = preset.personalizedName;
    setMMIcons(preset, data);
}

void TpBrushPresets::setMMIcons(const awBrushPreset& preset, CustomBrushMMData& data)
{
    using Icons = TpBrushPresetIconManager;
    // Receives the pressed icon that the icon manager calls also deliver; it is not passed on to
    // data.
    IString press;
    // Icon sources are tried from the most specific to the most general: texture, personalized
    // icon, the link's icons for the command, media type. A set useTextureIcon without a texture
    // name falls through to the next source.
    if (preset.useTextureIcon && preset.textureName.length() != 0) {
        Icons::getMMIconNameForTextureBrush(preset.textureName, data.icon, data.rolloverIcon, press);
    } else if (preset.personalizedIcon.length() != 0) {
        // An icon palette_chalk is looked up as chalk_MM.
        IString base = getIconBaseNameFromPersonalizedName(preset.personalizedIcon);
        base.append(L"_MM");
        Icons::getIconNames(base, data.icon, data.rolloverIcon, press);
    } else if (!TpMarkingMenuLink::sGetIcons(data.cmdId, data.icon, data.rolloverIcon)) {
        // Reached only when sGetIcons answers false; when it answers true, the icons it was asked
        // to fill are kept.
        Icons::getMMIconNamesForMediaType(preset.mediaType, data.icon, data.rolloverIcon, press);
    }
}

void TpBrushPresets::addCustomBrushesToMM() const
{
    // Without an installed link there is nothing to register the commands with.
    if (TpMarkingMenuLink::sInstalled() == nullptr)
        return;
    // The map is walked by key, so commands are added in ascending brush id, not in the order of
    // the groups.
    for (const auto& [id, brush] : m_presetsById) {
        if (isLegacyTextureId(id))
            continue;
        // Made anew for each brush, so no name or icon of the previous brush can carry over.
        CustomBrushMMData data;
        setMMData(*brush, data);
        TpMarkingMenuLink::sAddDIY(data);
    }
}

aw::Reference<TpBrushPreset> TpBrushPresets::getMediaTypePreset(awBrushPreset::eMediaType type) const
{
    // The answer shares the registry's own factory brush, so a caller who wants different settings
    // must work on a copy.
    const auto it = m_mediaTypePresets.find(type);
    return it != m_mediaTypePresets.end() ? it->second : aw::Reference<TpBrushPreset>();
}
