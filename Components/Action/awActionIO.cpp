#include "awActionIO.h"

#include "awActionXMLDataFile.h"
#include "awOSDirectoryIterator.h"
#include "awOSFile.h"
#include "awOSFileUtils.h"
#include "awOSFilename.h"
#include "awPlaybackManager.h"
#include "awZIPFile.h"

#include <memory>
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
    ScratchFolder() : m_path(awOS::createTmpDirectory(L"recording").path()) {}
    ~ScratchFolder()
    {
        if (m_path.length() != 0) {
            awOS::File folder(m_path);
            (void)folder.deleteSelf(awOS::File::eDeleteRecursive); // nothing more to do if it stays
        }
    }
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
    manager->startLoadFromFile();
    awActionList list;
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
    file.setDuration(manager->recordedDuration());
    return file.write(manager->getActions());
}

bool readPackage(const awString::IString& path)
{
    ScratchFolder scratch;
    if (!scratch.valid())
        return false;
    std::unique_ptr<awZIPFile> archive(awZIPFile::createInstance(path));
    if (!archive || !archive->extractFilesTo(scratch.path()))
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

    std::vector<awString::IString> files;
    for (awOS::DirectoryIterator it(scratch.path()); it.valid(); it.next()) {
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
