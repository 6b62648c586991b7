// The document cloud this platform does not have: every answer inert, the thumbnail and preview
// files beside a document's folder, and a query's results (from a fake source) reaching the
// observer newest first. The sandbox service: off, with the user's own caches folder.

#include "TpQtCloudService.h"
#include "TpQtSandboxService.h"
#include "awFileSystemManager.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// These two convert between the toolkit's strings and UTF-8 std::string, which the tests use to
// build paths and compare results.
std::string pathText(const awString::IString& text) { return text.asUTF8(); }
awString::IString wide(const std::string& text) { return awString::IString(text.c_str(), awString::eUTF8); }

// A query whose results the test sets; counts the queries made, started and stopped.
struct QueryCounts {
    // Kept outside the query, since the service owns and destroys the queries and the test still
    // reads the counts afterwards.
    int made = 0;
    int started = 0;
    int stopped = 0;
    int destroyed = 0;
    // Overwritten by each start, so a call reaches the query started last. Unlike the running
    // flag, it is not cleared by stop.
    TpCloudQuerySource::Listener listener;
};

class FakeQuery final : public TpCloudQuerySource {
public:
    explicit FakeQuery(QueryCounts& counts) : m_counts(counts) { ++m_counts.made; }
    // Writes to the counts, so they must outlive the service that holds the query.
    ~FakeQuery() override { ++m_counts.destroyed; }
    bool start(Listener listener) override
    {
        ++m_counts.started;
        m_counts.listener = std::move(listener);
        m_running = true;
        return true;
    }
    void stop() override
    {
        // Counts every call, even on a query already stopped, so a needless second stop would show
        // in the test.
        ++m_counts.stopped;
        m_running = false;
    }
    bool isStopped() const override { return !m_running; }

private:
    QueryCounts& m_counts;
    bool m_running = false;
};

class ListingObserver final : public ICloudQueryObserver {
public:
    void onQueryReceivedCloudFiles(const aw::vector<FileInfo>& files) override
    {
        std::vector<std::string> names;
        for (const FileInfo& f : files)
            names.push_back(pathText(f.name));
        // Empty listings are kept too, so the size of listings is the number of times the observer
        // was called.
        listings.push_back(names);
        // Guards files[0]; an empty listing leaves the earlier thumbnail path as it was.
        if (!files.empty())
            firstThumbnail = pathText(files[0].thumbnailPath);
    }
    std::vector<std::vector<std::string>> listings;
    std::string firstThumbnail;
};

} // namespace

TEST(TpQtCloudService, EveryAnswerIsInert)
{
    TpQtCloudService cloud;
    EXPECT_FALSE(cloud.isCloudServiceSupported());
    EXPECT_FALSE(cloud.isCloudServiceAvailable());
    EXPECT_FALSE(cloud.isCloudFile(L"/home/a/Documents/cat.tif"));
    EXPECT_FALSE(cloud.fileExistsInCloud(L"cat.tif"));
    EXPECT_EQ(cloud.generateCloudURL(L"cat.tif").length(), 0);
    // An empty path counts as deleted, while a real path is refused.
    EXPECT_TRUE(cloud.deleteFromCloud(awString::IString()));
    EXPECT_FALSE(cloud.deleteFromCloud(L"/home/a/Documents/cat.tif"));
    // Without a source a query reports nothing, and stopping it is harmless.
    ListingObserver observer;
    cloud.startQueryCloudFiles(&observer);
    cloud.stopQueryCloudFiles();
    EXPECT_TRUE(observer.listings.empty());
}

