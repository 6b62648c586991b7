/*
 * Turns pen input into strokes of the paint engine and holds the brush those strokes paint with.
 * Pen handlers scale an event to view pixels and pass it to the tool's TpBrushAction; the stroke
 * entries then convert to canvas coordinates, filter, constrain and lay points through sCalls(). A
 * stroke must be opened by OnCanvasDown() before drags lay ink, and endStroke() closes it and
 * clears the overlays that went with it. The brush choice, the flip state and the capture state
 * are static, so they outlast a tool object and can be changed without one. Changing the effective
 * brush rewrites the engine's brush and stroke parameters, which the next press reads back and
 * completes with colour and interpolation.
 */
#include "TpBrush.h"

#include "TpBrushAction.h"
#include "TpBrushLink.h"
#include "TpBrushPresetIconManager.h"
#include "TpBrushPresetEngine.h"
#include "TpBrushPresets.h"
#include "TpBrushStrokeCalls.h"
#include "TpCustomBrushManager.h"
#include "TpDrawImage.h"
#include "TpFlipBrushAction.h"
#include "TpLSVBase.h"
#include "TpInkTail.h"
#include "TpPaintCoreStrokeCalls.h"
#include "TpPanelLink.h"
#include "TpPenEvent.h"
#include "TpSketchToolManager.h"
#include "TpSnapTool.h"
#include "TpStrokeDownEvent.h"

#include "awActionFactory.h"

#include "ImageBlender.h"
#include "ImagePaintObj.h"
#include "PaintColor.h"
#include "awPlaybackManager.h"
#include "awResourceManager.h"
#include "awUserPreference.h"
#include "ilColorAdjustImg.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Head and tail are a history of two brushes: the one chosen last and the one before it.
// ToggleBrush() goes back to the tail, which swaps the two.
std::uint32_t TpBrush::sm_queueHead = 0;
std::uint32_t TpBrush::sm_queueTail = 0;
// Where setLastNonEraser() returns to; SetAndEnqueueBrush() updates it for brushes whose paint
// opacity is not zero.
std::uint32_t TpBrush::sm_lastNonEraserId = 0;
// Equals the queue head after a normal switch, but is the eraser's id after DoFlip(), while the
// head still remembers the chosen brush.
std::uint32_t TpBrush::sm_effectiveBrushId = 0;
// The preset strokes are painted with. SetEffectiveBrushPreset() replaces it without touching
// sm_effectiveBrushId, so code that needs the real brush settings must ask this preset and not
// look up the id.
aw::Reference<TpBrushPreset> TpBrush::sm_brushPreset;
// While true, SetAndEnqueueBrush() records the choice in the queue but leaves the eraser in force.
bool TpBrush::sm_upsideDown = false;
// Makes new strokes straight lines held to one of the two diagonals; read at the press, so a
// stroke under way keeps its direction.
bool TpBrush::sm_diagonalConstraint = false;
// 0 is normal drawing, 1 makes a press pick up a tip shape and 2 a texture; see doCapture().
int TpBrush::sm_captureMode = 0;
// A captured tip is in the engine but has not yet been stored under the preset's texture name.
// SetAndEnqueueBrush() stores it before the next brush overwrites it.
bool TpBrush::sm_newCaptured = false;

namespace {

// The tool constructed last. Its destructor clears the pointer, so callers must expect null.
TpBrush* s_tool = nullptr;
// Not owned; while null, sCalls() answers with the real engine.
TpBrushStrokeCalls* s_installedCalls = nullptr;
// Not owned; while null, the link answers 0 to queries and drops updates.
TpBrush::MetaParameters* s_metaParameters = nullptr;

// The link through which the recorded events and the commands reach the effective preset.
class BrushToolLink final : public TpBrushLink {
public:
    const awBrushPreset& GetBrushPreset() override { return TpBrush::GetBrushPreset(); }
    bool DoFlip() override { return TpBrush::DoFlip(); }
    bool DoUnflip() override { return TpBrush::DoUnflip(); }
    unsigned getQueueHead() override { return TpBrush::queueHead(); }
    void setColor(const PaintColor& colour) override
    {
        // Colour is kept per tool object, so without a live tool there is nowhere to put it and
        // the call does nothing.
        if (TpBrush* tool = TpBrush::sTool()) {
            const float rgba[4] = {colour.r, colour.g, colour.b, colour.a};
            tool->setColor(rgba);
        }
    }
    void setLastNonEraser() override { TpBrush::setLastNonEraser(); }
    bool SetAndEnqueueBrush(std::uint32_t id) override { return TpBrush::SetAndEnqueueBrush(id); }
    bool ToggleBrush() override { return TpBrush::ToggleBrush(); }
    int getCaptureMode() override { return TpBrush::sm_captureMode; }
    float getMetaParameter(int index) override { return s_metaParameters ? s_metaParameters->getMetaParameter(index) : 0.0f; }
    float getMetaParameterRange(int index) override
    {
        return s_metaParameters ? s_metaParameters->getMetaParameterRange(index) : 0.0f;
    }
    void updateMetaParameter(int index, float value, bool refresh) override
    {
        if (s_metaParameters)
            s_metaParameters->updateMetaParameter(index, value, refresh);
    }
    void beginPadResize() override
    {
        if (s_metaParameters)
            s_metaParameters->beginPadResize();
    }
    void endPadResize() override
    {
        if (s_metaParameters)
            s_metaParameters->endPadResize();
    }
    float brushSizeRangMax() override { return TpBrush::kBrushSizeRangeMax; }
};
BrushToolLink s_link;

// The simulated pressure of a mouse stroke's first samples.
// The outline preferences, in the order a reset puts them back.
constexpr const wchar_t* kDisplayBrushOutline = L"Display Brush Outline";
constexpr const wchar_t* kDisplayBrushOutlineForSmear = L"Display Brush Outline For Smear";
constexpr const wchar_t* kDisplayBrushOutlineForEraser = L"Display Brush Outline For Eraser";
constexpr const wchar_t* kDisplayBrushOutlineForShape = L"Display Brush Outline For Shape";
constexpr const wchar_t* kDisplayBrushOutlineForBlur = L"Display Brush Outline For Blur";

constexpr float kPressureRamp[6] = {0.05f, 0.1f, 0.25f, 0.5f, 0.813f, 0.9f};

// A live stroke's smoothing: the engine's steady-line filter.
constexpr int kSmoothSteps = SmoothInterpolate2D::kSteadySteps;

float clamp01(float p) { return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p); }

// Decided by a paint opacity of exactly zero and not by the media type, so a preset of another
// media type with zero opacity erases too.
bool isEraser(const awBrushPreset& preset) { return preset.paintOpacity == 0.0f; }

// Takes the rounding residue of the colour conversion off both ends: 0.99995 becomes exactly 1,
// 0.00005 becomes 0, and 0.5 stays as it is. Values outside 0 to 1 end up at the nearer end.
float snapUnit(float v)
{
    if (v < 0.0001f)
        return 0.0f;
    if (v > 0.9999f)
        return 1.0f;
    return v;
}

// The steady stroke's distance in view pixels: 200 times the smoothness, which the preferences
// file may hold as anything; outside 0 to 1 it is clamped, not a number is the default.
float steadyStrokeDistance()
{
    constexpr float kDefaultSmoothness = 0.2f;
    const float smoothness = *awUserPreferenceFloat::sCreate(L"Steady Stroke Smoothness", kDefaultSmoothness);
    // Tested before the clamp, because comparisons with a value that is not a number are false and
    // std::clamp would hand it back. A smoothness of 0.2 gives 40 view pixels, 3 is cut to 1 and
    // gives 200.
    if (std::isnan(smoothness))
        return 200.0f * kDefaultSmoothness;
    return 200.0f * std::clamp(smoothness, 0.0f, 1.0f);
}

} // namespace

TpBrushStrokeCalls::~TpBrushStrokeCalls() = default;

TpBrush::TpBrush(TpSketchToolManager* manager)
    : TpTool(manager),
      m_showOutline(awUserPreferenceBool::sCreate(kDisplayBrushOutline, true)),
      m_showOutlineForSmear(awUserPreferenceBool::sCreate(kDisplayBrushOutlineForSmear, true)),
      m_showOutlineForEraser(awUserPreferenceBool::sCreate(kDisplayBrushOutlineForEraser, true)),
      m_showOutlineForShape(awUserPreferenceBool::sCreate(kDisplayBrushOutlineForShape, true)),
      m_showOutlineForBlur(awUserPreferenceBool::sCreate(kDisplayBrushOutlineForBlur, true)),
      m_steadyStroke(*awUserPreferenceBool::sCreate(L"Enable Steady Stroke", false)),
      m_steadyTimer(1000 / 30, this, true)
{
    // The timer does not draw. It raises a flag that the next updateSteadyIndicator() passes to
    // the overlay calls and lowers again, so fast pen samples do not each ask for an update; the
    // interval is 1000 / 30, that is 33 in whole numbers.
    m_steadyTimer.setCallback([](awTimer*, void* tool) { static_cast<TpBrush*>(tool)->m_indicatorNeedsUpdate = true; });
    s_tool = this;
    TpBrushLink::sInstall(&s_link);
    awPersistentData::registerResetHandler(this);
}

// Takes the tool out of whatever could still call it before its members go: the reset handler, the
// overlays in the viewer and the pen signals.
TpBrush::~TpBrush()
{
    awPersistentData::revokeResetHandler(this);
    removeOutline();
    removeSteadyIndicator();
    removeInkTail();
    m_signalClient.disconnectAll();
    // Null if leave() has already handed the action to the playback manager; deleting null does
    // nothing, so the action is not freed from here a second time.
    delete m_action;
    // A tool made later may have taken the pointer over, and then it has to stay.
    if (s_tool == this)
        s_tool = nullptr;
    if (TpBrushLink::sInstalled() == &s_link)
        TpBrushLink::sInstall(nullptr);
}

TpBrush* TpBrush::sTool() { return s_tool; }

namespace {
awTool* makeBrushTool(const TpSketchToolManager::FactoryArgs& args) { return new TpBrush(args.manager); }
} // namespace

// Registers the tool under 0, the number UpdateCurrentToolIcon() asks for, and the action under
// its name, so that the factory can create brush actions by name.
bool TpBrush::sRegister()
{
    TpSketchToolManager::sRegisterTool(0, &makeBrushTool);
    awActionFactory::instance()->registerAction(TpBrushAction::sName(), &TpBrushAction::createInstance);
    return true;
}

// Replaces the engine for all brush tools, as sCalls() is static. The object is not owned and must
// outlive its use; null goes back to the real engine.
void TpBrush::sInstallCalls(TpBrushStrokeCalls* calls) { s_installedCalls = calls; }

TpBrushStrokeCalls& TpBrush::sCalls()
{
    // Built at the first call of this function, also when a replacement is installed, and shared
    // by all tools from then on.
    static TpPaintCoreStrokeCalls real;
    return s_installedCalls ? *s_installedCalls : real;
}

// --- Life cycle

