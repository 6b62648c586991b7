#pragma once
// The brush tool (tool 0, "BrushTool"): turns pen samples into brush strokes of the paint engine.
// Every sample first goes to the tool's recordable "Brush" action (TpBrushAction), which stamps and
// records it and executes it at once through OnDown, OnDrag, OnUp and OnMoveInAir; a replayed
// recording takes the same entry points. Class-wide it keeps which brush is in use: the queue of
// the last two brushes chosen, the eraser end of the pen, the last brush that is not an eraser
// and the effective preset, which it converts into the engine's brush and stroke records.
//
// The engine, the current layer and the view are reached through TpBrushStrokeCalls (the real
// engine unless a test installs its own). Main thread only.

#include "TpBrushPreset.h"
#include "TpInkTail.h"
#include "TpTool.h"

#include "BrushParameters.h"
#include "Smooth.h"
#include "SmoothInterpolate2D.h"
#include "StrokeParameters.h"
#include "awPreferenceResetEventHandler.h"
#include "awRTBSignal.h"
#include "awReference.h"
#include "awTimer.h"

#include <cstdint>

class TpBrushAction;
class TpBrushStrokeCalls;
class TpDrawImage;
class TpPenEvent;
class TpSnapTool;
class ilSPMemoryImg;

class TpBrush : public TpTool, public awPreferenceResetEventHandler {
public:
    // The brush id of the standard hard eraser, the end the flipped pen paints with.
    static constexpr std::uint32_t kEraserId = 10;

    // manager may be null (a tool outside a tool manager, in tests).
    explicit TpBrush(TpSketchToolManager* manager = nullptr);
    ~TpBrush() override;
    TpBrush(const TpBrush&) = delete;
    TpBrush& operator=(const TpBrush&) = delete;

    // The one brush tool while it exists, else null.
    static TpBrush* sTool();
    // Registers the tool as row 0 of the sketch tool manager's table and the "Brush" action with
    // the action factory (before the tool manager is made); true.
    static bool sRegister();

    int getToolName() const override { return 0; }
    awString::IString getToolNameString() const override { return awString::IString(L"BrushTool"); }
    // The icon of the brush chosen last (GetBrushPicId of the queue head).
    awString::IString getIconId() override;
    // The icon resource of the registry brush with the id, by its media type
    // ("modeIndicator_pencil.png" for a brush the registry lacks).
    static awString::IString GetBrushPicId(std::uint32_t id);
    // The lagoon shows the effective brush's icon, while the brush tool is the current tool.
    static void UpdateCurrentToolIcon();

    // --- Life cycle: init connects the pen signals, makes the action and enables the pads;
    // exit and pause disconnect them and hand the action to the playback manager, and disable
    // the pads (a pause for the brush-resize pad's own momentary tool keeps them).
    bool init() override;
    bool exit() override;
    void pause() override;
    TpBrushAction* action() const { return m_action; }

    // --- Pen handlers (view units times the sample's view scale are view pixels).
    void OnPenDown(const TpPenEvent& event);
    void OnPenDrag(const TpPenEvent& event);
    void OnPenUp(const TpPenEvent& event);
    void OnPenMoveInAir(const TpPenEvent& event);
    void clearPreview();
    static void OnPenFlip();
    static void OnPenUnflip();
    // Whether a stroke may begin: the current layer is visible, not locked and not text, and the
    // engine is not in a stroke. While a capture mode is on, the pen-down captures instead
    // (doCapture) and no stroke begins.
    bool canDraw(float x, float y);
    // Picks the tip shape (capture mode 1) or the texture (mode 2) up from the current layer
    // around the view pixel (x, y), within the brush's maximum radius, and tells the brush editor
    // how it went (TpPanelLink::brushCaptured): a locked or hidden layer picks nothing; an empty
    // pick puts the previous shape or texture back; a good one stays in the engine, to be kept
    // under the preset's texture name when the next brush is chosen. Nothing with capture off.
    void doCapture(float x, float y);
    // Cursor 0 when the current layer takes paint, else 13 (not allowed).
    void DoCursor(float x, float y) override;

    // --- Executed samples, from the action: positions on the canvas (layer-stack units), as the
    // action records them; they stay canvas positions down to the engine's stroke entry, and only
    // the steady stroke, the guides and what is drawn over the view see them as view pixels. The
    // entries without "Canvas" take view pixels and convert them once. The modifiers of the
    // pen-down are TpStrokeDownEvent's flags. With kLiveStroke among them, a smoothed stroke (no guide, no
    // line constraint) starts at the press: the press is its first point, laid with the first
    // drag sample, which is laid at once; the smoothing runs here, and at the release the ink
    // goes straight from where the smoothing got to the release point (the last laid sample
    // for a steady stroke, and for OnUp without a position), with the end taper. Without the
    // flag a stroke starts at its first drag sample (a mouse's waits for its second) and ends
    // where the engine's smoothing got.
    void OnCanvasDown(float x, float y, unsigned modifiers);
    void OnCanvasDrag(float x, float y, float pressure);
    void OnCanvasUp(float x, float y);
    void OnCanvasMoveInAir(float x, float y);
    void OnUp();
    void OnDown(float x, float y, unsigned modifiers);
    void OnDrag(float x, float y, float pressure);
    void OnUp(float x, float y);
    void OnMoveInAir(float x, float y);

