/*
 * Holds the one progress dialog in use as a plain pointer; a later install replaces it without
 * deleting it.
 */
#include "TpProgressDisplay.h"

namespace {
TpProgressDisplay* s_installedProgressDisplay = nullptr;
}

TpProgressSource::~TpProgressSource() = default;

TpProgressDisplay::~TpProgressDisplay() = default;

void TpProgressDisplay::sInstall(TpProgressDisplay* display) { s_installedProgressDisplay = display; }

TpProgressDisplay* TpProgressDisplay::sInstalled() { return s_installedProgressDisplay; }
