/*
 * Answers where the program and its user data lie and which build is running, from fixed strings
 * and the file system. The folder queries report failure as an empty string, so callers test for
 * that and need not catch file-system errors. The current manager is reached through _theOne,
 * while a function-local holder owns it.
 */
#include "TpVersionManager.h"

#include "TpAppVersion.h"
#include "awOSFilename.h"
#include "awPersistentDataIO.h"
#include "awUserPreference.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

const char kBuildDate[] = "2014 03 12 08 45";
const char kBuildChangeSet[] = "431101";
const char kCutIdentifier[] = "201403120846";

std::unique_ptr<TpVersionManager>& versionManagerHolder()
{
    static std::unique_ptr<TpVersionManager> holder;
    return holder;
}

bool versionFolderExists(const awString::IString& path)
{
    // The error_code overload does not throw for a missing or unreadable path; the answer is then
    // false.
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(path.asUTF8()), ec);
}

} // namespace

TpVersionManager* TpVersionManager::_theOne = nullptr;

TpVersionManager::TpVersionManager()
    : m_seenAutoUpdateNotification(awUserPreferenceBool::sCreate(L"Seen Auto Update Notification", false)),
      m_autoUpdateNotification(awUserPreferenceBool::sCreate(L"Auto Update Notification", false))
{
}

TpVersionManager::~TpVersionManager()
{
    // Only the installed manager clears the pointer; destroying another instance leaves the
    // installed one reachable.
    if (_theOne == this)
        _theOne = nullptr;
}

awString::IString TpVersionManager::programFolder()
{
    std::error_code ec;
    // On Linux this link names the running executable, so the result does not depend on the
    // working directory: /opt/app/bin/prog gives /opt/app/bin.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return awString::IString(exe.parent_path().string().c_str(), awString::eUTF8);
}

awString::IString TpVersionManager::webLinkPath() const
{
    const awString::IString folder = programFolder();
    if (folder.length() == 0)
        return {};
    const awString::IString resources = awOS::Filename::join(folder, L"resources");
    return versionFolderExists(resources) ? resources : awString::IString();
}

awString::IString TpVersionManager::preferenceFullPath(const awString::IString& relative) const
{
    const awOS::Filename data = awPersistentDataIO::sUserDataFolder();
    if (data.isEmpty())
        return {};
    if (relative.length() == 0)
        return data.path();
    return awOS::Filename::join(data.path(), relative);
}

awString::IString TpVersionManager::buildId() const { return awString::IString(kBuildChangeSet, awString::eUTF8); }
awString::IString TpVersionManager::cutIdentifier() const { return awString::IString(kCutIdentifier, awString::eUTF8); }
awString::IString TpVersionManager::buildDate() const { return awString::IString(kBuildDate, awString::eUTF8); }
awString::IString TpVersionManager::productPath() const { return TpAppVersion::currentVersion()->preferencePath(); }

awString::IString TpVersionManager::consoleVersionString() const
{
    // With the constants above the line reads "Velloquine Pro 6.2.5.0000 2014 03 12 08 45 (Build
    // 431101)", with a line end before and after.
    awString::IString text = L"\n";
    text += productName();
    text += L" 6.2.5.0000 ";
    text += buildDate();
    text += L" (Build ";
    text += buildId();
    text += L")\n";
    return text;
}

void TpVersionManager::makeMeTheOne()
{
    // A manager installed earlier, such as a platform subclass, is kept.
    if (!_theOne)
        installManager(new TpVersionManager);
}

void TpVersionManager::installManager(TpVersionManager* manager)
{
    // The holder deletes the previous manager here, and its destructor sets _theOne to null; the
    // next line then points it at the new one. The manager must have been made with new, since the
    // holder deletes it.
    versionManagerHolder().reset(manager);
    _theOne = manager;
}
