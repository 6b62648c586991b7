/*
 * Answers the sandbox queries from the user's ordinary caches folder and rebases file names into
 * it.
 */
#include "TpQtSandboxService.h"

#include "awFileSystemManager.h"
#include "awQtString.h"

#include <QFileInfo>

awString::IString TpQtSandboxService::getSandboxCachesDirectory()
{
    return awFileSystemManager::makeMeTheOne()->defaultUserCachesDirectory();
}

awString::IString TpQtSandboxService::convertFileNameInSandBoxCachesDir(const awString::IString& path)
{
    // Only the last path component is kept, so /a/b/c.png becomes c.png directly inside the caches
    // folder.
    const QString name = QFileInfo(awQtString::fromIString(path)).fileName();
    return awQtString::toIString(awQtString::fromIString(getSandboxCachesDirectory()) + QLatin1Char('/') + name);
}

void TpQtSandboxService::makeMeTheOne()
{
    static TpQtSandboxService service;
    install(&service);
}
