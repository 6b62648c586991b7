#pragma once
// The brush set file prompts on Qt: an open and a save file dialog (Qt's own, not the desktop's)
// for one file type, "*.xml" for one brush and "*.zip" for a brush set, starting in the user
// brushes folder; a chosen file's folder becomes that folder. sRegister installs the prompts,
// the rename dialog and the new-brush dialog's offer for the brush pane.

#include "TpBrushPersistenceHandler.h"

#include <functional>

class QFileDialog;

class TpQtBrushPersistenceHandler final : public TpBrushPersistenceHandler {
public:
    // Installs this handler's maker and the rename dialog's runner.
    static void sRegister();
    static void sUnregister();

    bool promptForImportFile(awString::IString& path, TpBrushPaletteController::AMOUNT amount) override;
    bool promptForExportFile(awString::IString& path, TpBrushPaletteController::AMOUNT amount) override;

    // The suffix of amount's file type, with its dot.
    static const char* sSuffix(TpBrushPaletteController::AMOUNT amount);

private:
    bool run(QFileDialog& dialog, awString::IString& path, TpBrushPaletteController::AMOUNT amount);
};
