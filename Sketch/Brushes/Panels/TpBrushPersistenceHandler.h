#pragma once
// The file prompts with which brush sets are imported and exported. The Qt library installs the
// maker of its handler; without one (headless) every prompt is a Cancel. Main thread only.

#include "TpBrushPaletteController.h"

#include <memory>

class TpBrushPersistenceHandler {
public:
    using Maker = TpBrushPersistenceHandler* (*)();
    // Null withdraws it.
    static void sInstallMaker(Maker maker);
    // The installed maker's handler, else one that cancels every prompt.
    static std::unique_ptr<TpBrushPersistenceHandler> create();

    virtual ~TpBrushPersistenceHandler();
    // A file to read: "*.xml" for one brush, "*.zip" for a set, starting in the user brushes
    // folder. True and the path when one was chosen (its folder then becomes the starting folder);
    // false and path unchanged on Cancel.
    virtual bool promptForImportFile(awString::IString& path, TpBrushPaletteController::AMOUNT amount) = 0;
    // A file to write, the suffix appended when missing; otherwise as promptForImportFile.
    virtual bool promptForExportFile(awString::IString& path, TpBrushPaletteController::AMOUNT amount) = 0;
};
