#pragma once
// The layer transform tool (tool 4, "TransformLayerTool", hotkey 3: v held). The transform puck
// follows the hovering pen; a press in its inner disc scales the current layer, in the ring turns
// it, in the ring's upper sector scales one axis, outside it moves the layer; the close tab leaves
// the tool. Each activation records one "TransformLayer" action through which every gesture
// passes (onStart ... onFinish), positions in screen pixels (pen position times the view scale,
// y up), so a recording replays through the same callbacks.
//
// An image layer is shown transformed in the engine's proxy mode while the user works; each
// drag is one "TransformLayer" undo step, a live step from its first change (the drawing marked
// edited) that ends as if let go when anything else needs the history; the pixels are resampled once, when the tool is
// left or baked down ("TransformLayerCommit"), or restored from the snapshot taken before the
// preview when the net transform is the identity. A text layer is transformed through its text
// object instead, one "TransformTextCommand" step per drag. Main thread only.

#include "TpPivotOverlay.h"
#include "TpTool.h"
#include "TpToolCompressor.h"
#include "TpToolLink.h"
#include "TpTransformPuck.h"
#include "TpValueBox.h"
#include "TpXFormMatrix.h"

#include "TpDrawImage.h"
#include "TpLiveStep.h"

#include "LayerTextObj.h"
#include "ilSmartImage.h"

#include "awReference.h"
#include "awStringIString.h"

#include <memory>

class TpPenEvent;
class TpTransformLayerAction;
class TpTransformLayerCommand;

class TpTransformLayerTool : public TpTool, public TpTransformLayerRole, private awUndo::LiveStepOwner {
public:
    // Manipulation modes.
    enum Mode { eModeNone = 0,
                eModeMove = 1,
                eModeRotate = 2,
                eModeScale = 3,
                eModeScaleAxis = 4 };
    // Highlight areas of the transform puck.
    enum Area { eAreaClose = -1,
                eAreaScale = 1,
                eAreaRotate = 2,
                eAreaMove = 3,
                eAreaScaleAxis = 4 };
    // The controller's cursors.
    enum Cursor { eCursorMove = 4,
                  eCursorRotate = 5,
                  eCursorScale = 6,
                  eCursorArrow = 9,
                  eCursorNotAllowed = 13 };

    explicit TpTransformLayerTool(TpSketchToolManager* manager);
    ~TpTransformLayerTool() override;

    int getToolName() const override { return eToolTransformLayer; }
    awString::IString getToolNameString() const override { return awString::IString(L"TransformLayerTool"); }
    // Pen signals and the 0.01 s compressor connected, a new action begun (onStart), the mode
    // indicator and the palette icon on.
    bool init() override;
    // Ends a press under way, finishes the action (onFinish commits or restores) and hands it to
    // the playback manager.
    bool exit() override;
    void DoCursor(float x, float y) override;
    // Commits the pending transform and starts a new activation.
    void BakeDown() override;
    // A transform waits to be committed or a drag has changed the layer (or, on a text layer, an
    // activation runs).
    bool isReadyToXform() const;
    bool isReadyToTransform() override { return isReadyToXform(); }
    bool isCursorInLagoon() const override { return m_overLagoon; }

    // Registers tool 4 with the sketch tool manager, before it is made.
    static bool sRegister();

    virtual void onHandleDeferPenDown(const TpPenEvent& event);
    virtual void onHandleDeferPenDrag(const TpPenEvent& event);
    virtual void onHandleDeferPenUp(const TpPenEvent& event);
    virtual void connectEventCompressHelperSignals(bool on);
    virtual void onPenDown(const TpPenEvent& event);
    virtual void onPenDrag(const TpPenEvent& event);
    virtual void onPenMoveInAir(const TpPenEvent& event);
    virtual void onPenMoveOverLagoon(const TpPenEvent& event);
    virtual void onPenUp(const TpPenEvent& event);