bool TpBrush::init()
{
    // Static, so the flip signals are connected once for the whole program, however many brush
    // tools are made and however often init() runs.
    static bool flipConnected = false;
    TpPenSignals& pens = TpToolLink::sPenSignals();
    if (!flipConnected) {
        // Never removed: the eraser end switches brushes whichever tool is current.
        static awRTB::SignalClient flipClient;
        pens.penFlipSignal.connect(flipClient, [] { OnPenFlip(); });
        pens.penUnflipSignal.connect(flipClient, [] { OnPenUnflip(); });
        flipConnected = true;
    }
    // init() can run again without a leave() in between; connecting twice would deliver each pen
    // event twice.
    if (!hookedUpSignals()) {
        awRTB::SignalClient& client = m_signalClient;
        pens.penDownSignal.connect(this, &TpBrush::OnPenDown, client);
        pens.penUpSignal.connect(this, &TpBrush::OnPenUp, client);
        pens.penMoveInAirSignal.connect(this, &TpBrush::OnPenMoveInAir, client);
        pens.canvasViewChangedSignal.connect(this, &TpBrush::clearPreview, client);
        pens.penDragSignal.connect(this, &TpBrush::OnPenDrag, client);
        pens.penExitSignal.connect(this, &TpBrush::clearPreview, client);
        pens.penHoverSignal.connect(this, &TpBrush::clearPreview, client);
        // This signal carries a pen event, which clearPreview() has no parameter for, hence the
        // lambda.
        pens.penMoveOverLagoonSignal.connect(client, [this](const TpPenEvent&) { clearPreview(); });
        setHookedUpSignals(true);
    }
    UpdateCurrentToolIcon();
    // leave() gives the action away, so the tool needs a new one whenever it becomes current
    // again. Without it the pen handlers ignore presses and drags.
    if (m_action == nullptr)
        m_action = new TpBrushAction(true);
    DoCursor(0, 0);
    setPadsEnabled(true);
    return true;
}

// Unlike pause(), switches the pads off whichever momentary tool is active.
bool TpBrush::exit()
{
    removeOutline();
    setPadsEnabled(false);
    return leave();
}

// Keeps the pads while the brush-resize pad's own momentary tool is what paused the brush.
void TpBrush::pause()
{
    removeOutline();
    TpToolLink* tools = TpToolLink::sInstalled();
    // Without an installed tool link nobody can say that the resize tool is active, and the pads
    // go off.
    if (!(tools && tools->isMomentaryToolActive(eToolBrushResize)))
        setPadsEnabled(false);
    (void)leave();
}

void TpBrush::setPadsEnabled(bool enabled)
{
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->setPadsEnabled(enabled);
}

// Asks the brush-resize pad first, and the colour pad only if that one declines, so one event is
// not taken by both. Without panels no pad takes anything and the canvas gets the event.
bool TpBrush::offerToPads(int phase, const TpPenEvent& event)
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    const auto penPhase = static_cast<TpPanelLink::PenPhase>(phase);
    return panels && (panels->offerPen(TpPanelLink::eBrushResizePadTarget, penPhase, event) ||
                      panels->offerPen(TpPanelLink::eColorPadTarget, penPhase, event));
}

// The part exit() and pause() share. Afterwards the tool hears no pen signals and has no action
// until init() runs again.
bool TpBrush::leave()
{
    if (hookedUpSignals()) {
        m_signalClient.disconnectAll();
        setHookedUpSignals(false);
    }
    sCalls().ClearBrushPreview();
    removeInkTail();
    if (m_action != nullptr) {
        // The member is cleared before the hand-over: from here on the action is the playback
        // manager's concern, and neither the destructor nor a pen handler may use it through this
        // tool.
        TpBrushAction* action = m_action;
        m_action = nullptr;
        awPlaybackManager::instance()->addAction(action, false);
    }
    return true;
}

// --- Pen handlers

void TpBrush::OnPenDown(const TpPenEvent& event)
{
    // A pen put down on the brush-resize pad or the colour pad works the pad, not the canvas. The
    // canvas controller has handed the pad this pen-down already: asking only whether a pad takes
    // it keeps the pad from seeing it twice.
    if (offerToPads(TpPanelLink::eHitTest, event))
        return;
    // Set before canDraw(), also for a press that will be refused: canDraw() may have switched
    // culling off, and OnPenUp() switches it on again only after a press it knows of.
    m_penDown = true;
    // The event's position times the view scale gives view pixels: 100 at a scale of 2 becomes
    // 200.
    const float x = event.x * event.viewScale;
    const float y = event.y * event.viewScale;
    // canDraw() comes first because it does work of its own: in capture mode it takes the capture,
    // which needs no action.
    if (!canDraw(x, y) || m_action == nullptr)
        return;
    // Marks the press as accepted. Drags and the release check this, so those of a refused press
    // reach no stroke.
    setActive();
    // Drawn now: the stroke's ink runs from the press to the release.
    m_action->down(x, y, event.modifiers | TpStrokeDownEvent::kLiveStroke);
}

void TpBrush::OnPenDrag(const TpPenEvent& event)
{
    // A pen that went down on a pad left m_penDown false, so sliding from the pad onto the canvas
    // does not start drawing.
    if (!m_penDown || sm_captureMode != 0 || !isActive() || m_action == nullptr)
        return;
    m_action->drag(event.x * event.viewScale, event.y * event.viewScale, event.pressure);
    DoCursor(0, 0);
}

void TpBrush::OnPenUp(const TpPenEvent& event)
{
    // Remembered before it is cleared, so the flag is down again on the early returns too.
    const bool wasDown = m_penDown;
    m_penDown = false;
    if (!wasDown || sm_captureMode != 0)
        return;
    // Counterpart of the switch in canDraw(). It stands before the isActive() test because a press
    // on a locked, hidden or text layer has turned culling off without starting a stroke.
    sCalls().setCullingEnabled(true);
    if (!isActive())
        return;
    setInActive();
    if (m_action != nullptr)
        m_action->up(event.x * event.viewScale, event.y * event.viewScale);
}

void TpBrush::OnPenMoveInAir(const TpPenEvent& event)
{
    // Over a pad the pen works the pad, so the dab last shown on the canvas has to go as well.
    if (offerToPads(TpPanelLink::ePenMoveInAir, event)) {
        clearPreview();
        return;
    }
    DoCursor(0, 0);
    TpBrushStrokeCalls& calls = sCalls();
    // No preview dab where a press would not paint; the cursor set just before already shows that.
    if (calls.isCurrentLayerLocked() || !calls.isCurrentLayerVisible() || calls.isCurrentLayerText())
        return;
    if (m_action != nullptr)
        m_action->preview(event.x * event.viewScale, event.y * event.viewScale);
}

void TpBrush::clearPreview() { sCalls().ClearBrushPreview(); }

// Through the playback manager, which records the turn of the pen and performs it.
void TpBrush::OnPenFlip() { awPlaybackManager::instance()->addAction(new TpFlipBrushAction(true), true); }

void TpBrush::OnPenUnflip() { awPlaybackManager::instance()->addAction(new TpFlipBrushAction(false), true); }

// Tells whether a press may start a stroke, with side effects: a capture press is carried out here
// and is no stroke, and otherwise culling is switched off, whatever the answer, until OnPenUp().
bool TpBrush::canDraw(float x, float y)
{
    if (sm_captureMode != 0) {
        doCapture(x, y);
        return false;
    }
    TpBrushStrokeCalls& calls = sCalls();
    calls.setCullingEnabled(false);
    if (calls.isCurrentLayerLocked() || !calls.isCurrentLayerVisible() || calls.isCurrentLayerText())
        return false;
    // A stroke still open in the engine refuses a second one.
    return !calls.InBrushStroke();
}

// Uses the same three layer tests as canDraw(), so the cursor shows beforehand whether a press
// would paint. The position plays no part, which is why the callers pass zeros.
void TpBrush::DoCursor(float, float)
{
    TpBrushStrokeCalls& calls = sCalls();
    const bool paintable = calls.isCurrentLayerVisible() && !calls.isCurrentLayerLocked() && !calls.isCurrentLayerText();
    calls.setCursor(paintable ? 0 : 13);
}

// Takes effect at the next press or hover, where the colour is copied into the engine's
// parameters; a stroke under way keeps the one it began with.
void TpBrush::setColor(const float rgba[4]) { std::copy(rgba, rgba + 4, m_color); }

// --- The stroke

// The view-pixel entries: one conversion to the canvas, then the canvas entries.
void TpBrush::OnDown(float x, float y, unsigned modifiers)
{
    // toLayerStack() changes the coordinates in place; x and y are this function's own copies.
    sCalls().toLayerStack(x, y);
    OnCanvasDown(x, y, modifiers);
}

void TpBrush::OnDrag(float x, float y, float pressure)
{
    sCalls().toLayerStack(x, y);
    OnCanvasDrag(x, y, pressure);
}

void TpBrush::OnUp(float x, float y)
{
    sCalls().toLayerStack(x, y);
    OnCanvasUp(x, y);
}

void TpBrush::OnMoveInAir(float x, float y)
{
    sCalls().toLayerStack(x, y);
    OnCanvasMoveInAir(x, y);
}

