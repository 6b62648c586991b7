/*
 * Keeps the installed panel link in one file-local pointer and passes the static calls on to it;
 * while it is null they do nothing, and sUpdatesHeld answers false. The pointer is not owned, so a
 * link has to be taken out with sInstall(nullptr) before it is destroyed. The inert defaults that
 * deal in images and text objects are defined here, where both classes' headers are included,
 * because the link's own header only forward-declares them.
 */
#include "TpPanelLink.h"

#include "LayerTextObj.h"
#include "ilSPMemoryImg.h"

namespace {
TpPanelLink* s_installedPanelLink = nullptr;
}

TpPanelLink::~TpPanelLink() = default;

void TpPanelLink::sInstall(TpPanelLink* link) { s_installedPanelLink = link; }

TpPanelLink* TpPanelLink::sInstalled() { return s_installedPanelLink; }

void TpPanelLink::sRefreshLayerPanel()
{
    if (s_installedPanelLink)
        s_installedPanelLink->refreshLayerPanel();
}

void TpPanelLink::sSetUpdatesBlocked(bool blocked, bool flag)
{
    if (s_installedPanelLink)
        s_installedPanelLink->setUpdatesBlocked(blocked, flag);
}

void TpPanelLink::sSetUpdatesHeld(bool held)
{
    if (s_installedPanelLink)
        s_installedPanelLink->setUpdatesHeld(held);
}

bool TpPanelLink::sUpdatesHeld() { return s_installedPanelLink && s_installedPanelLink->updatesHeld(); }

void TpPanelLink::sOnActiveLayerChanged(int layer)
{
    if (s_installedPanelLink)
        s_installedPanelLink->onActiveLayerChanged(layer);
}

void TpPanelLink::sSetText(LayerTextObj* text)
{
    if (s_installedPanelLink)
        s_installedPanelLink->setText(text);
}

void TpPanelLink::sNotifyBrushChanged()
{
    if (s_installedPanelLink)
        s_installedPanelLink->notifyBrushChanged();
}

void TpPanelLink::sNotifyColorChanged(const PaintColor& color, void* source)
{
    if (s_installedPanelLink)
        s_installedPanelLink->notifyColorChanged(color, source);
}

// The empty braces give a null reference, which callers must expect as "no such texture".
aw::Reference<ilSPMemoryImg> TpPanelLink::loadBrushTexture(const awString::IString&) { return {}; }

awString::CString TpPanelLink::textToRTF(const LayerTextObj&) { return {}; }

aw::Reference<LayerTextObj> TpPanelLink::textFromRTF(const awString::CString&) { return {}; }

void TpPanelLink::saveBrushTexture(ilSPMemoryImg*, const awString::IString&, const awString::IString&) {}
