#pragma once
// The file-system questions of the document and file commands that depend on the platform: the
// regular files of a folder, the user's documents, pictures and caches folders, whether a file may
// be written, and marking a file as the application's. The portable base holds the rules that do
// not: the order a person expects of file names (img2 before img10) and the name of the next
// automatic save of a drawing. One instance per process (makeMeTheOne); no state, no locks.

#include "awOSFilename.h"
#include "awStringIString.h"

#include <list>

class awFileSystemManager {
public:
    virtual ~awFileSystemManager() = default;

    // Empties files and appends the regular files directly inside folder (unsorted). False when
    // the folder cannot be listed; true for an empty one.
    virtual bool getFilesForDirectory(const awString::IString& folder, std::list<awOS::Filename>& files) = 0;
    virtual awString::IString defaultUserDocumentsDirectory() = 0;
    virtual awString::IString defaultUserPicturesDirectory() = 0;
    // Empty when no folder is known at all.
    virtual awString::IString defaultUserCachesDirectory() = 0;
    // The platform's "this file belongs to the application" mark; the base has none.
    virtual bool associateFileWithApplicationIfApplicable(const awString::IString& path);
    // True when the file may not be written, which includes a path that does not exist.
    virtual bool isFileReadOnly(const awOS::Filename& file) = 0;

    // Logical order of the base names, then the folders ignoring case: negative, 0 or positive.
    static int compareFileNames(const awOS::Filename& a, const awOS::Filename& b);
    // Stable sort by compareFileNames.
    static void sortFileNameList(std::list<awOS::Filename>& files);
    // The next name of a numbered series in folder: the trailing number of name's trunk plus one
    // (1 without one), as wide as the old number at least ("Sketch007.tif" -> "Sketch008.tif",
    // "Sketch9.tif" -> "Sketch10.tif", "Sketch.tif" -> "Sketch1.tif"), with suffix in place of
    // the name's own suffix when suffix is not empty. With checkExisting the number goes on up
    // while a file of that name (ignoring case) is in the folder. Empty for an empty name or base
    // name.
    awString::IString generateAutoSaveFileName(const awString::IString& folder, const awString::IString& name,
                                               const awString::IString& suffix, bool checkExisting);

    // The one instance (made on first use, destroyed at process exit).
    static awFileSystemManager* makeMeTheOne();
    static awFileSystemManager* _theOne;
};

namespace awOS {
// The order a person expects: letters compared by their lower-case forms, a run of decimal digits
// compared as one number (007 equals 7, 2 before 10), a digit before any other character.
struct FileNameLessLogical {
    bool operator()(const Filename& a, const Filename& b) const
    {
        return awFileSystemManager::compareFileNames(a, b) < 0;
    }
    // -1, 0 or 1.
    static int compareStrings(const awString::IString& lhs, const awString::IString& rhs);
};
} // namespace awOS
