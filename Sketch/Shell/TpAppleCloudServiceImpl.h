#pragma once
// The platform side of the document cloud (TpAppleCloudService): sign-in, the listing of the
// container's files, deletion, names and thumbnails. The platform installs a maker; without one
// the implementation is signed out and lists nothing. The change detection between two listings
// is here, the same for every platform: a listing runs from enumCloudFiles to stopEnumCloudFiles,
// and each listing the query delivers (onFilesReceived) is compared with the one before and
// reported file by file. Main thread.

#include "TpCloudService.h"
#include "awMap.h"
#include "awVector.h"

// Receives every complete listing of the container, keyed by full path.
class IQueryObserver {
public:
    virtual ~IQueryObserver() = default;
    virtual void onFilesReceived(const aw::map<awString::IString, FileMetadata>& files) = 0;
};

class TpAppleCloudServiceImpl : public IQueryObserver {
public:
    using EnumCallback = void (*)(const awString::IString& path, FileMetadata metadata, EnumCloudFileFlag flag,
                                  void* data);

    // A new implementation from the installed maker, else a signed-out one.
    static TpAppleCloudServiceImpl* createInstance();
    using Maker = TpAppleCloudServiceImpl* (*)();
    static void sInstallMaker(Maker maker);

    ~TpAppleCloudServiceImpl() override = default;
    virtual bool isSignedIn() = 0;
    // Keeps the callback and starts the query; the listing before stays.
    virtual void enumCloudFiles(EnumCallback callback, void* data);
    // Stops the query, drops the callback and forgets the listing before.
    virtual void stopEnumCloudFiles();
    // The document with its thumbnails and preview; whether the document went.
    virtual bool deleteCloudFile(const awString::IString& path) = 0;
    // 2 when the container's documents hold a file of that name, else 0.
    virtual int validateFileName(const awString::IString& name) = 0;
    // name in the container's documents; empty without a container.
    virtual awString::IString getPathToCloud(const awString::IString& name) = 0;
    // Inserts the seven types the cloud takes (an existing name keeps its entry); their names.
    virtual aw::vector<awString::IString> getSupportFileTypes(aw::map<awString::IString, SupportedFileType>& types);
    virtual bool queryStandaloneThumbnail(const awString::IString& path, awString::IString& thumbnail) = 0;

    // Reports each received file that is new (0) or differs in any field (1), in path order, then
    // each file of the listing before that is gone (2) with its last record; the received files
    // become the listing before. Nothing is reported while no listing runs.
    void onFilesReceived(const aw::map<awString::IString, FileMetadata>& files) override;

    static void AddSupportFileType(const awString::IString& name, const awString::IString& description,
                                   const awString::IString& extensions,
                                   aw::map<awString::IString, SupportedFileType>& types);

protected:
    TpAppleCloudServiceImpl() = default;
    // The platform's query, delivering to onFilesReceived.
    virtual void startQuery() {}
    virtual void stopQuery() {}

private:
    EnumCallback m_callback = nullptr;
    void* m_callbackData = nullptr;
    aw::map<awString::IString, FileMetadata> m_previous;
};
