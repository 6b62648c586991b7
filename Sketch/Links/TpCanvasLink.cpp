/*
 * Keeps the one installed canvas link and the guard that marks its layer stack busy and later puts
 * the earlier flag back.
 */
#include "TpCanvasLink.h"

namespace {
TpCanvasLink* s_installedCanvasLink = nullptr;
}

TpCanvasLink::~TpCanvasLink() = default;

void TpCanvasLink::sInstall(TpCanvasLink* link) { s_installedCanvasLink = link; }

TpCanvasLink* TpCanvasLink::sInstalled() { return s_installedCanvasLink; }

bool TpCanvasLink::sLayerStackBusy() { return s_installedCanvasLink && s_installedCanvasLink->isLayerStackBusy(); }

TpLayerStackBusy::TpLayerStackBusy() : m_link(TpCanvasLink::sInstalled())
{
    if (m_link) {
        // Guards nest through the saved value: an inner one finds true and puts back true, and the
        // outer one, which found false, clears the flag.
        m_previous = m_link->setLayerStackBusy(true);
        m_active = true;
    }
}

TpLayerStackBusy::~TpLayerStackBusy() { stop(); }

void TpLayerStackBusy::stop()
{
    if (!m_active)
        return;
    m_active = false;
    // The controller of now, not the one the guard began with: that one may be gone.
    if (TpCanvasLink* link = TpCanvasLink::sInstalled())
        link->setLayerStackBusy(m_previous);
}
