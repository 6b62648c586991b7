#pragma once
// The cloud services on Linux: the platform has no document cloud, so none is supported and the
// file browser is offered no service (it takes the system's panels). The document-cloud service
// still exists for its preference, with a signed-out implementation (TpQtAppleCloudServiceImpl).
// Installed once by the program. Main thread.

#include "TpCloudServiceManager.h"

class TpQtCloudServiceManager final : public TpCloudServiceManager {
public:
    static bool isiCloudSupported() { return false; }
    aw::list<TpCloudService*> getSupportedCloudServices() override { return {}; }

    static TpQtCloudServiceManager& sTheOne();
    // Installs the one manager and the platform's document-cloud implementation.
    static void sInstall();
};
