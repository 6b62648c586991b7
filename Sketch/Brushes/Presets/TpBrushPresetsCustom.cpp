// The user's own brushes: made from a media type's factory brush, copied from another brush, or
// read from a file; their ids and marking-menu commands.
#include "TpBrushPresets.h"

#include "TpBrushFolderFile.h"
#include "TpBrushText.h"
#include "TpCustomBrushManager.h"

#include "awOSFileUtils.h"
#include "awOSUuid.h"

namespace {

using awString::IString;
using P = awBrushPreset;

// Both ends belong to the range, so 201 and 399 count as legacy texture brushes and 400 does not.
// addBrush uses it to keep such ids off the marking menu.
bool isLegacyTextureBrushId(std::uint32_t id) { return id >= 201 && id <= 399; }

} // namespace

// Returns the bare name of the new file, without its folder, or an empty string if there is no
// user folder, the source is not found or the copy fails. Callers must test for the empty result:
// createBrush then keeps the old texture name, while the group import clears it.
IString TpBrushPresets::copyBrushTexture(const IString& folder, const IString& textureName, const IString& /*type*/)
{
    TpCustomBrushManager& textures = TpCustomBrushManager::sInstance();
    const IString target = textures.userTexturesDirectory();
    awOS::Filename source;
    if (target.length() == 0 || !TpBrushFolderFile::find(folder, textureName, source))
        return IString();
    // A generated name keeps copies of the same texture apart, so two brushes made from one source
    // each get their own file.
    awOS::Uuid uuid;
    uuid.generate();
    IString name(uuid.asString().asChar(), awString::eUTF8);
    name.append(L".tif");
    if (!awOS::fileCopy(source, awOS::Filename(target, name), false).ok())
        return IString();
    return name;
}

// The addBrush overloads that start from a media type or a source id end here. Both records come
// by value, so the edits below never reach the source brush. newId works both ways: 0 asks for a
// fresh id and receives it, while another value is used as it stands.
bool TpBrushPresets::createBrush(int group, P values, P defaults, std::uint32_t& newId, bool copyName,
                                 bool copyTexture, const IString& name)
{
    if (!validGroup(group))
        return false;
    if (copyName && name.length() != 0) {
        IString named = name;
        named.append(TpBrushText::localized(L" copy"));
        values.personalizedName = named;
    } else if (values.personalizedName.length() == 0) {
        values.personalizedName = getMediaDisplayName(values.mediaType);
    }
    if (copyTexture && values.textureName.length() != 0) {
        TpCustomBrushManager& textures = TpCustomBrushManager::sInstance();
        awOS::Filename inUserFolder;
        // The user's folder is searched first, because a brush copied from another user brush has
        // its texture there; factory textures come from the common folder.
        const IString folder = TpBrushFolderFile::find(textures.userTexturesDirectory(), values.textureName, inUserFolder)
                                   ? textures.userTexturesDirectory()
                                   : textures.commonIconsDirectory();
        // Without a copy (no user folder, or a missing texture) the brush keeps the name it had.
        const IString copied = copyBrushTexture(folder, values.textureName, values.textureType);
        if (copied.length() != 0)
            values.textureName = copied;
    }
    if (newId == 0) {
        // The test looks at the id about to be given, so the highest one handed out is kIdLimit -
        // 1. The counter stays unchanged on refusal.
        if (m_lastCustomId + 1 >= kIdLimit)
            return false;
        newId = ++m_lastCustomId;
    }
    // The records passed in may still carry the source brush's id, so both are stamped with the
    // new one, and the defaults also take the final name and icon.
    values.cmdId = newId;
    defaults.cmdId = newId;
    defaults.personalizedName = values.personalizedName;
    defaults.personalizedIcon = values.personalizedIcon;

    aw::Reference<TpBrushPreset> brush(new TpBrushPreset(values));
    IString internalName;
    internalName.format("Custom %u", static_cast<unsigned>(newId));
    brush->setName(internalName);
    addPresetToGroup(getGroup(group), brush.get());
    CustomBrushMMData data;
    setMMData(*brush, data);
    if (data.cmdId != 0)
        TpMarkingMenuLink::sAddDIY(data);
    brush->getPresetDefault() = defaults;
    return true;
}

bool TpBrushPresets::addBrush(int group, P::eMediaType type, std::uint32_t& newId)
{
    aw::Reference<TpBrushPreset> source = getMediaTypePreset(type);
    // createStandardBrushes does not register these three paint types by media type; their
    // templates sit in members of their own. A type with neither a registered brush nor a template
    // makes the call fail.
    if (!source) {
        if (type == P::eSmudge)
            source = m_smudgeDefault;
        else if (type == P::eSyntheticPaint)
            source = m_syntheticPaintDefault;
        else if (type == P::eColorlessBlender)
            source = m_colorlessBlenderDefault;
    }
    if (!source)
        return false;
    P copy = source->getPreset();
    copy.personalizedIcon = IString();
    copy.mediaType = P::eCustom;
    return createBrush(group, copy, copy, newId, false, true, getMediaDisplayName(source->getPreset().mediaType));
}

