#pragma once
// The layer logic of the application: the state of a layers editor (its layer stack, the layer
// counter that numbers new layers, the nesting count that holds the editor's refreshes back while
// a command runs), the request half of the layer operations, which tests, asks and records one
// action per change, the current-layer and reorder requests, and the predicates the menus and
// buttons ask. The editor's view is reached through the hooks its subclass gives (the layer
// pane's proxy, TpLayersEditorControllerProxy).
//
// Every change is recorded through awPlaybackManager::addAction(action, true), which records it
// while recording is on and performs it at once; the perform half is the layer pane
// controller's. Layer indices are the engine's, 1-based from the bottom; -2 is the current layer.
// Main thread only.

#include "TpLiveStep.h"

#include "PaintColor.h"
#include "awPreferenceResetEventHandler.h"
#include "awReference.h"
#include "awStringCString.h"
#include "awStringIString.h"

#include <memory>
#include <string>
#include <unordered_map>

class awAction;
class awResourceManager;
class ilSPMemoryImg;
class TpMarkingMenu;
namespace awUndo {
class Group;
class Manager;
} // namespace awUndo

class TpLayersEditorController : public awPreferenceResetEventHandler, private awUndo::LiveStepOwner {
public:
    // The layer operations: command ids of the command table.
    enum Operation : int {
        eAddLayer = 590,
        eRenameLayer = 591,
        eDeleteLayer = 592,
        eMergeWithBelow = 593,
        eMergeAll = 594,
        eLockLayer = 595,
        eUnlockLayer = 596,
        eHideLayer = 597,
        eShowLayer = 598,
        eDuplicateLayer = 599,
        eLockTransparency = 600,
        eUnlockTransparency = 601,
        eAddTextLayer = 602,
        eEditTextLayer = 603,
        eNormalBlend = 613,
        eAddBlend = 614,
        eMultiplyBlend = 615,
        eScreenBlend = 616,
        eRasterizeTextLayer = 621,
        eFirstColorLabel = 639, // "No Color"
        eLastColorLabel = 646,  // "Gray"
    };
    // The flag word of a rasterised text layer: paint layer, thumbnail and name shown.
    static constexpr unsigned kRasterizedTextFlags = 161;
    // The name the selection tool gives the layer of a moved or pasted selection.
    static constexpr const char* kTempSelectionLayerName = "tempSelectionLayerName";

    // None: the palette interface has no controller; the layer logic is reached through
    // TpLayerPaneController::instance().
    static TpLayersEditorController* instance() { return nullptr; }

    ~TpLayersEditorController() override;

    // --- The view's hooks.
    virtual void getLayerImageTopLeftCorner(int layer, int& x, int& y) = 0;
    virtual void setCursor() = 0;
    virtual void destroy() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() = 0;
    // Refreshes the view (the pane: a full rebuild, whatever the arguments).
    virtual void updateEditor(bool, bool) = 0;
    virtual void convertToScreenCoords(int layer, float& x, float& y) = 0;
    virtual int viewScale() const { return m_viewScale; }
    void setViewScale(int scale) { m_viewScale = scale < 1 ? 1 : scale; }

    // --- The layer stack shown: the stack current when the editor was built, or the current
    // one once that slot holds no stack.
    int layerStack() const;
    int numLayers() const;
    int currentLayer() const;

    // --- Update blocking. The count nests; an unblock at 0 stays 0; reaching 0 with refresh
    // refreshes the view.
    void setUpdatesBlocked(bool block, bool refresh);
    bool isUpdatesBlocked() const { return m_updateBlockCount > 0 || m_updatesHeld; }
    int updateBlockCount() const { return m_updateBlockCount; }
    // A tool's hold on the view, on or off (not counted): see TpPanelLink::setUpdatesHeld.
    void setUpdatesHeld(bool held) { m_updatesHeld = held; }
    bool updatesHeld() const { return m_updatesHeld; }
    // True while the view is hidden, updates are blocked or held, or another stack is current.
    bool ignoreUpdate();

    // --- The layer counter and the names of new layers.
    int layerCounter() const { return m_layerCounter; }
    // The counter becomes the layer count of the stack.
    void resetLayerCounter();
    // The display name a layer gets the first time its row picture is made: none for an
    // unnamed layer, "Background" for layer 1, "3D Layer" for a 3D layer, else "Layer %02d" with
    // the next number of the counter. The layer takes it only while it still has the engine's
    // "PaintLayer-" name; a number is taken all the same.
    awString::CString chooseLayerName(int layer);
    // "Layer %02d".
    static awString::CString sFormatLayerNumber(int number);

