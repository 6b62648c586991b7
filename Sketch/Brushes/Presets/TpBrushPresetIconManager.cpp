/*
 * Turns a brush's media type, id or texture into icon file names, finds those files and loads
 * their images. Name helpers build a base name and expand it into normal, hovered and pressed
 * names; loadImage takes one such name, tries the cache, then the resource manager or the icon
 * folders, and stores what it finds. The resource manager's resolution mode decides whether a
 * doubled image is sought. User and texture icons can be found only after setPreferenceFolder has
 * supplied their folders.
 */
#include "TpBrushPresetIconManager.h"

#include "TpBrushFolderFile.h"

#include "awFolderResourceManager.h"
#include "awImageFileManager.h"
#include "awOSFileUtils.h"
#include "awResourceManager.h"
#include "ilSPMemoryImg.h"

#include <iterator>
#include <vector>

TpBrushPresetIconManager* TpBrushPresetIconManager::_theOne = nullptr;

namespace {

using awString::IString;

// The palette and marking-menu base names of media types 0 to 23.
const struct { const wchar_t* palette; const wchar_t* markingMenu; } kMediaNames[] = {
    {L"palette_pencil", L"pencil_MM"},
    {L"palette_pen", L"pen_MM"},
    {L"palette_brush", L"brush_MM"},
    {L"palette_airbrush", L"airbrush_MM"},
    {L"palette_marker", L"marker_MM"},
    {L"palette_smear", L"smear_MM"},
    {L"palette_hardEraser", L"eraser_MM"},
    {L"palette_chiselPen", L"chiselPen_MM"},
    {L"palette_feltPen", L"feltTip_MM"},
    {L"palette_softEraser", L"soft_eraser_MM"},
    {L"palette_floodFill", L"floodFill_MM"},
    {L"palette_floodFillAll", L"floodFillAllLayers_MM"},
    {L"palette_brushBlur", L"blur_MM"},
    {L"palette_brushSharpen", L"sharpen_MM"},
    {L"palette_ferlo_oval", L"ferlo_oval_MM"},
    {L"palette_ferlo_square_fine", L"ferlo_square_fine_MM"},
    {L"palette_ferlo_square_medium", L"ferlo_square_medium_MM"},
    {L"palette_ferlo_wide", L"ferlo_wide_MM"},
    {L"palette_ferlo_multiliner", L"ferlo_multiliner_MM"},
    {L"palette_ferlo_multilinerSP", L"ferlo_multilinersp_MM"},
    {L"palette_Smudge_Web_Brush", L"Smudge_Web_Brush_MM"},
    {L"palette_Web_Brush", L"Web_Brush_MM"},
    {L"palette_Smudge_Web_Brush", L"Smudge_Web_Brush_MM"},
    {L"palette_customBrush", L"DIY_MM"},
};

// The stock Synthetic Paint (100 to 117) and Smudge (149 to 157) brushes' own icons.
const wchar_t* const kSyntheticNames[] = {
    L"palette_Soft_round_brush",     L"palette_Soft_round_brush2",     L"palette_Round_bristle_brush",
    L"palette_Coarse_round_brush",   L"palette_Web_Brush",             L"palette_Bristle_round_brush",
    L"palette_Flat_brush3",          L"palette_Fan_brush",             L"palette_Soft_flat_brush",
    L"palette_Soft_flat_brush2",     L"palette_Coarse_angular_brush",  L"palette_Heavy_flat_brush2",
    L"palette_Coarse_angular_brush2", L"palette_Heavy_flat_brush",     L"palette_Flat_bristle_brush",
    L"palette_Flat_bristle_brush2",  L"palette_Flat_bristle_brush3",   L"palette_Angular_flat_brush",
};
// Indexed by id minus 149, so the order and the count of nine must match the range tested in
// getBaseNameForBrushID. The table above works the same way, with 18 names counted from 100.
const wchar_t* const kSmudgeNames[] = {
    L"palette_Smudge_Web_Brush",           L"palette_Smudge_Flat_brush3",
    L"palette_Smudge_Coarse_angular_brush", L"palette_Smudge_Flat_bristle_brush3",
    L"palette_Smudge_Soft_round_brush",    L"palette_Smudge_Soft_round_brush2",
    L"palette_Smudge_Round_bristle_brush", L"palette_Smudge_Coarse_round_brush",
    L"palette_Smudge_Soft_flat_brush",
};

// The bound comes from the table itself, so an added row is accepted without a change here.
// Negative types are refused before they could index the array.
bool mediaInTable(int mediaType) { return mediaType >= 0 && mediaType < static_cast<int>(std::size(kMediaNames)); }

bool startsWithNoCase(const IString& text, const wchar_t* prefix)
{
    const IString p(prefix);
    // The length test comes first so that a text shorter than the prefix is refused without being
    // cut.
    return text.length() >= p.length() && text.substr(0, p.length()).compareNoCase(p) == 0;
}

bool endsWithNoCase(const IString& text, const wchar_t* suffix)
{
    const IString s(suffix);
    // The length test also keeps the subtraction from wrapping round, as the lengths are unsigned.
    return text.length() >= s.length() && text.substr(text.length() - s.length()).compareNoCase(s) == 0;
}

IString withSuffix(const IString& base, const wchar_t* suffix)
{
    IString name = base;
    name.append(suffix);
    return name;
}

// "name.png" -> "name@2x.png"; a name without a suffix gets "@2x" at its end.
IString highResolutionName(const IString& name)
{
    IString result = name;
    const std::uint32_t dot = name.rfind(L'.');
    if (dot == IString::npos)
        result.append(L"@2x");
    else
        result.insert(dot, L"@2x");
    return result;
}

IString joined(const IString& folder, const wchar_t* name)
{
    // An unknown folder must stay empty, because callers test for that; joining would turn it into
    // a relative path.
    return folder.length() == 0 ? IString() : awOS::Filename::join(folder, IString(name));
}

} // namespace

