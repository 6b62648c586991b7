/*
 * Creates the personalisation dialog through an installed function pointer, so this code needs no
 * knowledge of the window class that implements it.
 */
#include "TpBrushPersonalizationController.h"

namespace {
TpBrushPersonalizationController::Maker s_personalizationMaker = nullptr;
}

TpBrushPersonalizationController::~TpBrushPersonalizationController() = default;

void TpBrushPersonalizationController::sSetMaker(Maker maker) { s_personalizationMaker = maker; }

TpBrushPersonalizationController* TpBrushPersonalizationController::create()
{
    return s_personalizationMaker != nullptr ? s_personalizationMaker() : nullptr;
}
