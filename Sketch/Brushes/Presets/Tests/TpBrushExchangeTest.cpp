/*
 * Tests brush groups going out to archives or XML files and coming back through a real library on
 * temporary folders. The fixture points the shared texture manager at a stock and a user folder,
 * so a test can read back the texture files an import wrote. Most tests export a group, import the
 * file again and compare group counts, brush counts and texture bytes. Others feed in handmade,
 * truncated or damaged files, or replace the zip tool with one that fails. Imported groups are
 * looked up from the group count taken before the import, or as the last group.
 */
#include "TpBrushPresetEngine.h"
#include "TpBrushPresetIO.h"
#include "TpBrushPresets.h"
#include "TpCustomBrushManager.h"

#include "awOSFileUtils.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"
#include "awZIPFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using awString::IString;
using P = awBrushPreset;

// The test paths are UTF-8 std::strings; the encoding is named so that the conversion does not
// depend on a default.
IString exPath(const std::string& s) { return IString(s.c_str(), awString::eUTF8); }

// Returned as a sorted set, so comparisons do not depend on the order in which the archive stores
// its entries.
std::set<std::string> entriesOf(const std::string& archive)
{
    std::vector<awZIPFile::Entry> entries;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(awZIPFile::listEntries(exPath(archive), entries));
    std::set<std::string> names;
    for (const auto& e : entries)
        names.insert(e.name);
    return names;
}

} // namespace

// Stock and user texture folders of their own, and a library with one user group.
class TpBrushExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        TpCustomBrushManager& textures = TpCustomBrushManager::sInstance();
        textures.setCommonTexturesDirectory(exPath(stock.path()));
        textures.setPreferenceFolder(exPath(preferences.path()));
        awTest::writeFile(stock / "Web.tif", "web");
        awTest::writeFile(stock / "Grain.tif", "grain");
        library.initStockBrushes();
        // addGroup writes the new group's index into mine, which the tests then use as their
        // target or source.
        library.addGroup(IString(L"Mine"), mine, false);
    }
    void TearDown() override
    {
        // The manager is a singleton that outlives the fixture, while the temporary folders go
        // with the fixture's members right after this. Clearing both paths keeps later tests from
        // using deleted folders.
        TpCustomBrushManager& textures = TpCustomBrushManager::sInstance();
        textures.setCommonTexturesDirectory(IString());
        textures.setPreferenceFolder(IString());
    }
    // A user brush painting with the stock texture of that name (none for an empty one).
    std::uint32_t addTextured(int group, const wchar_t* texture)
    {
        P values = TpBrushPresetEngine::brushDefaultForMediaType(P::eBrush);
        // With an empty name both texture fields stay as the media type's default left them.
        if (*texture) {
            values.textureName = texture;
            values.textureType = L"shape";
        }
        // Stays 0 if createBrush fails without writing it; the EXPECT records the failure but the
        // caller goes on.
        std::uint32_t id = 0;
        EXPECT_TRUE(library.createBrush(group, values, values, id, false, false, IString()));
        return id;
    }
    std::string userTexture(const IString& name) const
    {
        // An imported texture is expected as a file of the user's BrushTextures folder, named
        // exactly as the brush's textureName.
        return awTest::readFile(preferences / ("BrushTextures/" + std::string(name.asUTF8())));
    }

    awTest::TempFolder stock;
    awTest::TempFolder preferences;
    awTest::TempFolder files;
    TpBrushPresets library;
    int mine = -1;
};

// Three brushes share two textures, so the archive should list three names: the document and two
// pictures. The document takes its name from the archive, set.zip giving set.xml.
TEST_F(TpBrushExchange, AnArchiveHoldsTheGroupAndEachTextureOnce)
{
    addTextured(mine, L"Web.tif");
    addTextured(mine, L"Web.tif");
    addTextured(mine, L"Grain.tif");
    const std::string archive = files / "set.zip";
    ASSERT_TRUE(library.exportCustomBrush(mine, exPath(archive)));
    EXPECT_EQ(entriesOf(archive), (std::set<std::string>{"set.xml", "Web.tif", "Grain.tif"}));

    int plain = -1;
    library.addGroup(IString(L"Plain"), plain, false);
    addTextured(plain, L"");
    const std::string bare = files / "bare.zip";
    ASSERT_TRUE(library.exportCustomBrush(plain, exPath(bare)));
    EXPECT_EQ(entriesOf(bare), (std::set<std::string>{"bare.xml"}));
    // An export of a group index that does not exist must fail before it leaves a file behind.
    EXPECT_FALSE(library.exportCustomBrush(99, exPath(files / "none.zip")));
    EXPECT_FALSE(awOS::doesFileExist(awOS::Filename(exPath(files / "none.zip"))));
}