// Resets the state of the last stroke, settles interpolation and colour, turns down strokes that
// cannot be painted, and then hands the parameters to the engine and opens the stroke. A refusal
// simply returns: drags find no open stroke and lay nothing, and endStroke() still stops the
// steady timer started here.
void TpBrush::OnCanvasDown(float x, float y, unsigned modifiers)
{
    removeOutline();
    TpBrushStrokeCalls& calls = sCalls();
    m_sampleCount = 0;
    m_pressureRamp = false;
    m_previousPoint[0] = m_lastPoint[0];
    m_previousPoint[1] = m_lastPoint[1];
    m_lastPoint[0] = m_startPoint[0] = x;
    m_lastPoint[1] = m_startPoint[1] = y;
    m_hasPendingSample = false;
    // Bit 0 of the modifiers asks for a straight line. It is held with the stroke, so letting go
    // of the key midway changes nothing.
    m_lineConstraint = sm_diagonalConstraint || (modifiers & 1u) != 0;
    m_lineStartAdded = false;
    // 0 lets constrainToLine() choose between vertical and horizontal, 1 between the two
    // diagonals. The choice waits until the pen has moved far enough.
    m_lineDirection = sm_diagonalConstraint ? 1 : 0;
    m_liveStroke = false;
    // Read anew at each press, and the distance with it, so a changed preference applies from the
    // next stroke.
    m_steadyStroke = TpBrushLink::steadyStroke();
    if (m_steadyStroke) {
        m_steadyDistance = steadyStrokeDistance();
        // The pen-down is the pen's previous position, not where the last stroke left it (view
        // pixels: the steady stroke's filter works on the screen).
        m_lastPenPosition[0] = x;
        m_lastPenPosition[1] = y;
        calls.toScreen(m_lastPenPosition[0], m_lastPenPosition[1]);
        // Raised by hand so that the first indicator shows without waiting for the timer.
        m_indicatorNeedsUpdate = true;
        m_steadyTimer.start();
    }

    calls.ClearBrushPreview();
    // These are copies. Until they are set again further down the engine keeps its old parameters,
    // so the early returns have nothing to undo.
    BrushParameters brush = calls.GetBrushParameters();
    StrokeParameters stroke = calls.GetStrokeParameters();

    // The guide's curve is asked for only once the stroke will be tried (below).
    stroke.guideCurve = nullptr;
    // A constrained line takes neither the guide's interpolation nor its curve. doDrag() asks for
    // the active guide again, though, and there the guide comes before the constraint.
    TpSnapTool* guide = m_lineConstraint ? nullptr : TpSnapTool::activeTool();
    if (m_lineConstraint)
        stroke.interpolation = 0;
    else if (guide != nullptr)
        stroke.interpolation = guide->getInterpType();
    else
        stroke.interpolation = 1;
    // A live smoothed stroke is smoothed here and laid as straight segments.
    if (stroke.interpolation == 1 && (modifiers & TpStrokeDownEvent::kLiveStroke) != 0) {
        m_liveStroke = true;
        stroke.interpolation = 0;
        // New filters for each smoothed stroke; the old ones would pull its beginning towards the
        // end of the stroke before.
        m_smoothX = Smooth(SmoothInterpolate2D::kSteadyResponse, SmoothInterpolate2D::kSteadyDamping);
        m_smoothY = Smooth(SmoothInterpolate2D::kSteadyResponse, SmoothInterpolate2D::kSteadyDamping);
    }

    // The preset the stroke paints with decides whether it erases: a replayed stroke's own
    // preset may differ from the registry brush of the effective id.
    const awBrushPreset& preset = GetBrushPreset();
    // Playback shows no warnings. The eraser and marker refusals below still hold during it, but a
    // recorded blur or sharpen stroke on an empty layer is carried out.
    const bool playing = calls.isPlayingBack();
    // A local copy: erasing and jitter change the colour of this stroke and not the one the user
    // chose.
    float colour[4] = {m_color[0], m_color[1], m_color[2], m_color[3]};
    if (isEraser(preset)) {
        if (calls.currentChannelLock() == 1) {
            if (!playing)
                calls.warnEraserIsInvalid();
            return;
        }
        std::fill(colour, colour + 4, 0.0f);
    }
    // Opaque white cannot be laid with marker blending. The test comes before the jitter and so
    // judges the chosen colour.
    if (stroke.useMarkerBlend && colour[0] == 1.0f && colour[1] == 1.0f && colour[2] == 1.0f && colour[3] == 1.0f) {
        if (!playing)
            calls.warnCurrentBrushIsInvalid();
        return;
    }
    if (calls.BlurOrSharpenBrushOn() && calls.isCurrentLayerEmpty() && !playing) {
        calls.warnEmptyLayer();
        return;
    }
    // A recorded or stored preset with a radius or opacity that is not a number, or a radius
    // no canvas could hold, would ask the engine for a tip of any size: no stroke.
    const float limit = static_cast<float>(calls.canvasLimitSide());
    const float values[6] = {preset.minRadius, preset.maxRadius, preset.minOpacity,
                             preset.maxOpacity, brush.maxRadius, brush.maxOpacity};
    // Must come before the size comparisons: a value that is not a number is not greater than
    // anything and would pass them.
    for (float v : values)
        if (!std::isfinite(v))
            return;
    if (preset.minRadius > limit || preset.maxRadius > limit || brush.maxRadius > limit)
        return;

    // Drawn once per press, so the colour varies from stroke to stroke and not along a stroke.
    if (stroke.colorJitterHue > 0.0f || stroke.colorJitterSaturation > 0.0f || stroke.colorJitterLightness > 0.0f)
        jitterColor(stroke, colour);
    std::copy(colour, colour + 4, brush.color);
    // With the wetness of 0.6 that GetParmsFromPreset() sets for timed strokes this gives 0.24,
    // with 1.0 it gives 0.4.
    if (stroke.stampBlendStyle == StrokeParameters::eMarkerColorless)
        brush.smudgeStrength = 0.4f * brush.markerWetness;
    // Kept for endStroke(), which uses it to decide whether the tip's source image is saved for
    // the next stroke.
    m_stampBlendStyle = stroke.stampBlendStyle;
    // Plain paint shows where it is going; erasing, smearing, blurring and the marker styles
    // depend on the pixels under them and get no stripe.
    m_inkTailWanted = !playing && !isEraser(preset) && !preset.smear && !calls.BlurOrSharpenBrushOn() &&
                      stroke.stampBlendStyle == 0 && !stroke.useMarkerBlend;
    // Three channels are enough: updateInkTail() works out the opacity from the pressure of each
    // sample.
    std::copy(colour, colour + 3, m_inkTailColour);

    // A new copy of the guide's curve per stroke: the stroke's kernel curve takes it and the
    // engine clears its pointer; a copy the engine did not take (the stroke did not begin) is
    // deleted here, and the engine's parameters let go of it.
    if (guide != nullptr)
        stroke.guideCurve = guide->getInterpCurve();
    // The parameters go in before the stroke opens, because the engine does not accept them while
    // a stroke is in progress.
    calls.SetPaintApplication(0);
    calls.SetBrushParameters(brush, true);
    calls.SetStrokeParameters(stroke);
    // Parameters the engine did not accept (a stroke still in progress) never held the copy.
    const bool handedOver = stroke.guideCurve != nullptr && calls.GetStrokeParameters().guideCurve == stroke.guideCurve;
    // The operation encloses the stroke; endStroke() closes the two in the opposite order.
    calls.BeginOperation();
    calls.BeginBrushStroke();
    if (stroke.guideCurve != nullptr) {
        // Read again after the begin, because that is where the curve changes hands. If the
        // pointer is gone, the stroke has taken the curve and it must not be deleted here.
        StrokeParameters now = calls.GetStrokeParameters();
        if (!handedOver) {
            calls.deleteGuideCurve(stroke.guideCurve);
        } else if (now.guideCurve == stroke.guideCurve) {
            // Cleared in the engine before the curve is deleted; otherwise its parameters would
            // keep pointing at freed memory.
            now.guideCurve = nullptr;
            calls.SetStrokeParameters(now);
            calls.deleteGuideCurve(stroke.guideCurve);
        }
        stroke.guideCurve = nullptr;
    }
    prepareBrushTip(brush, stroke);
}

// Gives the engine the source image that two stamp styles work from: the colourless marker its own
// image from the last stroke or a clear one, the smudge the pixels under the press. Other styles
// need none and leave here with nothing done.
void TpBrush::prepareBrushTip(const BrushParameters& brush, const StrokeParameters& stroke)
{
    TpBrushStrokeCalls& calls = sCalls();
    // 64 bits: the side of a tip the canvas limits allow still overflows nothing.
    const std::int64_t side = 2 * static_cast<std::int64_t>(std::ceil(brush.maxRadius)) + 4;
    // A radius at the canvas limit, the largest OnCanvasDown() admits, just passes. A negative
    // radius of 3 would give -2 and is turned away before it becomes an image size.
    if (side <= 0 || side > static_cast<std::int64_t>(calls.canvasLimitSide()) * 2 + 4)
        return;
    const int s = static_cast<int>(side);
    if (stroke.stampBlendStyle == StrokeParameters::eMarkerColorless) {
        // The image endStroke() kept, so the marker goes on with what it had taken up. It fits
        // only a tip of the same size; after a change of size it starts clear.
        if (m_colorlessSourceValid && m_colorlessSource && m_colorlessSource->getWidth() == s) {
            calls.SetStampSourceImage(m_colorlessSource);
            return;
        }
        // Marks the kept image as out of date; it stays unused until a stroke ends and stores a
        // new one.
        m_colorlessSourceValid = false;
        aw::Reference<ilSPMemoryImg> clear(new ilSPMemoryImg(ilSize(s, s, 1, 4), ilUChar, ilInterleaved));
        const unsigned char zero[4] = {0, 0, 0, 0};
        (void)clear->fillTile3D(0, 0, 0, s, s, 1, zero, nullptr);
        calls.SetStampSourceImage(clear);
    } else if (stroke.stampBlendStyle == StrokeParameters::eSmudge) {
        float x = m_startPoint[0];
        float y = m_startPoint[1];
        // The pickup works in view pixels, while the start point is held in canvas coordinates.
        calls.toScreen(x, y);
        calls.SetStampSourceImage(calls.PickupImage(x, y, static_cast<float>(s)));
    }
}

// Moves the chosen colour at random within the preset's ranges, in hue, saturation and lightness.
// The result goes to out; m_color stays, so successive strokes vary around the same colour and do
// not drift away from it.
void TpBrush::jitterColor(const StrokeParameters& stroke, float out[4]) const
{
    float h = 0, s = 0, l = 0;
    // The conversion takes channels of 0 to 255. The code below treats hue as degrees, saturation
    // as 0 to 1 and lightness as 0 to 255.
    ilColorAdjustImg::getHSLFromRGB(m_color[0] * 255.0f, m_color[1] * 255.0f, m_color[2] * 255.0f, h, s, l);
    const float jH = stroke.colorJitterHue;
    const float jS = stroke.colorJitterSaturation;
    const float jL = stroke.colorJitterLightness;
    // Whole steps over twice the jitter: 10 gives 20 steps, from h - 10 to h + 9. A jitter below
    // 0.5 gives none, and the test also keeps the remainder from dividing by zero.
    const int n = static_cast<int>(2.0f * jH);
    if (n > 0) {
        float hj = h - jH + static_cast<float>(std::rand() % n);
        // Wraps around the colour circle: -5 becomes 355 and 364 becomes 4.
        h = hj > 0.0f ? static_cast<float>(static_cast<int>(hj) % 360) : hj + 360.0f;
    }
    {
        // The jitter is a percentage of the larger distance to either end. Saturation 0.8 with a
        // jitter of 50 gives d = 0.4 and, cut off at full saturation, values of about 0.40 to 0.99
        // in steps of a hundredth.
        const float d = jS / 100.0f * std::max(s, 1.0f - s);
        const float low = s - d < 0.0f ? 0.0f : (s - d) * 100.0f;
        const float high = s + d < 1.0f ? (s + d) * 100.0f : 100.0f;
        const int range = static_cast<int>(high - low);
        if (range > 0)
            s = (low + static_cast<float>(std::rand() % range)) / 100.0f;
    }
    {
        // The same on the scale to 255: lightness 100 with a jitter of 10 gives d = 15.5, a range
        // of 31 and values from 84.5 to 114.5.
        const float d = jL / 100.0f * std::max(l, 255.0f - l);
        const float high = std::min(l + d, 255.0f);
        const float low = std::max(0.0f, l - d);
        const int range = static_cast<int>(high - low);
        if (range > 0)
            l = low + static_cast<float>(std::rand() % range);
    }
    float r = 0, g = 0, b = 0;
    ilColorAdjustImg::getRGBFromHSL(h, s, l, r, g, b);
    out[0] = snapUnit(r / 255.0f);
    out[1] = snapUnit(g / 255.0f);
    out[2] = snapUnit(b / 255.0f);
    // Alpha is not jittered.
    out[3] = snapUnit(m_color[3]);
}

