#pragma once
// A cloud service for documents, as the file browser, the preferences and the save step see it:
// availability, sign-in, the user and storage, thumbnails and sync. Each operation has the
// answer of a service that offers nothing more than being there; a service overrides what it
// does. This platform has no document cloud, so no service is ever offered (TpCloudServiceManager).
// Main thread.

#include "awPreferenceResetEventHandler.h"
#include "awStringIString.h"
#include "awTimeOfDay.h"

#include <cstdint>

// One cloud file.
struct FileMetadata {
    awString::IString name; // its display name
    std::uint64_t size = 0;
    awTimeOfDay creationDate{1900, 0, 0};
    awTimeOfDay modificationDate{1900, 0, 0}; // its content's last change
    bool operator==(const FileMetadata& other) const
    {
        return name == other.name && size == other.size && creationDate == other.creationDate &&
               modificationDate == other.modificationDate;
    }
};

// One file type the cloud may hold; extensions are dot-prefixed and run together (".tif.tiff").
struct SupportedFileType {
    awString::IString name;
    awString::IString description;
    awString::IString extensions;
};

// What happened to a file since the last listing.
enum EnumCloudFileFlag { eCloudFileAdded = 0, eCloudFileChanged = 1, eCloudFileRemoved = 2 };

class TpCloudService : public awPreferenceResetEventHandler {
public:
    void OnToUpdateUI(awPersistentData::PrefResetType) override {}
    ~TpCloudService() override = default;

    virtual awString::IString description() const { return {}; }
    virtual bool isAvailable() = 0;
    virtual bool isSignedIn() = 0;
    virtual bool signIn(void*) { return true; }
    virtual bool signOut() { return true; }
    virtual awString::IString currentUser() { return {}; }
    virtual void displayUserInfo(void*) {}
    virtual void aboutCloud() {}
    virtual awString::IString userID() { return {}; }
    virtual void setCallBackForServiceObserver(void (*)(void*), void*) {}
    virtual void setParent(void*) {}
    virtual awString::IString getStorageQuota() { return {}; }
    virtual awString::IString getStorageUsed() { return {}; }
    virtual bool setSourceProduct(const awString::IString&) { return true; }
    // The thumbnail file to make for the document at path.
    virtual bool queryStandaloneThumbnail(const awString::IString& path, awString::IString& thumbnail) = 0;
    virtual bool isValidThumbnail(const awString::IString&, awString::IString&) { return true; }
    virtual bool isCloudFile(const awString::IString&) { return false; }
    virtual bool isSyncServiceAvailable() { return true; }
    virtual bool isSyncServiceRunning() { return true; }
    virtual void startSyncService() {}

protected:
    TpCloudService() = default;
};
