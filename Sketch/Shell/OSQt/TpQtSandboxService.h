#pragma once
// Whether the application runs in a sandbox, and where its caches are. It never does here: the
// service is neither supported nor available, and its caches folder is the user's own, as the
// file system manager gives it. Main thread.

#include "awStringIString.h"

class TpQtSandboxService {
public:
    virtual ~TpQtSandboxService() = default;

    virtual bool isSandboxServiceSupported() { return false; }
    virtual bool isSandboxServiceAvailable() { return isSandboxServiceSupported(); }
    // The user's caches folder (awFileSystemManager); empty when none is known.
    virtual awString::IString getSandboxCachesDirectory();
    // The caches folder, "/" and the last component of path.
    virtual awString::IString convertFileNameInSandBoxCachesDir(const awString::IString& path);
};
