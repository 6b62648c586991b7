#pragma once
// The base of the selection tools: rectangle select (2), lasso select (8) and crop (16). It holds
// the outline (canvas points) and its bounding region and runs the mode machine that turns pen
// input into a new outline (1), a selected outline with its puck (2), a puck operation on the
// outline (3), floating pixels in a temporary layer with the transform puck (4) and a puck
// operation on them (5). Every edit runs inside one undo bracket (newUndoOp ... finishUndoOp)
// that records the tool's state before and after as a "Select" command. All pen input goes
// through the tool's recorded select action, so a recording replays the same edit; the action
// calls onDown, onDrag and onUp with screen points (pen position times the view scale, y up).
// Subclasses draw the outline (AddPoint), cut out and clear the selected pixels, and make the
// select action. Main thread only.

#include "TpTool.h"
#include "TpToolLink.h"
#include "TpTransformPuck.h"

#include "LassoPt.h"
#include "TpXFormMatrix.h"

#include "LayerStackTransform.h"
#include "ilSPMemoryImg.h"

#include "awReference.h"
#include "ilTile.h"

#include <cstddef>
#include <memory>

class EventCompressHelper;
class TpPenEvent;
class TpSelectActionBase;
class TpSelectState;
class TpXFormSelection;
class ilImage;
class ilSPMemoryImg;
class ilSmartImage;
namespace awUndo {
class Group;
}

class TpSelect : public TpTool, public TpSelectRole {
public:
    enum Mode { eModeNone = 0,
                eModeSelecting = 1,
                eModeSelected = 2,
                eModeAdjusting = 3,
                eModeFloating = 4,
                eModeTransforming = 5 };
    static constexpr int kMaxPoints = 16384;
    // The ants' period.
    static constexpr int kAntsMilliseconds = 60;

    explicit TpSelect(TpSketchToolManager* manager);
    ~TpSelect() override;

    int getToolName() const override = 0;

    // --- Lifecycle (the tool manager's calls).
    bool init() override;
    bool exit() override;
    void pause() override;
    bool resume() override;
    void initForPlayback() override {}
    void DoCursor(float sx, float sy) override;

    // --- The recorded gesture (screen points). onStart (the begin event, live and in replay)
    // sets float after select to the tool's own start value.
    void onStart() override;
    bool getGestureStart(GestureStart& start) override;
    void setGestureStart(const GestureStart& start) override;
    // Float after select when the tool's use begins: the rectangle and the lasso float what they
    // select; the crop tool does not.
    virtual bool floatsAfterSelectAtStart() const { return true; }
    void onEnd() override;
    void onDown(float sx, float sy) override;
    void onDrag(float sx, float sy) override;
    void onUp(float sx, float sy) override;

    // --- Pen routing.
    void OnPenDown(const TpPenEvent& event);
    void OnPenUp(const TpPenEvent& event);
    void OnPenDrag(const TpPenEvent& event);
    void OnPenMoveInAir(const TpPenEvent& event);
    void OnPenMoveOverLagoon(const TpPenEvent& event);
    void OnResized() { onResize(); }
    // The view was resized: the overlays follow a selected region.
    virtual void onResize();
    virtual void onHandleDeferPenDown(const TpPenEvent& event);
    virtual void onHandleDeferPenDrag(const TpPenEvent& event);
    virtual void onHandleDeferPenUp(const TpPenEvent& event);
    virtual void connectEventCompressHelperSignals(bool on);

    // --- Queries.
    bool isRegionSelected() override;
    bool isReadyToXform() const { return m_mode == eModeFloating; }
    bool isReadyToTransform() override { return m_mode == eModeFloating; }
    bool isReadyToUpdate() override { return m_mode == eModeSelected; }
    bool isDragging() override;
    // Floating pixels wait to be put down: with float after select a bake-down commits them.
    bool isTransformMode() override { return m_floatAfterSelect; }
    TpPuck* getPuck();
    TpSelectState* getSelectState() override;
    void setSelectState(TpSelectState* state) override;

    // --- The undo bracket.
    void newUndoOp(const char* name) override;
    void finishUndoOp() override;

    // --- Keeping the selection across other commands.
    void preserveState() override;
    bool restoreState() override;
    void clearState() override;
    void reset();

    // --- The mode machine's steps.
    virtual void beginSelection(float lx, float ly, float sx, float sy);
    virtual void changeMode(float sx, float sy);
    virtual void dragPuck(float sx, float sy);
    void performEndUpdation() override;
    void updateOverlayPosition() override;

