#pragma once
// The pan, zoom and rotate tool (tool 5, "PanZoomTool", hotkey 2: space held). With its puck
// under the pen, a drag from the inner disc zooms about the press, from the outer ring pans, and
// from the lower part of the inner disc (when canvas rotation is on) turns the view about the
// view's centre, snapping near right angles; the close tab leaves the tool. It changes the view,
// never the drawing. Each activation records one "PanZoom" action through which every gesture
// passes, so a recording replays through the same callbacks (OnBegin ... OnFinish), positions
// in screen pixels (pen position times the view scale, y up). Main thread only.

#include "TpAreaTip.h"
#include "TpPanZoomPuck.h"
#include "TpTool.h"
#include "TpToolCompressor.h"
#include "TpToolLink.h"

#include "TpDrawImage.h"

#include "LayerStackTransform.h"
#include "awReference.h"

#include <memory>

class TpPanZoomAction;
class TpPenEvent;

class TpPanZoomTool : public TpTool, public TpPanZoomRole {
public:
    // Highlight areas of the puck as the tool reads them.
    enum Area { eAreaClose = -1,
                eAreaNone = 0,
                eAreaZoom = 1,
                eAreaPan = 2,
                eAreaRotate = 3 };
    // The controller's cursors.
    enum Cursor { eCursorPan = 3,
                  eCursorRotate = 5,
                  eCursorZoom = 7,
                  eCursorArrow = 9 };

    explicit TpPanZoomTool(TpSketchToolManager* manager);
    ~TpPanZoomTool() override;

    int getToolName() const override { return eToolPanZoom; }
    awString::IString getToolNameString() const override { return awString::IString(L"PanZoomTool"); }
    // An activation: pen signals and the compressor connected, the action begun, the puck's
    // rotation from the application's setting, the mode indicator shown.
    bool init() override;
    // Ends a gesture under way, finishes the action and hands it to the playback manager.
    bool exit() override;
    void DoCursor(float x, float y) override;

    virtual void onHandleDeferPenDown(const TpPenEvent& event);
    virtual void onHandleDeferPenDrag(const TpPenEvent& event);
    virtual void onHandleDeferPenUp(const TpPenEvent& event);
    virtual void connectEventCompressHelperSignals(bool on);

    // The pen signals of the tool manager.
    void OnPenDown(const TpPenEvent& event);
    void OnPenUp(const TpPenEvent& event);
    void OnPenDrag(const TpPenEvent& event);
    void OnPenMoveInAir(const TpPenEvent& event);
    void OnPenMoveOverLagoon(const TpPenEvent& event);

    // The action's callbacks, live and in playback (screen pixels).
    void OnBegin(TpPanZoomAction* action) override;
    void OnDown(float x, float y) override;
    void OnDrag(float x, float y) override;
    void OnUp(float x, float y) override;
    void OnFinish() override;
    // The pen is over the lagoon and no playback runs.
    bool isCursorInLagoon() const override;

    // The view zoom's scale rule (four decimals, 0.05 to 30, exactly 1 within a thousandth).
    static void clampScale(float& scale);
    // An angle of the view's rotation snapped as the rotate gesture snaps it: within 2.5° of a
    // right angle to it, 2.5° to 4.5° from one to it ± 5°; then below a full turn (whole degrees).
    static float snapRotation(float angle);
    // Shows or hides the pivot mark of tool 5 (the view's trackpad rotation).
    static void showPivotPoint(bool show);
    void _showPivotPoint(bool show);
    // The zoom level in the heads-up display, or the display hidden.
    void showTextBox(bool show);
    // The pivot mark at the canvas's display factor.
    aw::Reference<TpDrawImage> createPivotOverlayImage();
    // The text showTextBox shows for a zoom level: "150.0% (Zoom)" (localised separator and word).
    static awString::IString zoomText(float level);
    // What the puck's area does, in words for its tooltip; empty for none.
    static awString::IString areaText(int area);

    // Registers tools 5 and 3 (this and the scroll tool) with the sketch tool manager, before it
    // is made.
    static bool sRegister();

    TpPanZoomPuck& puck() { return m_puck; }
    TpPanZoomAction* action() const { return m_action; }
    EventCompressHelper* compressor() const { return m_compressor.get(); }
    TpDrawImage* pivotImage() const { return m_pivotImage.get(); }
    float pivotX() const { return m_pivotX; }
    float pivotY() const { return m_pivotY; }
    int zoomAxis() const { return m_zoomAxis; }

private:
    void prepareZoom(float x, float y);
    void preparePan(float x, float y);
    void prepareRotate(float x, float y);
    void zoomStep(float x, float y);
    void panStep(float x, float y);
    void rotateStep(float x, float y);
    void postStep(int area);
    // What every preparation shares: the display filter overridden, the symmetry overlays hidden.
    void beginGesture();
    // The crop overlay follows the view.
    static void updateCropOverlay();
    // The pen-down on the close tab: the tool is left.
    void leave();
    // Gives the live action an event at the event's screen position.
    void record(void (TpPanZoomAction::*what)(float, float), const TpPenEvent& event);

    TpToolCompressor m_compressor;
    TpPanZoomPuck m_puck{false};
    // Names the puck's area under the hovering pen.
    TpAreaTip m_tip{eAreaNone};
    TpPanZoomAction* m_action = nullptr;
    bool m_overLagoon = false;
    float m_lastDragX = 0.0f, m_lastDragY = 0.0f;
    float m_downX = 0.0f, m_downY = 0.0f;
    float m_zoomDownX = 0.0f, m_zoomDownY = 0.0f;
    float m_startOffsetX = 0.0f, m_startOffsetY = 0.0f;
    float m_startRotation = 0.0f;
    float m_rotation = 0.0f;
    float m_pivotX = 0.0f, m_pivotY = 0.0f;
    float m_startScale = 1.0f;
    int m_zoomAxis = 0;
    aw::Reference<TpDrawImage> m_pivotImage;
};
