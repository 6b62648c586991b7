#pragma once
// Owns the cloud services: the platform's document cloud (made on first request) and the
// maker's own service (there is none). The platform installs its manager, which says which
// services the file browser may offer; this platform offers none, so the file browser always
// takes the system's panels. Main thread.

#include "TpAppleCloudService.h"
#include "awList.h"

#include <memory>

class TpCloudServiceManager {
public:
    // The installed manager, else one that offers no service.
    static TpCloudServiceManager* theOne();
    // Not owned; null goes back to the manager without services.
    static void sInstall(TpCloudServiceManager* manager);

    virtual ~TpCloudServiceManager();
    TpCloudServiceManager(const TpCloudServiceManager&) = delete;
    TpCloudServiceManager& operator=(const TpCloudServiceManager&) = delete;

    TpAppleCloudService* getAppleCloudService();
    TpCloudService* getVrnhCloudService() { return m_vrnhService.get(); }
    virtual aw::list<TpCloudService*> getSupportedCloudServices() = 0;

protected:
    TpCloudServiceManager() = default;

private:
    std::unique_ptr<TpCloudService> m_vrnhService;
    std::unique_ptr<TpAppleCloudService> m_appleService;
};
