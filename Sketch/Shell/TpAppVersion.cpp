/*
 * Builds the relative user-data path from company, product and version, and holds the one product
 * descriptor as a function-local static, which callers must not delete.
 */
#include "TpAppVersion.h"

#include "TpVersionManager.h"
#include "awOSFilename.h"

TpAppVersion* TpAppVersion::currentVersion()
{
    static TpAppVersionPro product;
    return &product;
}

awString::IString TpAppVersionPro::preferencePath() const
{
    awString::IString path = TpVersionManager::companyName();
    path.append(awOS::Filename::separator());
    path += productNameForPrefPath();
    path.append(awOS::Filename::separator());
    path += productVersion();
    return path;
}
