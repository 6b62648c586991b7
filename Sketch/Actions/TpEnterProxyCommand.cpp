/*
 * Begins or ends a proxy of the current layer as an undoable step. Do and undo both go through
 * sSetInProxy with opposite values, and it acts only when the wanted state differs from the
 * running one, so repeated calls neither nest a proxy nor end one twice.
 */
#include "TpEnterProxyCommand.h"

#include "PaintManager.h"
#include "ProxyParameters.h"

TpEnterProxyCommand::TpEnterProxyCommand(awUndo::Group* group, bool enter)
    : awUndo::Command(group, enter ? "BeginProxy" : "EndProxy"), m_enter(enter)
{
}

void TpEnterProxyCommand::performCommand(awUndo::Group* group, bool enter)
{
    (void)(new TpEnterProxyCommand(group, enter))->commandDoIt();
}

void TpEnterProxyCommand::sSetInProxy(bool in)
{
    const int slot = PaintManager::kCurrentSlot;
    const bool inProxy = PaintCore.InProxy(slot);
    if (in && !inProxy) {
        // Fresh end signals, discarded with the parameters: nobody listens to this proxy's end.
        ProxyParameters parameters(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer);
        // Read at each begin: a redo, or the undo of an end, takes the layer current then, as none
        // is stored.
        int layer = PaintCore.GetCurrentLayer(slot);
        PaintCore.BeginProxy(parameters, 1, &layer, slot);
    } else if (!in && inProxy) {
        PaintCore.EndProxy(slot);
    }
}

bool TpEnterProxyCommand::commandDoIt()
{
    sSetInProxy(m_enter);
    return true;
}

bool TpEnterProxyCommand::commandUndoIt()
{
    sSetInProxy(!m_enter);
    return true;
}
