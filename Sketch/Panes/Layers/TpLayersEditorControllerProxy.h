#pragma once
// The layer pane's layers editor: the layer logic with hooks that act on the layer pane through
// its controller, which owns it.

#include "TpLayersEditorController.h"

class TpLayerPaneController;

class TpLayersEditorControllerProxy final : public TpLayersEditorController {
public:
    explicit TpLayersEditorControllerProxy(TpLayerPaneController& owner);

    // A preference reset places the pane again.
    void OnToUpdateUI(awPersistentData::PrefResetType) override;
    void getLayerImageTopLeftCorner(int layer, int& x, int& y) override;
    void setCursor() override {}
    void destroy() override {}
    void show() override {}
    void hide() override {}
    // Whether the layer pane is shown.
    bool isVisible() override;
    // A full refresh of the pane, whatever the arguments.
    void updateEditor(bool, bool) override;
    // The pane works in screen coordinates already.
    void convertToScreenCoords(int, float&, float&) override {}

    // More than one layer of the stack waits for its thumbnail.
    bool showBusyCursor() const;

private:
    TpLayerPaneController& m_owner;
};
