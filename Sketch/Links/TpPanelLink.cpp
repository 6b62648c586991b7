#include "TpPanelLink.h"

namespace {
TpPanelLink* s_installedPanelLink = nullptr;
}

TpPanelLink::~TpPanelLink() = default;

void TpPanelLink::sInstall(TpPanelLink* link) { s_installedPanelLink = link; }

TpPanelLink* TpPanelLink::sInstalled() { return s_installedPanelLink; }
