/*
 * Answers the current paint colour from the installed link, or straight from the engine's brush
 * parameters when none is installed.
 */
#include "TpPaintEngineLink.h"

#include "PaintManager.h"

namespace {
TpPaintEngineLink* s_installedEngineLink = nullptr;
}

TpPaintEngineLink::~TpPaintEngineLink() = default;

void TpPaintEngineLink::sInstall(TpPaintEngineLink* link) { s_installedEngineLink = link; }

TpPaintEngineLink* TpPaintEngineLink::sInstalled() { return s_installedEngineLink; }

PaintColor TpPaintEngineLink::sPaintColor()
{
    if (s_installedEngineLink)
        return s_installedEngineLink->GetPaintColor();
    // Copied in order, so PaintColor's fields must stay red, green, blue, alpha.
    const float* c = PaintCore.GetBrushParameters()->color;
    return PaintColor{c[0], c[1], c[2], c[3]};
}