TEST_F(TpBrushExchange, ImportingMakesNewBrushesWithTheirOwnTextureCopies)
{
    const std::uint32_t web = addTextured(mine, L"Web.tif");
    addTextured(mine, L"Grain.tif");
    const std::string archive = files / "set.ZIP"; // the suffix in any case
    ASSERT_TRUE(library.exportCustomBrush(mine, exPath(archive)));
    // Taken after the originals exist and before the import, so any greater id must have been
    // given out by the import.
    const std::uint32_t highest = library.lastCustomId();
    const int before = library.getGroupCount();

    ASSERT_TRUE(library.doImportCustomGroupFromFile(exPath(archive)));
    ASSERT_EQ(library.getGroupCount(), before + 1);
    // The new group is appended, so the old count is its index.
    const TpBrushPresetGroup& imported = *library.getGroup(before);
    // The imported group gets a generated name; the exported name "Mine" does not come back.
    EXPECT_EQ(std::string(imported.getName().asUTF8()), "Set 01");
    ASSERT_EQ(imported.getBrushCount(), 2);
    const P& copy = imported.getBrush(0)->getPreset();
    EXPECT_GT(copy.cmdId, highest);
    // Another name but the same bytes: the import wrote a copy of its own and does not refer to
    // the stock file.
    EXPECT_NE(copy.textureName, library.getPresetById(web).textureName);
    EXPECT_EQ(userTexture(copy.textureName), "web");
    EXPECT_EQ(imported.getBrush(0)->getPresetDefault(), copy) << "a reset gives back what was imported";
}

TEST_F(TpBrushExchange, TheDocumentIsFoundByListingAndTexturePathsReachNothing)
{
    // An archive made elsewhere: its XML is not named after it, and a brush names "../x.tif".
    awTest::TempFolder made;
    awTest::writeFile(made / "outside.tif", "must stay");
    const std::string xml = made / "brushes.xml";
    awTest::writeFile(xml, "<?xml version=\"1.0\"?><brushPresets version=\"1.3\"><group name=\"G\">"
                           "<brush name=\"a\"><mediaType value=\"pen\" cmdId=\"3\"/>"
                           "<customBrush type=\"shape\" name=\"../outside.tif\"/></brush></group></brushPresets>");
    const std::string archive = files / "other.zip";
    std::unique_ptr<awZIPFile> zip(awZIPFile::createInstance(exPath(archive)));
    // The three steps run in order and stop at the first failure; the archive is complete only
    // after close.
    ASSERT_TRUE(zip->create() && zip->addFile(exPath(xml)) && zip->close());

    ASSERT_TRUE(library.doImportCustomGroupFromFile(exPath(archive)));
    const P& brush = library.getGroup(library.getGroupCount() - 1)->getBrush(0)->getPreset();
    // The pen type can only have come from brushes.xml, which shows that the document was found
    // although the archive is called other.zip.
    EXPECT_EQ(brush.mediaType, P::ePen);
    EXPECT_EQ(std::string(brush.textureName.asUTF8()), "") << "a path is no texture";
    EXPECT_EQ(awTest::readFile(made / "outside.tif"), "must stay");

    // A plain XML file takes its textures from its own folder.
    awTest::writeFile(made / "Local.tif", "local");
    const std::string plain = made / "plain.xml";
    awTest::writeFile(plain, "<?xml version=\"1.0\"?><brushPresets version=\"1.3\"><brush name=\"b\">"
                             "<mediaType value=\"pencil\" cmdId=\"4\"/><customBrush type=\"shape\" name=\"Local.tif\"/>"
                             "</brush></brushPresets>");
    ASSERT_TRUE(library.doImportCustomGroupFromFile(exPath(plain)));
    const P& local = library.getGroup(library.getGroupCount() - 1)->getBrush(0)->getPreset();
    EXPECT_EQ(userTexture(local.textureName), "local");
}

