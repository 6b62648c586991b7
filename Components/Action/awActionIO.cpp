/*
 * Saves and loads the playback manager's recording, choosing plain XML or a zip package by the
 * path's suffix. Both kinds meet in readPlain and writePlain: a package is unpacked to a scratch
 * folder and read there as plain XML, or written there as plain XML and then zipped. The manager
 * is not touched until the XML has been read whole, so a failure before that leaves its recording
 * alone. The object itself holds no state.
 */
#include "awActionIO.h"

#include "awActionXMLDataFile.h"
#include "awOSDirectoryIterator.h"
#include "awOSFile.h"
#include "awOSFileUtils.h"
#include "awOSFilename.h"
#include "awPlaybackManager.h"
#include "awZIPFile.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const wchar_t* const kPackagedName = L"recording.xml";

enum class RecordingKind { ePlain,
                           ePackage,
                           eNone };

RecordingKind kindOfPath(const awString::IString& path)
{
    const awString::IString suffix = awOS::Filename(path).baseSuffix();
    if (suffix.compareNoCase(awString::IString(L"xml")) == 0)
        return RecordingKind::ePlain;
    if (suffix.compareNoCase(awString::IString(L"zip")) == 0)
        return RecordingKind::ePackage;
    return RecordingKind::eNone;
}

// A new temporary folder, removed with everything in it when the object goes.
class ScratchFolder {
public:
    // An empty path stands for a folder that could not be made; valid() reports it and the
    // destructor then deletes nothing.
    ScratchFolder() : m_path(awOS::createTmpDirectory(L"recording").path()) {}
    ~ScratchFolder()
    {
        if (m_path.length() != 0) {
            awOS::File folder(m_path);
            (void)folder.deleteSelf(awOS::File::eDeleteRecursive); // nothing more to do if it stays
        }
    }
    // A copy would delete the same folder a second time, perhaps while the other object still uses
    // it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool valid() const { return m_path.length() != 0; }
    awString::IString file(const awString::IString& name) const { return awOS::Filename::join(m_path, name); }
    const awString::IString& path() const { return m_path; }

private:
    awString::IString m_path;
};

bool readPlain(const awString::IString& path)
{
    awActionXMLDataFile file(path);
    if (!file.read())
        return false;
    awPlaybackManager* manager = awPlaybackManager::instance();
    // The start and stop calls bracket only the installing; a failed parse has returned above with
    // no load begun.
    manager->startLoadFromFile();
    awActionList list;
    // This empties the file object's own list, so its destructor does not delete the actions
    // handed to the manager.
    file.takeActions(list);
    manager->setActions(list);
    manager->setRecordedDuration(file.duration());
    manager->stopLoadFromFile();
    return true;
}

bool writePlain(const awString::IString& path)
{
    awPlaybackManager* manager = awPlaybackManager::instance();
    awActionXMLDataFile file(path);
    // The action list does not carry the duration, so it has to be set before write() puts it into
    // the XML.
    file.setDuration(manager->recordedDuration());
    return file.write(manager->getActions());
}

// The values of the path attributes in the recording's text (image attachments), entities of
// the five predefined kinds replaced.
std::set<std::string> namedAttachments(const std::string& xml)
{
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::set<std::string> names;
    // Each occurrence of the four letters is tried, attribute or not, and passed over unless an
    // equals sign and a quoted value follow. A stray name has no effect unless the package also
    // holds an entry of that name.
    for (std::size_t at = xml.find("path"); at != std::string::npos; at = xml.find("path", at + 4)) {
        std::size_t p = at + 4;
        while (p < xml.size() && std::isspace(static_cast<unsigned char>(xml[p])))
            ++p;
        if (p >= xml.size() || xml[p] != '=')
            continue;
        ++p;
        while (p < xml.size() && std::isspace(static_cast<unsigned char>(xml[p])))
            ++p;
        if (p >= xml.size() || (xml[p] != '"' && xml[p] != '\''))
            continue;
        // The value ends at the same kind of quote that opened it, so the other kind may stand
        // inside.
        const std::size_t end = xml.find(xml[p], p + 1);
        if (end == std::string::npos)
            break;
        std::string name;
        for (std::size_t i = p + 1; i < end;) {
            bool replaced = false;
            for (const auto& [entity, c] : kEntities)
                if (xml.compare(i, std::strlen(entity), entity) == 0) {
                    name += c;
                    // Steps over the whole entity, so its result is not read again: &amp;lt;
                    // becomes &lt; and not a less-than sign.
                    i += std::strlen(entity);
                    replaced = true;
                    break;
                }
            if (!replaced)
                name += xml[i++];
        }
        names.insert(name);
    }
    return names;
}

