/*
 * Answers each question from the environment, the user-dirs file and the disk at the moment of the
 * call; no result is kept between calls. A folder lookup walks down a chain: the configured path,
 * then a fixed name in the home folder, then the home folder itself. The first two must exist as
 * folders to be taken. The last is returned unchecked, so callers can get an empty string when no
 * home is known.
 */
#include "awXdgFileSystemManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

namespace {

bool isFolder(const std::string& path)
{
    // The error code overload turns a missing or unreachable path into false instead of an
    // exception.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

awString::IString wide(const std::string& text)
{
    return awString::IString(text.c_str(), awString::eUTF8);
}

} // namespace

std::string awXdgFileSystemManager::sHomeDirectory()
{
    // A HOME that is set but empty counts as unset, and the password database is asked.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

std::string awXdgFileSystemManager::sUserDirFromConfig(const char* key)
{
    const std::string home = sHomeDirectory();
    std::string config;
    // A relative XDG_CONFIG_HOME is ignored, as if it were unset.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        config = xdg;
    else if (!home.empty())
        config = home + "/.config";
    else
        return {};
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string_view wanted(key);
    std::string value;
    while (std::getline(in, line)) {
        // Lines look like XDG_PICTURES_DIR="$HOME/Pictures"; the last one of a key wins.
        std::string_view v(line);
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
            v.remove_prefix(1);
        // The '=' must follow the key directly, so a longer key that merely starts with this one
        // is not taken. The size test comes first to keep the index in range.
        if (v.substr(0, wanted.size()) != wanted || v.size() <= wanted.size() || v[wanted.size()] != '=')
            continue;
        v.remove_prefix(wanted.size() + 1);
        if (v.size() < 2 || v.front() != '"')
            continue;
        const std::size_t close = v.find('"', 1);
        if (close == std::string_view::npos)
            continue;
        std::string_view path = v.substr(1, close - 1);
        std::string expanded;
        // With home "/home/u", the value "$HOME/Pictures" leaves "/Pictures" in path and becomes
        // "/home/u/Pictures".
        if (path.substr(0, 5) == "$HOME") {
            expanded = home;
            path.remove_prefix(5);
        } else if (path.empty() || path.front() != '/') {
            continue; // only absolute paths or paths below $HOME are valid
        }
        expanded.append(path);
        value = expanded;
    }
    return value;
}

awString::IString awXdgFileSystemManager::userFolder(const char* key, const char* fallbackName)
{
    if (const std::string configured = sUserDirFromConfig(key); isFolder(configured))
        return wide(configured);
    const std::string home = sHomeDirectory();
    // With an empty home the name would be "/Documents" at the root of the disk, hence the test of
    // home.
    if (const std::string named = home + "/" + fallbackName; !home.empty() && isFolder(named))
        return wide(named);
    return wide(home);
}

awString::IString awXdgFileSystemManager::defaultUserDocumentsDirectory()
{
    return userFolder("XDG_DOCUMENTS_DIR", "Documents");
}

awString::IString awXdgFileSystemManager::defaultUserPicturesDirectory()
{
    return userFolder("XDG_PICTURES_DIR", "Pictures");
}

awString::IString awXdgFileSystemManager::defaultUserCachesDirectory()
{
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/' && isFolder(xdg))
        return wide(xdg);
    const std::string home = sHomeDirectory();
    if (const std::string cache = home + "/.cache"; !home.empty() && isFolder(cache))
        return wide(cache);
    return wide(home);
}

bool awXdgFileSystemManager::getFilesForDirectory(const awString::IString& folder, std::list<awOS::Filename>& files)
{
    files.clear();
    std::error_code ec;
    std::filesystem::directory_iterator it(std::filesystem::path(folder.asUTF8()), ec);
    if (ec)
        return false;
    // The error code above covers only the opening; stepping the iterator in this loop can still
    // throw.
    try {
        for (const std::filesystem::directory_entry& entry : it) {
            std::error_code typeError;
            // Links to regular files count as files: on Linux that is how pictures are shared.
            if (!entry.is_regular_file(typeError))
                continue;
            files.emplace_back(folder, wide(entry.path().filename().string()));
        }
    } catch (const std::filesystem::filesystem_error&) {
        // A folder that stops being readable while listed gives what was listed so far.
    }
    return true;
}

bool awXdgFileSystemManager::isFileReadOnly(const awOS::Filename& file)
{
    // access also fails for a file that does not exist, so such a file is reported as read-only.
    return access(file.path().asUTF8(), W_OK) != 0;
}