// A group holds at most 36 brushes here. With 30 present, six of the ten imported ones fit and
// four are left over in a group of their own; four brushes into an empty group leave nothing over.
TEST_F(TpBrushExchange, ImportingIntoAGroupFillsItAndKeepsTheRest)
{
    int source = -1;
    library.addGroup(IString(L"Ten"), source, false);
    for (int i = 0; i < 10; ++i)
        addTextured(source, L"");
    const std::string ten = files / "ten.zip";
    ASSERT_TRUE(library.exportCustomBrush(source, exPath(ten)));
    int four = -1;
    library.addGroup(IString(L"Four"), four, false);
    for (int i = 0; i < 4; ++i)
        addTextured(four, L"");
    const std::string fourPath = files / "four.zip";
    ASSERT_TRUE(library.exportCustomBrush(four, exPath(fourPath)));

    for (int i = 0; i < 30; ++i)
        addTextured(mine, L"");
    const int groups = library.getGroupCount();
    ASSERT_TRUE(library.importCustomBrush(exPath(ten), mine));
    // 30 + 10 would be 40, so the target stops at 36.
    EXPECT_EQ(library.getBrushCount(mine), 36);
    EXPECT_EQ(library.getGroupCount(), groups + 1);
    EXPECT_EQ(library.getBrushCount(mine + 1), 4) << "the rest stay in the imported group, right after";

    int roomy = -1;
    library.addGroup(IString(L"Roomy"), roomy, false);
    // Counted after Roomy was added, so an equal count later means that the import left no extra
    // group.
    const int count = library.getGroupCount();
    ASSERT_TRUE(library.importCustomBrush(exPath(fourPath), roomy));
    EXPECT_EQ(library.getBrushCount(roomy), 4);
    EXPECT_EQ(library.getGroupCount(), count) << "an emptied imported group goes";
    // Index 3 is the last of the four moved brushes; its id must still be known to the library
    // after the move.
    EXPECT_TRUE(library.isValid(library.getId(roomy, 3)));
}

// Group A is complete and group B breaks off inside a tag. The call reports failure, yet A remains
// in the library with its one brush, so a false answer does not mean that nothing was added.
TEST_F(TpBrushExchange, AnImportCutShortKeepsWhatItReadButFails)
{
    addTextured(mine, L"");
    const std::string xml = files / "cut.xml";
    awTest::writeFile(xml, "<?xml version=\"1.0\"?><brushPresets version=\"1.3\"><group name=\"A\">"
                           "<brush name=\"a\"><mediaType value=\"pen\" cmdId=\"3\"/></brush></group><group name=\"B\"><bru");
    const int groups = library.getGroupCount();
    EXPECT_FALSE(library.doImportCustomGroupFromFile(exPath(xml)));
    // At least one more: whether the broken group B leaves a group behind is left open.
    EXPECT_GE(library.getGroupCount(), groups + 1);
    EXPECT_EQ(library.getBrushCount(groups), 1) << "the first group stays";
    EXPECT_FALSE(library.importCustomGroup(exPath(files / "missing.zip"), 0));
}

namespace {
// An archive as a machine without the zip and unzip programs has it: nothing can be added or
// unpacked.
class NoZipTool final : public awZIPFile {
public:
    using awZIPFile::awZIPFile;
    // Opening and closing succeed, so a failure has to be noticed from the answers of the adding
    // and unpacking calls.
    bool create() override { return true; }
    bool close() override { return true; }
    bool addFile(const IString&) override { return false; }
    bool extractFilesTo(const IString&) override { return false; }
    bool extractFileTo(const IString&, const IString&) override { return false; }
    bool extractEntriesTo(const std::vector<IString>&, const IString&) override { return false; }
};
} // namespace