TEST(TpQtCloudService, ThumbnailsAndPreviewsLieBesideTheDocumentsFolder)
{
    awTest::TempFolder container;
    // This folder is never created: the names are worked out from the path alone, and the document
    // need not exist.
    const std::string documents = container / "Documents";
    struct Case {
        std::string document;
        std::string thumbnail, thumbnail2x, preview;
    };
    // The extension moves in front of the underscore and .png is added: cat.tif becomes TN + tif +
    // _ + cat + .png. Without an extension nothing stands before the underscore (TN_notes.png),
    // and with several dots only the last one splits, so a.b.psd gives psd and a.b.
    const Case cases[] = {
        {"cat.tif", "Thumbnails/TNtif_cat.png", "Thumbnails/TN@2xtif_cat.png", "Previews/PRtif_cat.png"},
        {"notes", "Thumbnails/TN_notes.png", "Thumbnails/TN@2x_notes.png", "Previews/PR_notes.png"},
        {"a.b.psd", "Thumbnails/TNpsd_a.b.png", "Thumbnails/TN@2xpsd_a.b.png", "Previews/PRpsd_a.b.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const awString::IString document = wide(documents + "/" + c.document);
        EXPECT_EQ(pathText(TpQtCloudService::getThumbnailsURLfromDocumentsURL(document, false)),
                  container / c.thumbnail);
        EXPECT_EQ(pathText(TpQtCloudService::getThumbnailsURLfromDocumentsURL(document, true)),
                  container / c.thumbnail2x);
        EXPECT_EQ(pathText(TpQtCloudService::getPreviewsURLfromDocumentsURL(document)), container / c.preview);
    }
    // The folders were made.
    EXPECT_TRUE(std::filesystem::is_directory(container / "Thumbnails"));
    EXPECT_TRUE(std::filesystem::is_directory(container / "Previews"));
    EXPECT_EQ(TpQtCloudService::getThumbnailsURLfromDocumentsURL(awString::IString(), false).length(), 0);
}

TEST(TpQtCloudService, ResultsReachTheObserverNewestFirst)
{
    awTest::TempFolder container;
    QueryCounts counts;
    // The factory is static and captures counts by reference, so it is reset at the end of the
    // test, before counts goes out of scope.
    TpQtCloudService::sSetSourceFactory([&counts] { return std::make_unique<FakeQuery>(counts); });
    {
        // The inner block ends the service's life before the last count of destroyed queries is
        // read.
        TpQtCloudService cloud;
        ListingObserver observer;
        cloud.startQueryCloudFiles(&observer);
        ASSERT_EQ(counts.started, 1);
        const std::string documents = container / "Documents/";
        // A greater age is a newer document: -60 comes before -3600, and 120 lies in the future.
        auto doc = [&](const char* name, double age, bool downloaded = true) {
            return TpCloudDocument{wide(documents + name), wide(name), age, downloaded};
        };
        // Gathered: equal ages come out in the reverse of the query's order, a date in the future
        // first, documents not downloaded last.
        counts.listener({doc("old.tif", -3600), doc("same1.tif", -60), doc("pending1.tif", 0, false),
                         doc("future.tif", 120), doc("same2.tif", -60), doc("pending2.tif", -1, false)});
        ASSERT_EQ(observer.listings.size(), 1u);
        // The pending pair is not ordered by age: pending2 at -1 comes before pending1 at 0, the
        // reverse of the query's order. Among the downloaded ones 120 leads, the two at -60 swap
        // places, and -3600 is last.
        EXPECT_EQ(observer.listings[0], (std::vector<std::string>{"future.tif", "same2.tif", "same1.tif", "old.tif",
                                                                  "pending2.tif", "pending1.tif"}));
        // The observer gets the plain thumbnail name, not the @2x one, in the folder beside
        // Documents.
        EXPECT_EQ(observer.firstThumbnail, container / "Thumbnails/TNtif_future.png");
        // An update reports the whole list again.
        counts.listener({doc("old.tif", -3600), doc("new.tif", -1)});
        ASSERT_EQ(observer.listings.size(), 2u);
        // Only the two documents of this update appear; nothing is merged in from the first
        // listing.
        EXPECT_EQ(observer.listings[1], (std::vector<std::string>{"new.tif", "old.tif"}));

        // A second start releases the first query before the new one starts.
        cloud.startQueryCloudFiles(&observer);
        EXPECT_EQ(counts.made, 2);
        EXPECT_EQ(counts.destroyed, 1);
        // The first query was stopped as well as destroyed, and just once.
        EXPECT_EQ(counts.stopped, 1);
        EXPECT_EQ(counts.started, 2);
        cloud.stopQueryCloudFiles();
        EXPECT_EQ(counts.stopped, 2);
        cloud.stopQueryCloudFiles(); // already stopped
        // The second stop does not reach the query again, or the fake would have counted 3.
        EXPECT_EQ(counts.stopped, 2);
    }
    // The service's end releases its query.
    EXPECT_EQ(counts.destroyed, 2);
    TpQtCloudService::sSetSourceFactory(nullptr);
}

TEST(TpQtSandboxService, OffWithTheUsersCachesFolder)
{
    awTest::TempFolder caches;
    // Set before the service is made, so the caches folder is the temporary one and not that of
    // the user running the test.
    awTest::ScopedEnv xdg("XDG_CACHE_HOME", caches.path().c_str());
    TpQtSandboxService sandbox;
    EXPECT_FALSE(sandbox.isSandboxServiceSupported());
    EXPECT_FALSE(sandbox.isSandboxServiceAvailable());
    EXPECT_EQ(sandbox.getSandboxCachesDirectory(), awFileSystemManager::makeMeTheOne()->defaultUserCachesDirectory());
    // The check before this shows that the service agrees with the file system manager; this one
    // shows that both follow the variable.
    EXPECT_EQ(pathText(sandbox.getSandboxCachesDirectory()), caches.path());
    // Only the last part of the path is kept: /a/b/c.tif becomes c.tif directly in the caches
    // folder, so files of the same name from different folders map to one path.
    EXPECT_EQ(pathText(sandbox.convertFileNameInSandBoxCachesDir(L"/a/b/c.tif")), caches / "c.tif");
}
