/*
 * Forwards static calls to the installed tool link and does nothing without one, so callers need
 * no null check of their own. The two signal accessors do not depend on the link, so connections
 * made through them outlast its replacement.
 */
#include "TpToolLink.h"

namespace {
TpToolLink* s_installedToolLink = nullptr;
}

TpToolRole::~TpToolRole() = default;
TpWarpEngineRole::~TpWarpEngineRole() = default;
TpToolLink::~TpToolLink() = default;

void TpToolLink::sInstall(TpToolLink* link) { s_installedToolLink = link; }

TpToolLink* TpToolLink::sInstalled() { return s_installedToolLink; }

void TpToolLink::sExitProblemModes(bool commit)
{
    if (s_installedToolLink != nullptr)
        s_installedToolLink->exitProblemModes(commit);
}

void TpToolLink::sPutDownForSave()
{
    if (s_installedToolLink != nullptr)
        s_installedToolLink->putDownForSave();
}

bool TpToolLink::sGetFloatingPixels(TpSelectRole::FloatingPixels& floating)
{
    // Without a link the record is left untouched, so callers must test the result before reading
    // it.
    return s_installedToolLink != nullptr && s_installedToolLink->getFloatingPixels(floating);
}

void TpToolLink::sOnUndo()
{
    if (s_installedToolLink != nullptr)
        s_installedToolLink->onUndo();
}

void TpToolLink::sOnRedo()
{
    if (s_installedToolLink != nullptr)
        s_installedToolLink->onRedo();
}

void TpToolLink::sOnCurrentLayerChanged()
{
    if (s_installedToolLink != nullptr)
        s_installedToolLink->onCurrentLayerChanged();
}

awRTB::SignalVoid& TpToolLink::sCanvasChangedSignal()
{
    // Built on the first call, so it exists for whoever connects or emits first.
    static awRTB::SignalVoid s_canvasChanged;
    return s_canvasChanged;
}

TpPenSignals& TpToolLink::sPenSignals()
{
    static TpPenSignals s_penSignals;
    return s_penSignals;
}