TpBrushPresetIconManager::TpBrushPresetIconManager() = default;
TpBrushPresetIconManager::~TpBrushPresetIconManager() = default;

void TpBrushPresetIconManager::makeMeTheOne()
{
    static TpBrushPresetIconManager portable;
    if (_theOne == nullptr)
        _theOne = &portable;
}

TpBrushPresetIconManager& TpBrushPresetIconManager::sInstance()
{
    // Creates the manager on first use. A platform manager therefore has to be installed in
    // _theOne before the first call, or the portable one takes the place.
    if (_theOne == nullptr)
        makeMeTheOne();
    return *_theOne;
}

// Id 151 gives kSmudgeNames[2], "palette_Smudge_Coarse_angular_brush". Leaving name alone for
// other ids lets getBaseNameForMediaType set a fallback first and call this to override it.
void TpBrushPresetIconManager::getBaseNameForBrushID(int id, IString& name)
{
    if (id >= 100 && id <= 117)
        name = kSyntheticNames[id - 100];
    else if (id >= 149 && id <= 157)
        name = kSmudgeNames[id - 149];
}

void TpBrushPresetIconManager::getBaseNameForMediaType(const awBrushPreset& preset, IString& name)
{
    const int type = preset.mediaType;
    // The media type's name is set first and replaced only for a stock id. Type 20 with cmdId 103
    // starts as "palette_Smudge_Web_Brush" and ends as "palette_Coarse_round_brush"; with an id
    // outside both stock ranges it keeps the first name.
    name = mediaInTable(type) ? IString(kMediaNames[type].palette) : IString();
    if (type >= awBrushPreset::eSmudge && type <= awBrushPreset::eColorlessBlender)
        getBaseNameForBrushID(static_cast<int>(preset.cmdId), name);
}

void TpBrushPresetIconManager::getMMNameForMediaType(int mediaType, IString& name)
{
    name = mediaInTable(mediaType) ? IString(kMediaNames[mediaType].markingMenu) : IString();
}

void TpBrushPresetIconManager::getIconNameForMediaType(const awBrushPreset& preset, IString& name)
{
    IString base;
    getBaseNameForMediaType(preset, base);
    // An unknown media type has no base name, and the result stays empty instead of becoming a
    // bare ".png".
    name = base.length() == 0 ? IString() : withSuffix(base, L".png");
}

