#pragma once
// Finds a file named by a user or an imported file in one folder: the exact name first, then the
// same name ignoring case (files made elsewhere often differ in case only). Only a plain file
// name counts: a name holding a folder separator or a ".." step finds nothing.

#include "awOSFilename.h"
#include "awStringIString.h"

namespace TpBrushFolderFile {

// The file of name in folder; false, with file the exact-name path, when there is none.
bool find(const awString::IString& folder, const awString::IString& name, awOS::Filename& file);
// name is a plain file name: not empty, no '/', not "." or "..".
bool isPlainFileName(const awString::IString& name);
// Makes folder when missing; a failure shows at the first write into it, which reports it.
void makeFolder(const awString::IString& folder);

// A private temporary folder (awOS::createTmpDirectory), removed with everything in it when the
// scope ends.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    bool ok() const { return !m_folder.isEmpty(); }
    const awString::IString& path() const { return m_folder.path(); }

private:
    awOS::Filename m_folder;
};

} // namespace TpBrushFolderFile