// Turns the pen's view position into the one the steady stroke moves to. On true x and y have been
// replaced by the new point; on false the stroke waits and they are unchanged.
bool TpBrush::steadySample(float& x, float& y)
{
    // Compared truncated, as whole pixels; std::trunc, not a cast, so that a damaged recording's
    // position cannot overflow an integer.
    if (std::trunc(x) == std::trunc(m_lastPenPosition[0]) && std::trunc(y) == std::trunc(m_lastPenPosition[1]))
        return false;
    // Stored also when the stroke goes on to wait below, so the next sample is compared with where
    // the pen was, not with where ink was laid.
    m_lastPenPosition[0] = x;
    m_lastPenPosition[1] = y;
    float lx = m_lastPoint[0], ly = m_lastPoint[1];
    sCalls().toScreen(lx, ly);
    const float d = std::hypot(x - lx, y - ly);
    // Written with a negation so that a distance that is not a number makes the stroke wait too.
    if (!(d > m_steadyDistance))
        return false;
    // Goes towards the pen and stops m_steadyDistance short of it: with a distance of 40, ink at 0
    // and the pen at 100, k is 0.6 and the new point lies at 60.
    const float k = 1.0f - m_steadyDistance / d;
    x = lx + (x - lx) * k;
    y = ly + (y - ly) * k;
    return true;
}

// Takes one sample through the steady filter and the pressure ramp, holds the first one back where
// needed, and passes the rest to doDrag(). The indicator and the ink stripe are updated last,
// because both start from what has just been laid.
void TpBrush::OnCanvasDrag(float x, float y, float pressure)
{
    // The steady stroke trails the pen by a distance in view pixels and ignores a sample in the
    // pen's previous view pixel: it filters on the screen, and its sample comes back to the
    // canvas. The indicator follows the pen itself, also while the stroke waits.
    float penX = 0.0f, penY = 0.0f;
    if (m_steadyStroke) {
        TpBrushStrokeCalls& calls = sCalls();
        calls.toScreen(x, y);
        // The pen's own position, saved before steadySample() replaces x and y; the indicator
        // draws its line to it.
        penX = x;
        penY = y;
        if (!steadySample(x, y)) {
            updateSteadyIndicator(penX, penY);
            return;
        }
        calls.toLayerStack(x, y);
    }
    // A first sample at exactly full pressure is taken as coming from a device without pressure. A
    // constrained line is left out and keeps its full width.
    if (m_sampleCount == 0 && pressure == 1.0f && !m_lineConstraint)
        m_pressureRamp = true;
    // The index of this sample, taken before the count goes up: 0 is the first, and index 5 is the
    // last one the ramp covers.
    const int count = m_sampleCount;
    if (m_pressureRamp && count < 6)
        pressure *= kPressureRamp[count];
    // Counted before doDrag(), because constrainToLine() reads the count and takes the sample off
    // again when it is too close to the start.
    ++m_sampleCount;
    if (m_liveStroke && count == 0) {
        // The press is the stroke's first point, at the first sample's pressure.
        doDrag(m_startPoint[0], m_startPoint[1], pressure);
    } else if (m_pressureRamp && count == 0) {
        // The first, very thin sample of a ramped stroke waits for a second one. If none comes,
        // endStroke() drops it and treats the stroke as a click.
        m_pendingSample[0] = x;
        m_pendingSample[1] = y;
        m_pendingSample[2] = pressure;
        m_hasPendingSample = true;
        if (m_steadyStroke)
            updateSteadyIndicator(penX, penY);
        updateInkTail();
        return;
    }
    // Laid before the current sample, so the points reach the engine in the order the pen made
    // them.
    if (m_hasPendingSample) {
        m_hasPendingSample = false;
        doDrag(m_pendingSample[0], m_pendingSample[1], m_pendingSample[2]);
    }
    doDrag(x, y, pressure);
    if (m_steadyStroke)
        updateSteadyIndicator(penX, penY);
    updateInkTail();
}

// Shows a stripe from the end of the engine's ink to the newest sample. It is an overlay only:
// nothing here adds to the stroke, and endStroke() removes it.
void TpBrush::updateInkTail()
{
    TpBrushStrokeCalls& calls = sCalls();
    if (!m_inkTailWanted || !calls.InBrushStroke())
        return;
    // Where the ink is to reach: the sample laid last, or the first one while it waits.
    float toX = 0.0f, toY = 0.0f, pressure = 0.0f;
    if (m_hasPendingSample) {
        toX = m_pendingSample[0];
        toY = m_pendingSample[1];
        pressure = m_pendingSample[2];
    } else if (m_sampleCount > 0) {
        toX = m_lastPoint[0];
        toY = m_lastPoint[1];
        pressure = m_lastPressure;
    } else {
        return;
    }
    // The stripe is drawn over the view.
    calls.toScreen(toX, toY);
    // From the stroke's last dab; before its first the stroke starts at its first sample.
    float fromX = toX, fromY = toY;
    (void)calls.strokeInkEnd(fromX, fromY);
    const awBrushPreset& preset = GetBrushPreset();
    const float p = clamp01(pressure);
    // The same mapping from pressure as in doDrag(), scaled to the view: radii of 2 to 10 at
    // pressure 0.5 give 6, and 12 at a zoom of 2. The two have to change together, or the stripe
    // will not match the ink.
    const float radius = (preset.minRadius + (preset.maxRadius - preset.minRadius) * p) * calls.zoom();
    const float opacity = preset.minOpacity + (preset.maxOpacity - preset.minOpacity) * p;
    m_inkTail.show(calls.viewer(), fromX, fromY, toX, toY, radius, m_inkTailColour, opacity);
}

void TpBrush::removeInkTail()
{
    if (m_inkTail.shown())
        m_inkTail.hide(sCalls().viewer());
}

// Moves the point onto the stroke's line through the press. It returns false, and the sample is to
// be dropped, as long as the direction is open.
bool TpBrush::constrainToLine(float& x, float& y)
{
    TpBrushStrokeCalls& calls = sCalls();
    float lx = x, ly = y;
    float dx = lx - m_startPoint[0];
    float dy = ly - m_startPoint[1];
    // Directions below 2 are still undecided. The first sample skips this block and ends in the
    // default case, so it is dropped as well.
    if (m_sampleCount >= 2 && m_lineDirection < 2) {
        const float z = calls.zoom();
        // Within 10 view pixels of the press the direction would be guesswork. The limit is
        // divided by the zoom because dx and dy are canvas units: at a zoom of 2 it is 5.
        if (dx * dx + dy * dy < 100.0f / (z * z)) {
            // Takes the dropped sample off the count, so a press that stays this close to its
            // start still counts as a click in endStroke() and gets its dot.
            --m_sampleCount;
            return false;
        }
        // The slope from the press. A tiny number in place of a zero dx avoids the division by
        // zero and still gives a steep slope.
        const float q = dy / (dx == 0.0f ? 0.00001f : dx);
        // Decided once for the stroke. With dx 20 and dy 6 the slope is 0.3 and the line is
        // horizontal (3); beyond 1 either way it is vertical (2). A diagonal follows the sign: 4
        // where x and y grow together, 5 where they run opposite.
        if (m_lineDirection == 0)
            m_lineDirection = (q >= -1.0f && q <= 1.0f) ? 3 : 2;
        else
            m_lineDirection = q > 0.0f ? 4 : 5;
    }
    switch (m_lineDirection) {
    case 2:
        lx = m_startPoint[0];
        break;
    case 3:
        ly = m_startPoint[1];
        break;
    // Makes both offsets equal to the lesser one, sign included: (20, 12) becomes (12, 12) and
    // (-20, -12) becomes (-20, -20).
    case 4:
        if (dx > dy)
            lx -= dx - dy;
        else if (dx < dy)
            ly -= dy - dx;
        break;
    // Makes the offsets opposite: (20, -12) becomes (12, -12) and (-20, 12) becomes (-20, 20).
    case 5:
        if (dy < -dx)
            ly += -dx - dy;
        else if (dy > -dx)
            lx += -dx - dy;
        break;
    default:
        return false;
    }
    x = lx;
    y = ly;
    return true;
}

void TpBrush::snapToGuide(TpSnapTool& guide, float& x, float& y)
{
    // The guide's line lies in window pixels: snapping the canvas point would miss it on any
    // zoomed, turned or scrolled view.
    TpBrushStrokeCalls& calls = sCalls();
    calls.toScreen(x, y);
    guide.snapTo(x, y);
    calls.toLayerStack(x, y);
}

// Puts one canvas sample onto the guide or the constrained line and lays it with the radius and
// opacity its pressure calls for. A sample the constraint drops leaves the last point and pressure
// as they were.
void TpBrush::doDrag(float x, float y, float pressure)
{
    TpBrushStrokeCalls& calls = sCalls();
    TpSnapTool* guide = TpSnapTool::activeTool();
    if (guide != nullptr)
        snapToGuide(*guide, x, y);
    else if (m_lineConstraint && !constrainToLine(x, y))
        return;
    // Kept as it came, without the clamp; those who read it later clamp it themselves.
    m_lastPressure = pressure;
    const awBrushPreset& preset = GetBrushPreset();
    // The last two points give endStroke() the final step for its taper, and the steady stroke
    // measures its distance from the last one. They advance even when no stroke is open.
    m_previousPoint[0] = m_lastPoint[0];
    m_previousPoint[1] = m_lastPoint[1];
    m_lastPoint[0] = x;
    m_lastPoint[1] = y;
    if (!calls.InBrushStroke())
        return;
    const float p = clamp01(pressure);
    const float radius = preset.minRadius + (preset.maxRadius - preset.minRadius) * p;
    const float opacity = preset.minOpacity + (preset.maxOpacity - preset.minOpacity) * p;
    // The samples before the direction was settled were dropped, so the press point is laid now,
    // once, with this sample's width. Without it the line would begin about 10 view pixels away
    // from the press.
    if (m_lineConstraint && guide == nullptr && !m_lineStartAdded) {
        calls.AddCanvasStrokePoint(m_startPoint[0], m_startPoint[1], radius, opacity, preset.squish, preset.angle);
        m_lineStartAdded = true;
    }
    addPoint(x, y, radius, opacity);
}