    // The action's callbacks, live and in playback (screen pixels).
    void onStart(TpTransformLayerAction* action) override;
    void onDown(float x, float y) override;
    void onDrag(float x, float y) override;
    void onUp(float x, float y) override;
    void onFinish() override;
    virtual void doDrag(float x, float y);
    virtual void setCursor();
    virtual void updatePuck(float x, float y);
    // The current layer is neither locked nor hidden.
    virtual bool canTransformCurrentLayer();

    // The manipulations (screen pixels in).
    virtual void doMoveDown(float x, float y);
    virtual void doMoveDrag(float x, float y);
    virtual void doMoveUp(float x, float y);
    virtual void doRotateDown(float x, float y);
    virtual void doRotateDrag(float x, float y);
    virtual void doRotateUp(float x, float y);
    virtual void doScaleDown(float x, float y);
    virtual void doScaleDrag(float x, float y);
    virtual void doScaleUp(float x, float y);

    // Preview, steps and commit of an image layer.
    virtual void beginManipulation(bool withProxy);
    virtual void endManipulation();
    virtual void beginProxy();
    virtual void updateProxy(const TpXFormMatrix& m);
    virtual void endProxy(bool commit);
    virtual void commitXForm();
    virtual void setXForm(const TpXFormMatrix& m, float x, float y);
    virtual void takeLayerSnapshot();
    virtual void restoreLayerToSnapshot();
    virtual void getCurrentLayerOffset();
    virtual void setPivot();

    // The geometry (canvas pixels in).
    virtual void clipDeltas();
    virtual void calcNewOffset(float x, float y);
    virtual void moveLayer();
    // Degrees from the +y axis toward +x of the canvas point about the pivot; 0 within 5 pixels.
    virtual float angleToPoint(float x, float y);
    virtual void rotateLayer(float angle);
    virtual void clipAngle();
    virtual void calcNewAngle(float x, float y);
    // The delta angle in (0, 360].
    virtual float getAngle();
    virtual void calcNewScale(float x, float y);
    // Totals within 6000 pixels a side and 0.1 to 4 times the untransformed layer.
    virtual void clipScale();
    virtual void scaleLayer();

    // The undo and redo of a step (the command's calls).
    void onUndo(const TpTransformLayerCommand& command) override;
    void onRedo(const TpTransformLayerCommand& command) override;

    // Text layers: the working text object rebuilt from the drag; the layer placed over its
    // transformed text block (uses no tool state).
    void updateText();
    void updateTextLayerOffset(int layer) override;

    // The value box and the pivot mark of rotate and scale drags.
    void showTextBox(bool show);
    void showPivotPoint(bool show);
    // The value box's text for the present drag ("-30°", "150%").
    awString::IString textBoxText() const;

    // Inspection (tests).
    TpTransformPuck& puck() { return *m_puck; }
    bool hasPuck() const { return static_cast<bool>(m_puck); }
    TpTransformLayerAction* action() const { return m_action; }
    EventCompressHelper* compressor() const { return m_compressor.get(); }
    int mode() const { return m_mode; }
    int scaleAxis() const { return m_scaleAxis; }
    bool inProxy() const { return m_inProxy; }
    bool pendingUndoState() const { return m_pendingUndoState; }
    const TpXFormMatrix& committedMatrix() const { return m_committedMatrix; }
    const TpXFormMatrix& currentMatrix() const { return m_currentMatrix; }
    float committedOffsetX() const { return m_committedOffsetX; }
    float committedOffsetY() const { return m_committedOffsetY; }
    float deltaAngle() const { return m_deltaAngle; }
    float accumulatedAngle() const { return m_accumulatedAngle; }
    float dragScaleX() const { return m_dragScaleX; }
    float dragScaleY() const { return m_dragScaleY; }
    float accumulatedScaleX() const { return m_accumulatedScaleX; }
    float accumulatedScaleY() const { return m_accumulatedScaleY; }
    float pivotX() const { return m_pivotX; }
    float pivotY() const { return m_pivotY; }
    float layerWidth() const { return m_layerWidth; }
    float layerHeight() const { return m_layerHeight; }
    ilSmartImage* snapshot() const { return m_snapshot.get(); }
    TpDrawImage* textBoxImage() const { return m_valueBox.image(); }
    TpDrawImage* pivotImage() const { return m_pivotMarker.image(); }
    const awString::IString& textBoxShown() const { return m_valueBox.text(); }
    // Filters of the last resample (FilterMethod values), -1 before any.
    int lastReduceFilter() const { return m_lastReduceFilter; }
    int lastEnlargeFilter() const { return m_lastEnlargeFilter; }
    // Whether the next preview update shows the busy cursor (the last one took over 0.2 s).
    static bool sSlowPreview();