    // --- The temporary selection layer (a moved or pasted selection), hidden from the user.
    // Its index, or -1.
    int tempSelectionLayerIndex() const;
    // While held (a refresh of the list, in which the stack does not change), the index is
    // looked up once instead of by every row's questions.
    void holdTempSelectionIndex(bool hold);
    // Held as index, known already (the list's, from its last refresh): no look at the stack.
    void holdTempSelectionIndexAs(int index) { m_heldTempIndex = index; }
    bool tempSelectionIndexHeld() const { return m_heldTempIndex != kTempIndexNotHeld; }
    // 1 while it exists, else 0.
    int tempSelectionOffset() const { return tempSelectionLayerIndex() > 0 ? 1 : 0; }
    bool isLayerCurrent(int layer) const;
    // The current layer as the list shows it: without the temporary selection layer.
    int displayedCurrentLayer() const { return currentLayer() - tempSelectionOffset(); }
    // The layers the list shows: without the temporary layer and the layers marked unlisted.
    int numVisibleLayers() const;
    bool isLayerText(int layer) const;

    // --- Predicates of the menus and buttons (on the displayed current layer).
    bool canDeleteLayer() const;
    bool canMergeLayerWithBelow() const;
    bool canMergeAll() const;
    bool canEditTextLayer() const;

    // --- The request half.
    // A command of a layer marking menu, the lagoon or the menu bar; other ids do nothing.
    void handleMenuSelection(int id);
    void addLayer();
    void deleteLayer();
    void duplicateLayer();
    void lockLayer();
    void unLockLayer();
    void hideLayer();
    void showLayer();
    void preserveTransparencyON();
    void preserveTransparencyOFF();
    // 613 to 616; the document is marked changed.
    void setBlendMode(int id);
    // Refused by the predicate; a hidden layer taking part asks first.
    void mergeLayerWithBelow();
    // A locked or hidden layer asks first.
    void mergeAllLayers();
    void RasterizeTextLayer();
    // The text dialog: a new text layer recorded with its text, or the current text layer's
    // text replaced (one "EditTextLayer" step); then the layer transform tool. Cancel records
    // nothing.
    void addTextLayer();
    void editTextLayer();
    // The name dialog on the current layer; OK records one "RenameLayer" step.
    void renameLayer();
    // The layer transform tool's end on a text layer: the merge's work without an action.
    void removeTextLayerAndMergeBelow();

    // --- The opacity drag of the current layer.
    // False (nothing starts) for a locked, hidden or transparency-locked current layer.
    bool startChangeTransparency();
    // Clamped to 0..1. record: the value is recorded as one "LayerTransparency" action from the
    // opacity at the start (nothing when equal); else it is applied live, held by a live step of
    // the undo history (awUndo::Manager::newPreviewGroup) that the record then takes over.
    void doChangeTransparency(float opacity, bool record);
    // Ends the drag as letting go does: the shown value recorded as one step from the start
    // (taking the live step's place), or the live step withdrawn when the opacity is back where
    // it began. The history calls it too when anything else needs it during the drag (another
    // step, undo, a save), so the drag's change is always a step of its own.
    void stopChangeTransparency();
    bool isChangingTransparency() const { return m_changingTransparency; }
    float getCurrentLayerTransparency() const;
    // The caption over the canvas ("40% (Opacity)"): shown or moved (true) or removed (false).
    virtual void showLayerOpacity(bool show);
    // The caption while one is shown, else null.
    ilSPMemoryImg* opacityCaption() const;
    // Where the caption's lower-left corner goes on a viewer of width by height pixels (y up)
    // for a caption of capWidth by capHeight: centred, 21 below the top, or 19 above the bottom
    // when the tool strip lies along the top of the document window.
    static void sOpacityCaptionCorner(int width, int height, int capWidth, int capHeight, bool stripAtTop, int& x,
                                      int& y);

    // --- The layers marking menu (TpLayerMenus.cpp). Compass points: N 4, NE 2, E 0, SE 14,
    // S 12, SW 10, W 8, NW 6.
    // Opens the menu at the screen point (y up) and carries the chosen command out: the chosen
    // id, 0 for none, -1 when the menu is disabled.
    int startMM(int layer, float x, float y, bool preview, bool convert);
    // The items follow the current layer: merge all, delete, merge below enabled or not; lock or
    // unlock; hide or show.
    void modifyMM();
    void createMM();
    void destroyMM();
    TpMarkingMenu* layersMenu() const { return m_layersMenu.get(); }

