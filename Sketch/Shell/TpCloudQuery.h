#pragma once
// The documents of the user's cloud container as the gallery lists them. This platform has no
// document cloud: nothing installs a source, so no query ever reports; the listing rule stays
// for a source that may come (tests fake one).

#include "awStringIString.h"
#include "awVector.h"

#include <cstdint>
#include <functional>
#include <vector>

// Receives the cloud's documents, the most recently changed first.
class ICloudQueryObserver {
public:
    struct FileInfo {
        awString::IString path;          // the document's file
        awString::IString thumbnailPath; // its single-resolution thumbnail
        awString::IString name;          // its file name
    };
    virtual ~ICloudQueryObserver() = default;
    virtual void onQueryReceivedCloudFiles(const aw::vector<FileInfo>& files) = 0;
};

// One document as a query result reports it.
struct TpCloudDocument {
    awString::IString path;
    awString::IString name;
    // Seconds from now to its last content change (negative for the past).
    double age = 0.0;
    bool downloaded = true;
    // Its size, and the seconds since 1970 of its making and of its content's last change, as
    // the cloud's records give them.
    std::uint64_t size = 0;
    std::int64_t created = 0;
    std::int64_t changed = 0;
};

// A live query over the cloud's documents: reports every result whenever the results change.
class TpCloudQuerySource {
public:
    using Listener = std::function<void(const std::vector<TpCloudDocument>&)>;
    virtual ~TpCloudQuerySource() = default;
    // Starts reporting to listener; false when the query could not start.
    virtual bool start(Listener listener) = 0;
    virtual void stop() = 0;
    virtual bool isStopped() const = 0;
};

namespace TpCloudQuery {

// The results in listing order: by age, youngest (largest) first, documents not yet downloaded
// last; equal ages in the reverse of the results' order. thumbnailOf gives each path's
// thumbnail.
aw::vector<ICloudQueryObserver::FileInfo>
listing(const std::vector<TpCloudDocument>& results,
        const std::function<awString::IString(const awString::IString&)>& thumbnailOf);

} // namespace TpCloudQuery
