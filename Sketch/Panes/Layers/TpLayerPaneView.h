#pragma once
// What the layer pane controller needs of the layer pane that shows its layers: the pane window,
// whether it is shown, a rebuild of its rows, the current row, and where a row's picture lies on
// the screen. The pane installs itself with TpLayerPaneController::setView; until one is
// installed the controller ignores every refresh.

class TpPane;

class TpLayerPaneView {
public:
    virtual ~TpLayerPaneView();

    // The pane window (null when the view has none).
    virtual TpPane* pane() = 0;
    virtual bool isVisible() = 0;
    // Rebuilds the rows and redraws the pane. The controller calls it only while its
    // ignoreUpdate() is false.
    virtual void updateAllLayout(bool flag, bool force) = 0;
    // The row of layer (engine index) shows as current.
    virtual void updateActiveLayer(int layer) = 0;
    // The top-left corner of the row picture of layer, in screen points.
    virtual void getLayerPosition(int layer, int& x, int& y) = 0;
};
