/*
 * Holds one process-wide brush link and, apart from it, the steady-stroke flag, which keeps its
 * value when the link is replaced or removed.
 */
#include "TpBrushLink.h"

namespace {
TpBrushLink* s_installedBrushLink = nullptr;
bool s_steadyStroke = false;
} // namespace

TpBrushLink::~TpBrushLink() = default;

void TpBrushLink::sInstall(TpBrushLink* link) { s_installedBrushLink = link; }

TpBrushLink* TpBrushLink::sInstalled() { return s_installedBrushLink; }

void TpBrushLink::setSteadyStroke(bool on) { s_steadyStroke = on; }

bool TpBrushLink::steadyStroke() { return s_steadyStroke; }
