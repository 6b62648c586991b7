#pragma once

#include "awOSFilename.h"

#include <vector>

class awPersistentDataMap;

namespace awDebugTools {
class awDebugOutput;
}

// Base of one user-data file: where it lives and how a map is written to and read from it.
// The files live in the user's data folder ($XDG_DATA_HOME, else ~/.local/share) below the
// relative folder the application gives to setLocation. A file object is made, located, used
// once and destroyed, on the main thread.
class awPersistentDataIO {
public:
    // Attribute names shared by the files' elements.
    static const wchar_t* const sm_nameTag;      // "name"
    static const wchar_t* const sm_valueTag;     // "value"
    static const wchar_t* const sm_defaultTag;   // "default"

    awPersistentDataIO();
    virtual ~awPersistentDataIO();

    // Moves the file into the user's data folder joined with folder (which may hold several
    // components) and creates every missing level. True when the folder exists afterwards;
    // false, with the path unchanged, when the user's data folder cannot be found or made.
    virtual bool setLocation(const awOS::Filename& folder);
    // True when the whole file was written and put in place; the old file stays whole otherwise.
    virtual bool write(const awPersistentDataMap& map) const = 0;
    // True when the file was read completely.
    virtual bool read(awPersistentDataMap& map) const = 0;

    // The file goes into folder (absolute) under its current base name.
    void ourSetLocation(const awOS::Filename& folder);
    // Keeps the folder and replaces the base name (another file of the same format).
    void testSetFilename(const awOS::Filename& name);
    // The full path of the file.
    const awOS::Filename& testPath() const { return fileName; }

    // The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
    // Empty when no home folder is known. Not created here.
    static awOS::Filename sUserDataFolder();
    // The notices of damaged user-data files moved aside since the last call (keepDamagedAside),
    // oldest first, each naming the file, the cause and where the file went; the application
    // shows each once. Main thread.
    static std::vector<awString::IString> sTakeNotices();

    // Whether this file was found unreadable and could not be moved aside in this process: it is
    // left as it is until the program starts again, and nothing may write it (the application's
    // stores refuse it).
    bool leftAlone() const;

    // The persistence files' debug channel "persistentData" (log "persistentData.dbg"), made on
    // first use and switched off.
    static awDebugTools::awDebugOutput& sIOTrace();

protected:
    // The file exists and was found damaged, of a version not read, or not a regular file (cause
    // says which, as "the file is damaged"): it is moved aside to the first free name of
    // "<name>.bad", "<name>.bad-2", ... (awOS::moveAsideToFreeName: never over anything, so an
    // older copy stays), so that the next write cannot replace what the person may still want,
    // and a notice for sTakeNotices names both files and the cause. True when the file was moved;
    // otherwise the file is left alone (leftAlone) and the notice says so.
    bool keepDamagedAside(const awString::IString& cause) const;
    // Why the file cannot be read as a regular file ("it is a FIFO", ...); empty for a regular or
    // missing file. A reader that gets a cause moves the file aside with it instead of reading.
    awString::IString nonRegularCause() const;

    awOS::Filename fileName;
};
