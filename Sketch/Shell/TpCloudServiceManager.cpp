/*
 * Lookups go through one unowned pointer to the installed manager, with a function-local fallback,
 * so theOne() never returns null.
 */
#include "TpCloudServiceManager.h"

namespace {

class NoCloudServiceManager final : public TpCloudServiceManager {
public:
    aw::list<TpCloudService*> getSupportedCloudServices() override { return {}; }
};

TpCloudServiceManager* s_cloudServiceManager = nullptr;

} // namespace

TpCloudServiceManager* TpCloudServiceManager::theOne()
{
    if (s_cloudServiceManager != nullptr)
        return s_cloudServiceManager;
    static NoCloudServiceManager none;
    return &none;
}

void TpCloudServiceManager::sInstall(TpCloudServiceManager* manager) { s_cloudServiceManager = manager; }

TpCloudServiceManager::~TpCloudServiceManager()
{
    // Destroying a manager that was already replaced must leave its successor installed; without
    // this reset, theOne() would return a dangling pointer.
    if (s_cloudServiceManager == this)
        s_cloudServiceManager = nullptr;
}

TpAppleCloudService* TpCloudServiceManager::getAppleCloudService()
{
    // Later calls return the same object, which dies with this manager.
    if (!m_appleService)
        m_appleService = std::make_unique<TpAppleCloudService>();
    return m_appleService.get();
}