    // Test seams for the previews: what the values chosen for the state would be.
    void setDeltaAngle(float delta) { m_deltaAngle = delta; }
    void setAccumulatedAngle(float angle) { m_accumulatedAngle = angle; }
    void setMode(int mode) { m_mode = mode; }
    void setDragScale(float x, float y) { m_dragScaleX = x, m_dragScaleY = y; }

private:
    // The drag under way ends as its release would, where the pen last was; the rest of it (moves,
    // the release) only moves the puck.
    void endLiveStep() override;
    void leave();
    void record(void (TpTransformLayerAction::*what)(float, float), const TpPenEvent& event);
    bool currentIsText();
    // The snapshot moves to the step (shared); only the first step after a snapshot carries it.
    void dropTextObjects();
    void damageCanvasAndUpdate();
    void selectLayerAndRefresh(int layer);

    TpToolCompressor m_compressor;
    TpTransformLayerAction* m_action = nullptr;
    std::unique_ptr<TpTransformPuck> m_puck;
    bool m_overLagoon = false;
    int m_mode = eModeNone;
    int m_scaleAxis = 0;
    bool m_pendingUndoState = false;
    int m_pendingLayer = -1;
    bool m_inProxy = false;
    TpXFormMatrix m_committedMatrix, m_currentMatrix, m_rotationMatrix, m_scaleMatrix;
    float m_downX = 0.0f, m_downY = 0.0f;
    float m_lastDragX = 0.0f, m_lastDragY = 0.0f;
    float m_deltaAngle = 0.0f;
    float m_accumulatedAngle = 0.0f;
    float m_moveDeltaX = 0.0f, m_moveDeltaY = 0.0f;
    float m_pivotX = 0.0f, m_pivotY = 0.0f;
    float m_canvasDownX = 0.0f, m_canvasDownY = 0.0f;
    float m_dragScaleX = 1.0f, m_dragScaleY = 1.0f;
    float m_accumulatedScaleX = 1.0f, m_accumulatedScaleY = 1.0f;
    float m_layerWidth = 0.0f, m_layerHeight = 0.0f;
    float m_committedOffsetX = 0.0f, m_committedOffsetY = 0.0f;
    bool m_layerOffsetCaptured = false;
    float m_untransformedOffsetX = 0.0f, m_untransformedOffsetY = 0.0f;
    float m_layerCentreX = 0.0f, m_layerCentreY = 0.0f;
    bool m_savedBlurBrush = false, m_savedSharpenBrush = false;
    aw::Reference<ilSmartImage> m_snapshot;
    // The snapshot already went into a step: later steps of the same preview carry none.
    bool m_snapshotRecorded = false;
    float m_snapshotOffsetX = 0.0f, m_snapshotOffsetY = 0.0f;
    TpPivotMarker m_pivotMarker;
    TpValueBox m_valueBox;
    float m_textOriginX = 0.0f, m_textOriginY = 0.0f;
    float m_textMoveDeltaX = 0.0f, m_textMoveDeltaY = 0.0f;
    aw::Reference<LayerTextObj> m_textBefore;
    aw::Reference<LayerTextObj> m_workingText;
    int m_lastReduceFilter = -1, m_lastEnlargeFilter = -1;
    // The drag's step while it moves.
    TpLiveStep m_live{*this, "TransformLayer"};
};