TEST_F(TpBrushExchange, WithoutTheZipProgramsNothingIsExportedOrImported)
{
    addTextured(mine, L"Web.tif");
    const std::string made = files / "made.zip";
    // Made with the working tool first, so that the import below fails for want of the tool and
    // not for want of a sound archive.
    ASSERT_TRUE(library.exportCustomBrush(mine, exPath(made)));
    // The maker is process-wide. Only EXPECT checks stand before it is withdrawn, since a fatal
    // one would return early and leave the failing tool installed for later tests.
    awZIPFile::sSetMaker([](const IString& path) -> awZIPFile* { return new NoZipTool(path); });
    const std::string archive = files / "none.zip";
    const int groups = library.getGroupCount();
    EXPECT_FALSE(library.exportCustomBrush(mine, exPath(archive)));
    EXPECT_FALSE(library.importCustomGroup(exPath(made), 0));
    awZIPFile::sSetMaker(nullptr);
    EXPECT_FALSE(awOS::doesFileExist(awOS::Filename(exPath(archive))));
    EXPECT_EQ(library.getGroupCount(), groups);
}

// Archives handed in as brush groups, as the fuzz target's seeds hold them: a whole one imports
// with its texture copied; the damaged and hostile ones (no document, one cut short, a texture or
// an entry leading outside, a link, an archive unpacking to far more than its size, a directory
// cut short, no archive at all) import no brush or no texture, and nothing lands outside the
// user's texture folder.
TEST_F(TpBrushExchange, DamagedArchivesImportNothingHarmful)
{
    struct Case {
        const char* file;
        bool imports;     // the import answers true (a group with a brush)
        bool texture;     // its brush keeps a texture
    };
    // The two answers are separate: texture-outside.zip still imports its brush, but without the
    // texture, while an archive with no usable document yields neither.
    const Case cases[] = {
        {"group.zip", true, true},
        {"other-xml-name.zip", true, false},
        {"no-xml.zip", false, false},
        {"xml-cut-short.zip", false, false},
        {"texture-outside.zip", true, false},
        {"entry-outside.zip", false, false},
        {"texture-link.zip", false, false},
        {"unpacks-too-large.zip", false, false},
        {"directory-cut-short.zip", false, false},
        {"not-a-zip.zip", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The import looks for the document named after the archive: every case is "group.zip".
        const std::string archive = files / "group.zip";
        {
            std::ifstream in(std::string(TESTDATA_DIR) + "/" + c.file, std::ios::binary);
            ASSERT_TRUE(in) << "the seed is missing";
            // Stream buffer iterators copy every byte, whitespace included; each case overwrites
            // the archive of the one before.
            awTest::writeFile(archive, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        // One library serves all cases and keeps their groups, so the checks start at the first
        // group this case added. When none was added the loop is skipped and textured stays false.
        const int groups = library.getGroupCount();
        EXPECT_EQ(library.doImportCustomGroupFromFile(exPath(archive)), c.imports);
        bool textured = false;
        for (int g = groups; g < library.getGroupCount(); ++g)
            for (int i = 0; i < library.getBrushCount(g); ++i) {
                const IString& texture = library.getGroup(g)->getBrush(i)->getPreset().textureName;
                if (texture.length() == 0)
                    continue;
                textured = true;
                // is_regular_file follows links, so a link to a regular file would pass here; the
                // symlink check below covers that.
                EXPECT_TRUE(std::filesystem::is_regular_file(preferences / ("BrushTextures/" + std::string(texture.asUTF8()))));
            }
        EXPECT_EQ(textured, c.texture);
        // Nothing beside the archive in its folder, nothing unpacked beside the user's folders.
        std::vector<std::string> beside;
        for (const auto& entry : std::filesystem::directory_iterator(files.path()))
            beside.push_back(entry.path().filename().string());
        // The exact list also catches an unpacked entry or a leftover working folder beside the
        // archive.
        EXPECT_EQ(beside, std::vector<std::string>{"group.zip"});
        // The iterator does not descend into linked folders by default but still lists the link
        // itself, so links at any depth are seen.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(preferences.path()))
            EXPECT_FALSE(entry.is_symlink()) << entry.path();
    }
}
