#pragma once
// The system's open and save panels: a Qt file dialog (not the desktop's native one, so that it
// carries our format choice and Settings button and can be driven in tests). The save panel's
// type list is the format pop-up (TpSavePanelFormats); a name typed without a suffix gets the
// chosen format's first one. Settings opens the format's options through the installed options
// maker (TpSavePanelFormats::Options), or without one the export options (JPEG quality 0–100, PNG
// compression 0–9) on awImageFileManager::exportSettings(); Cancel keeps the old values. An
// opened file joins the recent files; a save does not. Main thread only.

#include "TpFileBrowserController.h"
#include "awQuickTimeImageIO.h"

#include <functional>

class QDialog;
class QFileDialog;
class QWidget;

class TpQtSystemFileBrowserControllerImpl final : public TpSystemFileBrowserControllerImpl {
public:
    explicit TpQtSystemFileBrowserControllerImpl(QWidget* parent = nullptr);
    ~TpQtSystemFileBrowserControllerImpl() override;

    int showOpen() override;
    int showSave(bool asCopy) override;

    // Installs these panels as the system browser (TpSystemFileBrowserControllerImpl's factory).
    static void sInstall(QWidget* parent);
    static void sUninstall();

    // Called with each dialog right before it runs (tests drive it from here).
    static void sSetDialogHook(std::function<void(QFileDialog&)> hook);
    // Runs the export options dialog for the options type ("JPEG", "PNG") on settings; true on OK
    // (settings then hold the values chosen; Cancel leaves them).
    static bool sRunOptionsDialog(const char* optionsType, awQuickTimeImageIO::ExportSettings& settings,
                                  QWidget* parent);
    // The same on awImageFileManager::exportSettings().
    static bool sRunOptionsDialog(const char* optionsType, QWidget* parent);
    static void sSetOptionsDialogHook(std::function<void(QDialog&)> hook);

private:
    int run(QFileDialog& dialog);
    QWidget* m_parent;
};