// Lays one sample: as it is for a plain stroke, or as the run of points the two smoothing filters
// make of it for a live one.
void TpBrush::addPoint(float x, float y, float radius, float opacity)
{
    TpBrushStrokeCalls& calls = sCalls();
    const awBrushPreset& preset = GetBrushPreset();
    if (!m_liveStroke) {
        calls.AddCanvasStrokePoint(x, y, radius, opacity, preset.squish, preset.angle);
        return;
    }
    float xs[kSmoothSteps], ys[kSmoothSteps];
    // Passed as the room in the arrays and read back as the number of points made. Both axes are
    // fed in step, so the loop goes by the count of x.
    int n = kSmoothSteps, ny = kSmoothSteps;
    m_smoothX.smooth(x, n, xs);
    m_smoothY.smooth(y, ny, ys);
    // The filter has given no points for this sample; the sample itself is laid, so no ink is
    // lost.
    if (n == 0) {
        calls.AddCanvasStrokePoint(x, y, radius, opacity, preset.squish, preset.angle);
    } else {
        for (int i = 0; i < n; ++i) {
            // Spreads the change of width over the points: with four of them and a radius going
            // from 2 to 6 they get 3, 4, 5 and 6. The last one arrives at the sample's own value.
            const float t = static_cast<float>(i + 1) / static_cast<float>(n);
            calls.AddCanvasStrokePoint(xs[i], ys[i], m_laidRadius + (radius - m_laidRadius) * t,
                                 m_laidOpacity + (opacity - m_laidOpacity) * t, preset.squish, preset.angle);
        }
    }
    // Where the next sample's transition of width and opacity begins.
    m_laidRadius = radius;
    m_laidOpacity = opacity;
}

// For callers without a release position: a live stroke then ends at its last sample.
void TpBrush::OnUp() { endStroke(nullptr); }

void TpBrush::OnCanvasUp(float x, float y)
{
    const float release[2] = {x, y};
    endStroke(release);
}

// Closes the stroke: saves the colourless marker's source, adds the dot of a click or the tapered
// end, and ends the engine's stroke and operation. The release point may be null.
void TpBrush::endStroke(const float* release)
{
    // Done before the test for an open stroke, because a refused press may have started the steady
    // timer.
    removeSteadyIndicator();
    removeInkTail();
    m_inkTailWanted = false;
    TpBrushStrokeCalls& calls = sCalls();
    if (!calls.InBrushStroke()) {
        m_hasPendingSample = false;
        return;
    }
    if (m_stampBlendStyle == StrokeParameters::eMarkerColorless) {
        // Taken while the stroke is still open; prepareBrushTip() gives it back to the engine at
        // the next press if the tip still has the same size.
        aw::Reference<ilSPMemoryImg> source = calls.GetStampSourceImage();
        if (source) {
            m_colorlessSource = new ilSPMemoryImg(source.get());
            m_colorlessSourceValid = true;
        }
    }
    const awBrushPreset& preset = GetBrushPreset();
    // A live stroke with a drag sample has its ink from the press on; only a click needs the dot.
    if (m_sampleCount <= (m_liveStroke ? 0 : 1) && !preset.smear) {
        // Two points a tenth apart, so that the stroke has a start and an end to draw between. The
        // dot has the smallest radius at full opacity, and goes onto the guide as the samples of a
        // drag would.
        float sx = m_startPoint[0], sy = m_startPoint[1];
        if (TpSnapTool* guide = TpSnapTool::activeTool())
            snapToGuide(*guide, sx, sy);
        calls.AddCanvasStrokePoint(sx, sy, preset.minRadius, preset.maxOpacity, preset.squish, preset.angle);
        calls.AddCanvasStrokePoint(sx + 0.1f, sy + 0.1f, preset.minRadius, preset.maxOpacity, preset.squish,
                                   preset.angle);
    }
    // The end taper: the last sample once more, narrower by a twentieth of the last step.
    const bool taper =
        m_sampleCount >= 5 && (m_lastPoint[0] != m_previousPoint[0] || m_lastPoint[1] != m_previousPoint[1]);
    float lx = m_lastPoint[0], ly = m_lastPoint[1];
    // The pressure of the closing point; the taper below replaces it by the one that gives the
    // narrower radius.
    float m = clamp01(m_lastPressure);
    if (taper) {
        // The last step is measured on the screen, as tapers always were.
        float vx = lx, vy = ly, px = m_previousPoint[0], py = m_previousPoint[1];
        calls.toScreen(vx, vy);
        calls.toScreen(px, py);
        const float d = std::hypot(vx - px, vy - py);
        const float minR = preset.minRadius;
        const float maxR = preset.maxRadius;
        // 0, which stands for the smallest radius, remains when the brush has a single width or
        // the last step was so long that a twentieth of it uses up the whole radius.
        m = 0.0f;
        if (maxR > minR && d > 0.0f) {
            const float r = minR + (maxR - minR) * clamp01(m_lastPressure);
            if (r / d > 0.05f) {
                // With radii of 1 to 11 and pressure 0.5 the radius is 6; a last step of 20 takes
                // off 1, and the remaining 5 converts back to a pressure of 0.4. The faster the
                // pen was moving, the thinner the end.
                const float r2 = r - 0.05f * d;
                if (r2 > minR)
                    m = (r2 - minR) / (maxR - minR);
            }
        }
    }
    if (m_liveStroke && m_sampleCount > 0) {
        // Straight from where the smoothing got to the release point (a steady stroke's ink stays
        // at its last laid sample), unsmoothed: the filter would swing past it.
        if (release != nullptr && !m_steadyStroke) {
            lx = release[0];
            ly = release[1];
        }
        calls.AddCanvasStrokePoint(lx, ly, preset.minRadius + (preset.maxRadius - preset.minRadius) * m,
                                   preset.minOpacity + (preset.maxOpacity - preset.minOpacity) * m, preset.squish,
                                   preset.angle);
    } else if (taper) {
        OnCanvasDrag(lx, ly, m);
    }
    // The stroke is over; the next press decides again whether points are smoothed.
    m_liveStroke = false;
    // In the reverse order of OnCanvasDown(): the stroke ends inside its operation.
    calls.EndBrushStroke();
    calls.EndOperation(true);
    m_hasPendingSample = false;
}

// Shows what a press would do: the dab in the current colour and, where wanted, the outline around
// it. It writes the brush parameters of the engine, so it must keep out while a stroke is open.
void TpBrush::OnCanvasMoveInAir(float x, float y)
{
    TpBrushStrokeCalls& calls = sCalls();
    if (calls.InBrushStroke())
        return;
    // The preview dab, the lagoon's test and the outline overlay are all the view's.
    calls.toScreen(x, y);
    const awBrushPreset& q = GetBrushPreset();
    BrushParameters brush = calls.GetBrushParameters();
    if (isEraser(q))
        std::fill(brush.color, brush.color + 4, 0.0f);
    else
        std::copy(m_color, m_color + 4, brush.color);
    calls.SetPaintApplication(0);
    calls.SetBrushParameters(brush, true);
    TpPanelLink* panels = TpPanelLink::sInstalled();
    // Over the lagoon the outline would lie across its controls.
    if (panels && panels->isPenOverLagoon(static_cast<int>(x), static_cast<int>(y)))
        removeOutline();
    else
        updatePreviewOutline();
    TpLSVBase* viewer = calls.viewer();
    // The overlay moves after the preview dab, in one repaint.
    if (m_outlineImage && viewer)
        viewer->BlockRedraw(true);
    const int style = calls.GetStrokeParameters().stampBlendStyle;
    // Smudge and the colourless marker take their paint from a source image set at the press, so
    // there is no dab to show yet; in capture mode a press does not paint at all.
    if (sm_captureMode == 0 && style != StrokeParameters::eSmudge && style != StrokeParameters::eMarkerColorless) {
        const float k = q.strokeParms.useMarkerBlend ? 3.33f : 1.0f;
        // Wider spacing thins the paint: an opacity of 0.1 at a spacing of 0.5 gives 0.2, and
        // 0.666 with marker blending. isOutlineWanted() works out the same value without the upper
        // limit.
        const float flow = std::min(1.0f, q.maxOpacity / q.strokeParms.spacingBias * k);
        calls.BrushPreviewPoint(x, y, q.minRadius, flow, q.squish, q.angle);
    }
    // The same condition as for the block above, turned round, so this return cannot leave the
    // viewer with its redraw blocked.
    if (!m_outlineImage || !viewer)
        return;
    const float z = calls.zoom();
    // Puts the middle pixel under the pen. The width is halved in whole numbers: with a side of
    // 21, a zoom of 1 and x at 100, left is 100.5 - 10 - 0.5 = 90 and the middle pixel is 100.
    const int left = static_cast<int>(x + 0.5f - m_outlineImage->getWidth() / 2 - z / 2);
    const int top = static_cast<int>(y + 1.5f - m_outlineImage->getHeight() / 2 - z / 2);
    viewer->BlockRedraw(false);
    // An image already shown is moved; adding is for one the viewer does not have yet.
    if (viewer->isAManipOverlay(m_outlineImage.get()))
        (void)viewer->setManipOverlayOffset(m_outlineImage.get(), left, top, true);
    else
        (void)viewer->addManipOverlay(m_outlineImage.get(), left, top, true, 1.0f, true);
}

// --- Hover outline

bool TpBrush::isOutlineWanted(const awBrushPreset& p) const
{
    // The outline is for brushes whose dab is hard to see or does not show their effect. An
    // opacity of 0.05 at a spacing of 0.5 gives a flow of 0.1, below the limit of 0.15. A forced
    // outline and capture mode override the preferences, which are read at each call and so apply
    // at once.
    const float k = p.strokeParms.useMarkerBlend ? 3.33f : 1.0f;
    const float flow = p.maxOpacity / p.strokeParms.spacingBias * k;
    const int style = p.strokeParms.stampBlendStyle;
    return (p.smear && *m_showOutlineForSmear) ||
           ((style == StrokeParameters::eSmudge || style == StrokeParameters::eMarkerColorless) &&
            *m_showOutlineForSmear) ||
           (flow < 0.15f && *m_showOutline) || (p.paintOpacity < 0.2f && *m_showOutlineForEraser) ||
           (p.mediaType == awBrushPreset::eBlur && *m_showOutlineForBlur) ||
           (p.mediaType == awBrushPreset::eSharpen && *m_showOutlineForShape) || m_forceOutline ||
           sm_captureMode != 0;
}

void TpBrush::removeOutline()
{
    if (!m_outlineImage)
        return;
    // The viewer lets go of the overlay before the reference below is dropped, as it was given a
    // plain pointer to the image.
    if (TpLSVBase* viewer = sCalls().viewer())
        (void)viewer->removeManipOverlay(m_outlineImage.get(), true, true);
    // A null image also tells OnCanvasMoveInAir() that there is no outline to place.
    m_outlineImage = nullptr;
}