    // --- Floating pixels.
    virtual void readyXFormSelection(float px, float py, float probeX, float probeY, bool pop);
    virtual void insertImage(ilSmartImage* image, int x, int y);
    virtual void initSelMaskImg();
    virtual void initOrigLayerImg();
    void setSelMaskImg(ilSmartImage* image) override;
    void setOrigLayerImg(ilSmartImage* image) override;
    void updateProxyImage(TpXFormMatrix& xform) override;
    void refreshProxyImage() override { updateProxyImage(m_xform); }
    // The transform into the current layer's pixels: scale and rotation resampled (bilinear
    // down, bicubic up), the offset added to the layer's.
    virtual void commitXForm();
    // image resampled by t's scale and rotation (t's offset plays no part) into a new image of
    // the size the source reports, the source's fill wherever no source pixel lands.
    static aw::Reference<ilSPMemoryImg> getXformedImage(ilSPMemoryImg* image, const LayerStackTransform& t,
                                                        FilterMethod reduce, FilterMethod enlarge);
    void performBakeDown() override;
    void BakeDown() override;
    // What bakeDownFloating would put down, read without changing the layers or the history;
    // false as well for a scaled or turned selection, which only the put-down resamples.
    bool getFloatingPixels(FloatingPixels& floating) override;
    int setCurrentLayerToBelow();
    void getXForm(TpXFormMatrix& xform, TpXFormMatrix& inverse) override;
    void setXForm(TpXFormMatrix& xform, TpXFormMatrix& inverse) override;

    // --- Hit tests and point operations (canvas points unless named s).
    virtual bool pointInSelection(float x, float y);
    virtual bool inSelection(float x, float y);
    virtual bool pointInButton(float, float) { return false; }
    bool selectionIsTooSmall();
    bool acceptPoint(float x, float y) const;
    static void clipCoords(float& x, float& y);
    void OffsetSelectionPoints(float dx, float dy);

    // --- The outline display.
    using TpTool::generateRedraw;
    void generateRedraw(bool immediate);
    // A new array of n x, y pairs (screen, y down from the view's top) the caller deletes; false
    // and none with fewer than two points.
    bool getSelectPts(float*& points, int& n);
    bool getSelectPts(std::vector<float>& points) override;
    bool getRegion(ilTile& region);
    ilTile getRegion() override { return m_region; }
    static void clipScreenCoords(float& x, float& y);
    // The ants timer's work (data: the tool).
    static void sAntsTick(void* tool);
    // The next generateRedraw redraws the whole canvas again.
    static void sForgetOutlineBox();
    void startAntsTimer();
    void stopAntsTimer();

    // --- Subclass work.
    virtual TpSelectActionBase* createAction() = 0;
    virtual void getMoveSelectionImage(aw::Reference<ilSmartImage>& image, int& x, int& y) = 0;
    virtual void clearLayerBelow() = 0;
    virtual void AddPoint(float sx, float sy) = 0;
    // The operation a pen-down on a puck area starts (null for none): the move, scale, rotate and
    // resize operations of the two pucks.
    virtual TpXFormSelection* makeOperation(bool transformPuck, int area);

    // --- The edit commands of the menus. Copy and Copy Merged need a selected region; Cut clears
    // only what it copied; Paste, Select All and Crop go through the select action (recorded) and
    // do nothing while a recording plays back.
    void onClear() override;
    void onCopy() override;
    void onDeepCopy() override;
    void onCut() override;
    void onPaste() override;
    void onSelectAll() override;
    void onCrop() override;
    // Pastes image (the clipboard's picture when null) as a floating selection.
    void performPaste(ilSPMemoryImg* image) override;
    void performSelectAll() override;
    void performCrop() override;
    // The current layer's pixels under the selection (with the floating selection's scale and
    // rotation) onto the clipboard; false with the message to show.
    bool copySelectionShallow(awString::IString& message);
    // The composite the user sees within region onto the clipboard; shows its message on failure.
    bool copySelectionDeep(const ilTile& region);
    // Where a pasted image goes: centred in the view and kept inside the canvas when it is
    // smaller than the canvas (viewRelative), else centred on the canvas.
    void getInsertedImageOffsets(ilImage* image, int& x, int& y, bool viewRelative);
    // The localised text in a message box.
    static void sShowMessage(const awString::IString& text);
    static awString::IString sLocalized(const char* text);

