// The cloud services where the platform has no cloud: no service offered, the document cloud
// signed out with its preference still kept and reset, its file-type table, and the change
// detection between two listings, driven here by hand.

#include "TpCloudServiceManager.h"

#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// flag is a plain int so that it can be joined into the strings compared below.
struct CloudReport {
    std::string path;
    std::string name;
    int flag;
};

// data is the vector given to enumCloudFiles, so that vector has to live as long as the listing
// may report.
void cloudRecord(const awString::IString& path, FileMetadata metadata, EnumCloudFileFlag flag, void* data)
{
    static_cast<std::vector<CloudReport>*>(data)->push_back({path.asUTF8(), metadata.name.asUTF8(), flag});
}

// The change detection alone: a listing is handed to it as a query would.
class HandFedCloudImpl final : public TpAppleCloudServiceImpl {
public:
    // Fixed answers that fill in the interface; onFilesReceived and the file-type table, which the
    // tests exercise, are the base class's own.
    bool isSignedIn() override { return true; }
    bool deleteCloudFile(const awString::IString&) override { return false; }
    int validateFileName(const awString::IString&) override { return 0; }
    awString::IString getPathToCloud(const awString::IString&) override { return {}; }
    bool queryStandaloneThumbnail(const awString::IString&, awString::IString&) override { return false; }
    // Count the calls, so a test can see that starting and stopping a listing reaches these hooks.
    int starts = 0, stops = 0;

protected:
    void startQuery() override { ++starts; }
    void stopQuery() override { ++stops; }
};

// Size and creation date are fixed, so two records with the same name and minute hold the same
// values; a test makes a change by altering one field.
FileMetadata cloudFile(const wchar_t* name, unsigned minute)
{
    FileMetadata record;
    record.name = name;
    record.size = 10;
    record.creationDate = awTimeOfDay(2026, 1, 2, 3, 4, 5);
    record.modificationDate = awTimeOfDay(2026, 1, 2, 3, minute, 5);
    return record;
}

} // namespace

TEST(TpCloudService, NoServiceIsOfferedAndTheDocumentCloudIsSignedOut)
{
    TpCloudServiceManager* manager = TpCloudServiceManager::theOne();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->getSupportedCloudServices().empty());
    EXPECT_EQ(manager->getVrnhCloudService(), nullptr);
    TpAppleCloudService* cloud = manager->getAppleCloudService();
    ASSERT_NE(cloud, nullptr);
    // A second request gives the same object, so callers share it.
    EXPECT_EQ(manager->getAppleCloudService(), cloud);
    EXPECT_FALSE(cloud->isAvailable());
    EXPECT_FALSE(cloud->isSignedIn());
    // With no cloud the file calls do not throw: they answer with an empty path, 0 and false.
    EXPECT_TRUE(cloud->getPathToCloud(L"a.tif").isEmpty());
    EXPECT_EQ(cloud->validateFileName(L"a.tif"), 0);
    EXPECT_FALSE(cloud->deleteCloudFile(L"/x/Documents/a.tif"));
    // The defaults of the service table.
    EXPECT_TRUE(cloud->signIn(nullptr));
    // These answers do not follow the state: signIn gave true and the sync service counts as
    // available, while isSignedIn() is false. Only isAvailable() and isSignedIn() tell here that
    // there is no cloud.
    EXPECT_TRUE(cloud->description().isEmpty());
    EXPECT_TRUE(cloud->isSyncServiceAvailable());
    EXPECT_FALSE(cloud->isCloudFile(L"/x/Documents/a.tif"));
}

TEST(TpCloudService, TheDefaultLocationPreferenceIsKeptAndResetOnlyByAGeneralReset)
{
    TpAppleCloudService cloud;
    EXPECT_TRUE(cloud.enableCloudStorage());
    // after is the value expected once a reset has run on a stored false. The default is true, so
    // true means reset: 15 and 8 both hold the bit 8, while 1 and 2 do not.
    struct Case {
        awPersistentData::PrefResetType type;
        bool after;
    } cases[] = {{15, true}, {8, true}, {1, false}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        cloud.setEnableCloudStorage(false);
        EXPECT_FALSE(cloud.enableCloudStorage());
        // Reads the stored preference by its key, past the service object, so a value kept only in
        // the object would fail here.
        EXPECT_FALSE(*awUserPreferenceBool::sGet(TpAppleCloudService::sm_enableCloudStorageKey));
        cloud.OnToResetData(c.type);
        EXPECT_EQ(cloud.enableCloudStorage(), c.after);
    }
    // The last case leaves the preference false. It is looked up by key outside this object, so
    // without this line the false could reach later tests.
    cloud.setEnableCloudStorage(true);
}

