#include "TpBrushLink.h"

namespace {
TpBrushLink* s_installedBrushLink = nullptr;
}

TpBrushLink::~TpBrushLink() = default;

void TpBrushLink::sInstall(TpBrushLink* link) { s_installedBrushLink = link; }

TpBrushLink* TpBrushLink::sInstalled() { return s_installedBrushLink; }
