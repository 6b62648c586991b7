/*
 * Chooses which manager _theOne points to, preferring an installed one over a built-in portable
 * one, and rewrites picture names for high-resolution screens.
 */
#include "awResourceManager.h"

#include "awFolderResourceManager.h"
#include "awOSFilename.h"

awResourceManager* awResourceManager::_theOne = nullptr;

namespace {
awResourceManager* sPlatformManager = nullptr;
}

awResourceManager::~awResourceManager() = default;

// Only records the pointer: _theOne keeps its old value until makeMeTheOne() runs again.
void awResourceManager::installPlatformManager(awResourceManager* manager) { sPlatformManager = manager; }

void awResourceManager::makeMeTheOne()
{
    if (sPlatformManager) {
        _theOne = sPlatformManager;
        return;
    }
    static awFolderResourceManager portable;
    _theOne = &portable;
}

void updateImageName(EHDMode mode, awString::IString& name)
{
    if (mode != eHighResolution)
        return;
    const awOS::Filename file(name);
    awString::IString leaf = file.baseTrunk();
    leaf.append(L"@2x.");
    leaf.append(file.baseSuffix());
    name = awOS::Filename::join(file.dirname(), leaf);
}