void TpBrushPresetIconManager::getIconNamesForMediaType(const awBrushPreset& preset, IString& normal, IString& over,
                                                        IString& press)
{
    IString base;
    getBaseNameForMediaType(preset, base);
    getIconNames(base, normal, over, press);
}

void TpBrushPresetIconManager::getIconNames(const IString& base, IString& normal, IString& over, IString& press)
{
    // Empty names make loadImage return null at once, so an unknown brush costs no file search.
    if (base.length() == 0) {
        normal = over = press = IString();
        return;
    }
    normal = withSuffix(base, L".png");
    over = withSuffix(base, L"_over.png");
    press = withSuffix(base, L"_press.png");
}

void TpBrushPresetIconManager::getMMIconNamesForMediaType(int mediaType, IString& normal, IString& over,
                                                          IString& press)
{
    IString base;
    getMMNameForMediaType(mediaType, base);
    getIconNames(base, normal, over, press);
}

void TpBrushPresetIconManager::getBaseNameForTextureBrush(const IString& texture, IString& base)
{
    base = awOS::Filename(texture).baseTrunk();
}

void TpBrushPresetIconManager::getIconNameForTextureBrush(const IString& texture, IString& normal, IString& over,
                                                          IString& press)
{
    IString base;
    getBaseNameForTextureBrush(texture, base);
    getIconNames(base, normal, over, press);
}

void TpBrushPresetIconManager::getMMIconNameForTextureBrush(const IString& texture, IString& normal, IString& over,
                                                            IString& press)
{
    IString base;
    getBaseNameForTextureBrush(texture, base);
    // The suffix is added only to a real name; otherwise an empty texture would yield "_MM.png"
    // and pass for a known icon. The texture base "wood" gives "wood_MM.png", "wood_MM_over.png"
    // and "wood_MM_press.png".
    if (base.length() != 0)
        base.append(L"_MM");
    getIconNames(base, normal, over, press);
}

bool TpBrushPresetIconManager::isResourceIconName(const IString& name) { return startsWithNoCase(name, L"palette_"); }

bool TpBrushPresetIconManager::isValidIconSize(int width, int height)
{
    // 80 and 72 are the doubles of 40 and 36, so the same test serves plain and "@2x" files.
    return width == height && (width == 40 || width == 36 || width == 80 || width == 72);
}

IString TpBrushPresetIconManager::commonIconsDirectory()
{
    // The flag, not an empty path, records that the folder was decided. A folder set to empty by
    // the caller is thus not replaced by the default.
    if (!m_commonFolderSet) {
        m_commonFolder = joined(awFolderResourceManager::defaultFolder(), L"BrushPresetIcons");
        m_commonFolderSet = true;
    }
    return m_commonFolder;
}

IString TpBrushPresetIconManager::userIconsDirectory() { return m_userFolder; }

IString TpBrushPresetIconManager::textureIconsDirectory() { return m_textureFolder; }

void TpBrushPresetIconManager::setPreferenceFolder(const IString& folder)
{
    // An empty preference folder makes both paths empty again, which the lookups treat as unknown.
    m_userFolder = joined(folder, L"BrushPresetIcons");
    m_textureFolder = joined(folder, L"BrushTextureIcons");
    TpBrushFolderFile::makeFolder(m_userFolder);
    TpBrushFolderFile::makeFolder(m_textureFolder);
}

bool TpBrushPresetIconManager::listIconFiles(const IString& folder, std::list<awOS::Filename>& files)
{
    files.clear();
    if (folder.length() == 0)
        return false;
    if (!awImageFileManager::makeMeTheOne()->getSortedImageFilesForDirectory(folder, files))
        return false;
    // Filtering removes entries in place, so the sorted order of the listing survives.
    filterIconFiles(files);
    return true;
}

bool TpBrushPresetIconManager::getCommonIconFiles(std::list<awOS::Filename>& files)
{
    return listIconFiles(commonIconsDirectory(), files);
}

