#include "TpPaintEngineLink.h"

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
    return PaintColor{0.0f, 0.0f, 0.0f, 1.0f};
}