// Draws the outline for the current brush and zoom into m_outlineImage but does not position it;
// OnCanvasMoveInAir() does that afterwards.
void TpBrush::updatePreviewOutline()
{
    const awBrushPreset& q = GetBrushPreset();
    const float radius = q.maxRadius * sCalls().zoom();
    // Limits in view pixels. Below the smaller one a ring is no use, and above the larger one the
    // image would grow with the square of the radius. A forced outline gets a wider range.
    const float largest = m_forceOutline ? 896.0f : 640.0f, smallest = m_forceOutline ? 1.0f : 2.0f;
    if (radius > largest || radius < smallest || !isOutlineWanted(q)) {
        removeOutline();
        return;
    }
    // Hovering comes here with each pen move, so the picture is redrawn only when size, squish or
    // angle differ from the last one.
    if (m_outlineImage && radius == m_outlineRadius && q.squish == m_outlineSquish && q.angle == m_outlineAngle)
        return;
    m_outlineRadius = radius;
    m_outlineSquish = q.squish;
    m_outlineAngle = q.angle;
    // Always odd, so that the centre is a pixel's centre.
    int side = static_cast<int>(2.0f * radius + 4.5f);
    // A radius of 10 gives 24 and becomes 25, whose centre at 12.5 is the middle of pixel 12. A
    // radius of 10.5 gives 25 and stays.
    if (side % 2 == 0)
        ++side;
    const float centre = side * 0.5f;
    aw::Reference<TpDrawImage> image = m_outlineImage;
    // An image of the right size is painted over in place and remains the viewer's overlay; any
    // other size needs a new one.
    if (!image || image->getWidth() != side || image->getHeight() != side)
        image = TpDrawImage::Create(side, side);
    if (!image)
        return;
    image->fillTile(0, 0, side, side, PaintColor{});
    const PaintColor white{1.0f, 1.0f, 1.0f, 1.0f}, black{0.0f, 0.0f, 0.0f, 1.0f};
    image->BeginDrawing();
    // Two rings a pixel apart, white inside and black outside, so that one of them stands out on
    // any background.
    image->Circle(centre, centre, radius - 0.5f, q.squish, q.angle, &white, nullptr, 1.0f, nullptr, 0);
    image->Circle(centre, centre, radius + 0.5f, q.squish, q.angle, &black, nullptr, 1.0f, nullptr, 0);
    image->EndDrawing();
    // A new image takes the old one's place in the viewer while the old reference is still held;
    // only then does the member change.
    if (image != m_outlineImage) {
        TpLSVBase* viewer = sCalls().viewer();
        if (m_outlineImage && viewer && viewer->isAManipOverlay(m_outlineImage.get()))
            (void)viewer->swapManipOverlayImages(m_outlineImage.get(), image.get(), false);
        m_outlineImage = image;
    }
}

// Draws the line from the last ink to the pen. The image lies with its centre on the ink, and 401
// pixels leave 200 to each side, which is the greatest distance steadyStrokeDistance() returns. If
// that limit grows, the side and the centre have to grow with it.
void TpBrush::updateSteadyIndicator(float penX, float penY)
{
    constexpr int kSide = 401;
    constexpr float kCentre = 200.5f;
    TpBrushStrokeCalls& calls = sCalls();
    float lx = m_lastPoint[0], ly = m_lastPoint[1];
    calls.toScreen(lx, ly);
    if (!m_steadyIndicator || m_steadyIndicator->getWidth() != kSide || m_steadyIndicator->getHeight() != kSide)
        m_steadyIndicator = TpDrawImage::Create(kSide, kSide);
    if (!m_steadyIndicator)
        return;
    TpDrawImage& image = *m_steadyIndicator;
    image.fillTile(0, 0, kSide, kSide, PaintColor{});
    const TpDrawImage::Point line[] = {{kCentre, kCentre}, {kCentre + penX - lx, kCentre + penY - ly}};
    const PaintColor white{1.0f, 1.0f, 1.0f, 1.0f}, blue{0.5f, 0.5f, 1.0f, 1.0f};
    const float dash[] = {3.0f, 3.0f};
    image.BeginDrawing();
    // A solid white line under blue dashes, so the gaps between the dashes stay visible on a dark
    // picture.
    image.PolyLine(2, line, &white, 1.0f, false, nullptr, 0);
    image.PolyLine(2, line, &blue, 1.0f, false, dash, 2);
    image.EndDrawing();
    TpLSVBase* viewer = calls.viewer();
    if (!viewer)
        return;
    // The caller may have blocked the redraw already, so the former state is put back instead of
    // simply unblocking.
    const bool blocked = viewer->IsRedrawBlocked();
    viewer->BlockRedraw(true);
    const float z = calls.zoom();
    const int left = static_cast<int>(lx + 0.5f - kSide / 2 - z / 2);
    const int top = static_cast<int>(ly + 1.5f - kSide / 2 - z / 2);
    viewer->BlockRedraw(blocked);
    // The flag asks for a redraw at the pace of the timer; in between, the new position is only
    // passed on.
    if (viewer->isAManipOverlay(&image))
        (void)viewer->setManipOverlayOffset(&image, left, top, m_indicatorNeedsUpdate);
    else
        (void)viewer->addManipOverlay(&image, left, top, m_indicatorNeedsUpdate, 1.0f, true);
    m_indicatorNeedsUpdate = false;
}

void TpBrush::removeSteadyIndicator()
{
    // Stopped first and also when there is no image, since the press starts the timer before any
    // indicator exists.
    m_steadyTimer.stop();
    m_indicatorNeedsUpdate = false;
    if (!m_steadyIndicator)
        return;
    if (TpLSVBase* viewer = sCalls().viewer())
        (void)viewer->removeManipOverlay(m_steadyIndicator.get(), true, true);
    m_steadyIndicator = nullptr;
}

// Returns the former state so that a caller can put it back. Switching on shows nothing until the
// next hover; switching off removes an outline at once unless the preferences or capture mode want
// it anyway.
bool TpBrush::forceOutlineOn(bool on)
{
    const bool previous = m_forceOutline;
    m_forceOutline = on;
    if (!on && m_outlineImage && !isOutlineWanted(GetBrushPreset()))
        removeOutline();
    return previous;
}

void TpBrush::OnToResetData(awPersistentData::PrefResetType type)
{
    // The reset type is a set of bits; the outline preferences belong to bit 0.
    if (!(type & 1u))
        return;
    for (const wchar_t* key : {kDisplayBrushOutline, kDisplayBrushOutlineForSmear, kDisplayBrushOutlineForEraser,
                               kDisplayBrushOutlineForShape, kDisplayBrushOutlineForBlur})
        awUserPreference::reset(key);
}

// --- Tool icon

awString::IString TpBrush::getIconId() { return GetBrushPicId(sm_queueHead); }

// An id the registry does not know gets the pencil's picture, as does a media type not listed
// here. getIconId() asks with the queue head, so it names the chosen brush even while the pen is
// turned to its eraser.
awString::IString TpBrush::GetBrushPicId(std::uint32_t id)
{
    TpBrushPresets* registry = TpBrushPresets::theOne();
    const std::int32_t media = registry->isValid(id) ? registry->getPresetById(id).mediaType : awBrushPreset::ePencil;
    switch (media) {
    case awBrushPreset::ePen:
        return L"modeIndicator_pen.png";
    case awBrushPreset::eBrush:
        return L"modeIndicator_brush.png";
    case awBrushPreset::eAirbrush:
        return L"modeIndicator_airbrush.png";
    case awBrushPreset::eMarker:
        return L"modeIndicator_marker.png";
    case awBrushPreset::eSmear:
    case awBrushPreset::eSmudge:
    case awBrushPreset::eSyntheticPaint:
        return L"modeIndicator_smear.png";
    case awBrushPreset::eEraser:
        return L"modeIndicator_hardEraser.png";
    case awBrushPreset::eChiselTip:
        return L"modeIndicator_chisel.png";
    case awBrushPreset::eFeltPen:
        return L"modeIndicator_felt.png";
    case awBrushPreset::eSoftEraser:
        return L"modeIndicator_softEraser.png";
    case awBrushPreset::eFloodFill:
        return L"modeIndicator_floodFill.png";
    case awBrushPreset::eFloodFillAll:
        return L"modeIndicator_floodFillAll.png";
    case awBrushPreset::eBlur:
        return L"modeIndicator_brushBlur.png";
    case awBrushPreset::eSharpen:
        return L"modeIndicator_brushSharpen.png";
    case awBrushPreset::eFerloOval:
        return L"modeIndicator_ferlo_oval.png";
    case awBrushPreset::eFerloSquareFine:
        return L"modeIndicator_ferlo_square_fine.png";
    case awBrushPreset::eFerloSquareMedium:
        return L"modeIndicator_ferlo_square_medium.png";
    case awBrushPreset::eFerloWide:
        return L"modeIndicator_ferlo_wide.png";
    case awBrushPreset::eFerloMultiliner:
        return L"modeIndicator_ferlo_multiliner.png";
    case awBrushPreset::eFerloFODrawingPen:
        return L"modeIndicator_ferlo_multilinerSP.png";
    case awBrushPreset::eCustom:
        return L"modeIndicator_customBrush.png";
    default:
        return L"modeIndicator_pencil.png";
    }
}

namespace {

// The brush's library icon set in the mode-indicator frame, side `size` pixels inside it: the
// icon cropped to what it paints, scaled to fit, laid over a copy of the frame. Null when the
// icon or the frame cannot be had. pass 1 is the double-resolution picture.
aw::Reference<ilSPMemoryImg> composeToolIcon(const awString::IString& iconName, int pass, float size)
{
    TpBrushPresetIconManager& icons = TpBrushPresetIconManager::sInstance();
    aw::Reference<ilSPMemoryImg> icon;
    if (pass == 1) {
        awString::IString doubled = iconName;
        const std::uint32_t dot = doubled.rfind(L'.');
        if (dot != awString::IString::npos)
            doubled.insert(dot, L"@2x");
        icon = icons.loadImage(doubled);
    }
    // Reached in pass 0, and in pass 1 when there is no double-resolution icon; the normal one is
    // then scaled to the larger size.
    if (!icon)
        icon = icons.loadImage(iconName);
    if (!icon)
        return {};
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    aw::Reference<ilSPMemoryImg> frame = awResourceManager::_theOne->loadImage(
        awString::IString(pass == 1 ? L"modeIndicator_outline@2x.png" : L"modeIndicator_outline.png"));
    // Four channels are needed because each pixel is read as one 32-bit value below.
    if (!frame || icon->getNumChans() != 4)
        return {};

    // The bounds of the icon's painted pixels (any byte not zero).
    const int w = icon->getWidth();
    const int h = icon->getHeight();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    if (pixels.empty() || icon->getTile3D(0, 0, 0, w, h, 1, pixels.data()) != ilStatusOK)
        return {};
    // The bounds start inside out, so the first painted pixel sets all four and an icon without
    // any leaves right below left. Here bottom is the smallest row and top the largest.
    int left = w, right = -1, bottom = h, top = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
    if (right < left)
        return {};
    // Both edges belong to the crop: columns 3 to 10 are 8 wide.
    const int cw = right - left + 1;
    const int ch = top - bottom + 1;
    aw::Reference<ilSPMemoryImg> cropped(new ilSPMemoryImg(ilSize(cw, ch, 1, 4), ilUChar, ilInterleaved));
    for (int y = 0; y < ch; ++y)
        (void)cropped->setTile3D(0, y, 0, cw, 1, 1,
                                 &pixels[static_cast<std::size_t>(bottom + y) * static_cast<std::size_t>(w) +
                                         static_cast<std::size_t>(left)]);
    // Fits the longer side and keeps the proportions: a crop of 40 by 20 with a size of 20 is
    // halved to 20 by 10.
    const float scale = size / static_cast<float>(std::max(cw, ch));
    ilSPMemoryImg* scaledRaw = ScaleImageBilinear(cropped.get(), scale, scale);
    aw::Reference<ilSPMemoryImg> scaled(scaledRaw);
    if (scaledRaw != nullptr)
        ilImage::sRelease(scaledRaw); // the reference above holds it now
    // The loaded frame itself must stay as it is, since the next icon is laid into it again.
    aw::Reference<ilSPMemoryImg> result(frame->Replicate());
    if (!scaled || !result)
        return {};
    const int sw = scaled->getWidth();
    const int sh = scaled->getHeight();
    aw::Reference<ImageBlender> blender(new ImageBlender(result.get()));
    blender->SetBlendFunc(ImageBlender::eOver);
    // Centred in the frame, whichever side of the icon is the shorter.
    blender->copyTile((result->getWidth() - sw) / 2, (result->getHeight() - sh) / 2, sw, sh, scaled.get(), 0, 0,
                      nullptr);
    return result;
}

} // namespace