    // --- The hover outline: a white ring inside a black one, the brush's radius on screen,
    // squished and turned like its dab, shown as a viewer overlay while the pen hovers.
    // Whether the preset wants one (faint, smearing, erasing, blur and sharpen brushes, each by
    // its preference; always while forced or capturing).
    bool isOutlineWanted(const awBrushPreset& preset) const;
    // Draws the outline image for the effective brush at the current zoom, or removes it when
    // not wanted or its radius is out of range (2 to 640 view pixels; 1 to 896 while forced).
    void updatePreviewOutline();
    // The brush-resize tool shows the outline while it resizes; answers the previous value.
    bool forceOutlineOn(bool on);
    // Removes the outline overlay and drops its image.
    void removeOutline();
    TpDrawImage* outlineImage() const { return m_outlineImage.get(); }
    // A reset of the brush palette's settings (bit 0) puts the five outline preferences back.
    void OnToResetData(awPersistentData::PrefResetType type) override;
    void OnToUpdateUI(awPersistentData::PrefResetType) override {}

    // --- The steady stroke's indicator: a line from the last stroke point to the pen, white
    // under blue dashes, while a steady stroke runs. It is moved after every drag sample but
    // forces a redraw of the viewer at most once per tick of a 1/30 s timer.
    // Whether strokes are steady ("Enable Steady Stroke" at first).
    bool steadyStroke() const { return m_steadyStroke; }
    void setSteadyStroke(bool on) { m_steadyStroke = on; }
    // Draws the indicator towards the pen (view pixels) and puts it on the viewer.
    void updateSteadyIndicator(float penX, float penY);
    // Takes the indicator off the viewer, drops its image and stops the timer.
    void removeSteadyIndicator();
    TpDrawImage* steadyIndicatorImage() const { return m_steadyIndicator.get(); }
    const awTimer& steadyTimer() const { return m_steadyTimer; }
    bool indicatorNeedsUpdate() const { return m_indicatorNeedsUpdate; }

    // The paint colour, red, green, blue, alpha 0 to 1.
    void setColor(const float rgba[4]);
    const float* color() const { return m_color; }

    // --- Brush switching (class-wide). Each answers false and changes nothing when the brush
    // it would make effective is not in the registry (an unknown id falls back to 0 first).
    static bool SetAndEnqueueBrush(std::uint32_t id);
    static bool ToggleBrush();
    static bool DoFlip();
    static bool DoUnflip();
    // After a colour change: an eraser goes back to the last brush that is not one.
    static void setLastNonEraser();
    // The effective preset; the stock 2B pencil, made effective, when none is.
    static const awBrushPreset& GetBrushPreset();
    // Makes a copy of preset effective (a replayed stroke's own) and hands it to the engine.
    static void SetEffectiveBrushPreset(const awBrushPreset& preset);
    // Makes a registry brush effective, holding a reference so that it outlives its deletion.
    static void SetEffectiveBrush(aw::Reference<TpBrushPreset> brush);
    static void GetParmsFromPreset(const awBrushPreset& preset, BrushParameters& brush, StrokeParameters& stroke);
    // Sets image into brush as its texture, or as a one-channel tip shape when textureType is
    // "shape" in any case; nothing for null.
    static void setBrushTexture(BrushParameters& brush, ilSPMemoryImg* image, const awString::IString& textureType);
    // A four-channel copy of the engine's texture (textureType not "shape") or, failing that, of
    // its tip shape as grey (v, v, v, 255); null when the engine has neither.
    static aw::Reference<ilSPMemoryImg> getBrushTexture(const awString::IString& textureType);

    // --- The meta parameters of the brush in force (0 the size, the others by media type), as
    // the on-canvas tools reach them through the brush link. The brush editor answers them; until
    // it installs its answer they read 0 and updates change nothing.
    static constexpr float kBrushSizeRangeMax = 255.0f;
    class MetaParameters {
    public:
        virtual ~MetaParameters();
        virtual float getMetaParameter(int index) = 0;
        virtual float getMetaParameterRange(int index) = 0;
        virtual void updateMetaParameter(int index, float value, bool refresh) = 0;
        virtual void beginPadResize() = 0;
        virtual void endPadResize() = 0;
    };
    // Not owned; null withdraws it.
    static void sInstallMetaParameters(MetaParameters* answer);

    static std::uint32_t queueHead() { return sm_queueHead; }
    static std::uint32_t queueTail() { return sm_queueTail; }
    static std::uint32_t lastNonEraserId() { return sm_lastNonEraserId; }
    static std::uint32_t effectiveBrushId() { return sm_effectiveBrushId; }
    static bool isUpsideDown() { return sm_upsideDown; }
    // Back to the state at start: queue 0, no effective preset, not flipped, no constraint.
    static void sResetSwitching();

