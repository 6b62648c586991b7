#include "awPersistentDataIO.h"

#include "awDebugOutput.h"
#include "awOSFile.h"
#include "awPersistentDataContentHandler.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

const wchar_t* const awPersistentDataIO::sm_nameTag = L"name";
const wchar_t* const awPersistentDataIO::sm_valueTag = L"value";
const wchar_t* const awPersistentDataIO::sm_defaultTag = L"default";

awPersistentDataContentHandler::awPersistentDataContentHandler() = default;
awPersistentDataContentHandler::~awPersistentDataContentHandler() = default;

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
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !home[0])
        return awOS::Filename();
    return awOS::Filename(awString::IString(home, awString::eUTF8), awString::IString(L".local/share"));
}

bool awPersistentDataIO::setLocation(const awOS::Filename& folder)
{
    const awOS::Filename base = sUserDataFolder();
    if (base.isEmpty())
        return false;
    {
        awOS::File baseFolder(base);
        if (baseFolder.makeDirectoryAll().failed())
            return false;
    }
    ourSetLocation(awOS::Filename(base, folder));
    awOS::File target(awOS::Filename(fileName.dirname()));
    return target.makeDirectoryAll().code() == 0;
}

void awPersistentDataIO::ourSetLocation(const awOS::Filename& folder)
{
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
