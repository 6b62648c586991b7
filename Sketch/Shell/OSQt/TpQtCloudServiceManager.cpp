/*
 * Installs the maker of the document-cloud implementation, then the one manager, which is made on
 * first use.
 */
#include "TpQtCloudServiceManager.h"

#include "TpQtAppleCloudServiceImpl.h"

TpQtCloudServiceManager& TpQtCloudServiceManager::sTheOne()
{
    static TpQtCloudServiceManager manager;
    return manager;
}

void TpQtCloudServiceManager::sInstall()
{
    TpAppleCloudServiceImpl::sInstallMaker(&TpQtAppleCloudServiceImpl::sMake);
    TpCloudServiceManager::sInstall(&sTheOne());
}
