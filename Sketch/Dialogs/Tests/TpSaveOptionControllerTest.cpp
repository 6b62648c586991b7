// The save options through a view that records what it is asked to show: QVX sizes, the JPEG and
// PNG settings kept per format, and the save panel's options made by the installed maker.

#include "TpSaveOptionController.h"

#include "TpMemoryZazevaDeroController.h"
#include "awImageFileManager.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <vector>

namespace saveoptiontest {

// Answers both dialogs from its public fields: confirm is the button pressed, choose and quality
// are what was entered. It also records which dialogs ran and how they were closed.
class SaveOptionsView final : public TpSaveOptionController {
public:
    SaveOptionsView() : TpSaveOptionController(nullptr) {}
    static TpSaveOptionController* sMake(TpSketchWindowController*) { return new SaveOptionsView; }

    void exitModal(bool confirmed) override { exits.push_back(confirmed); }
    int sizeDialogs = 0;
    std::vector<std::uint32_t> settingsDialogs;
    std::vector<bool> exits;
    bool confirm = true;
    int choose = -1;   // the size chosen with OK
    int quality = -1;  // what the user sets in the settings dialog

protected:
    bool runSizeDialog() override
    {
        ++sizeDialogs;
        // At -1 the resolution is left alone, as when the person changes nothing.
        if (choose >= 0)
            setResolution(choose);
        return confirm;
    }
    bool runExportSettingsDialog(std::uint32_t type, awQuickTimeImageIO::ExportSettings& settings) override
    {
        settingsDialogs.push_back(type);
        // The conditional yields the field itself, so the assignment goes to the JPEG quality for
        // that type and to the PNG compression otherwise. Nothing is written on Cancel.
        if (confirm)
            (type == awQuickTimeImageIO::eTypeJPEG ? settings.jpegQuality : settings.pngCompression) = quality;
        return confirm;
    }
};

class SaveSizedCanvas final : public TpMemoryZazevaDeroController {
public:
    void getCanvasSize(int& width, int& height) override { width = 2000, height = 1500; }
};

} // namespace saveoptiontest

using namespace saveoptiontest;

// The resolution preference and the file manager's export settings outlast a test. The settings
// are copied when the fixture is constructed and put back by the destructor; the resolution
// returns to its default of 4.
class TpSaveOptionControllerTest : public ::testing::Test {
protected:
    ~TpSaveOptionControllerTest() override
    {
        *awUserPreferenceInt::sCreate(L"Save for iOS Resolution", 4) = 4;
        awImageFileManager::makeMeTheOne()->exportSettings() = saved;
    }
    awQuickTimeImageIO::ExportSettings saved = awImageFileManager::makeMeTheOne()->exportSettings();
};

