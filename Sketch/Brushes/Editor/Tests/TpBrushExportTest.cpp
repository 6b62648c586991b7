// Exporting the current brush: a brush file with its texture beside it under the file's name,
// or a zip archive of the brush file and the texture; any failure warns and answers false, and a
// file of the texture's new name that is not the texture is never replaced.

#include "BrushEditorTestSupport.h"

#include "RecordingStrokeCalls.h"

#include "TpBrush.h"
#include "TpBrushPresetEngine.h"
#include "TpBrushPresetIO.h"
#include "TpBrushPresets.h"

#include "awZIPFile.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using brusheditortest::EditorFolders;
using brusheditortest::FakeEditorWindow;
using brusheditortest::narrow;
using brusheditortest::wide;

namespace {

constexpr std::uint32_t kTexturedId = 40;
constexpr std::uint32_t kPlainId = 41;
const char* const kFailed = "The brush could not be exported.";

std::string exportFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void exportWriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// An archive as a machine without the zip program has it: nothing can be added.
class NoZipProgram final : public awZIPFile {
public:
    using awZIPFile::awZIPFile;
    bool create() override { return true; }
    bool close() override { return true; }
    bool addFile(const awString::IString&) override { return false; }
    bool extractFilesTo(const awString::IString&) override { return false; }
    bool extractFileTo(const awString::IString&, const awString::IString&) override { return false; }
    bool extractEntriesTo(const std::vector<awString::IString>&, const awString::IString&) override { return false; }
};

} // namespace

class TpBrushExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        TpBrushPresets* registry = TpBrushPresets::theOne();
        int g = 0;
        registry->addGroup(awString::IString(L"Export"), g, false);
        awBrushPreset custom = TpBrushPresetEngine::brushDefaultForMediaType(awBrushPreset::eCustom);
        custom.mediaType = awBrushPreset::eCustom;
        custom.personalizedName = awString::IString(L"Grain");
        custom.textureType = awString::IString(L"texture");
        custom.textureName = awString::IString(L"grain.tif");
        custom.cmdId = kTexturedId;
        registry->addPresetToGroup(registry->getGroup(g), new TpBrushPreset(custom));
        custom.textureName = awString::IString();
        custom.cmdId = kPlainId;
        registry->addPresetToGroup(registry->getGroup(g), new TpBrushPreset(custom));
        aw::Reference<ilSPMemoryImg> grain(new ilSPMemoryImg(ilSize(6, 6, 1, 4), ilUChar, ilInterleaved));
        const unsigned char grey[4] = {90, 90, 90, 255};
        (void)grain->fillTile3D(0, 0, 0, 6, 6, 1, grey, nullptr);
        ASSERT_TRUE(TpCustomBrushManager::sInstance().saveBrushTexture(grain.get(), awString::IString(L"grain.tif")));
        TpBrushEditorController::sSetMaker(&FakeEditorWindow::make);
    }
    void TearDown() override
    {
        awZIPFile::sSetMaker(nullptr);
        TpBrushEditorController::sDestroy();
        TpBrushEditorController::sSetMaker(nullptr);
    }
    TpBrushEditorController& open(std::uint32_t id)
    {
        EXPECT_TRUE(TpBrush::SetAndEnqueueBrush(id));
        TpBrushEditorController::showDialog(nullptr);
        return *TpBrushEditorController::existing();
    }
    std::string texturePath() const { return folders.userTextures() + "/grain.tif"; }

    brushtest::RecordingStrokeCalls engine;
    EditorFolders folders;
    brusheditortest::LoggedAlerts alerts;
    awTest::TempFolder out{"vqBrushExport"};
};

// "<dir>/foo.xml": foo.xml naming foo.tif, foo.tif a copy of the texture; the brush keeps its own.
TEST_F(TpBrushExport, ABrushFileTakesItsTextureAlongUnderItsName)
{
    TpBrushEditorController& editor = open(kTexturedId);
    ASSERT_TRUE(editor.exportDialog(wide(out / "foo.xml")));
    EXPECT_TRUE(alerts.titles.empty());
    EXPECT_EQ(out.entries(), (std::vector<std::string>{"foo.tif", "foo.xml"}));
    EXPECT_EQ(exportFileText(out / "foo.tif"), exportFileText(texturePath()));
    const std::string xml = exportFileText(out / "foo.xml");
    EXPECT_NE(xml.find("foo.tif"), std::string::npos);
    EXPECT_EQ(xml.find("grain.tif"), std::string::npos);
    EXPECT_NE(xml.find("Grain"), std::string::npos) << "the brush's name";
    EXPECT_EQ(narrow(editor.workingPreset().textureName), "grain.tif");
    EXPECT_EQ(narrow(TpBrushPresets::theOne()->getPresetById(kTexturedId).textureName), "grain.tif");

    // The file reads back as one brush naming its texture.
    TpBrushPresets readBack;
    ASSERT_TRUE(TpBrushPresetIO(true).read(readBack, wide(out / "foo.xml")));

    // A brush without a texture: the brush file alone.
    TpBrushEditorController::sDestroy();
    ASSERT_TRUE(open(kPlainId).exportDialog(wide(out / "plain.xml")));
    EXPECT_EQ(out.entries(), (std::vector<std::string>{"foo.tif", "foo.xml", "plain.xml"}));
}

