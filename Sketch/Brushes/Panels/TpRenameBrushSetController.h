#pragma once
// The small modal dialog in which the user gives a brush set a new name. The dialog itself is
// the platform's: the Qt library installs its maker; without one (headless) every run is a
// Cancel. Main thread only.

#include "awStringIString.h"

class TpBrushPaletteController;

class TpRenameBrushSetController {
public:
    // Runs the dialog with name in its field, its top-left corner at the screen point (x, y)
    // (TpBrushPaletteController::kNoCorner: centred on the drawing window). True and the typed
    // name on OK; false and name unchanged on Cancel.
    using Runner = bool (*)(awString::IString& name, int x, int y);
    // Null withdraws it.
    static void sInstallRunner(Runner runner);
    static Runner sRunner();

    // The controller is not used.
    static bool showDialog(TpBrushPaletteController* controller, awString::IString& name, int x, int y);

    TpRenameBrushSetController() = delete;
};
