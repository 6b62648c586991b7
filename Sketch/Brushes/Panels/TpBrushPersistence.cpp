/*
 * Holds the two process-wide hooks through which a platform supplies its brush set dialogs, and
 * the fallbacks used while none is installed. A file prompt is an object made anew by each create
 * call, while the rename dialog is a plain function run on the spot. Both fallbacks act as a
 * Cancel, so callers need no check for a missing platform.
 */
#include "TpBrushPersistenceHandler.h"
#include "TpRenameBrushSetController.h"

namespace {

TpBrushPersistenceHandler::Maker s_persistenceMaker = nullptr;
TpRenameBrushSetController::Runner s_renameRunner = nullptr;

// Without a window system every prompt is cancelled.
class TpHeadlessBrushPersistenceHandler final : public TpBrushPersistenceHandler {
public:
    bool promptForImportFile(awString::IString&, TpBrushPaletteController::AMOUNT) override { return false; }
    bool promptForExportFile(awString::IString&, TpBrushPaletteController::AMOUNT) override { return false; }
};

} // namespace

TpBrushPersistenceHandler::~TpBrushPersistenceHandler() = default;

void TpBrushPersistenceHandler::sInstallMaker(Maker maker) { s_persistenceMaker = maker; }

std::unique_ptr<TpBrushPersistenceHandler> TpBrushPersistenceHandler::create()
{
    // A maker may also return null, which leads to the cancelling handler too, so the result is
    // never null.
    if (s_persistenceMaker != nullptr)
        if (TpBrushPersistenceHandler* handler = s_persistenceMaker())
            return std::unique_ptr<TpBrushPersistenceHandler>(handler);
    return std::make_unique<TpHeadlessBrushPersistenceHandler>();
}

void TpRenameBrushSetController::sInstallRunner(Runner runner) { s_renameRunner = runner; }

TpRenameBrushSetController::Runner TpRenameBrushSetController::sRunner() { return s_renameRunner; }

bool TpRenameBrushSetController::showDialog(TpBrushPaletteController*, awString::IString& name, int x, int y)
{
    if (s_renameRunner == nullptr)
        return false;
    // The runner edits a copy, so whatever it wrote before a Cancel does not reach the caller's
    // name.
    awString::IString typed = name;
    if (!s_renameRunner(typed, x, y))
        return false;
    name = typed;
    return true;
}