TEST(TpCloudService, TheFileTypeTableKeepsAnExistingEntry)
{
    HandFedCloudImpl impl;
    aw::map<awString::IString, SupportedFileType> types;
    // An entry put in before the call, with texts unlike the table's, shows whether the table
    // overwrites it.
    types[L"PNG"] = SupportedFileType{L"PNG", L"mine", L".pong"};
    const aw::vector<awString::IString> names = impl.getSupportFileTypes(types);
    std::vector<std::string> listed;
    for (const awString::IString& name : names)
        listed.push_back(name.asUTF8());
    // The names come in this fixed order, and PNG is listed although its entry was already there.
    EXPECT_EQ(listed, (std::vector<std::string>{"TIFF", "JPEG", "PNG", "BMP", "PSD", "QVX", "TZD"}));
    // Six added and the one that was there.
    EXPECT_EQ(types.size(), 7);
    EXPECT_EQ(std::string(types[L"PNG"].description.asUTF8()), "mine");
    EXPECT_EQ(std::string(types[L"JPEG"].extensions.asUTF8()), ".jpg.jpeg.jpe");
    EXPECT_EQ(std::string(types[L"PSD"].description.asUTF8()), "Adobe Photoshop PSD");
}

TEST(TpCloudService, ChangesAreReportedOnlyWhileAListingRuns)
{
    HandFedCloudImpl impl;
    std::vector<CloudReport> reports;
    aw::map<awString::IString, FileMetadata> files;
    files[L"/c/b.tif"] = cloudFile(L"b.tif", 1);
    files[L"/c/a.tif"] = cloudFile(L"a.tif", 1);
    impl.onFilesReceived(files); // no listing runs
    EXPECT_TRUE(reports.empty());

    impl.enumCloudFiles(&cloudRecord, &reports);
    EXPECT_EQ(impl.starts, 1);
    // Without this step the files handed in above could count as known already, and the next
    // listing would have nothing to report as added.
    impl.stopEnumCloudFiles(); // forgets the listing before
    impl.enumCloudFiles(&cloudRecord, &reports);
    impl.onFilesReceived(files);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].path, "/c/a.tif"); // path order
    EXPECT_EQ(reports[0].flag, eCloudFileAdded);
    EXPECT_EQ(reports[1].flag, eCloudFileAdded);

    reports.clear();
    // One change of each kind: a.tif grows from 10 to 11 with its dates unchanged, b.tif goes away
    // and 0.tif is new.
    files[L"/c/a.tif"].size = 11;
    files.erase(files.find(L"/c/b.tif"));
    files[L"/c/0.tif"] = cloudFile(L"0.tif", 1);
    impl.onFilesReceived(files);
    ASSERT_EQ(reports.size(), 3u);
    // The three kinds come in one run sorted by path, not grouped by kind: 0 is added, 1 changed,
    // 2 removed. The removed file is no longer in the new map, so its name has to come from the
    // listing remembered before.
    EXPECT_EQ(reports[0].path + ":" + std::to_string(reports[0].flag), "/c/0.tif:0");
    EXPECT_EQ(reports[1].path + ":" + std::to_string(reports[1].flag), "/c/a.tif:1");
    EXPECT_EQ(reports[2].path + ":" + std::to_string(reports[2].flag) + ":" + reports[2].name, "/c/b.tif:2:b.tif");

    reports.clear();
    impl.stopEnumCloudFiles();
    // One stop came before the second listing, the other is the call just above.
    EXPECT_EQ(impl.stops, 2);
    impl.onFilesReceived(files);
    EXPECT_TRUE(reports.empty());
}