    // --- The row pictures (TpLayerRowImages.cpp).
    static const PaintColor LAYER_COLOR_NORMAL;
    static const PaintColor LAYER_COLOR_NORMAL_BORDER;
    static const PaintColor LAYER_COLOR_SELECTED_BORDER;
    static const PaintColor LAYER_COLOR_HIDDEN;
    static const PaintColor LAYER_COLOR_HIDDEN_BORDER;
    static const PaintColor LAYER_COLOR_MOVING;
    static const PaintColor LAYER_COLOR_MOVING_BORDER;
    static const PaintColor LAYER_COLOR_MOVING_FAR;
    static const PaintColor LAYER_COLOR_MOVING_FAR_BORDER;
    static const PaintColor LAYER_COLOR_GEOMETRY;
    static const PaintColor LAYER_COLOR_ABOVEGEOMETRY;
    static const PaintColor LAYER_COLOR_BELOWGEOMETRY;
    static constexpr int TEXT_MARGIN_Y = 6;
    // The row picture: 150 x 66 times the view scale, row 0 at the bottom; none for a layer that
    // does not exist.
    aw::Reference<ilSPMemoryImg> updateLayerItemImage(int layer, bool moving, bool far, bool dropAbove,
                                                      bool dropBelow, bool preview);
    int layerImageWidth() const { return 150 * viewScale(); }
    int layerImageHeight() const { return 66 * viewScale(); }
    void updateColors(int layer, bool moving, bool hidden, bool far, PaintColor& background, PaintColor& border,
                      PaintColor& separator) const;
    static const char* getLockImg(bool locked, bool transparencyLocked);
    static const char* getReorderImg(bool moving, bool far);
    // The text at 9 points (times the scale) on a transparent strip 24 high, as wide as the
    // row allows (89 for the current row, else 113, times the scale); shortened with "...".
    aw::Reference<ilSPMemoryImg> getTextNameImage(int layer, const char* utf8);
    // The named picture; at scale 2 its "@2x" form first.
    virtual aw::Reference<ilSPMemoryImg> loadImg(const char* name);
    // A new image: image scaled by factor. Smaller (filter not 0): every pixel counts, thin
    // strokes kept in sight (ilCoverageReduce.h); otherwise a box filter when filter is 1,
    // else nearest.
    static aw::Reference<ilSPMemoryImg> scaleThumbnail(ilSPMemoryImg* image, float factor, int filter);
    // Makes and installs the layer's name card (150 x 66) and gives the layer its display name.
    void createDefaultAuxImage(int layer);
    // What a layer needs before its row is first drawn: its show-thumbnail and show-name flags
    // from the preferences, and its name card (which names an engine-named layer and takes a
    // number of the counter). True when the flags were set (the stack's flags want an update).
    bool prepareLayerRow(int layer);
    // The same for every layer but temp, bottom up: names are stored in the drawing, so they
    // follow the layer order, not which rows are on the screen.
    void prepareLayerRows(int temp);

    // --- Current layer and reordering.
    void changeDisplayedCurrentLayer(int layer);
    void selectUpperLayer();
    void selectLowerLayer();
    void reorderLayers(int source, int destination);
    void performReorderLayers(int source, int destination);

    // Records one layer operation and performs it.
    static void sRecordOperation(int operation, int layerIndex, const awString::IString& textRtf = {});
    // Hands action to the playback manager, which records and performs it.
    static void sRecord(awAction* action);
    // The current tool shows its cursor again.
    static void sRefreshToolCursor();
    // The engine's blend mode for 613 to 616 (-1 for any other id).
    static int sBlendModeForOperation(int id);
    // The message box that asks before a merge loses information; true for OK.
    static bool sConfirm(const char* titleKey, const char* messageKey);

protected:
    TpLayersEditorController();

    // The layer's attributes in the editor's stack.
    bool isLocked(int layer) const;
    bool isHidden(int layer) const;

private:
    // Records (operation, current layer) and refreshes the tool's cursor.
    void recordOnCurrentLayer(int operation);

    std::unique_ptr<TpMarkingMenu> m_layersMenu;
    aw::Reference<ilSPMemoryImg> m_opacityCaption;
    static constexpr int kTempIndexNotHeld = -2;
    int m_heldTempIndex = kTempIndexNotHeld;
    int m_layerCounter = 0;
    // Name cards made, by what they show, and the resource manager their pictures came from.
    std::unordered_map<std::string, aw::Reference<ilSPMemoryImg>> m_cards;
    awResourceManager* m_cardsFrom = nullptr;
    int m_layerStack = -1;
    int m_updateBlockCount = 0;
    bool m_updatesHeld = false;
    int m_viewScale = 1;
    bool m_changingTransparency = false;
    float m_startOpacity = 1.0f;
    // The opacity drag's live step.
    TpLiveStep m_live{*this, "LayerTransparency"};
    // value as one step from the start opacity, or the live step withdrawn when they are equal.
    // The live step is let go first: the step the record opens takes its place.
    void recordTransparency(float value);
    void endLiveStep() override;
};
