#pragma once
// The platform's document cloud as a cloud service, with its one preference, "Default file
// location is icloud" (on by default), which the preferences dialog edits even where there is no
// cloud. It is available while signed in; the rest is the implementation's. A general reset
// (bit 8 of the reset type) puts the preference back; the sketch document's reset handler does
// that on a reset of everything, as this service registers for none. Main thread.

#include "TpAppleCloudServiceImpl.h"
#include "TpCloudService.h"

#include <memory>

class TpAppleCloudService final : public TpCloudService {
public:
    TpAppleCloudService();
    ~TpAppleCloudService() override;

    void OnToResetData(awPersistentData::PrefResetType type) override;
    bool isAvailable() override { return isSignedIn(); }
    bool isSignedIn() override;
    bool queryStandaloneThumbnail(const awString::IString& path, awString::IString& thumbnail) override;

    bool enableCloudStorage() const { return *m_enableCloudStorage; }
    void setEnableCloudStorage(bool on) { *m_enableCloudStorage = on; }
    void enumCloudFiles(TpAppleCloudServiceImpl::EnumCallback callback, void* data);
    void stopEnumCloudFiles();
    bool deleteCloudFile(const awString::IString& path);
    int validateFileName(const awString::IString& name);
    awString::IString getPathToCloud(const awString::IString& name);
    aw::vector<awString::IString> getSupportFileTypes(aw::map<awString::IString, SupportedFileType>& types);

    static const wchar_t* const sm_enableCloudStorageKey;

private:
    std::unique_ptr<TpAppleCloudServiceImpl> m_impl;
    bool* m_enableCloudStorage;
};
