#pragma once
// The document cloud as the save panel, the gallery and the preferences see it. This platform
// has none: the service is neither supported nor available, no document is in it, and nothing
// can be deleted from it, so every caller takes its local paths. A query reports the documents
// of a result source (TpCloudQuerySource) to its observer, newest first; the product installs
// no source, tests install a fake one. A service is made on the stack for one use. Main thread.

#include "TpCloudQuery.h"

#include <functional>
#include <memory>

class TpQtCloudQueryHandler;

class TpQtCloudService {
public:
    TpQtCloudService();
    ~TpQtCloudService();
    TpQtCloudService(const TpQtCloudService&) = delete;
    TpQtCloudService& operator=(const TpQtCloudService&) = delete;

    bool isCloudServiceSupported() const { return false; }
    bool isCloudServiceAvailable() const { return false; }
    bool isCloudFile(const awString::IString&) const { return false; }
    // There is no container to look in: false.
    bool fileExistsInCloud(const awString::IString&) const { return false; }
    // There is no container: empty.
    awString::IString generateCloudURL(const awString::IString&) const { return {}; }
    // Deletes nothing: true only for an empty path (nothing asked).
    bool deleteFromCloud(const awString::IString& path) const { return path.length() == 0; }

    // Releases the query running for an earlier call, then starts a new one reporting to
    // observer (not owned; it must outlive the query).
    void startQueryCloudFiles(ICloudQueryObserver* observer);
    void stopQueryCloudFiles();

    // Beside ".../Documents/<base>.<ext>": ".../Thumbnails/TN<ext>_<base>.png" ("TN@2x<ext>_..."
    // for double resolution) and ".../Previews/PR<ext>_<base>.png". The folder is made; empty
    // for an empty path.
    static awString::IString getThumbnailsURLfromDocumentsURL(const awString::IString& documentPath,
                                                              bool doubleResolution);
    static awString::IString getPreviewsURLfromDocumentsURL(const awString::IString& documentPath);

    // What makes the query of each new handler; empty (the product's case) makes none.
    using SourceFactory = std::function<std::unique_ptr<TpCloudQuerySource>()>;
    static void sSetSourceFactory(SourceFactory factory);
    // A new query from that factory; null without one.
    static std::unique_ptr<TpCloudQuerySource> sMakeSource();

private:
    std::unique_ptr<TpQtCloudQueryHandler> m_queryHandler;
};
