#ifndef AW_OS_FILEUTILS_H
#define AW_OS_FILEUTILS_H

#include "awOSFilename.h"
#include "awStringIString.h"
#include "awUtilError.h"

namespace awOS {

// Removes the file (unlink). 1 with the system's reason on failure.
[[nodiscard]] awUtil::Error fileDelete(const Filename& path);

// Copies the bytes of a regular file. Its own codes, with the paths in the messages:
//   1 "Can't open %s for reading" (from), "Can't create %s" (to),
//     "Error reading file %s." (from), "Error writing file %s." (to)
//   2 the system's reason: from cannot be found
//   3 "File %s exists, and 'overwrite' flag is not specified." (to)
//   4 "Qualified destination file %s is a directory." (to)
//   5 "Can't copy %s to itself." (from; also through another name of the same file)
// A new target is made with 0666 before the process's mask and removed if the copy fails. An
// existing target is replaced only by a complete copy (written beside it, then renamed over it,
// keeping its permissions), so on any failure it is left as it was. Dates and attributes of
// from are not carried over.
[[nodiscard]] awUtil::Error fileCopy(const Filename& from, const Filename& to, bool overwrite);

// A file or a folder exists at path.
bool doesFileExist(const Filename& path);

// The folder named by TMPDIR (UTF-8), or "/tmp" when it is unset or empty.
Filename getTempDirectory();

// Makes a new, empty file in the temporary folder and returns its name: prefix (or "ASTMP" when
// null), ".", the process id, six unique characters, then "." and extension when extension is not
// empty ("/tmp/ASTMP.4711aB3xYz.rtf"). The file is created with permissions 0600 so that nobody
// can take the name first; callers open it for writing. An empty name when it cannot be made,
// or when prefix or extension holds a '/' (the file would land outside the temporary folder).
Filename createTmpFilename(awString::IString extension, const wchar_t* prefix = nullptr);

// Makes a new folder (permissions 0700) in the temporary folder, named like createTmpFilename
// without an extension, and returns its name; an empty name when it cannot be made or the
// prefix holds a '/'.
Filename createTmpDirectory(const wchar_t* prefix = nullptr);

} // namespace awOS

extern "C" {
// For callers outside the class library.
// A file or a folder exists at path.
bool awOS_DoesFileExistW(const wchar_t* path);
// A folder exists at path (read in the locale's multibyte encoding); false for a file.
bool awOS_DoesDirectoryExist(const char* path);
// Copies from onto to through awOS::File; 1 when the copy failed, 0 when it succeeded.
int awOS_CopyFileToW(const wchar_t* from, const wchar_t* to);
}

#endif
