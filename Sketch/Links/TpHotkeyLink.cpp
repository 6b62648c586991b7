/*
 * Holds the one installed hotkey link; without one sStopHotkey answers false, so no key press is
 * swallowed.
 */
#include "TpHotkeyLink.h"

namespace {
TpHotkeyLink* s_installedHotkeyLink = nullptr;
}

TpHotkeyLink::~TpHotkeyLink()
{
    // Destroying a link that was already replaced leaves the newer one installed.
    if (s_installedHotkeyLink == this)
        s_installedHotkeyLink = nullptr;
}

void TpHotkeyLink::sInstall(TpHotkeyLink* link) { s_installedHotkeyLink = link; }

TpHotkeyLink* TpHotkeyLink::sInstalled() { return s_installedHotkeyLink; }

bool TpHotkeyLink::sStopHotkey() { return s_installedHotkeyLink && s_installedHotkeyLink->stopHotkey(); }