// The lagoon shows the media type's picture; a brush with a personal icon shows that icon's
// picture when there is one, and a custom brush (or a personal icon without a picture) its
// library icon in the mode-indicator frame.
void TpBrush::UpdateCurrentToolIcon()
{
    // Does nothing while another tool is current, so a brush change made then does not put a brush
    // picture over that tool's. init() calls this again when the brush comes back.
    TpToolLink* tools = TpToolLink::sInstalled();
    TpPanelLink* panels = TpPanelLink::sInstalled();
    if (tools == nullptr || panels == nullptr || !tools->isToolActive(0))
        return;
    TpBrushPresets* registry = TpBrushPresets::theOne();
    // The effective brush and not the queue head, so turning the pen over shows the eraser.
    const awBrushPreset& preset = registry->getPresetById(sm_effectiveBrushId);
    if (preset.mediaType != awBrushPreset::eCustom && preset.personalizedIcon.isEmpty()) {
        panels->setCurrentToolIcon(GetBrushPicId(sm_effectiveBrushId));
        return;
    }
    if (!preset.personalizedIcon.isEmpty()) {
        awString::IString name(L"modeIndicator_");
        name.append(TpBrushPresets::getIconBaseNameFromPersonalizedName(preset.personalizedIcon));
        name.append(L".png");
        if (awResourceManager::_theOne == nullptr)
            awResourceManager::makeMeTheOne();
        // Loaded only to find out whether the picture exists; the panel is given its name.
        if (awResourceManager::_theOne->loadImage(name)) {
            panels->setCurrentToolIcon(name);
            return;
        }
    }
    awString::IString normal, over, press, fourth;
    // Of the four names the registry fills in, only the normal one is used.
    registry->getBrushIconOverlay(sm_effectiveBrushId, normal, over, press, fourth);
    const aw::Reference<ilSPMemoryImg> single = composeToolIcon(normal, 0, 20.0f);
    const aw::Reference<ilSPMemoryImg> doubled = composeToolIcon(normal, 1, 40.0f);
    panels->setCurrentToolIcon(single.get(), doubled.get());
}

// --- Brush switching

void TpBrush::sResetSwitching()
{
    // Puts the shared brush state back to its starting values without telling the engine. The next
    // GetBrushPreset() makes the default pencil preset again.
    sm_queueHead = sm_queueTail = sm_lastNonEraserId = sm_effectiveBrushId = 0;
    sm_brushPreset = nullptr;
    sm_upsideDown = false;
    sm_diagonalConstraint = false;
    sm_captureMode = 0;
    sm_newCaptured = false;
}

// Chooses a brush: records it in the queue and, unless the pen is upside down, makes it effective.
// An id that is not valid stands for brush 0. False means that nothing was changed.
bool TpBrush::SetAndEnqueueBrush(std::uint32_t id)
{
    TpBrushPresets* registry = TpBrushPresets::theOne();
    if (!registry->isValid(id))
        id = 0;
    // A brush the registry lacks would make its default brush effective: nothing changes.
    aw::Reference<TpBrushPreset> brush = registry->getBrushById(id);
    if (!brush)
        return false;
    if (!isEraser(brush->getPreset()))
        sm_lastNonEraserId = id;
    sCalls().setInitialBrushId(id);
    // With head 5 and tail 3, choosing 7 gives head 7 and tail 5. Choosing 7 once more leaves
    // both, as otherwise the tail would become 7 and ToggleBrush() would have nowhere to go back
    // to.
    if (id != sm_queueHead) {
        sm_queueTail = sm_queueHead;
        sm_queueHead = id;
    }
    // The eraser stays in force until the pen is turned back; DoUnflip() then takes up the new
    // head.
    if (sm_upsideDown)
        return true;
    // A capture made with the brush in force is kept under its texture name before it goes.
    if (sm_newCaptured && sm_brushPreset && !sm_brushPreset->getPreset().textureName.isEmpty()) {
        // Has to happen before SetEffectiveBrush(): getBrushTexture() reads the tip out of the
        // engine, and the new brush replaces it there.
        const awBrushPreset& captured = sm_brushPreset->getPreset();
        if (aw::Reference<ilSPMemoryImg> image = getBrushTexture(captured.textureType)) {
            TpCustomBrushManager::sInstance().saveBrushTexture(image.get(), captured.textureName);
            // The editor refreshes the brush's icons from the texture just kept.
            if (TpPanelLink* editor = TpPanelLink::sInstalled())
                editor->saveBrushTexture(image.get(), captured.textureName, captured.textureType);
        }
        sm_newCaptured = false;
    }
    sm_effectiveBrushId = id;
    SetEffectiveBrush(brush);
    UpdateCurrentToolIcon();
    return true;
}

// Goes back to the brush before. The switch moves the present head to the tail, so toggling twice
// returns to the start. If the tail's preset is disabled, brush 0 is taken.
bool TpBrush::ToggleBrush()
{
    TpBrushPresets* registry = TpBrushPresets::theOne();
    if (registry->getPresetById(sm_queueTail).mediaType == awBrushPreset::eDisabled)
        return SetAndEnqueueBrush(0);
    return SetAndEnqueueBrush(sm_queueTail);
}

// Makes the eraser effective and leaves the queue alone, so that DoUnflip() knows what to return
// to. Without an eraser in the registry the state stays as it was.
bool TpBrush::DoFlip()
{
    aw::Reference<TpBrushPreset> eraser = TpBrushPresets::theOne()->getBrushById(kEraserId);
    if (!eraser)
        return false;
    sm_effectiveBrushId = kEraserId;
    SetEffectiveBrush(eraser);
    UpdateCurrentToolIcon();
    // Set last, once the eraser is in force; from now on SetAndEnqueueBrush() only records.
    sm_upsideDown = true;
    return true;
}

bool TpBrush::DoUnflip()
{
    // The head as it is now, which may be a brush chosen while the pen was upside down.
    aw::Reference<TpBrushPreset> head = TpBrushPresets::theOne()->getBrushById(sm_queueHead);
    if (!head)
        return false;
    sm_effectiveBrushId = sm_queueHead;
    SetEffectiveBrush(head);
    UpdateCurrentToolIcon();
    sm_upsideDown = false;
    return true;
}

// Leaves a chosen eraser for the last brush that paints. If the chosen brush is no eraser, or the
// remembered one is no longer valid, nothing happens.
void TpBrush::setLastNonEraser()
{
    TpBrushPresets* registry = TpBrushPresets::theOne();
    if (!registry->isEraser(sm_queueHead))
        return;
    if (!registry->isValid(sm_lastNonEraserId))
        return;
    // The queue is moved here and not left to SetAndEnqueueBrush(), because with the pen upside
    // down that call is not made and the new head must still be in place for DoUnflip().
    if (sm_queueHead != sm_lastNonEraserId) {
        sm_queueTail = sm_queueHead;
        sm_queueHead = sm_lastNonEraserId;
    }
    TpPanelLink::sNotifyBrushChanged();
    // The id is the head already, so this call leaves the queue as it is and makes the brush
    // effective.
    if (!sm_upsideDown)
        SetAndEnqueueBrush(sm_lastNonEraserId);
}

const awBrushPreset& TpBrush::GetBrushPreset()
{
    // Before any brush is chosen a pencil serves as the default, so callers can rely on a preset.
    // The returned reference belongs to the held preset and should not be kept across a change of
    // brush.
    if (!sm_brushPreset)
        sm_brushPreset = new TpBrushPreset(awBrushPreset::pencil2B);
    return sm_brushPreset->getPreset();
}

// For a preset that is no registry brush; the queue and sm_effectiveBrushId keep their values.
void TpBrush::SetEffectiveBrushPreset(const awBrushPreset& preset)
{
    SetEffectiveBrush(aw::Reference<TpBrushPreset>(new TpBrushPreset(preset)));
}

// Makes the brush the one in force and carries its settings into the engine. Null is ignored and
// the former brush stays.
void TpBrush::SetEffectiveBrush(aw::Reference<TpBrushPreset> brush)
{
    if (!brush)
        return;
    sm_brushPreset = brush;
    const awBrushPreset& preset = brush->getPreset();
    TpBrushStrokeCalls& calls = sCalls();
    calls.ResetStampCache();
    // Starts from the engine's present values, because GetParmsFromPreset() does not fill every
    // field; the colour, for one, stays.
    BrushParameters brushParms = calls.GetBrushParameters();
    StrokeParameters strokeParms = calls.GetStrokeParameters();
    GetParmsFromPreset(preset, brushParms, strokeParms);
    if (preset.mediaType == awBrushPreset::eSharpen) {
        // For a sharpening preset the angle field holds the radius and the squish field the
        // sharpness; a blurring one uses the angle field as its radius too.
        calls.SetSharpenRadius(preset.angle);
        calls.SetSharpness(preset.squish);
        calls.SetSharpenBrush(true, true);
    } else if (preset.mediaType == awBrushPreset::eBlur) {
        calls.SetBlurRadius(preset.angle);
        calls.SetBlurBrush(true, true);
    } else {
        // Both modes go off for other media, or the brush after a blur would go on blurring.
        calls.SetBlurBrush(false, true);
        calls.SetSharpenBrush(false, true);
    }
    calls.SetStrokeParameters(strokeParms);
    calls.SetBrushParameters(brushParms, true);
}