// The file type alone does not tell whether a format has options: QVX has them with type 0, while
// BMP has a type and no options. Names match in any case.
TEST_F(TpSaveOptionControllerTest, WhichFormatsHaveOptions)
{
    SaveOptionsView view;
    const struct {
        const wchar_t* format;
        bool options;
        std::uint32_t type;
    } rows[] = {{L"QVX", true, 0},
                {L"qvx", true, 0},
                {L"Qvx", true, 0},
                {L"JPEG", true, awQuickTimeImageIO::eTypeJPEG},
                {L"jpeg", true, awQuickTimeImageIO::eTypeJPEG},
                {L"PNG", true, awQuickTimeImageIO::eTypePNG},
                {L"BMP", false, awQuickTimeImageIO::eTypeBMP},
                {L"TIFF", false, 0},
                {L"", false, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(awString::IString(row.format).asUTF8());
        EXPECT_EQ(view.hasSaveOption(awString::IString(row.format)), row.options);
        EXPECT_EQ(TpSaveOptionController::sFileType(awString::IString(row.format)), row.type);
    }
    // Formats without options run nothing.
    for (const wchar_t* format : {L"BMP", L"TIFF", L"PSD"}) {
        EXPECT_FALSE(view.hasSaveOption(awString::IString(format)));
        // A format without options returns false, the same result as Cancel, without opening
        // either dialog.
        EXPECT_FALSE(view.showDialog(awString::IString(format)));
    }
    EXPECT_EQ(view.sizeDialogs, 0);
    EXPECT_TRUE(view.settingsDialogs.empty());
}

// The tests ask hasSaveOption before the first showDialog for a format. A confirmed choice goes
// both to the controller and into the preference, so size 1 replaces the default 4 in both places.
TEST_F(TpSaveOptionControllerTest, QvxInAnyCaseShowsTheSizeDialogWithTheCanvasSize)
{
    SaveSizedCanvas canvas;
    SaveOptionsView view;
    EXPECT_EQ(view.getResolution(), 4);
    view.choose = 1;
    ASSERT_TRUE(view.hasSaveOption(awString::IString(L"qvx")));
    EXPECT_TRUE(view.showDialog(awString::IString(L"qvx")));
    EXPECT_EQ(view.sizeDialogs, 1);
    EXPECT_EQ(view.canvasWidth(), 2000);
    EXPECT_EQ(view.canvasHeight(), 1500);
    EXPECT_EQ(view.getResolution(), 1);
    EXPECT_EQ(*awUserPreferenceInt::sCreate(L"Save for iOS Resolution", 4), 1); // what the document saves with

    view.confirm = false;
    view.choose = -1;
    // A cancelled dialog reports false and keeps the size chosen before.
    EXPECT_FALSE(view.showDialog(awString::IString(L"QVX")));
    EXPECT_EQ(view.getResolution(), 1);
    // OK and Cancel differ only in the flag passed to exitModal.
    view.onOK();
    view.onCancel();
    EXPECT_EQ(view.exits, (std::vector<bool>{true, false}));
}

// The view has its own settings, separate from the file manager's. They do not exist until a
// dialog has run, and OK copies the result to the manager. Asking about a format of another type
// discards them, while the same type in another case keeps them.
TEST_F(TpSaveOptionControllerTest, SettingsAreKeptPerFormatAndOKCopiesThemToTheFileManager)
{
    // A reference, so the later checks read what the file manager holds at that moment.
    awQuickTimeImageIO::ExportSettings& stored = awImageFileManager::makeMeTheOne()->exportSettings();
    stored.pngCompression = 6;
    stored.jpegQuality = 90;
    SaveOptionsView view;
    ASSERT_TRUE(view.hasSaveOption(awString::IString(L"PNG")));
    EXPECT_EQ(view.exportSettings(), nullptr);
    view.quality = 3;
    EXPECT_TRUE(view.showDialog(awString::IString(L"PNG")));
    ASSERT_NE(view.exportSettings(), nullptr);
    EXPECT_EQ(view.exportSettings()->pngCompression, 3);
    EXPECT_EQ(stored.pngCompression, 3);

    // Cancel leaves both.
    view.confirm = false;
    // A value unlike the confirmed 3, so a cancelled entry that got through would show.
    view.quality = 9;
    EXPECT_FALSE(view.showDialog(awString::IString(L"PNG")));
    EXPECT_EQ(view.exportSettings()->pngCompression, 3);
    EXPECT_EQ(stored.pngCompression, 3);

    // The same format again keeps the settings; another frees them.
    ASSERT_TRUE(view.hasSaveOption(awString::IString(L"png")));
    EXPECT_NE(view.exportSettings(), nullptr);
    ASSERT_TRUE(view.hasSaveOption(awString::IString(L"JPEG")));
    EXPECT_EQ(view.exportSettings(), nullptr);
    EXPECT_EQ(view.lastFileType(), awQuickTimeImageIO::eTypeJPEG);
    view.confirm = true;
    view.quality = 40;
    EXPECT_TRUE(view.showDialog(awString::IString(L"JPEG")));
    EXPECT_EQ(stored.jpegQuality, 40);
    // Confirming JPEG must not disturb the compression stored earlier for PNG.
    EXPECT_EQ(stored.pngCompression, 3);
    // The cancelled PNG dialog is listed as well, hence two PNG entries before the JPEG one.
    EXPECT_EQ(view.settingsDialogs,
              (std::vector<std::uint32_t>{awQuickTimeImageIO::eTypePNG, awQuickTimeImageIO::eTypePNG,
                                          awQuickTimeImageIO::eTypeJPEG}));
}

// Without a maker there are no options, and the callers get null instead of an object. With one,
// the panel owns what the maker returns through a unique_ptr. The fixture does not touch the
// maker, so the test removes it itself, which also lets it check that the options are gone again.
TEST_F(TpSaveOptionControllerTest, TheSavePanelGetsItsOptionsFromTheInstalledMaker)
{
    EXPECT_EQ(TpSavePanelFormats::makeOptions(), nullptr);
    TpSaveOptionController::sInstallMaker(&SaveOptionsView::sMake);
    std::unique_ptr<TpSavePanelFormats::Options> options = TpSavePanelFormats::makeOptions();
    ASSERT_NE(options, nullptr);
    EXPECT_NE(dynamic_cast<SaveOptionsView*>(options.get()), nullptr);
    EXPECT_TRUE(options->hasSaveOption(awString::IString(L"JPEG")));
    TpSaveOptionController::sInstallMaker(nullptr);
    EXPECT_EQ(TpSavePanelFormats::makeOptions(), nullptr);
    EXPECT_EQ(TpSaveOptionController::create(nullptr), nullptr);
}
