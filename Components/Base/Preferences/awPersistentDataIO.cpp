/*
 * Works out where a user-data file lives and deals with one that cannot be read. The path in
 * fileName starts as a bare name; setLocation puts the user's data folder and the application's
 * folder in front of it and creates the missing levels. A reader that finds the file damaged calls
 * keepDamagedAside, which moves it away and queues a notice for sTakeNotices. If the move fails,
 * the path joins a process-wide set that leftAlone consults. The notices and that set are unlocked
 * statics, so they belong to the main thread.
 */
#include "awPersistentDataIO.h"

#include "awDebugOutput.h"
#include "awOSFile.h"
#include "awOSFileReplacement.h"
#include "awOSMoveAside.h"
#include "awPersistentDataContentHandler.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <pwd.h>
#include <unistd.h>

const wchar_t* const awPersistentDataIO::sm_nameTag = L"name";
const wchar_t* const awPersistentDataIO::sm_valueTag = L"value";
const wchar_t* const awPersistentDataIO::sm_defaultTag = L"default";

awPersistentDataContentHandler::awPersistentDataContentHandler() = default;
awPersistentDataContentHandler::~awPersistentDataContentHandler() = default;

// A bare name without a folder; setLocation and ourSetLocation keep it and change what stands in
// front.
awPersistentDataIO::awPersistentDataIO() : fileName(awString::IString(L"persistentData.xml"))
{
}

awPersistentDataIO::~awPersistentDataIO() = default;

awOS::Filename awPersistentDataIO::sUserDataFolder()
{
    // The XDG base directory rules: a relative XDG_DATA_HOME is invalid and ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return awOS::Filename(awString::IString(xdg, awString::eUTF8));
    // An empty HOME counts as unset, and the password database is asked for the real user's folder
    // instead.
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    // An empty name, not a relative one, so that setLocation can refuse; a relative path would put
    // files below the current directory.
    if (!home || !home[0])
        return awOS::Filename();
    return awOS::Filename(awString::IString(home, awString::eUTF8), awString::IString(L".local/share"));
}

bool awPersistentDataIO::setLocation(const awOS::Filename& folder)
{
    // Both checks on the base folder come before fileName changes, so a failure there leaves the
    // old path in place.
    const awOS::Filename base = sUserDataFolder();
    if (base.isEmpty())
        return false;
    {
        awOS::File baseFolder(base);
        if (baseFolder.makeDirectoryAll().failed())
            return false;
    }
    // With base "/home/u/.local/share" and folder "App/Prefs" the default file becomes
    // "/home/u/.local/share/App/Prefs/persistentData.xml".
    ourSetLocation(awOS::Filename(base, folder));
    awOS::File target(awOS::Filename(fileName.dirname()));
    return target.makeDirectoryAll().code() == 0;
}

void awPersistentDataIO::ourSetLocation(const awOS::Filename& folder)
{
    // Taken out first, because the assignment below overwrites the path it comes from.
    const awString::IString name = fileName.basename();
    fileName = awOS::Filename(folder.path(), name);
}

void awPersistentDataIO::testSetFilename(const awOS::Filename& name)
{
    const awString::IString folder = fileName.dirname();
    fileName = awOS::Filename(folder, name.path());
}

awDebugTools::awDebugOutput& awPersistentDataIO::sIOTrace()
{
    static awDebugTools::awDebugOutput trace("persistentData", "persistentData.dbg");
    return trace;
}

namespace {

std::vector<awString::IString>& persistentDataNotices()
{
    static std::vector<awString::IString> notices;
    return notices;
}

// The paths of the files found unreadable that could not be moved aside: never written again in
// this process.
std::set<std::string>& leftAloneFiles()
{
    // Kept outside the file object, which lives for a single use, so that a later object with the
    // same path still learns of the failure.
    static std::set<std::string> files;
    return files;
}

} // namespace

std::vector<awString::IString> awPersistentDataIO::sTakeNotices()
{
    std::vector<awString::IString> taken;
    // The swap empties the queue, so a notice is handed over once.
    taken.swap(persistentDataNotices());
    return taken;
}

awString::IString awPersistentDataIO::nonRegularCause() const
{
    const std::string cause = awOS::FileReplacement::sRefusal(fileName.path().asUTF8());
    return awString::IString(cause.c_str(), awString::eUTF8);
}

bool awPersistentDataIO::leftAlone() const { return leftAloneFiles().count(fileName.path().asUTF8()) != 0; }

bool awPersistentDataIO::keepDamagedAside(const awString::IString& cause) const
{
    const std::string path = fileName.path().asUTF8();
    int error = 0;
    // An empty result means that nothing was moved, and error then holds the reason.
    const std::string kept = awOS::moveAsideToFreeName(path, ".bad", &error);
    awString::IString notice(L"Cannot read \"");
    notice.append(fileName.path());
    notice.append(L"\": ");
    notice.append(cause);
    if (!kept.empty()) {
        // A successful move lifts an earlier ban: the path is free again, so a new file may be
        // written there.
        leftAloneFiles().erase(path);
        notice.append(L"; it was kept as \"");
        notice.append(awString::IString(kept.c_str(), awString::eUTF8));
        notice.append(L"\" and the defaults are used.");
    } else {
        // Nothing may write over what the person may still want: the file stays as it is.
        leftAloneFiles().insert(path);
        // EEXIST means that no free name was left. For "/d/p.xml" the notice then names the range
        // from "/d/p.xml.bad" up to the last numbered name; other errors use the system's own
        // text.
        const std::string why = error == EEXIST ? "\"" + path + ".bad\" to \"" + path + ".bad-" +
                                                      std::to_string(awOS::kMoveAsideNames) + "\" are all taken"
                                                : std::string(std::strerror(error));
        notice.append(L"; it could not be moved aside (");
        notice.append(awString::IString(why.c_str(), awString::eUTF8));
        notice.append(L"), so it is left as it is: the defaults are used and nothing is written over it until the "
                      L"next start.");
    }
    // A start reads a handful of files; a reader driven many times over (a fuzz target) must not
    // pile notices up.
    if (persistentDataNotices().size() < 16)
        persistentDataNotices().push_back(notice);
    return !kept.empty();
}