// A file of the texture's new name that is not the texture: the warning, and nothing written.
TEST_F(TpBrushExport, AnotherFileOfTheTexturesNameIsNeverReplaced)
{
    exportWriteText(out / "foo.tif", "the user's own picture");
    TpBrushEditorController& editor = open(kTexturedId);
    EXPECT_FALSE(editor.exportCustomBrushes(wide(out / "foo.xml")));
    EXPECT_EQ(alerts.titles, std::vector<std::string>{kFailed});
    EXPECT_EQ(alerts.details, std::vector<std::string>{out / "foo.xml"});
    EXPECT_EQ(out.entries(), std::vector<std::string>{"foo.tif"});
    EXPECT_EQ(exportFileText(out / "foo.tif"), "the user's own picture");

    // Exported beside the texture under its own name: the texture is that file, and stays.
    alerts.titles.clear();
    ASSERT_TRUE(editor.exportCustomBrushes(wide(folders.userTextures() + "/grain.xml")));
    EXPECT_TRUE(alerts.titles.empty());
}

// Failures that used to pass in silence: a folder that cannot be written, a texture missing
// everywhere, a zip that cannot be made. Each warns, answers false and leaves nothing.
TEST_F(TpBrushExport, EveryFailureWarns)
{
    TpBrushEditorController& editor = open(kPlainId);
    EXPECT_FALSE(editor.exportCustomBrushes(wide(out / "no/such/folder/foo.xml")));
    EXPECT_TRUE(editor.exportCustomBrushes(awString::IString())) << "nothing asked, nothing to say";
    TpBrushEditorController::sDestroy();

    TpBrushEditorController& textured = open(kTexturedId);
    std::filesystem::remove(texturePath());
    EXPECT_FALSE(textured.exportCustomBrushes(wide(out / "lost.xml")));
    EXPECT_FALSE(textured.exportCustomBrushes(wide(out / "lost.zip")));
    EXPECT_TRUE(out.entries().empty());
    EXPECT_EQ(alerts.titles, (std::vector<std::string>{kFailed, kFailed, kFailed}));
}

// A zip: the brush file and the texture under its own name; without a texture the brush file
// alone; an archive already at the path is replaced whole.
TEST_F(TpBrushExport, AZipHoldsTheBrushFileAndItsTexture)
{
    exportWriteText(out / "set.zip", "an older archive");
    TpBrushEditorController& editor = open(kTexturedId);
    ASSERT_TRUE(editor.exportDialog(wide(out / "set.zip")));
    EXPECT_TRUE(alerts.titles.empty());
    std::vector<awZIPFile::Entry> entries;
    ASSERT_TRUE(awZIPFile::listEntries(wide(out / "set.zip"), entries));
    std::vector<std::string> names;
    for (const awZIPFile::Entry& e : entries)
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"grain.tif", "set.xml"}));
    EXPECT_EQ(out.entries(), std::vector<std::string>{"set.zip"}) << "no brush file left beside it";

    TpBrushEditorController::sDestroy();
    ASSERT_TRUE(open(kPlainId).exportDialog(wide(out / "Plain.ZIP")));
    entries.clear();
    ASSERT_TRUE(awZIPFile::listEntries(wide(out / "Plain.ZIP"), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Plain.xml");
}

// Without the zip program: the warning, and what was at the path stays as it was.
TEST_F(TpBrushExport, WithoutTheZipProgramNothingIsWritten)
{
    exportWriteText(out / "set.zip", "an older archive");
    awZIPFile::sSetMaker([](const awString::IString& path) -> awZIPFile* { return new NoZipProgram(path); });
    EXPECT_FALSE(open(kTexturedId).exportDialog(wide(out / "set.zip")));
    EXPECT_EQ(alerts.titles, std::vector<std::string>{kFailed});
    EXPECT_EQ(out.entries(), std::vector<std::string>{"set.zip"});
    EXPECT_EQ(exportFileText(out / "set.zip"), "an older archive");
}
