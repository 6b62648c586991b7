/*
 * Passes the cloud calls on to a platform implementation and keeps the storage preference beside
 * it. The implementation is picked once, in the constructor, so a maker installed later has no
 * effect on an existing service. The preference does not depend on being signed in.
 */
#include "TpAppleCloudService.h"

#include "awUserPreference.h"

namespace {

// The general group of a preference reset.
constexpr awPersistentData::PrefResetType kAppleCloudResetGeneral = 8;

} // namespace

const wchar_t* const TpAppleCloudService::sm_enableCloudStorageKey = L"Default file location is icloud";

// sCreate gives a pointer to the preference's value, which enableCloudStorage and
// setEnableCloudStorage read and write directly, with no copy to keep in step.
TpAppleCloudService::TpAppleCloudService()
    : m_impl(TpAppleCloudServiceImpl::createInstance()),
      m_enableCloudStorage(awUserPreferenceBool::sCreate(sm_enableCloudStorageKey, true))
{
}

TpAppleCloudService::~TpAppleCloudService() = default;

void TpAppleCloudService::OnToResetData(awPersistentData::PrefResetType type)
{
    // The type is a set of bits: 8 or 9 (8 + 1) resets the preference, 16 alone does not.
    if ((type & kAppleCloudResetGeneral) != 0)
        awUserPreference::reset(sm_enableCloudStorageKey);
}

bool TpAppleCloudService::isSignedIn() { return m_impl->isSignedIn(); }

bool TpAppleCloudService::queryStandaloneThumbnail(const awString::IString& path, awString::IString& thumbnail)
{
    return m_impl->queryStandaloneThumbnail(path, thumbnail);
}

void TpAppleCloudService::enumCloudFiles(TpAppleCloudServiceImpl::EnumCallback callback, void* data)
{
    m_impl->enumCloudFiles(callback, data);
}

void TpAppleCloudService::stopEnumCloudFiles() { m_impl->stopEnumCloudFiles(); }

bool TpAppleCloudService::deleteCloudFile(const awString::IString& path) { return m_impl->deleteCloudFile(path); }

int TpAppleCloudService::validateFileName(const awString::IString& name) { return m_impl->validateFileName(name); }

awString::IString TpAppleCloudService::getPathToCloud(const awString::IString& name)
{
    return m_impl->getPathToCloud(name);
}

aw::vector<awString::IString>
TpAppleCloudService::getSupportFileTypes(aw::map<awString::IString, SupportedFileType>& types)
{
    return m_impl->getSupportFileTypes(types);
}