bool TpBrushPresetIconManager::getUserIconFiles(std::list<awOS::Filename>& files, bool seedIfEmpty)
{
    if (!listIconFiles(userIconsDirectory(), files))
        return false;
    // After a successful copy the folder is listed again with seeding off, which limits the
    // recursion to one step. If the copy fails the answer is still true, with an empty list,
    // because the folder itself could be listed.
    if (files.empty() && seedIfEmpty && copyToUserIconFiles(IString(L"Sample")))
        return getUserIconFiles(files, false);
    return true;
}

void TpBrushPresetIconManager::filterIconFiles(std::list<awOS::Filename>& files)
{
    files.remove_if([](const awOS::Filename& file) {
        const IString& trunk = file.baseTrunk();
        return file.baseSuffix().compareNoCase(IString(L"png")) != 0 || startsWithNoCase(trunk, L"palette_") ||
               endsWithNoCase(trunk, L"@2x") || endsWithNoCase(trunk, L"_over") || endsWithNoCase(trunk, L"_press");
    });
}

bool TpBrushPresetIconManager::copyToUserIconFiles(const IString& base)
{
    const IString common = commonIconsDirectory();
    const IString user = userIconsDirectory();
    if (common.length() == 0 || user.length() == 0)
        return false;
    IString names[3];
    getIconNames(base, names[0], names[1], names[2]);
    // All three images or none: a half-copied icon would never be seeded again.
    std::vector<awOS::Filename> made;
    for (const IString& name : names) {
        const awOS::Filename target(user, name);
        // A file already there counts as done and is not put in made, so undoing a failed copy
        // deletes only what this call created.
        if (awOS::doesFileExist(target))
            continue;
        if (!awOS::fileCopy(awOS::Filename(common, name), target, false).ok()) {
            for (const awOS::Filename& copy : made)
                (void)awOS::fileDelete(copy);
            return false;
        }
        made.push_back(target);
    }
    return true;
}

bool TpBrushPresetIconManager::findIconFile(const IString& name, awOS::Filename& file)
{
    // The first folder with a match wins, so a user icon hides a texture or stock icon of the same
    // name.
    for (const IString& folder : {userIconsDirectory(), textureIconsDirectory(), commonIconsDirectory()})
        if (folder.length() != 0 && TpBrushFolderFile::find(folder, name, file))
            return true;
    return false;
}

bool TpBrushPresetIconManager::getIconNameWithTests(const IString& base, IString& normalName)
{
    IString over;
    IString press;
    getIconNames(base, normalName, over, press);
    // Stops at the first image that fails to load. normalName is filled in either way, and images
    // loaded up to then stay in the cache.
    return loadImage(normalName) && loadImage(over) && loadImage(press);
}

aw::Reference<ilSPMemoryImg> TpBrushPresetIconManager::loadOneResolution(const IString& name)
{
    aw::Reference<ilSPMemoryImg> image;
    // Resource pictures bypass both the folder search and the icon size test below.
    if (isResourceIconName(name)) {
        if (awResourceManager::_theOne == nullptr)
            awResourceManager::makeMeTheOne();
        return awResourceManager::_theOne->loadImage(name);
    }
    awOS::Filename file;
    if (!findIconFile(name, file))
        return image;
    awString::CString type;
    image = awImageFileManager::makeMeTheOne()->openFlattenedImageFile(file, type, nullptr);
    // A readable picture of another size is treated like a missing one, so loadImage can still
    // fall back to the plain file in high-resolution mode.
    if (image && !isValidIconSize(image->getWidth(), image->getHeight()))
        image = aw::Reference<ilSPMemoryImg>();
    return image;
}

