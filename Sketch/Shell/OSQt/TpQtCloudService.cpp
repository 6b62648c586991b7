/*
 * Runs a document query for an observer and works out the picture paths that lie beside a
 * document's folder. Starting a query builds a handler, which asks the process-wide factory for a
 * source; each result the source delivers is turned into a listing and passed to the observer. The
 * factory therefore has to be set before a query starts, since a running handler keeps the source
 * it was given.
 */
#include "TpQtCloudService.h"

#include "awQtString.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Made on first use, so setting the factory does not depend on the order of static initialisation.
TpQtCloudService::SourceFactory& sourceFactory()
{
    static TpQtCloudService::SourceFactory factory;
    return factory;
}

// The file prefix + ext + "_" + base + ".png" in the folder named folderName beside the
// document's folder, which is made.
awString::IString besideDocuments(const awString::IString& documentPath, const QString& folderName,
                                  const QString& prefix)
{
    if (documentPath.length() == 0)
        return {};
    const QFileInfo document(awQtString::fromIString(documentPath));
    // Taking the path twice climbs from the file to its folder's parent: "/a/Documents/b.c.tp"
    // gives "/a/Documents", then "/a", so the pictures go in "/a/Thumbnails".
    const QString container = QFileInfo(document.path()).path();
    const QDir folder(QDir(container).filePath(folderName));
    (void)QDir().mkpath(folder.path());
    // Only the last extension counts as the suffix: "b.c.tp" with prefix TN gives "TNtp_b.c.png".
    const QString name = prefix + document.suffix() + QLatin1Char('_') + document.completeBaseName() +
                         QStringLiteral(".png");
    return awQtString::toIString(folder.filePath(name));
}

} // namespace

// A running query and the observer it reports to. Releasing it stops its query.
class TpQtCloudQueryHandler {
public:
    explicit TpQtCloudQueryHandler(ICloudQueryObserver* observer) : m_observer(observer) {}
    ~TpQtCloudQueryHandler()
    {
        if (m_query)
            m_query->stop();
    }

    void startQuery()
    {
        std::unique_ptr<TpCloudQuerySource> query = TpQtCloudService::sMakeSource();
        // The source is kept only if it starts; otherwise it is freed on return and the observer
        // hears nothing from it. The callback holds this handler's address, which is why the
        // destructor stops the query.
        if (query && query->start([this](const std::vector<TpCloudDocument>& results) { onQueryUpdate(results); }))
            m_query = std::move(query);
    }

    void stopQuery()
    {
        if (m_query && !m_query->isStopped())
            m_query->stop();
    }

private:
    void onQueryUpdate(const std::vector<TpCloudDocument>& results)
    {
        if (!m_observer)
            return;
        // Looking up a thumbnail path also makes its folder.
        m_observer->onQueryReceivedCloudFiles(TpCloudQuery::listing(results, [](const awString::IString& path) {
            return TpQtCloudService::getThumbnailsURLfromDocumentsURL(path, false);
        }));
    }

    ICloudQueryObserver* m_observer;
    std::unique_ptr<TpCloudQuerySource> m_query;
};

TpQtCloudService::TpQtCloudService() = default;
// Defined here because the owning pointer needs the handler's complete type to delete it.
TpQtCloudService::~TpQtCloudService() = default;

void TpQtCloudService::startQueryCloudFiles(ICloudQueryObserver* observer)
{
    // Stops and frees the earlier query before the new handler is made.
    m_queryHandler.reset();
    m_queryHandler = std::make_unique<TpQtCloudQueryHandler>(observer);
    m_queryHandler->startQuery();
}

void TpQtCloudService::stopQueryCloudFiles()
{
    if (m_queryHandler)
        m_queryHandler->stopQuery();
}

awString::IString TpQtCloudService::getThumbnailsURLfromDocumentsURL(const awString::IString& documentPath,
                                                                     bool doubleResolution)
{
    return besideDocuments(documentPath, QStringLiteral("Thumbnails"),
                           doubleResolution ? QStringLiteral("TN@2x") : QStringLiteral("TN"));
}

awString::IString TpQtCloudService::getPreviewsURLfromDocumentsURL(const awString::IString& documentPath)
{
    return besideDocuments(documentPath, QStringLiteral("Previews"), QStringLiteral("PR"));
}

void TpQtCloudService::sSetSourceFactory(SourceFactory factory) { sourceFactory() = std::move(factory); }

std::unique_ptr<TpCloudQuerySource> TpQtCloudService::sMakeSource()
{
    const SourceFactory& factory = sourceFactory();
    return factory ? factory() : nullptr;
}
