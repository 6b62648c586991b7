/*
 * Forwards the layers editor's questions and refresh requests to the pane controller, which is
 * held by reference and must outlive this object; only the busy cursor is decided from the paint
 * engine's own count.
 */
#include "TpLayersEditorControllerProxy.h"

#include "PaintManager.h"
#include "TpLayerPaneController.h"

TpLayersEditorControllerProxy::TpLayersEditorControllerProxy(TpLayerPaneController& owner) : m_owner(owner) {}

void TpLayersEditorControllerProxy::OnToUpdateUI(awPersistentData::PrefResetType) { m_owner.positionPane(); }

void TpLayersEditorControllerProxy::getLayerImageTopLeftCorner(int layer, int& x, int& y)
{
    m_owner.getLayerPosition(layer, x, y);
}

bool TpLayersEditorControllerProxy::isVisible() { return m_owner.isVisible(); }

void TpLayersEditorControllerProxy::updateEditor(bool, bool) { m_owner.updateLayerPane(false); }

bool TpLayersEditorControllerProxy::showBusyCursor() const
{
    // One waiting thumbnail gives false, two give true.
    return PaintCore.GetThumbnailNotReadyLayerCount(layerStack()) > 1;
}