// Translates a preset into the engine's two parameter sets, loading its texture on the way. Fields
// not written here keep what the caller passed in.
void TpBrush::GetParmsFromPreset(const awBrushPreset& preset, BrushParameters& brush, StrokeParameters& stroke)
{
    const awStrokeParms& p = preset.strokeParms;
    brush.minRadius = preset.minRadius;
    brush.maxRadius = preset.maxRadius;
    brush.minOpacity = preset.minOpacity;
    brush.maxOpacity = preset.maxOpacity;
    brush.smear = preset.smear;
    brush.profile.type = p.profile;

    stroke.spacingBias = p.spacingBias;
    stroke.spacingNoise = p.spacingNoise;
    stroke.rotationJitter = p.rotationJitter;
    stroke.opacityJitter = p.opacityJitter;
    stroke.colorJitterHue = p.colorJitterH;
    stroke.colorJitterSaturation = p.colorJitterS;
    stroke.colorJitterLightness = p.colorJitterL;
    stroke.radiusJitter = p.radiusJitter;
    // Taken from the brush, so this has to follow the assignments above.
    stroke.largestRadius = brush.maxRadius;
    stroke.largestOpacity = brush.maxOpacity;
    stroke.useMarkerBlend = p.useMarkerBlend;
    stroke.useStrokeTimer = p.useStrokeTimer;
    stroke.rotateToStroke = p.rotateToStroke;
    stroke.scaleSaturation = p.scaleSaturation;
    // A default; OnCanvasDown() decides on the interpolation for each stroke.
    stroke.interpolation = 1;
    stroke.stampBlendStyle = p.stampBlendStyle;

    // A stroke on a timer gets a bleed interval and a wetness of 0.6, the others no interval and
    // full wetness. Some media replace the wetness below.
    if (p.useStrokeTimer) {
        stroke.bleedInterval = 10;
        brush.markerWetness = 0.6f;
    } else {
        stroke.bleedInterval = 0;
        brush.markerWetness = 1.0f;
    }
    const int media = preset.mediaType;
    // Relies on the order of the media types: whatever lies between these two names takes its
    // wetness from the preset. A type added in between would be included.
    if ((media >= awBrushPreset::eFerloOval && media <= awBrushPreset::eFerloFODrawingPen) ||
        media == awBrushPreset::eCustom)
        brush.markerWetness = preset.wetness;
    if (media == awBrushPreset::eMarker)
        stroke.scaleSaturation = true;
    const int style = p.stampBlendStyle;
    // Brushes outside this list keep the smudge values the parameters already had.
    if (style == StrokeParameters::eSmudge || style == StrokeParameters::eAcrylic ||
        style == StrokeParameters::eMarkerColorless || media == awBrushPreset::eCustom) {
        brush.smudgeStrength = preset.strength;
        brush.smudgeBlending = preset.blending;
    }
    // The texture or tip shape the preset names, from the stock or the user's textures; without
    // one both stay cleared.
    brush.SetBrushShape(nullptr);
    brush.SetBrushTexture(nullptr);
    if (!preset.textureName.isEmpty()) {
        // If the picture cannot be loaded, setBrushTexture() gets null and returns, and the brush
        // is left with its plain tip.
        aw::Reference<ilSPMemoryImg> image = TpCustomBrushManager::sInstance().loadBrushTexture(preset.textureName);
        setBrushTexture(brush, image.get(), preset.textureType);
    }
}

// Reads the tip now in the engine back as a four-channel image, the form in which it is stored.
// The result is null if there is no tip or its pixels cannot be read.
aw::Reference<ilSPMemoryImg> TpBrush::getBrushTexture(const awString::IString& textureType)
{
    const BrushParameters brush = sCalls().GetBrushParameters();
    ImagePaintObj* texture = brush.GetBrushTexture();
    // The texture is used unless the type says "shape", in upper or lower case. Without a texture
    // the shape is tried, whatever the type says.
    if (textureType.compareNoCase(awString::IString(L"shape")) != 0 && texture && texture->image(0, 0)) {
        ilImage* source = texture->image(0, 0);
        const int w = source->getWidth();
        const int h = source->getHeight();
        std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
        if (w <= 0 || h <= 0 || source->getNumChans() != 4 ||
            source->getTile3D(0, 0, 0, w, h, 1, rgba.data()) != ilStatusOK)
            return {};
        aw::Reference<ilSPMemoryImg> copy(new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved));
        (void)copy->setTile3D(0, 0, 0, w, h, 1, rgba.data());
        return copy;
    }
    ImagePaintObj* shape = brush.GetBrushShape();
    ilImage* source = shape ? shape->image(0, 0) : nullptr;
    if (!source)
        return {};
    const int w = source->getWidth();
    const int h = source->getHeight();
    std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    if (w <= 0 || h <= 0 || source->getNumChans() != 1 || source->getTile3D(0, 0, 0, w, h, 1, bytes.data()) != ilStatusOK)
        return {};
    std::vector<unsigned char> rgba(bytes.size() * 4u);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A shape has one channel; its value goes into all three colours with full alpha, so 128
        // becomes 128, 128, 128, 255. setBrushTexture() reads the first channel back.
        rgba[i * 4u] = rgba[i * 4u + 1] = rgba[i * 4u + 2] = bytes[i];
        rgba[i * 4u + 3] = 255;
    }
    aw::Reference<ilSPMemoryImg> grey(new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved));
    (void)grey->setTile3D(0, 0, 0, w, h, 1, rgba.data());
    return grey;
}

namespace {

// The engine's object of the texture or shape made last, with the image it was made from (held,
// so that no other image takes its place): an edit that makes the same brush current again
// reuses it instead of building its reductions again.
struct BrushTextureKept {
    aw::Reference<ilSPMemoryImg> source;
    // Part of the match, as the same image makes a different object when used as a shape than as a
    // texture.
    bool shape = false;
    aw::Reference<ImagePaintObj> made;
};
BrushTextureKept s_brushTextureKept;

} // namespace

// Makes the image the brush's texture or, for the type "shape", its tip shape. A missing or
// unreadable image leaves the brush as it was passed in.
void TpBrush::setBrushTexture(BrushParameters& brush, ilSPMemoryImg* image, const awString::IString& textureType)
{
    if (image == nullptr)
        return;
    const bool asShape = textureType.compareNoCase(awString::IString(L"shape")) == 0;
    // Images are compared by address and not by content, so a changed picture has to arrive as a
    // new image to be noticed.
    if (s_brushTextureKept.made && s_brushTextureKept.source.get() == image && s_brushTextureKept.shape == asShape) {
        if (asShape)
            brush.SetBrushShape(s_brushTextureKept.made.get());
        else
            brush.SetBrushTexture(s_brushTextureKept.made.get());
        return;
    }
    if (!asShape) {
        aw::Reference<ImagePaintObj> texture(new ImagePaintObj(image));
        s_brushTextureKept = {aw::Reference<ilSPMemoryImg>(image), false, texture};
        brush.SetBrushTexture(texture.get());
        return;
    }
    const int w = image->getWidth();
    const int h = image->getHeight();
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
    if (w <= 0 || h <= 0 || image->getTile3D(0, 0, 0, w, h, 1, rgba.data()) != ilStatusOK)
        return;
    aw::Reference<ilSPMemoryImg> shape(new ilSPMemoryImg(ilSize(w, h, 1, 1), ilUChar, ilInterleaved));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Only the first channel counts for a shape; the other colours and the alpha of the picture
    // are ignored.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = rgba[i * 4u];
    (void)shape->setTile3D(0, 0, 0, w, h, 1, bytes.data());
    aw::Reference<ImagePaintObj> tip(new ImagePaintObj(shape.get()));
    s_brushTextureKept = {aw::Reference<ilSPMemoryImg>(image), true, tip};
    brush.SetBrushShape(tip.get());
}

// --- The meta parameters, answered by the brush editor.

TpBrush::MetaParameters::~MetaParameters() = default;

// The object is not owned; install null before it is destroyed.
void TpBrush::sInstallMetaParameters(MetaParameters* answer) { s_metaParameters = answer; }

// --- Capture

namespace {

// True when the captured image has no pixels or every byte of it is 0.
bool brushCaptureIsEmpty(ImagePaintObj* captured)
{
    ilImage* image = captured != nullptr ? captured->image(0, 0) : nullptr;
    if (image == nullptr)
        return true;
    const int w = image->getWidth();
    const int h = image->getHeight();
    const int channels = image->getNumChans();
    if (w <= 0 || h <= 0 || channels <= 0)
        return true;
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * static_cast<std::size_t>(channels));
    for (int y = 0; y < h; ++y) {
        // A row that cannot be read makes the capture count as empty, so the tip in use before is
        // put back rather than replaced by something unknown.
        if (image->getTile3D(0, y, 0, w, 1, 1, row.data()) != ilStatusOK)
            return true;
        for (unsigned char byte : row)
            if (byte != 0)
                return false;
    }
    return true;
}

void tellBrushCaptured(int outcome)
{
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->brushCaptured(outcome);
}

} // namespace

// Picks up a tip from the layer at a point in view pixels, a shape in mode 1 and a texture in mode
// 2, and reports the outcome to the panels. An empty pickup is undone.
void TpBrush::doCapture(float x, float y)
{
    if (sm_captureMode != 1 && sm_captureMode != 2)
        return;
    TpBrushStrokeCalls& calls = sCalls();
    if (calls.isCurrentLayerLocked() || !calls.isCurrentLayerVisible()) {
        tellBrushCaptured(TpPanelLink::eCaptureLayerLocked);
        return;
    }
    BrushParameters parameters = calls.GetBrushParameters();
    // Held by reference for as long as the pickup runs: it may replace these objects in the
    // engine, and they are needed again if it finds nothing.
    const aw::Reference<ImagePaintObj> keptShape(parameters.GetBrushShape());
    const aw::Reference<ImagePaintObj> keptTexture(parameters.GetBrushTexture());
    // An earlier capture may still be waiting to be stored; an empty pickup now must not make
    // SetAndEnqueueBrush() forget it.
    const bool pendingCapture = sm_newCaptured;
    sm_newCaptured = true;
    const bool texture = sm_captureMode == 2;
    // A pickup that took nothing leaves the old tip in the engine: that is no capture either.
    const bool took = texture ? calls.PickupTexture(x, y, parameters.maxRadius, 0.0f, 1.0f)
                              : calls.PickupShape(x, y, parameters.maxRadius, 0.0f, 1.0f);
    // Read again, since the copy taken above still shows the tip from before the pickup.
    const BrushParameters picked = calls.GetBrushParameters();
    if (took && !brushCaptureIsEmpty(texture ? picked.GetBrushTexture() : picked.GetBrushShape())) {
        tellBrushCaptured(TpPanelLink::eCaptured);
        return;
    }
    // Nothing there: the tip in use before stays, and so does a capture still to be kept.
    sm_newCaptured = pendingCapture;
    tellBrushCaptured(TpPanelLink::eCaptureEmpty);
    // One kind of tip is put back and the other cleared, so nothing of the empty pickup remains
    // beside it. If both were set before, the shape wins.
    if (keptShape) {
        parameters.SetBrushShape(keptShape.get());
        parameters.SetBrushTexture(nullptr);
    } else if (keptTexture) {
        parameters.SetBrushTexture(keptTexture.get());
        parameters.SetBrushShape(nullptr);
    } else {
        parameters.SetBrushShape(nullptr);
        parameters.SetBrushTexture(nullptr);
    }
    // Sends the parameters as they were before the pickup, with the restored tip in them.
    calls.SetBrushParameters(parameters, true);
}