aw::Reference<ilSPMemoryImg> TpBrushPresetIconManager::loadImage(const IString& name)
{
    if (name.length() == 0)
        return aw::Reference<ilSPMemoryImg>();
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    awResourceManager* resources = awResourceManager::_theOne;
    const bool highResolution = resources->mode() == eHighResolution;
    // Resource pictures get their "@2x" variant from the resource manager itself.
    const IString lookup = highResolution && !isResourceIconName(name) ? highResolutionName(name) : name;
    if (ilSPMemoryImg* cached = imageExists(lookup))
        return aw::Reference<ilSPMemoryImg>(cached);
    aw::Reference<ilSPMemoryImg> image = loadOneResolution(isResourceIconName(name) ? name : lookup);
    if (!image && highResolution) {
        // The nested call reads the mode again, so switching to normal makes it load the plain
        // image and also ends the recursion. The mode must be set back before anything else uses
        // the resource manager.
        resources->setHDMode(eNormalResolution);
        aw::Reference<ilSPMemoryImg> plain = loadImage(name);
        resources->setHDMode(eHighResolution);
        // A plain 40 pixel icon becomes 80 pixels here. It is cached below under the "@2x" name,
        // so the next request needs neither a file search nor scaling.
        if (plain)
            image = scaleImage(plain.get(), 2.0f, eFilterBilinear);
    }
    // Failures are not cached, so an icon file that appears later is found by the next call.
    if (image)
        addToCache(lookup, image.get());
    return image;
}

ilSPMemoryImg* TpBrushPresetIconManager::imageExists(const IString& name) const
{
    const auto it = m_cache.find(name);
    // The pointer is borrowed from the cache and stays valid only while the entry does. A caller
    // that keeps the image needs its own counted reference, as loadImage takes.
    return it == m_cache.end() ? nullptr : it->second.get();
}

void TpBrushPresetIconManager::addToCache(const IString& name, ilSPMemoryImg* image)
{
    // An existing entry under the same name is replaced and its reference released; null leaves
    // the cache as it was.
    if (image != nullptr)
        m_cache[name] = aw::Reference<ilSPMemoryImg>(image);
}

bool TpBrushPresetIconManager::saveTextureIcon(ilSPMemoryImg* image, const IString& name)
{
    const IString folder = textureIconsDirectory();
    // The name is checked before it is joined to the folder. An empty folder, as before
    // setPreferenceFolder, also ends in false.
    if (image == nullptr || name.length() == 0 || folder.length() == 0 || !TpBrushFolderFile::isPlainFileName(name))
        return false;
    return awImageFileManager::makeMeTheOne()->saveFlattenedImageToFile(*image, awOS::Filename(folder, name),
                                                                        awString::CString("png"), nullptr);
}

aw::Reference<ilSPMemoryImg> TpBrushPresetIconManager::scaleImage(ilSPMemoryImg* source, float factor, int mode)
{
    aw::Reference<ilSPMemoryImg> result;
    // Written as a negated comparison so that a NaN factor is refused along with zero and negative
    // ones.
    if (source == nullptr || !(factor > 0))
        return result;
    ilSize size;
    source->getSize(size);
    // Sizes are cut down to whole pixels: 15 at 0.5 gives 7. A side that falls to 0 is refused
    // below, so no empty image is made.
    const int width = static_cast<int>(static_cast<float>(size.x) * factor);
    const int height = static_cast<int>(static_cast<float>(size.y) * factor);
    if (width <= 0 || height <= 0)
        return result;
    // The result has one byte per channel, interleaved, with the source's channel count, and
    // getScaleTile writes straight into its buffer.
    result = new ilSPMemoryImg(ilSize(width, height, 1, size.c), ilUChar, ilInterleaved);
    const auto filter = static_cast<FilterMethod>(mode);
    source->setMinFilter(filter);
    source->setMagFilter(filter);
    source->SetScaleAndRotation(factor, factor, 0, 0, 0);
    const ilStatus status = source->getScaleTile(0, 0, static_cast<float>(size.x), static_cast<float>(size.y),
                                                 result->getDataPtr(), 0, 0, width, height);
    // The scale is state of the source, which may be a cached image others share. It is set back
    // to 1 before the status is looked at, so a failure leaves no scaling behind.
    source->SetScaleAndRotation(1, 1, 0, 0, 0);
    // A failed copy may have left the buffer partly filled, so the image is dropped and the caller
    // gets null.
    if (status != ilStatusOK)
        result = aw::Reference<ilSPMemoryImg>();
    return result;
}
