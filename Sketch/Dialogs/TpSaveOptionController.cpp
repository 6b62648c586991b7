/*
 * Decides whether a save format has options and runs the dialog for them. Formats the image file
 * manager reports as device-sized get the size dialog, whose answer is kept in a user preference;
 * the others go by exporter type to a settings dialog working on the controller's own copy.
 * hasSaveOption records the type that showDialog then uses, so for exporter formats it has to be
 * called first.
 */
#include "TpSaveOptionController.h"

#include "TpApplication.h"
#include "TpZazevaDeroController.h"
#include "awImageFileManager.h"
#include "awUserPreference.h"

#include <memory>

namespace {

TpSaveOptionController::Maker s_saveOptionMaker = nullptr;

std::int32_t& saveForDevicePreference()
{
    return *awUserPreferenceInt::sCreate(L"Save for iOS Resolution", TpSaveOptionController::kCanvasSize);
}

// The format is saved at a device's size, and its option is that size.
bool savedAtDeviceSize(const awString::IString& format)
{
    return awImageFileManager::makeMeTheOne()->abilities(awString::CString(format.asUTF8())).deviceSized;
}

} // namespace

void TpSaveOptionController::sInstallMaker(Maker maker)
{
    s_saveOptionMaker = maker;
    if (maker == nullptr)
        TpSavePanelFormats::sInstallOptionsMaker(nullptr);
    else
        TpSavePanelFormats::sInstallOptionsMaker([]() -> std::unique_ptr<TpSavePanelFormats::Options> {
            // The window controller is looked up each time options are made, not when the maker is
            // installed; without an application the maker gets null.
            TpApplication* app = TpApplication::theOne();
            return std::unique_ptr<TpSavePanelFormats::Options>(create(app ? app->windowController() : nullptr));
        });
}

TpSaveOptionController* TpSaveOptionController::create(TpSketchWindowController* windowController)
{
    return s_saveOptionMaker ? s_saveOptionMaker(windowController) : nullptr;
}

std::uint32_t TpSaveOptionController::sFileType(const awString::IString& format)
{
    if (format.compareNoCase(awString::IString(L"JPEG")) == 0)
        return awQuickTimeImageIO::eTypeJPEG;
    if (format.compareNoCase(awString::IString(L"PNG")) == 0)
        return awQuickTimeImageIO::eTypePNG;
    if (format.compareNoCase(awString::IString(L"BMP")) == 0)
        return awQuickTimeImageIO::eTypeBMP;
    // Zero doubles as "no type", which hasSaveOption and showDialog both test for.
    return 0;
}

TpSaveOptionController::TpSaveOptionController(TpSketchWindowController* windowController)
    : m_windowController(windowController)
{
    (void)saveForDevicePreference(); // declared with its default
}

TpSaveOptionController::~TpSaveOptionController() { freeExportSettings(); }

void TpSaveOptionController::freeExportSettings()
{
    awQuickTimeImageIO::freeExportSettings(m_exportSettings);
    // The null makes the next showDialog take a new copy and keeps the destructor from freeing the
    // same settings twice.
    m_exportSettings = nullptr;
}

bool TpSaveOptionController::hasSaveOption(const awString::IString& format)
{
    // Returns before the type is recorded, so going from JPEG to a device-sized format and back
    // keeps the JPEG settings, while going from JPEG to PNG frees them.
    if (savedAtDeviceSize(format))
        return true;
    const std::uint32_t type = sFileType(format);
    if (type != m_fileType) {
        m_fileType = type;
        freeExportSettings();
    }
    return type != 0 && awQuickTimeImageIO::hasExportSettingsDialog(type);
}

bool TpSaveOptionController::showDialog(const awString::IString& format)
{
    if (savedAtDeviceSize(format)) {
        // Cleared first, so that without a current canvas the dialog shows 0 by 0 and not the size
        // from an earlier run.
        m_canvasWidth = m_canvasHeight = 0;
        if (TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController())
            canvas->getCanvasSize(m_canvasWidth, m_canvasHeight);
        return runSizeDialog();
    }
    // The dialog opened is the one for m_fileType, which stays 0 until hasSaveOption has seen a
    // format with a type.
    if (sFileType(format) == 0 || m_fileType == 0 || !awQuickTimeImageIO::hasExportSettingsDialog(m_fileType))
        return false;
    awQuickTimeImageIO::ExportSettings& stored = awImageFileManager::makeMeTheOne()->exportSettings();
    if (m_exportSettings == nullptr)
        m_exportSettings = new awQuickTimeImageIO::ExportSettings(stored);
    if (!runExportSettingsDialog(m_fileType, *m_exportSettings))
        return false;
    // stored is a reference into the manager, so its settings change only here, after a confirmed
    // dialog.
    stored = *m_exportSettings;
    return true;
}

int TpSaveOptionController::getResolution() const { return saveForDevicePreference(); }

void TpSaveOptionController::setResolution(int resolution) { saveForDevicePreference() = resolution; }
