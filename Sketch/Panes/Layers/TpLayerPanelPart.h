#pragma once
// The layer logic's part of the application's panel link (registered with the router as its
// layer part): the layer panel's refreshes and blocking, the current-layer notice, the menus'
// predicates and commands, the hotkeys for the layer above and below and for merging, the layer
// counter's reset, and the text layers' RTF converter. Each call goes to the layer pane
// controller.

#include "TpPanelLink.h"

class TpLayerPanelPart final : public TpPanelLink {
public:
    // The one part of the process.
    static TpLayerPanelPart& sPart();

    // The layers editor panel of the pane interface: the layer pane.
    bool isVisible(Panel panel) override;
    void show(Panel panel) override;
    void hide(Panel panel) override;
    void persistVisible(Panel panel) override;

    void refreshLayerPanel() override;
    void setUpdatesBlocked(bool blocked, bool refresh) override;
    void setUpdatesHeld(bool held) override;
    bool updatesHeld() override;
    void onActiveLayerChanged(int layer) override;
    // The text layer commands' text goes on the current layer.
    void setText(LayerTextObj* text) override;

    bool convertsText() override { return true; }
    awString::CString textToRTF(const LayerTextObj& text) override;
    aw::Reference<LayerTextObj> textFromRTF(const awString::CString& rtf) override;

    bool layerTest(LayerTest test) override;
    // True when the stack gained a layer.
    bool addNewLayer() override;
    void selectUpperLayer() override;
    void selectLowerLayer() override;
    void mergeLayerWithBelow() override;
    void handleLayerMenuSelection(int command) override;
    void resetLayerCounter() override;
    void stopChangeTransparency() override;
    // The layers introduction's preference and its request to be shown again.
    bool shouldShowLayersIntro() override;
    void setShouldShowLayersIntroAgain(bool again) override;
};
