#pragma once
// Whether the application runs in a sandbox, and where its caches are. On this platform it never
// does: the default answers are "not supported" and "not available", so every caller takes its
// local path. The platform layer installs its subclass (TpQtSandboxService) through _theOne;
// callers that find _theOne null call makeMeTheOne(), which keeps a portable one. Tests install a
// subclass to take the sandboxed paths. Main thread only.

#include "awStringIString.h"

class TpSandboxService {
public:
    virtual ~TpSandboxService();

    virtual bool isSandboxServiceSupported() { return false; }
    virtual bool isSandboxServiceAvailable() { return isSandboxServiceSupported(); }
    // The user's caches folder; empty when none is known (the portable service knows none).
    virtual awString::IString getSandboxCachesDirectory() { return awString::IString(); }
    // The caches folder, "/" and the last component of path.
    virtual awString::IString convertFileNameInSandBoxCachesDir(const awString::IString& path);

    // Sets _theOne to the portable service when none is installed.
    static void makeMeTheOne();
    // Installs service (not owned; it must outlive every use); null removes it.
    static void install(TpSandboxService* service);
    // Whether the installed service (made first when needed) answers available.
    static bool sIsAvailable();
    static TpSandboxService* _theOne;
};