// Unpacks only the recording and the attachments it names: a package may hold anything else,
// and its listed sizes are checked against the package's own before anything is unpacked
// (awZIPFile).
bool readPackage(const awString::IString& path)
{
    ScratchFolder scratch;
    if (!scratch.valid())
        return false;
    std::unique_ptr<awZIPFile> archive(awZIPFile::createInstance(path));
    // The recording comes out first because the names of the attachments to unpack are found in
    // its text.
    if (!archive || !archive->extractFileTo(awString::IString(kPackagedName), scratch.path()))
        return false;
    std::vector<awZIPFile::Entry> entries;
    if (!awZIPFile::listEntries(path, entries))
        return false;
    std::ifstream in(scratch.file(kPackagedName).asUTF8(), std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::set<std::string> named = namedAttachments(xml);
    std::vector<awString::IString> attachments;
    // The recording is left out as already unpacked. A named attachment that the package lacks is
    // not an error at this point, since the loop runs over the entries and not over the names.
    for (const awZIPFile::Entry& entry : entries)
        if (named.count(entry.name) && entry.name != awString::IString(kPackagedName).asUTF8())
            attachments.emplace_back(entry.name.c_str(), awString::eUTF8);
    if (!attachments.empty() && !archive->extractEntriesTo(attachments, scratch.path()))
        return false;
    return readPlain(scratch.file(kPackagedName));
}

// The package is built beside the files in the scratch folder and copied over the target only
// when complete, so a failed save leaves an older package whole and a new one never keeps
// entries of an old one.
bool writePackage(const awString::IString& path)
{
    ScratchFolder scratch;
    if (!scratch.valid())
        return false;
    if (!writePlain(scratch.file(kPackagedName)))
        return false;

    // The list is taken before the archive is created in the same folder, so the package is not
    // packed into itself.
    std::vector<awString::IString> files;
    for (awOS::DirectoryIterator it(scratch.path()); it.valid(); it.next()) {
        // The scratch folder itself must be passed over before the directory test, which would
        // prune it and with it the files to pack.
        if (it.getName() == scratch.path())
            continue;
        if (it.onDirectory()) {
            it.prune();
            continue;
        }
        if (it.onFile())
            files.push_back(it.getName());
    }
    const awString::IString built = scratch.file(L"package.zip.part");
    std::unique_ptr<awZIPFile> archive(awZIPFile::createInstance(built));
    if (!archive || !archive->create())
        return false;
    bool ok = true;
    for (const awString::IString& file : files)
        if (!(ok = archive->addFile(file)))
            break;
    // close() stands first so that it runs even after a failed addFile. Its own failure counts
    // too, and the copy below waits for a finished archive.
    ok = archive->close() && ok;
    if (!ok)
        return false;
    return awOS::fileCopy(awOS::Filename(built), awOS::Filename(path), true).code() == 0;
}

} // namespace

awActionIO* awActionIO::instance()
{
    static awActionIO io;
    return &io;
}

bool awActionIO::loadActionsFromFile(const awString::IString& path)
{
    switch (kindOfPath(path)) {
    case RecordingKind::ePlain:
        return readPlain(path);
    case RecordingKind::ePackage:
        return readPackage(path);
    case RecordingKind::eNone:
        break;
    }
    return false;
}

bool awActionIO::saveActionsToFile(const awString::IString& path)
{
    switch (kindOfPath(path)) {
    case RecordingKind::ePlain:
        return writePlain(path);
    case RecordingKind::ePackage:
        return writePackage(path);
    case RecordingKind::eNone:
        break;
    }
    return false;
}
