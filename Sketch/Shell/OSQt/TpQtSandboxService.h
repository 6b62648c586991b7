#pragma once
// The sandbox service of the Qt application: never sandboxed, its caches folder the user's own,
// as the file system manager gives it. Main thread.

#include "TpSandboxService.h"

class TpQtSandboxService : public TpSandboxService {
public:
    // The user's caches folder (awFileSystemManager); empty when none is known.
    awString::IString getSandboxCachesDirectory() override;
    awString::IString convertFileNameInSandBoxCachesDir(const awString::IString& path) override;

    // Installs the Qt service (a function-local object) as TpSandboxService::_theOne.
    static void makeMeTheOne();
};
