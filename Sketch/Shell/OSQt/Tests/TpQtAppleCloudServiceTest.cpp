// The document cloud on Linux: the program's manager offers no service and the service is
// signed out; a listing from a fake query source goes through the change detection (added,
// changed, gone); deletion and thumbnails go through the inert cloud's names.

#include "TpQtAppleCloudServiceImpl.h"
#include "TpQtCloudService.h"
#include "TpQtCloudServiceManager.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A query source whose listener the test calls; it lives as long as the handler holds it.
struct AppleCloudQueryState {
    // The test's only way into the code under test: calling it plays the part of the cloud
    // delivering a listing. It is empty before start and after stop, and calling an empty
    // std::function throws, so a listing can only be sent while the query runs.
    TpCloudQuerySource::Listener listener;
    bool running = false;
};

// The factory gives the fake away in a unique_ptr, so the test keeps no handle on it. The fake
// therefore writes what happens to it into a state the test owns, which must outlive the fake.
class AppleCloudFakeQuery final : public TpCloudQuerySource {
public:
    explicit AppleCloudFakeQuery(AppleCloudQueryState& state) : m_state(state) {}
    bool start(Listener listener) override
    {
        m_state.listener = std::move(listener);
        m_state.running = true;
        return true;
    }
    void stop() override
    {
        m_state.running = false;
        m_state.listener = nullptr;
    }
    bool isStopped() const override { return !m_state.running; }

private:
    AppleCloudQueryState& m_state;
};

// One call of the callback, copied out so it stays readable after the call. The defaulted
// comparison lets EXPECT_EQ compare whole vectors, so order counts as well as content. In the
// expected values flag 0 is a new file, 1 a changed one and 2 one that is gone.
struct AppleCloudReport {
    std::string path, name;
    int flag;
    std::uint64_t size;
    bool operator==(const AppleCloudReport&) const = default;
};

// data is the pointer given to enumCloudFiles. The cast is unchecked, so it must be a vector of
// AppleCloudReport.
void appleCloudRecord(const awString::IString& path, FileMetadata metadata, EnumCloudFileFlag flag, void* data)
{
    static_cast<std::vector<AppleCloudReport>*>(data)->push_back(
        {path.asUTF8(), metadata.name.asUTF8(), flag, metadata.size});
}

// Size and creation time are fixed, so two listings can differ only in the paths present, the
// names and the changed dates.
TpCloudDocument appleCloudDoc(const wchar_t* path, const wchar_t* name, std::int64_t changed)
{
    TpCloudDocument document;
    document.path = path;
    document.name = name;
    document.size = 100;
    document.created = 1700000000;
    document.changed = changed;
    return document;
}

} // namespace

TEST(TpQtAppleCloudService, TheProgramOffersNoServiceAndIsSignedOut)
{
    TpQtCloudServiceManager::sInstall();
    TpCloudServiceManager* manager = TpCloudServiceManager::theOne();
    EXPECT_EQ(manager, &TpQtCloudServiceManager::sTheOne());
    EXPECT_FALSE(TpQtCloudServiceManager::isiCloudSupported());
    EXPECT_TRUE(manager->getSupportedCloudServices().empty());
    EXPECT_EQ(manager->getVrnhCloudService(), nullptr);
    TpAppleCloudService* cloud = manager->getAppleCloudService();
    EXPECT_FALSE(cloud->isAvailable());
    EXPECT_TRUE(cloud->getPathToCloud(L"cat.tif").isEmpty());
    EXPECT_EQ(cloud->validateFileName(L"cat.tif"), 0);
    // The installs are static and would carry over into later tests of the same process, so both
    // are cleared.
    TpCloudServiceManager::sInstall(nullptr);
    TpAppleCloudServiceImpl::sInstallMaker(nullptr);
}

