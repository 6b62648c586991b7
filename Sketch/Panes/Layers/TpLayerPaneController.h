#pragma once
// The controller of the layer pane and the one way into the layer logic for the rest of the
// application (window controller, menus, hotkeys, tools, undo commands reach it through the panel
// link's layer part). It owns the layers editor (TpLayersEditorControllerProxy), forwards the
// pane's requests to it, and carries out the layer operations the recorded actions perform
// (performLayerOperation), always through the paint engine or an undoable command.
//
// The pane itself installs itself as the controller's view (TpLayerPaneView); without a view
// nothing is visible and every refresh is ignored, while the operations still run. Main thread
// only.

#include "TpPaneController.h"
#include "awStringIString.h"
#include "awReference.h"

#include <memory>

class TpLayerPaneView;
class TpMarkingMenu;
class ilSPMemoryImg;
class TpLayersEditorControllerProxy;

class TpLayerPaneController : public TpPaneController {
public:
    // The one controller, built on first use.
    static TpLayerPaneController* instance();
    // The controller when one was built, else null (never builds one).
    static TpLayerPaneController* sInstanceIfAny();
    // Destroys it (shutdown, tests); the next instance() builds a new one.
    static void sDestroy();
    // Start-up: registers the three layer actions with the action factory and the layer part
    // with the panel link router; a shutdown step takes the part away again.
    static void sRegister();
    static void sUnregister();
    // Registers the layer actions (also done by sRegister).
    static void sRegisterActions();

    ~TpLayerPaneController() override;

    // --- The pane (TpPaneController).
    void show() override;
    void hide() override;
    // Records and performs the action that toggles the layers editor.
    void onClose() override;
    void storeFrameInfo() override;
    TpPane* pane() override { return layerPane(); }
    TpPane* layerPane();
    bool isVisible() override;
    void positionPane();

    // Not owned; null removes the view.
    void setView(TpLayerPaneView* view) { m_view = view; }
    TpLayerPaneView* view() const { return m_view; }
    TpLayersEditorControllerProxy& editor() { return *m_editor; }

    // The rows call these around their commands: a pending selection is kept and ended, then
    // restored, or dropped when the layer is locked or hidden or drop is set.
    void beforeCommand();
    void afterCommand(int layer, bool drop);

    // The pane rebuilds its rows (unless updates are ignored).
    void updateLayerPane(bool flag);
    // The editor's blocking; at a count of 0 the pane is rebuilt, even without refresh.
    void setUpdatesBlocked(bool block, bool refresh);
    // The editor's hold (TpPanelLink::setUpdatesHeld); its release rebuilds the pane.
    void setUpdatesHeld(bool held);
    bool updatesHeld() const;
    bool isUpdatesBlocked() const;
    bool ignoreUpdate();
    void onActiveLayerChanged(int layer);
    void updateViewScale();
    // The row picture of the layer (the editor's), in pixels of the editor's view scale.
    aw::Reference<ilSPMemoryImg> updateLayerItemImage(int layer, bool moving, bool far, bool dropAbove, bool dropBelow,
                                                      bool preview);
    int viewScale() const;
    // Row pictures composed since the controller was made (the pane's work per update).
    long long composedCount() const { return m_composed; }
    bool showBusyCursor() const;

    // --- Readers for the rows.
    // The size of a row's picture in the layer pane, in points.
    int layerImageWidth() const { return 150; }
    int layerImageHeight() const { return 66; }
    // The opacity of the current layer, 0 to 1.
    float getCurrentLayerTransparency() const;
    // The opacity drag (the editor's).
    bool startChangeTransparency();
    void doChangeTransparency(float opacity, bool record);
    void stopChangeTransparency();
    // False once the drag has ended, by its release or by anything that ended it before.
    bool isChangingTransparency() const;
    int numLayers() const;
    bool isLocked(int layer) const;
    bool isHidden(int layer) const;
    bool isTransparencyLocked(int layer) const;
    int getLayerColorLabel(int layer) const;
    int getCurrentLayerBlendMode() const;
    void getLayerPosition(int layer, int& x, int& y);
    bool isLayerCurrentOne(int layer) const;
    int displayedCurrentLayer() const;
    int numVisibleLayers() const;
    int tempSelectionLayerIndex() const;
    bool isLayerText(int layer) const;

    // --- Predicates.
    bool canDeleteLayer() const;
    bool canMergeLayerWithBelow() const;
    bool canMergeAll() const;
    bool canEditTextLayer() const;

    // --- Requests forwarded to the editor.
    void changeDisplayedCurrentLayer(int layer);
    void selectUpperLayer();
    void selectLowerLayer();
    void reorderLayers(int source, int destination);
    void performReorderLayers(int source, int destination);
    void mergeLayerWithBelow();
    void removeTextLayerAndMergeBelow();
    void resetLayerCounter();
    void handleMenuSelection(int id);

    // --- Requests of the pane's own buttons.
    // The editor's request between beforeCommand and afterCommand.
    void addLayer();
    // The editor's request, then the pane refreshed.
    void setBlendMode(int id);
    // The eye and lock buttons of a row, and the colour-label menu.
    void setLayerHidden(bool hidden, int layer);
    void preserveTransparencyON(int layer);
    void preserveTransparencyOFF(int layer);
    void forwardMenuSelection(int id, int layer);

    // --- The row menus (TpLayerMenus.cpp): at the screen point (y up); the chosen id, 0 for
    // none, -1 when the menu is disabled. The layers menu, or the text-layer menu while the
    // current layer is a text layer.
    int startMM(int layer, float x, float y, bool preview, bool convert);
    // The colour-label menu of the row's layer; a label chosen is recorded for that layer.
    int startColorLabelMM(int layer, float x, float y, bool preview, bool convert);
    void ModifyTextLayerMM(int layer);
    void ModifyColorLabelMM(int layer);
    // Releases the three menus (shutdown).
    void destroyMM();
    TpMarkingMenu* colorLabelMenu() const { return m_colorLabelMenu.get(); }
    TpMarkingMenu* textLayerMenu() const { return m_textLayerMenu.get(); }
    // The footer: a text layer (602) and an image (544) through the marking-menu tool, and Clear.
    void addTextLayer();
    void addImage();
    void clearLayer();

    // --- The perform half.
    // Carries out one operation, then rebuilds the pane (not after 621, whose unblocking does).
    void performLayerOperation(int operation, int layerIndex, const awString::IString& textRtf);
    void performMergeWithBelow();
    void performMergeAll();
    void performRasterizeTextLayer();
    void pruneHiddenLayerForMergeBelow();

private:
    TpLayerPaneController();
    void performAddLayer();
    void performAddTextLayer(const awString::IString& textRtf);
    void performBlendMode(int operation, int layerIndex);
    void performColorLabel(int operation, int layerIndex);
    static void redrawCanvas();

    std::unique_ptr<TpLayersEditorControllerProxy> m_editor;
    std::unique_ptr<TpMarkingMenu> m_colorLabelMenu;
    std::unique_ptr<TpMarkingMenu> m_textLayerMenu;
    TpLayerPaneView* m_view = nullptr;
    long long m_composed = 0;
};
