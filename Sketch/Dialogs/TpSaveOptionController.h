#pragma once
// The save options dialog behind the save panel's Settings button: for "QVX" the size at which a
// drawing is saved for iOS devices (the preference "Save for iOS Resolution": 0 to 3 the fixed
// device sizes, 4 the canvas's own size); for JPEG and PNG the exporter's settings, edited on a
// copy the controller owns and kept while the format stays (a change of format frees them); OK
// copies them into the image file manager's settings. BMP and every other format have none. The
// view is the platform subclass's, made by the maker the dialogs' Qt library installs, which also
// serves the save panel (TpSavePanelFormats::Options). Main thread.

#include "TpSavePanelFormats.h"
#include "awQuickTimeImageIO.h"
#include "awStringIString.h"

#include <cstdint>

class TpSketchWindowController;

class TpSaveOptionController : public TpSavePanelFormats::Options {
public:
    // The preference's values: the canvas's own size, the default.
    static constexpr int kCanvasSize = 4;

    using Maker = TpSaveOptionController* (*)(TpSketchWindowController*);
    // The maker, also offered to the save panel's Settings button; null withdraws both.
    static void sInstallMaker(Maker maker);
    // A new controller, or null without a maker.
    static TpSaveOptionController* create(TpSketchWindowController* windowController);
    // The exporter type of a format name compared without regard to case: "JPEG", "PNG", "BMP";
    // 0 for any other.
    static std::uint32_t sFileType(const awString::IString& format);

    ~TpSaveOptionController() override;
    TpSaveOptionController(const TpSaveOptionController&) = delete;
    TpSaveOptionController& operator=(const TpSaveOptionController&) = delete;

    // True for "QVX" in any case; else the format's type becomes the last one (a different type
    // frees the settings kept) and the answer is whether the exporter has settings for it.
    bool hasSaveOption(const awString::IString& format) override;
    // "QVX": the size dialog with the canvas size; a format with a type: the settings dialog of
    // the last type hasSaveOption recorded. True when confirmed; false for any other format.
    bool showDialog(const awString::IString& format) override;

    // "Save for iOS Resolution".
    int getResolution() const;
    void setResolution(int resolution);
    void onOK() { exitModal(true); }
    void onCancel() { exitModal(false); }
    // Ends the view's modal run, confirmed or not.
    virtual void exitModal(bool confirmed) = 0;

    TpSketchWindowController* windowController() const { return m_windowController; }
    std::uint32_t lastFileType() const { return m_fileType; }
    // The settings kept for the last type; null before its dialog ran.
    const awQuickTimeImageIO::ExportSettings* exportSettings() const { return m_exportSettings; }
    int canvasWidth() const { return m_canvasWidth; }
    int canvasHeight() const { return m_canvasHeight; }

protected:
    explicit TpSaveOptionController(TpSketchWindowController* windowController);
    // The size dialog: the current-size choice shows canvasWidth() by canvasHeight(); OK stores
    // the choice (setResolution) and calls onOK. True when confirmed.
    virtual bool runSizeDialog() = 0;
    // The exporter's settings dialog for type on settings; true when confirmed (settings then
    // hold the choice, else they are left).
    virtual bool runExportSettingsDialog(std::uint32_t type, awQuickTimeImageIO::ExportSettings& settings) = 0;

private:
    void freeExportSettings();

    TpSketchWindowController* m_windowController;
    std::uint32_t m_fileType = 0;
    awQuickTimeImageIO::ExportSettings* m_exportSettings = nullptr;
    int m_canvasWidth = 0;
    int m_canvasHeight = 0;
};
