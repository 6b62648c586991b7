#include "TpCloudQuery.h"

#include <algorithm>
#include <limits>

namespace TpCloudQuery {

aw::vector<ICloudQueryObserver::FileInfo>
listing(const std::vector<TpCloudDocument>& results,
        const std::function<awString::IString(const awString::IString&)>& thumbnailOf)
{
    struct Dated {
        double age;
        ICloudQueryObserver::FileInfo info;
    };
    std::vector<Dated> dated;
    dated.reserve(results.size());
    for (const TpCloudDocument& document : results) {
        // A document not yet downloaded counts as the oldest of all.
        const double age = document.downloaded ? document.age : std::numeric_limits<double>::lowest();
        dated.push_back({age, {document.path, thumbnailOf ? thumbnailOf(document.path) : awString::IString(), document.name}});
    }
    // Oldest first, keeping the query's order among equals; reversed, the newest come first.
    std::stable_sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) { return a.age < b.age; });
    std::reverse(dated.begin(), dated.end());
    aw::vector<ICloudQueryObserver::FileInfo> files;
    files.reserve(static_cast<int>(dated.size()));
    for (Dated& entry : dated)
        files.push_back(std::move(entry.info));
    return files;
}

} // namespace TpCloudQuery