TEST(TpQtAppleCloudService, AListingFromTheQueryReportsWhatChanged)
{
    AppleCloudQueryState state;
    TpQtCloudService::sSetSourceFactory([&state] { return std::make_unique<AppleCloudFakeQuery>(state); });
    // Declared outside the block so that it outlives impl, which is given its address.
    std::vector<AppleCloudReport> reports;
    {
        TpQtAppleCloudServiceImpl impl;
        impl.enumCloudFiles(&appleCloudRecord, &reports);
        // Must hold before the listener is called: it is set only when the query is started.
        ASSERT_TRUE(state.running);
        // Out of path order and with /c/a.tif twice. The reports come sorted by path, and the
        // first entry of a path wins: a.tif is reported, twice.tif with its later date is not.
        const std::vector<TpCloudDocument> first = {appleCloudDoc(L"/c/b.tif", L"b.tif", 1700000100),
                                                    appleCloudDoc(L"/c/a.tif", L"a.tif", 1700000100),
                                                    appleCloudDoc(L"/c/a.tif", L"twice.tif", 1700000999)};
        state.listener(first);
        EXPECT_EQ(reports, (std::vector<AppleCloudReport>{{"/c/a.tif", "a.tif", 0, 100}, {"/c/b.tif", "b.tif", 0, 100}}));

        reports.clear();
        state.listener(first); // the same again
        EXPECT_TRUE(reports.empty());

        // The cases run in order, each compared with the listing before it. First the date of
        // a.tif moves from 1700000100 to 1700000160, so only a.tif is reported. Next b.tif keeps
        // its path and date but is shown as B.tif, which is also a change. Then a.tif is missing
        // and is reported with its last known name and size; the fourth listing repeats the third
        // and reports nothing.
        struct Case {
            const char* what;
            std::vector<TpCloudDocument> listing;
            std::vector<AppleCloudReport> expected;
        } cases[] = {
            {"content date",
             {appleCloudDoc(L"/c/a.tif", L"a.tif", 1700000160), appleCloudDoc(L"/c/b.tif", L"b.tif", 1700000100)},
             {{"/c/a.tif", "a.tif", 1, 100}}},
            {"display name",
             {appleCloudDoc(L"/c/a.tif", L"a.tif", 1700000160), appleCloudDoc(L"/c/b.tif", L"B.tif", 1700000100)},
             {{"/c/b.tif", "B.tif", 1, 100}}},
            {"a file gone", {appleCloudDoc(L"/c/b.tif", L"B.tif", 1700000100)}, {{"/c/a.tif", "a.tif", 2, 100}}},
            {"gone only once", {appleCloudDoc(L"/c/b.tif", L"B.tif", 1700000100)}, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            reports.clear();
            state.listener(c.listing);
            EXPECT_EQ(reports, c.expected);
        }

        // Stopped, the next listing starts afresh: every file is new.
        impl.stopEnumCloudFiles();
        EXPECT_FALSE(state.running);
        reports.clear();
        impl.enumCloudFiles(&appleCloudRecord, &reports);
        // The same entry as in the last listing before the stop, yet flagged 0: what was seen
        // earlier is not carried over.
        state.listener({appleCloudDoc(L"/c/b.tif", L"B.tif", 1700000100)});
        EXPECT_EQ(reports, (std::vector<AppleCloudReport>{{"/c/b.tif", "B.tif", 0, 100}}));
    }
    EXPECT_FALSE(state.running); // the implementation's end stops its query
    TpQtCloudService::sSetSourceFactory(nullptr);
}

TEST(TpQtAppleCloudService, ThumbnailsAndDeletionUseTheInertCloudsNames)
{
    awTest::TempFolder container;
    // Only Documents is made here. The png written further down can land in Thumbnails only if
    // that folder has been made in the meantime.
    std::filesystem::create_directories(container / "Documents");
    const std::string document = container / "Documents/cat.tif";
    std::ofstream(document) << "x";
    const awString::IString path(document.c_str(), awString::eUTF8);
    TpQtAppleCloudServiceImpl impl;
    awString::IString thumbnail;
    ASSERT_TRUE(impl.queryStandaloneThumbnail(path, thumbnail));
    EXPECT_EQ(std::string(thumbnail.asUTF8()), container / "Thumbnails/TN@2xtif_cat.png");
    std::ofstream(container / "Thumbnails/TN@2xtif_cat.png") << "png";
    ASSERT_TRUE(impl.queryStandaloneThumbnail(path, thumbnail));
    EXPECT_EQ(std::string(thumbnail.asUTF8()), container / "Thumbnails/TNtif_cat.png");
    EXPECT_FALSE(impl.queryStandaloneThumbnail(awString::IString(), thumbnail));

    // Nothing is in a cloud here: nothing is deleted.
    EXPECT_FALSE(impl.deleteCloudFile(path));
    // A false return alone would not show that the files were left in place.
    EXPECT_TRUE(std::filesystem::exists(document));
    EXPECT_TRUE(std::filesystem::exists(container / "Thumbnails/TN@2xtif_cat.png"));
}