bool TpBrushPresets::addBrush(int group, std::uint32_t& newId, std::uint32_t sourceId, bool asDoItYourself)
{
    P current = getPresetById(sourceId);
    P defaults = getPresetDefaultById(sourceId);
    if (asDoItYourself) {
        for (P* p : {&current, &defaults}) {
            p->mediaType = P::eCustom;
            p->personalizedIcon = IString();
        }
        // A colourless marker has no ink of its own; as a user's brush it lays marker ink.
        if (current.strokeParms.stampBlendStyle == StrokeParameters::eMarkerColorless) {
            current.strokeParms.stampBlendStyle = StrokeParameters::eMarker;
            current.strokeParms.useMarkerBlend = true;
        }
        return createBrush(group, current, defaults, newId, false, true,
                           getMediaDisplayName(getPresetById(sourceId).mediaType));
    }
    return createBrush(group, current, defaults, newId, true, true, getBrushDisplayName(sourceId));
}

// The full-group and source checks must come first, because addBrush makes neither of them. With
// kNoBrush as beforeId the copy stays where it was added.
bool TpBrushPresets::copyBrush(std::uint32_t sourceId, std::uint32_t& newId, int group, std::uint32_t beforeId,
                               bool keepMediaType, bool asDoItYourself)
{
    if (!validGroup(group) || getGroup(group)->isFull() || !isValid(sourceId))
        return false;
    if (!addBrush(group, newId, sourceId, asDoItYourself))
        return false;
    // This matters for do-it-yourself copies, whose type addBrush has just turned into eCustom;
    // here both records get the source's type back.
    if (keepMediaType) {
        const P::eMediaType type = getPresetById(sourceId).mediaType;
        getPresetById(newId).mediaType = type;
        getPresetDefaultById(newId).mediaType = type;
    }
    return beforeId == kNoBrush || moveBrush(newId, group, beforeId);
}

bool TpBrushPresets::addBrush(int group, TpBrushPreset* preset, bool freshId)
{
    if (preset == nullptr || !validGroup(group))
        return false;
    // Holds the preset through the whole call, including the path below where an existing brush
    // takes its values and the object itself does not enter the library.
    const aw::Reference<TpBrushPreset> held(preset);
    if (freshId) {
        if (m_lastCustomId + 1 >= kIdLimit)
            return false;
        preset->getPreset().cmdId = ++m_lastCustomId;
    } else {
        const std::uint32_t id = preset->getId();
        // A stored id that is already in the library updates that brush in place: it stays in its
        // present group, and the group argument plays no part.
        if (auto it = m_presetsById.find(id); it != m_presetsById.end()) {
            it->second->getPreset() = preset->getPreset();
            it->second->getPresetDefault() = preset->getPresetDefault();
            return true;
        }
        // Moves the counter up to a stored id so that later fresh ids cannot collide with it: with
        // the counter at 10004, a stored 10010 below the limit makes the next fresh id 10011. Ids
        // at or past kIdLimit are left out, or they would use up the range at once.
        if (id >= m_lastCustomId && id < kIdLimit)
            m_lastCustomId = id;
    }
    addPresetToGroup(getGroup(group), preset);
    preset->getPresetDefault().cmdId = preset->getId();
    if (freshId && !isLegacyTextureBrushId(preset->getId())) {
        CustomBrushMMData data;
        setMMData(*preset, data);
        TpMarkingMenuLink::sAddDIY(data);
    }
    return true;
}

void TpBrushPresets::setBrushDisplayName(std::uint32_t id, const IString& name)
{
    auto it = m_presetsById.find(id);
    if (it == m_presetsById.end())
        return;
    // The marking menu gets its own copy of the brush data, so the entry is sent again after the
    // name changes.
    it->second->setDisplayName(getValidName(name));
    CustomBrushMMData data;
    setMMData(it->second->getPreset(), data);
    TpMarkingMenuLink::sAddDIY(data);
}

void TpBrushPresets::getCustomMMData(std::map<std::uint32_t, CustomBrushMMData>& out) const
{
    out.clear();
    for (const auto& group : m_groups) {
        for (int i = 0; i < group->getBrushCount(); ++i) {
            const aw::Reference<TpBrushPreset> brush = group->getBrush(i);
            // Brushes with ids under 10000, such as the stock ones, are left out; 10000 itself is
            // included.
            if (brush->getId() < 10000)
                continue;
            CustomBrushMMData data;
            setMMData(*brush, data);
            out[brush->getId()] = data;
        }
    }
}

// Must be given a different object, since this library is cleared before anything is taken from
// the other.
void TpBrushPresets::takeLibrary(TpBrushPresets& other)
{
    clearLibrary();
    m_groups = std::move(other.m_groups);
    m_quickGroup = other.m_quickGroup;
    m_presetsById = std::move(other.m_presetsById);
    // Keeps the higher counter, so ids already given out by either library are not given again:
    // 10020 here and 10005 there leaves 10020.
    m_lastCustomId = std::max(m_lastCustomId, other.m_lastCustomId);
    other.m_groups.clear();
    other.m_quickGroup.clear();
    other.m_presetsById.clear();
}
