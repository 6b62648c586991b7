#pragma once
// The file system manager of a freedesktop system: folders listed with std::filesystem, the
// documents and pictures folders from the XDG user-dirs file, caches from $XDG_CACHE_HOME, and
// write access from access(2). There are no type or creator codes to set.

#include "awFileSystemManager.h"

#include <string>

class awXdgFileSystemManager : public awFileSystemManager {
public:
    bool getFilesForDirectory(const awString::IString& folder, std::list<awOS::Filename>& files) override;
    // XDG_DOCUMENTS_DIR of the user-dirs file when it names a folder, else "Documents" in the home
    // folder when that is one, else the home folder.
    awString::IString defaultUserDocumentsDirectory() override;
    // The same with XDG_PICTURES_DIR and "Pictures".
    awString::IString defaultUserPicturesDirectory() override;
    // $XDG_CACHE_HOME when absolute and a folder, else ~/.cache when a folder, else the home folder.
    awString::IString defaultUserCachesDirectory() override;
    bool isFileReadOnly(const awOS::Filename& file) override;

    // The user's home folder: $HOME, else the password database's; empty when neither is known.
    static std::string sHomeDirectory();
    // The value of key ("XDG_PICTURES_DIR") in the user-dirs file ($XDG_CONFIG_HOME, else
    // ~/.config, then "user-dirs.dirs"), with "$HOME" expanded; empty when absent.
    static std::string sUserDirFromConfig(const char* key);

private:
    static awString::IString userFolder(const char* key, const char* fallbackName);
};
