#pragma once
// The document cloud's implementation on Linux, over the inert cloud (TpQtCloudService): never
// signed in, no container, so names are neither found nor placed and deletion deletes nothing;
// thumbnails are named beside the document as the gallery names them. Its query lists the files
// of the result source that TpQtCloudService makes (none in the product, a fake in tests) and
// hands each listing to the change detection. Main thread.

#include "TpAppleCloudServiceImpl.h"

#include <memory>
#include <vector>

class TpCloudQuerySource;
struct TpCloudDocument;

class TpQtAppleCloudServiceImpl final : public TpAppleCloudServiceImpl {
public:
    TpQtAppleCloudServiceImpl();
    ~TpQtAppleCloudServiceImpl() override;

    bool isSignedIn() override;
    // The document, its two thumbnails and its preview, each through TpQtCloudService.
    bool deleteCloudFile(const awString::IString& path) override;
    int validateFileName(const awString::IString& name) override;
    awString::IString getPathToCloud(const awString::IString& name) override;
    // The double-resolution thumbnail's path, or the normal one once that file exists.
    bool queryStandaloneThumbnail(const awString::IString& path, awString::IString& thumbnail) override;

    // One listing as the query delivers it: keyed by path, the first record of a path kept.
    static aw::map<awString::IString, FileMetadata> sListing(const std::vector<TpCloudDocument>& results);

    static TpAppleCloudServiceImpl* sMake() { return new TpQtAppleCloudServiceImpl; }

protected:
    void startQuery() override;
    void stopQuery() override;

private:
    std::unique_ptr<TpCloudQuerySource> m_query;
};
