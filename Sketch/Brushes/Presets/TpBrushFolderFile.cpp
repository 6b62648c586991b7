/*
 * Finds files directly inside a brush folder, creates such folders, and provides a scratch folder
 * that is cleared and removed on destruction. find tries the exact name first and then compares
 * the folder's own entries without regard to case; it leaves a path in file even when it returns
 * false. Results of creating and deleting are ignored, so callers aren't told of failures there.
 */
#include "TpBrushFolderFile.h"

#include "awOSDirectoryIterator.h"
#include "awOSFileUtils.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace TpBrushFolderFile {

// Refusing slashes and the two dot names keeps folder plus name inside the folder.
bool isPlainFileName(const awString::IString& name)
{
    if (name.length() == 0 || name.find(L'/') != awString::IString::npos)
        return false;
    return name.compare(awString::IString(L".")) != 0 && name.compare(awString::IString(L"..")) != 0;
}

void makeFolder(const awString::IString& folder)
{
    if (folder.length() != 0 && !awOS::doesFileExist(awOS::Filename(folder)))
        (void)awOS::Filename(folder).makeDir();
}

bool find(const awString::IString& folder, const awString::IString& name, awOS::Filename& file)
{
    file = awOS::Filename(folder, name);
    if (folder.length() == 0 || !isPlainFileName(name))
        return false;
    if (awOS::doesFileExist(file))
        return true;
    const awOS::Filename root(folder);
    for (awOS::DirectoryIterator it(root.path()); it.valid(); it.next()) {
        const awOS::Filename entry(it.getName());
        // This must come before the directory check, as pruning the folder itself would skip its
        // children.
        if (entry.path().compare(root.path()) == 0)
            continue; // the folder itself: its children come next
        if (it.onDirectory())
            it.prune();
        else if (it.onFile() && entry.basename().compareNoCase(name) == 0) {
            file = entry;
            return true;
        }
    }
    file = awOS::Filename(folder, name);
    return false;
}

ScratchFolder::ScratchFolder() : m_folder(awOS::createTmpDirectory(L"vqBrushes")) {}

ScratchFolder::~ScratchFolder()
{
    if (m_folder.isEmpty())
        return;
    // Breadth-first: files as they come, folders afterwards from the deepest up.
    std::vector<std::string> folders;
    for (awOS::DirectoryIterator it(m_folder.path()); it.valid(); it.next()) {
        if (it.onFile())
            (void)awOS::fileDelete(awOS::Filename(it.getName()));
        else if (it.onDirectory())
            folders.emplace_back(it.getName().asUTF8());
    }
    // rmdir removes only empty folders, so children have to go before their parents.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        ::rmdir(folder->c_str());
    ::rmdir(m_folder.path().asUTF8());
}

} // namespace TpBrushFolderFile