    // Raised while the diagonal line-constraint key is held.
    static bool sm_diagonalConstraint;
    // 0 none, 1 tip shape, 2 texture: a pen-down captures instead of painting.
    static int sm_captureMode;
    // A captured shape or texture is in the engine and not saved yet: choosing another brush
    // saves it under the effective preset's texture name first.
    static bool sm_newCaptured;

    // The calls into the engine and view; the real engine's without an installed one. Not owned;
    // null goes back to the real one.
    static void sInstallCalls(TpBrushStrokeCalls* calls);
    static TpBrushStrokeCalls& sCalls();

private:
    // exit() and pause() without the pads: unhooks the pen and hands the action back.
    bool leave();
    // Whether the brush-resize pad or, after it, the colour pad took the sample (phase: a
    // TpPanelLink::PenPhase).
    static bool offerToPads(int phase, const TpPenEvent& event);
    static void setPadsEnabled(bool enabled);
    // Lays one sample (canvas): guide or line constraint, radius and opacity from the pressure.
    void doDrag(float x, float y, float pressure);
    // The canvas point (x, y) moved onto the guide, which works in view pixels.
    static void snapToGuide(TpSnapTool& guide, float& x, float& y);
    // Hands one stroke point (canvas) to the engine; a live stroke's goes through the
    // smoothing first, the press taken as it is and each later point as its smoothed steps,
    // radius and opacity going evenly from the previous point's across them.
    void addPoint(float x, float y, float radius, float opacity);
    // The end of a stroke; release (canvas) is where the pen left, or null.
    void endStroke(const float* release);
    // False when the line constraint drops the sample; (x, y) canvas in and out.
    bool constrainToLine(float& x, float& y);
    // The provisional stripe from the stroke's ink to the sample laid last (TpInkTail), after
    // every live drag sample of a plain paint stroke; removeInkTail takes it away.
    void updateInkTail();
    void removeInkTail();
    // The steady stroke's filter of a drag sample (view pixels in and out, m_lastPoint on the
    // canvas): false when it lies
    // in the pixel of the pen's previous sample or within the steady distance of the last stroke
    // point; else it is moved to trail the pen by that distance.
    bool steadySample(float& x, float& y);
    // The stamp source of the smudge and colourless-marker styles, at the pen-down point.
    void prepareBrushTip(const BrushParameters& brush, const StrokeParameters& stroke);
    void jitterColor(const StrokeParameters& stroke, float out[4]) const;

    TpBrushAction* m_action = nullptr;
    aw::Reference<TpDrawImage> m_outlineImage;
    float m_outlineRadius = 0.0f;
    float m_outlineSquish = 1.0f;
    float m_outlineAngle = 0.0f;
    bool m_forceOutline = false;
    bool* m_showOutline;
    bool* m_showOutlineForSmear;
    bool* m_showOutlineForEraser;
    bool* m_showOutlineForShape;
    bool* m_showOutlineForBlur;
    int m_sampleCount = 0;
    float m_previousPoint[2] = {0, 0};
    float m_lastPoint[2] = {0, 0};
    float m_startPoint[2] = {0, 0};
    bool m_pressureRamp = false;
    float m_lastPressure = 0.0f;
    bool m_lineConstraint = false;
    bool m_lineStartAdded = false;
    int m_lineDirection = 0;
    // A stroke made live (TpStrokeDownEvent::kLiveStroke) that the tool smooths itself.
    bool m_liveStroke = false;
    Smooth m_smoothX{SmoothInterpolate2D::kSteadyResponse, SmoothInterpolate2D::kSteadyDamping};
    Smooth m_smoothY{SmoothInterpolate2D::kSteadyResponse, SmoothInterpolate2D::kSteadyDamping};
    float m_laidRadius = 0.0f;
    float m_laidOpacity = 0.0f;
    float m_pendingSample[3] = {0, 0, 0};
    bool m_hasPendingSample = false;
    TpInkTail m_inkTail;
    bool m_inkTailWanted = false;
    float m_inkTailColour[3] = {0, 0, 0};
    float m_color[4] = {0, 0, 0, 1};
    bool m_penDown = false;
    int m_stampBlendStyle = 0;
    aw::Reference<ilSPMemoryImg> m_colorlessSource;
    bool m_colorlessSourceValid = false;
    // The steady stroke: taken from "Enable Steady Stroke" at construction and from
    // TpBrushLink::steadyStroke() at every pen-down; the pen's last position it saw (view
    // pixels), its distance in view pixels, and the indicator with its redraw timer.
    bool m_steadyStroke = false;
    float m_lastPenPosition[2] = {0, 0};
    float m_steadyDistance = 40.0f;
    awTimer m_steadyTimer;
    bool m_indicatorNeedsUpdate = false;
    aw::Reference<TpDrawImage> m_steadyIndicator;

    static std::uint32_t sm_queueHead;
    static std::uint32_t sm_queueTail;
    static std::uint32_t sm_lastNonEraserId;
    static std::uint32_t sm_effectiveBrushId;
    static aw::Reference<TpBrushPreset> sm_brushPreset;
    static bool sm_upsideDown;
};
