// Brush groups exchanged as files: a zip archive of the group's XML file and its textures, or a
// plain XML brush file. Imported brushes become the user's own, with fresh ids and private texture
// copies; nothing named by an imported file reaches outside its folder.
#include "TpBrushPresets.h"

#include "TpBrushFolderFile.h"
#include "TpBrushPresetIO.h"
#include "TpCustomBrushManager.h"

#include "awLog.h"
#include "awOSDirectoryIterator.h"
#include "awOSFileUtils.h"
#include "awZIPFile.h"

#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using awString::IString;

constexpr const char* kLogCategory = "ZazevaDero";

using TpBrushFolderFile::ScratchFolder;

bool isArchivePath(const IString& path)
{
    return awOS::Filename(path).baseSuffix().compareNoCase(IString(L"zip")) == 0;
}

// The XML document of an extracted archive: the one named after the archive, else the first
// ".xml" file in the folder.
IString archiveDocument(const IString& folder, const IString& archivePath)
{
    IString name = awOS::Filename(archivePath).baseTrunk();
    name.append(L".xml");
    awOS::Filename named(folder, name);
    if (awOS::doesFileExist(named))
        return named.path();
    for (awOS::DirectoryIterator it(folder); it.valid(); it.next()) {
        const awOS::Filename entry(it.getName());
        if (it.onFile() && entry.baseSuffix().compareNoCase(IString(L"xml")) == 0)
            return entry.path();
    }
    return IString();
}

} // namespace

bool TpBrushPresets::exportCustomBrush(int group, const IString& path) const
{
    return validGroup(group) && exportByUsingZip(group, path);
}

bool TpBrushPresets::exportByUsingZip(int group, const IString& path) const
{
    std::unique_ptr<awZIPFile> archive(awZIPFile::createInstance(path));
    if (!archive || !archive->create())
        return false;
    // The XML goes into a private folder under the archive's name, so the entry is named so.
    ScratchFolder scratch;
    if (!scratch.ok())
        return false;
    IString xmlName = awOS::Filename(path).baseTrunk();
    xmlName.append(L".xml");
    const awOS::Filename xml(scratch.path(), xmlName);
    if (!TpBrushPresetIO(false).write(*this, group, xml.path()) || !archive->addFile(xml.path())) {
        awLog::log(kLogCategory, "brush export: could not add the group to %s (is the zip program installed?)",
                   path.asUTF8());
        return false;
    }
    TpCustomBrushManager& textures = TpCustomBrushManager::sInstance();
    std::set<IString> added;
    const TpBrushPresetGroup& g = *getGroup(group);
    for (int i = 0; i < g.getBrushCount(); ++i) {
        const IString& texture = g.getBrush(i)->getPreset().textureName;
        if (texture.length() == 0 || !added.insert(texture).second)
            continue;
        awOS::Filename file;
        if (!TpBrushFolderFile::find(textures.userTexturesDirectory(), texture, file) &&
            !TpBrushFolderFile::find(textures.commonIconsDirectory(), texture, file))
            continue; // a texture missing everywhere is simply not in the archive
        if (!archive->addFile(file.path()))
            awLog::log(kLogCategory, "brush export: texture %s not added", file.path().asUTF8());
    }
    return archive->close() && awOS::doesFileExist(awOS::Filename(path));
}

bool TpBrushPresets::doImportCustomGroupFromFile(const IString& path)
{
    const int firstNew = getGroupCount();
    ScratchFolder extracted; // made for archives only, but cheap to have either way
    IString sourceFolder = awOS::Filename(path).dirname();
    IString document = path;
    if (isArchivePath(path)) {
        std::unique_ptr<awZIPFile> archive(awZIPFile::createInstance(path));
        if (!extracted.ok() || !archive || !archive->extractFilesTo(extracted.path())) {
            awLog::log(kLogCategory, "brush import: could not unpack %s (is the unzip program installed?)",
                       path.asUTF8());
            return false;
        }
        sourceFolder = extracted.path();
        document = archiveDocument(extracted.path(), path);
    }
    // A document that fails part-way keeps the groups it brought, but the import reports failure.
    const bool readWhole = document.length() != 0 && TpBrushPresetIO(true).read(*this, document);

    bool anyBrush = false;
    for (int g = firstNew; g < getGroupCount(); ++g) {
        TpBrushPresetGroup& group = *getGroup(g);
        anyBrush = anyBrush || group.getBrushCount() > 0;
        for (int i = 0; i < group.getBrushCount(); ++i) {
            TpBrushPreset& brush = *group.getBrush(i);
            awBrushPreset& values = brush.getPreset();
            if (values.textureName.length() != 0) {
                // Only a plain file name beside the document counts: a path reaches nowhere.
                values.textureName = TpBrushFolderFile::isPlainFileName(values.textureName)
                                         ? copyBrushTexture(sourceFolder, values.textureName, values.textureType)
                                         : IString();
                if (values.textureName.length() == 0)
                    values.textureType = IString();
            }
            brush.getPresetDefault() = values;
        }
    }
    return readWhole && anyBrush;
}

bool TpBrushPresets::importCustomGroup(const IString& path, int after)
{
    if (!doImportCustomGroupFromFile(path))
        return false;
    std::unique_ptr<TpBrushPresetGroup> last = std::move(m_groups.back());
    m_groups.pop_back();
    const std::size_t position = after < 0 ? 0 : std::min(static_cast<std::size_t>(after) + 1, m_groups.size());
    m_groups.insert(m_groups.begin() + static_cast<std::ptrdiff_t>(position), std::move(last));
    return true;
}

bool TpBrushPresets::importCustomBrush(const IString& path, int group)
{
    if (!validGroup(group) || !importCustomGroup(path, group))
        return false;
    TpBrushPresetGroup& target = *getGroup(group);
    TpBrushPresetGroup& imported = *getGroup(group + 1);
    while (!target.isFull() && imported.getBrushCount() > 0) {
        const aw::Reference<TpBrushPreset> brush = imported.getBrush(0);
        imported.removeBrushAt(0);
        target.addBrush(brush.get());
    }
    if (imported.getBrushCount() == 0) {
        // Its brushes live on in the target: only the empty group goes.
        m_groups.erase(m_groups.begin() + group + 1);
    }
    return true;
}
