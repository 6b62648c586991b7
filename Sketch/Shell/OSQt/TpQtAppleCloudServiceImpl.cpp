/*
 * Answers the document cloud's questions by making a short-lived TpQtCloudService for each call,
 * so the only state kept between calls is the running query in m_query. That query's source
 * reports batches of documents; each batch becomes a map keyed by path and goes to
 * onFilesReceived. Thumbnail and preview paths are derived from the document's own path.
 */
#include "TpQtAppleCloudServiceImpl.h"

#include "TpQtCloudService.h"

#include <QFileInfo>

#include "awQtString.h"

#include <ctime>

namespace {

// Seconds since the epoch as local time. tm_year counts from 1900 and tm_mon from 0, so 0 seconds
// in UTC gives 1970, 1, 1. A failed conversion gives month and day 0, which no converted time has.
awTimeOfDay appleCloudDate(std::int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (::localtime_r(&time, &local) == nullptr)
        return awTimeOfDay(1900, 0, 0);
    return awTimeOfDay(static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_mon + 1),
                       static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                       static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec));
}

} // namespace

TpQtAppleCloudServiceImpl::TpQtAppleCloudServiceImpl() = default;

// The source's callback holds this object, so the query ends before the object does.
TpQtAppleCloudServiceImpl::~TpQtAppleCloudServiceImpl() { stopQuery(); }

bool TpQtAppleCloudServiceImpl::isSignedIn() { return TpQtCloudService().isCloudServiceAvailable(); }

bool TpQtAppleCloudServiceImpl::deleteCloudFile(const awString::IString& path)
{
    const TpQtCloudService cloud;
    // Only this result is returned: a document without thumbnails or preview still counts as
    // deleted.
    const bool deleted = cloud.deleteFromCloud(path);
    (void)cloud.deleteFromCloud(TpQtCloudService::getThumbnailsURLfromDocumentsURL(path, false));
    (void)cloud.deleteFromCloud(TpQtCloudService::getThumbnailsURLfromDocumentsURL(path, true));
    (void)cloud.deleteFromCloud(TpQtCloudService::getPreviewsURLfromDocumentsURL(path));
    return deleted;
}

int TpQtAppleCloudServiceImpl::validateFileName(const awString::IString& name)
{
    const TpQtCloudService cloud;
    const awString::IString path = cloud.generateCloudURL(name);
    // 2 means the name is taken; an empty path gives 0 without a lookup.
    return !path.isEmpty() && cloud.fileExistsInCloud(path) ? 2 : 0;
}

awString::IString TpQtAppleCloudServiceImpl::getPathToCloud(const awString::IString& name)
{
    return TpQtCloudService().generateCloudURL(name);
}

bool TpQtAppleCloudServiceImpl::queryStandaloneThumbnail(const awString::IString& path, awString::IString& thumbnail)
{
    const awString::IString twice = TpQtCloudService::getThumbnailsURLfromDocumentsURL(path, true);
    if (twice.isEmpty())
        return false;
    // True promises a path, not a file: the normal thumbnail is not looked for.
    thumbnail = QFileInfo::exists(awQtString::fromIString(twice))
                    ? TpQtCloudService::getThumbnailsURLfromDocumentsURL(path, false)
                    : twice;
    return true;
}

aw::map<awString::IString, FileMetadata> TpQtAppleCloudServiceImpl::sListing(const std::vector<TpCloudDocument>& results)
{
    aw::map<awString::IString, FileMetadata> files;
    for (const TpCloudDocument& document : results) {
        // Without this test a later duplicate would overwrite the first record's fields.
        if (files.find(document.path) != files.end())
            continue;
        FileMetadata& record = files[document.path];
        record.name = document.name;
        record.size = document.size;
        record.creationDate = appleCloudDate(document.created);
        record.modificationDate = appleCloudDate(document.changed);
    }
    return files;
}

void TpQtAppleCloudServiceImpl::startQuery()
{
    std::unique_ptr<TpCloudQuerySource> query = TpQtCloudService::sMakeSource();
    // A source that refuses to start is dropped here and m_query stays as it was.
    if (query && query->start([this](const std::vector<TpCloudDocument>& results) { onFilesReceived(sListing(results)); }))
        m_query = std::move(query);
}

void TpQtAppleCloudServiceImpl::stopQuery()
{
    if (m_query && !m_query->isStopped())
        m_query->stop();
    m_query.reset();
}