    // --- Reading the state (tests, subclasses).
    int mode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    const ilTile& region() const { return m_region; }
    void setRegion(const ilTile& region) { m_region = region; }
    int pointCount() const { return m_pointCount; }
    const LassoPt* points() const { return m_points.get(); }
    // Replaces the outline (at most kMaxPoints).
    void setPoints(const LassoPt* points, std::size_t n);
    bool floatAfterSelect() const { return m_floatAfterSelect; }
    void setFloatAfterSelect(bool on) { m_floatAfterSelect = on; }
    TpTransformPuck& transformPuck() { return *m_transformPuck; }
    TpSelectionPuck& selectionPuck() { return *m_selectionPuck; }
    awUndo::Group* undoGroup() const { return m_undoGroup; }
    bool antsRunning() const { return m_antsRunning; }
    int antsTimerId() const { return m_antsTimerId; }
    TpSelectActionBase* action() const { return m_action; }
    EventCompressHelper* compressor() const { return m_compressor.get(); }
    ilSmartImage* selMaskImg() const { return m_selMaskImg.get(); }
    ilSmartImage* origLayerImg() const { return m_origLayerImg.get(); }
    ilSPMemoryImg* handleImage() const { return m_handleImage.get(); }
    TpXFormMatrix& xform() { return m_xform; }
    TpXFormMatrix& inverseXForm() { return m_inverse; }
    bool preserving() const { return m_preserving; }
    // The pivot of the transforms (layer-stack coordinates); it moves with the outline.
    bool pivotSet() const { return m_pivotSet; }
    float pivotX() const { return m_pivotX; }
    float pivotY() const { return m_pivotY; }
    void setPivotPoint(float x, float y)
    {
        m_pivotX = x;
        m_pivotY = y;
        m_pivotSet = true;
    }
    TpXFormSelection* operation() const { return m_operation.get(); }
    int preservedGroupId() const { return m_preservedGroupId; }

protected:
    // Unless preserving: region (0, 0, 0, 0, 0, 1), anchor (0, 0), mode 0, no points, no pivot.
    void clearSelection();
    // The layer guard of the pen operations.
    bool layerAccepts() const;
    void setToolIndicator();
    void connectPens();
    void disconnectPens();
    void identityMatrices();
    static void popAndFade(TpPuck& puck, float sx, float sy);
    // The finish of the undo bracket: the "Select" command, the engine's records routed no more.
    void finishBracket();
    // The image setters through their undo commands (directly without a group).
    void setMaskImgUndoably(bool set, ilSmartImage* image);
    void setOrigImgUndoably(bool set, ilSmartImage* image);
    // The handle overlay's offset in the viewer from the window rectangle; sets its centre.
    bool handleOffset(int& x, int& y);
    void addHandleOverlay();
    void removeHandleOverlay();
    // The subclasses' shared work. Clears the pixels under the selection mask from the layer below
    // the temporary layer, empties and switches off the mask and makes the temporary layer
    // current again (rebuild: the stack's composites at once, else only the mask's).
    void clearLiftedPixels(bool rebuild, bool busy);
    // Puts a floating selection down: untransformed, the saved layer image comes back and the
    // temporary layer goes; otherwise the transform is committed into the temporary layer,
    // merged down at full opacity and the layer's opacity restored. Then the base's put-down.
    void bakeDownFloating();
    // The put-down of the float only puts the layer's saved image back: it is untransformed and
    // was lifted from the layer (a paste has no saved image and is always merged).
    bool putDownGivesTheLayerBack() const;
    // Copy: true when the pixels reached the clipboard (the message shown otherwise).
    bool copySelection();
    // Puts down what is selected: a floating selection baked down, a selected outline ended.
    void putDownSelection();

    bool m_overLagoon = false;
    ilTile m_region{0, 0, 0, 0, 0, 1};
    float m_anchorX = 0.0f, m_anchorY = 0.0f;
    int m_mode = eModeNone;
    bool m_lastAdjustmentWasResize = false;
    std::unique_ptr<TpSelectState> m_pendingState;
    std::unique_ptr<TpSelectState> m_preservedState;
    int m_preservedGroupId = -1;
    TpXFormMatrix m_xform;
    TpXFormMatrix m_inverse;
    int m_pointCount = 0;
    std::unique_ptr<LassoPt[]> m_points;
    std::unique_ptr<TpXFormSelection> m_operation;
    awUndo::Group* m_undoGroup = nullptr;
    bool m_bracketOpen = false;
    float m_pivotX = 0.0f, m_pivotY = 0.0f;
    bool m_pivotSet = false;
    bool m_floatAfterSelect = true;
    bool m_preserving = false;
    TpSelectActionBase* m_action = nullptr;
    std::unique_ptr<TpTransformPuck> m_transformPuck;
    std::unique_ptr<TpSelectionPuck> m_selectionPuck;
    std::unique_ptr<EventCompressHelper> m_compressor;
    int m_antsTimerId = 0;
    bool m_antsRunning = false;
    float m_lastDragX = 0.0f, m_lastDragY = 0.0f;
    aw::Reference<ilSmartImage> m_selMaskImg;
    aw::Reference<ilSmartImage> m_origLayerImg;
    aw::Reference<ilSPMemoryImg> m_handleImage;
    int m_handleX = 0, m_handleY = 0;
    bool m_handleShown = false;
};
