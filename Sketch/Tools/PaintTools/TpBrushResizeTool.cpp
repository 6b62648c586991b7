/*
 * Turns a pen drag into a new size, opacity or slant of the current brush. Pen events come from
 * the pen signals or straight from the pad, pass through the compressor, and reach m_action in
 * scaled coordinates; the action then drives OnDown, OnDrag and OnUp. OnDrag decides what is being
 * changed, and updateBrush writes the result through the brush link. init() sets up the compressor
 * and the action, and exit() closes an open gesture and gives the action to the playback manager.
 * resizeBrush() is a separate route that changes the size by one step without a gesture.
 */
#include "TpBrushResizeTool.h"

#include "TpBrushResizePad.h"

#include "EventCompressHelper.h"
#include "TpBrush.h"
#include "TpBrushLink.h"
#include "TpBrushResizeAction.h"
#include "TpChangeBrushAction.h"
#include "TpCoords.h"
#include "TpHUD.h"
#include "TpHotkeyHandler.h"
#include "TpLastBrushAction.h"
#include "TpPenEvent.h"
#include "TpSketchToolManager.h"
#include "TpZazevaDeroController.h"

#include "PaintManager.h"
#include "awBrushPreset.h"
#include "awPlaybackManager.h"
#include "awResourceManager.h"
#include "awTimer.h"
#include "awUserPreference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Lower limit for the size in both the drag and the step route, so a brush never shrinks to 0
// here.
constexpr float kSizeRangeMin = 0.1f;
constexpr float kOpacityRangeMin = 0.01f;
constexpr float kOpacityRangeMax = 1.0f;
// Hotkey numbers compared with heldHotkey(). A held one overrides the mode chosen by the drag
// direction.
constexpr int kOpacityKey = 13;
constexpr int kSlantKey = 14;

TpZazevaDeroController* resizeController() { return TpZazevaDeroController::currentZazevaDeroController(); }

void setResizeCursor(int id)
{
    if (TpZazevaDeroController* controller = resizeController())
        controller->setCurrentCursor(id);
}

TpBrushLink* brushLink() { return TpBrushLink::sInstalled(); }

float meta(int index)
{
    TpBrushLink* link = brushLink();
    return link != nullptr ? link->getMetaParameter(index) : 0.0f;
}

float metaRange(int index)
{
    TpBrushLink* link = brushLink();
    return link != nullptr ? link->getMetaParameterRange(index) : 0.0f;
}

void setMeta(int index, float value)
{
    if (TpBrushLink* link = brushLink())
        link->updateMetaParameter(index, value, true);
}

float sizeMax()
{
    TpBrushLink* link = brushLink();
    // The 255 stands in only when no brush link is installed.
    return link != nullptr ? link->brushSizeRangMax() : 255.0f;
}

// The localised format with the value put in place of its one conversion; a translation that
// lacks the conversion is not trusted with the value, and the untranslated format is used.
awString::IString hudText(const wchar_t* format, const wchar_t* conversion, const char* narrowConversion, float value)
{
    // snprintf cuts the text to this buffer and always ends it with a zero. The value 0.5 with
    // %4.2f becomes 0.50.
    char number[64];
    std::snprintf(number, sizeof number, narrowConversion, static_cast<double>(value));
    std::wstring text = format;
    if (awResourceManager::_theOne != nullptr) {
        const awString::IString localised = awResourceManager::_theOne->localizedString(awString::IString(format));
        // A null text is replaced by an empty one, since a wstring must not be built from null.
        // The empty candidate lacks the conversion, so the untranslated format stays.
        std::wstring candidate = localised.asWChar() != nullptr ? localised.asWChar() : L"";
        if (candidate.find(conversion) != std::wstring::npos)
            text = candidate;
    }
    const std::size_t at = text.find(conversion);
    if (at != std::wstring::npos) {
        std::wstring wideNumber;
        // The number is widened one character at a time, then replaces the conversion: "Size:
        // %4.1f" with 12.5 becomes "Size: 12.5".
        for (const char* c = number; *c != '\0'; ++c)
            wideNumber.push_back(static_cast<wchar_t>(*c));
        text.replace(at, std::wcslen(conversion), wideNumber);
    }
    return awString::IString(text.c_str());
}

awString::IString localised(const wchar_t* text)
{
    if (awResourceManager::_theOne != nullptr)
        return awResourceManager::_theOne->localizedString(awString::IString(text));
    return awString::IString(text);
}

awTool* makeBrushResizeTool(const TpSketchToolManager::FactoryArgs& args)
{
    return new TpBrushResizeTool(args.manager);
}

} // namespace

TpBrushResizeTool::TpBrushResizeTool(TpSketchToolManager* manager) : TpTool(manager) {}

TpBrushResizeTool::~TpBrushResizeTool()
{
    // Disconnecting first keeps later signals from calling a deleted tool.
    m_signalClient.disconnectAll();
    m_compressorClient.disconnectAll();
    m_pausedClient.disconnectAll();
    // An action is still here only if exit() did not pass it on. The playback manager has to
    // forget it before it is destroyed, or it would keep a dangling pointer.
    if (m_action != nullptr) {
        if (awPlaybackManager* playback = awPlaybackManager::sExisting())
            playback->forgetPersistentAction(m_action);
        awAction::destroy(m_action);
    }
}

bool TpBrushResizeTool::sRegister()
{
    TpSketchToolManager::sRegisterTool(eToolBrushResize, &makeBrushResizeTool);
    return true;
}

// Gives the meta parameter that holds the opacity for a media type, or -1 when there is none. Type
// 3 uses parameter 1 and type 23 uses parameter 2; callers must test for -1 before using the
// index.
int TpBrushResizeTool::opacityIndex(int mediaType)
{
    switch (mediaType) {
    case 1: case 2: case 3: case 6: case 8: case 9: case 20: case 21: case 22:
        return 1;
    case 23:
        return 2;
    default:
        return -1;
    }
}

// Same contract as opacityIndex for the slant. The two sets differ: type 4 has a slant but no
// opacity, while type 23 has both, at 5 and 2.
int TpBrushResizeTool::slantIndex(int mediaType)
{
    switch (mediaType) {
    case 4: case 7:
        return 1;
    case 16: case 17:
        return 2;
    case 23:
        return 5;
    default:
        return -1;
    }
}

float TpBrushResizeTool::sizeGain(float size, float range)
{
    if (range <= 20.0f)
        return 2.6f;
    if (size <= 3.0f)
        return 0.2f;
    if (size >= 0.2f * range)
        return 3.0f;
    // Between the fixed ends the gain grows with the size. For a range of 100, size 13 gives (13 -
    // 3) / 20 = 0.5 and a gain of 2 * (0.7 + 0.1) = 1.6. Just above 3 it starts at 0.2, in line
    // with the case above, and from size 20 on it is 3.
    return 2.0f * (1.4f * std::min(1.0f, (size - 3.0f) / (0.2f * range)) + 0.1f);
}

// Each limit belongs to the larger step: size 9.9 moves by 1, size 10 by 5.
float TpBrushResizeTool::hotkeyStep(float size)
{
    if (size < 1.0f)
        return 0.1f;
    if (size < 10.0f)
        return 1.0f;
    if (size < 50.0f)
        return 5.0f;
    if (size < 100.0f)
        return 10.0f;
    if (size < 200.0f)
        return 25.0f;
    if (size < 300.0f)
        return 50.0f;
    return 100.0f;
}

int TpBrushResizeTool::heldHotkey()
{
    TpHotkeyHandler* handler = TpHotkeyHandler::theOne();
    // Returns -1 when nothing is held, which matches neither hotkey number.
    return handler != nullptr && handler->isHolding() ? handler->heldHotkey() : -1;
}

void TpBrushResizeTool::connectPen()
{
    // A second connection would deliver each pen event twice. exit() clears the flag so that the
    // next init() connects again.
    if (hookedUpSignals())
        return;
    TpPenSignals& pens = TpToolLink::sPenSignals();
    pens.penDownSignal.connect(this, &TpBrushResizeTool::OnPenDown, m_signalClient);
    pens.penUpSignal.connect(this, &TpBrushResizeTool::OnPenUp, m_signalClient);
    pens.penMoveInAirSignal.connect(this, &TpBrushResizeTool::OnPenMoveInAir, m_signalClient);
    pens.penDragSignal.connect(this, &TpBrushResizeTool::OnPenDrag, m_signalClient);
    pens.penMoveOverLagoonSignal.connect(this, &TpBrushResizeTool::OnPenMoveOverLagoon, m_signalClient);
    setHookedUpSignals(true);
}

bool TpBrushResizeTool::init()
{
    connectPen();
    if (m_compressor.make()) {
        m_compressor->penDownSignal.connect(this, &TpBrushResizeTool::onHandleDeferPenDown, m_compressorClient);
        m_compressor->penDragSignal.connect(this, &TpBrushResizeTool::onHandleDeferPenDrag, m_compressorClient);
        m_compressor->penUpSignal.connect(this, &TpBrushResizeTool::onHandleDeferPenUp, m_compressorClient);
    }

    m_brushId = TpBrush::effectiveBrushId();
    TpBrushLink* link = brushLink();
    // Read once per activation. Without a link the type is 0, for which both index functions
    // return -1, so neither opacity nor slant can be changed.
    m_mediaType = link != nullptr ? static_cast<int>(link->GetBrushPreset().mediaType) : 0;
    std::printf("brush type %d\n", m_mediaType);

    // An action that is still held is kept; a new one begins at the cursor, or at 0, 0 without a
    // controller.
    if (m_action == nullptr) {
        m_action = new TpBrushResizeAction(true);
        float x = 0.0f, y = 0.0f;
        if (TpZazevaDeroController* controller = resizeController())
            controller->getCursorLocation(x, y);
        m_action->begin(x, y);
    }
    setActive();
    return true;
}

bool TpBrushResizeTool::exit()
{
    // A key may end the tool between the pen-down and the pen-up: the gesture ends as its pen-up
    // would have ended it, so that nothing stays forced or switched.
    if (m_gestureOpen && m_action != nullptr) {
        if (TpZazevaDeroController* controller = resizeController())
            controller->setCullingEnabled(m_savedCoalescing);
        m_gestureOpen = false;
        // Uses the last position OnDrag accepted, because no pen-up event exists to supply one.
        m_action->up(m_lastDragX, m_lastDragY);
    }
    m_signalClient.disconnectAll();
    setHookedUpSignals(false);
    m_compressorClient.disconnectAll();
    // The compressor may be the caller (its pen-up ends the momentary tool): it goes when the
    // call has returned.
    m_compressor.retire();
    if (m_action != nullptr) {
        TpBrushResizeAction* action = m_action;
        // The member is cleared before the action is handed over, so the destructor will not
        // destroy it as well.
        m_action = nullptr;
        action->finish(0.0f, 0.0f);
        awPlaybackManager::instance()->addAction(action, false);
    }
    setResizeCursor(0);
    m_drivenByPad = false;
    m_eraserChosen = false;
    m_sizeMode = m_opacityMode = m_directionDecided = m_opacityApplies = false;
    setInActive();
    if (TpZazevaDeroController* controller = resizeController())
        controller->redrawAllNoDamage();
    return true;
}

void TpBrushResizeTool::pause()
{
    (void)exit();
    // Connected after exit(), which drops the tool's other pen connections, and through its own
    // client, so that resume() can remove just this one.
    TpToolLink::sPenSignals().penUpSignal.connect(this, &TpBrushResizeTool::OnPenUpWhileDrawing, m_pausedClient);
}

void TpBrushResizeTool::OnPenUpWhileDrawing(const TpPenEvent&)
{
    if (TpSketchToolManager* tools = sketchToolManager())
        tools->deactivateMomentaryTool();
}

bool TpBrushResizeTool::resume()
{
    m_pausedClient.disconnectAll();
    return init();
}

bool TpBrushResizeTool::doNotActivate()
{
    // The tool may start only while the brush is active; a missing manager also refuses.
    TpSketchToolManager* tools = sketchToolManager();
    return tools == nullptr || !static_cast<TpToolLink*>(tools)->isToolActive(static_cast<int>(eToolBrush));
}

// --- Pen

void TpBrushResizeTool::OnPenDown(const TpPenEvent& event)
{
    m_compressor.penDown(event);
}

void TpBrushResizeTool::OnPenUp(const TpPenEvent& event)
{
    m_compressor.penUp(event);
}

void TpBrushResizeTool::OnPenDrag(const TpPenEvent& event)
{
    m_compressor.penDrag(event);
}

void TpBrushResizeTool::OnPenMoveInAir(const TpPenEvent& event)
{
    // The event position times the view scale: x 48 at scale 2 becomes 96. Only this handler then
    // converts to screen coordinates; the drag and lagoon handlers pass the product on directly.
    float x = event.x * event.viewScale, y = event.y * event.viewScale;
    TpCoords::convertToScreenCoords(x, y);
    if (m_active && m_action != nullptr)
        m_action->drag(x, y);
}

void TpBrushResizeTool::OnPenMoveOverLagoon(const TpPenEvent& event)
{
    if (m_active && m_action != nullptr)
        m_action->drag(event.x * event.viewScale, event.y * event.viewScale);
}

void TpBrushResizeTool::onHandleDeferPenDown(const TpPenEvent& event)
{
    if (m_action == nullptr)
        return;
    if (TpZazevaDeroController* controller = resizeController()) {
        // The old setting must be saved before m_action->down(), since OnDown turns culling on as
        // well. The pen-up or an early exit() puts it back.
        m_savedCoalescing = controller->isCullingEnabled();
        controller->setCullingEnabled(true);
    }
    m_gestureOpen = true;
    m_action->down(event.x * event.viewScale, event.y * event.viewScale);
}

void TpBrushResizeTool::onHandleDeferPenDrag(const TpPenEvent& event)
{
    if (m_active && m_action != nullptr)
        m_action->drag(event.x * event.viewScale, event.y * event.viewScale);
}

void TpBrushResizeTool::onHandleDeferPenUp(const TpPenEvent& event)
{
    if (m_action != nullptr) {
        if (TpZazevaDeroController* controller = resizeController())
            controller->setCullingEnabled(m_savedCoalescing);
        // Cleared before the momentary tool is ended below, so that exit() does not close the
        // gesture a second time.
        m_gestureOpen = false;
        m_action->up(event.x * event.viewScale, event.y * event.viewScale);
    }
    if (TpSketchToolManager* tools = sketchToolManager())
        tools->deactivateMomentaryTool();
}

// --- The gesture as the action executes it

void TpBrushResizeTool::OnStart(float, float) {}

void TpBrushResizeTool::OnDown(float x, float y)
{
    // Three reference points start together: the pen-down decides the direction and anchors the
    // outline, the last resize point gives the next change, and the last drag point filters tiny
    // moves.
    m_downX = m_lastResizeX = m_lastDragX = x;
    m_downY = m_lastResizeY = m_lastDragY = y;
    TpZazevaDeroController* controller = resizeController();
    if (controller != nullptr)
        controller->setCullingEnabled(true);
    if (TpBrush* brush = TpBrush::sTool())
        (void)brush->forceOutlineOn(true);
    // Remembered so that OnUp returns to the previous brush. The eraser is chosen before
    // beginPadResize(), so the resize starts on the brush it will change.
    m_eraserChosen = controller != nullptr && controller->isPenFlipped();
    if (m_eraserChosen)
        awPlaybackManager::instance()->addAction(new TpChangeBrushAction(TpBrush::kEraserId), true);
    if (TpBrushLink* link = brushLink())
        link->beginPadResize();
    setResizeCursor(0);
    m_directionDecided = m_sizeMode = m_opacityMode = false;
}

void TpBrushResizeTool::OnDrag(float x, float y)
{
    // The last point is not moved by a dropped event, so slow movement adds up: two moves of 0.6
    // give 1.2 and the second one counts.
    if (std::fabs(x - m_lastDragX) < 1.0f && std::fabs(y - m_lastDragY) < 1.0f)
        return;
    const bool opacityByDirection = *awUserPreferenceBool::sCreate(L"Enable Brush Resize Opacity", false);
    // With the preference off, any drag changes the size whatever its direction.
    if (!opacityByDirection) {
        m_directionDecided = true;
        m_sizeMode = true;
    } else if (!m_directionDecided) {
        const float c = std::fabs(x - m_downX), d = std::fabs(y - m_downY);
        // Nothing happens until one axis reaches 5 from the pen-down: (4, 4) waits, (6, 2) means
        // size, (2, 6) means opacity, and an even (5, 5) also means opacity. The resize point has
        // not moved meanwhile, so the first step includes the distance covered while waiting.
        if (c < 5.0f && d < 5.0f)
            return;
        m_directionDecided = true;
        m_sizeMode = c > d;
        m_opacityMode = !m_sizeMode;
    }
    resizeStep(x, y);
    m_lastDragX = x;
    m_lastDragY = y;
}

void TpBrushResizeTool::resizeStep(float x, float y)
{
    if (TpBrushResizePad* pad = TpBrushResizePad::existing()) {
        const float o = pad->getOpacity();
        // The pad disappears within two steps: 1 becomes 0.5, and 0.5 becomes 0.
        pad->setOpacity(o > 0.5f ? o - 0.5f : 0.0f);
    }
    const float dx = x - m_lastResizeX, dy = y - m_lastResizeY;
    updateBrush(dx / 5.0f, dy / 5.0f);
    // The outline is drawn at the pen-down point, so it stays in place while the pen moves away to
    // resize.
    if (TpBrush* brush = TpBrush::sTool())
        brush->OnMoveInAir(m_downX, m_downY);
    // Movement to the left or up can shrink the brush, so the area around the pen-down is redrawn
    // to clear the larger outline.
    if (dx < 0.0f || dy < 0.0f) {
        if (TpZazevaDeroController* controller = resizeController()) {
            const LayerStackTransform* transform = PaintCore.GetLayerStackTransform(controller->layerStackHandle());
            const float s = transform != nullptr ? transform->scaleX : 1.0f;
            // Half the side of the redrawn square, with a margin of 5 before scaling. A range of
            // 100 at scale 2 gives 210, so the tile is 420 wide and high.
            const float reach = s * (metaRange(0) + 5.0f);
            ilTile tile(static_cast<int>(m_downX - reach), static_cast<int>(m_downY - reach), 0,
                        static_cast<int>(2.0f * reach), static_cast<int>(2.0f * reach), 1);
            controller->invalidateTile(&tile);
        }
    }
    showTextBox(true);
    m_lastResizeX = x;
    m_lastResizeY = y;
}

void TpBrushResizeTool::updateBrush(float a, float b)
{
    // The larger movement wins and keeps its sign: 2 and -3 give -3. On a tie the horizontal one
    // is used, so 2 and -2 give 2.
    const float v = std::fabs(a) >= std::fabs(b) ? a : b;
    const int held = heldHotkey();
    if (held == kOpacityKey) {
        // The flags are set even when this brush has no opacity, because showTextBox reads them to
        // choose its message.
        m_opacityMode = m_opacityApplies = opacityIndex(m_mediaType) >= 0;
        if (m_opacityApplies)
            opacityStep(v);
        m_sizeMode = false;
    } else if (held == kSlantKey) {
        const int k = slantIndex(m_mediaType);
        // Two units of slant per unit of v: a drag of 10 gives v = 2 and adds 4, held within 0 to
        // 360.
        if (k >= 0)
            setMeta(k, std::clamp(meta(k) + 2.0f * v, 0.0f, 360.0f));
        m_sizeMode = m_opacityMode = m_opacityApplies = false;
    } else if (m_sizeMode) {
        sizeStep(v);
    } else if (m_opacityMode) {
        m_opacityApplies = opacityIndex(m_mediaType) >= 0;
        if (m_opacityApplies)
            opacityStep(v);
    }
}

void TpBrushResizeTool::sizeStep(float v)
{
    const float s = meta(0), range = metaRange(0), maximum = sizeMax();
    // Guards the division below; written as a negation, it also stops a NaN.
    if (!(maximum > 0.0f))
        return;
    // With range and maximum both 255, size 60 is above 51 and has a gain of 3, so v = 2 makes it
    // 66.
    const float size = s + (range / maximum) * sizeGain(s, range) * v;
    // The upper bound is raised to the lower one if needed, because std::clamp requires them in
    // order.
    setMeta(0, std::clamp(size, kSizeRangeMin, std::max(kSizeRangeMin, maximum)));
}

void TpBrushResizeTool::opacityStep(float v)
{
    const int k = opacityIndex(m_mediaType);
    // Callers have already checked that the index is not -1. With a range of 1, v = 2 adds 0.04;
    // the clamp keeps the result between 0.01 and 1.
    const float opacity = meta(k) + (metaRange(k) / kOpacityRangeMax) * 0.02f * v;
    setMeta(k, std::clamp(opacity, kOpacityRangeMin, kOpacityRangeMax));
}

void TpBrushResizeTool::OnUp(float, float)
{
    // Closes what beginPadResize() opened in OnDown, and does so before the brush is switched back
    // from the eraser.
    if (TpBrushLink* link = brushLink())
        link->endPadResize();
    TpHUD::theOne().hide();
    if (TpBrush* brush = TpBrush::sTool())
        (void)brush->forceOutlineOn(false);
    if (TpBrushResizePad* pad = TpBrushResizePad::existing()) {
        pad->enable(true);
        pad->setOpacity(1.0f);
    }
    if (m_eraserChosen) {
        m_eraserChosen = false;
        awPlaybackManager::instance()->addAction(new TpLastBrushAction(true), true);
    }
    m_directionDecided = m_sizeMode = m_opacityMode = false;
    setResizeCursor(0);
}

// --- The heads-up text and the hotkeys

void TpBrushResizeTool::showTextBox(bool show)
{
    if (!show) {
        TpHUD::theOne().hide();
        return;
    }
    const int held = heldHotkey();
    awString::IString text;
    // Tests in the same order as updateBrush, the held hotkey before the size mode, so the text
    // names the value that was changed.
    if (held == kOpacityKey || m_opacityMode) {
        if (m_opacityApplies) {
            const int k = opacityIndex(m_mediaType);
            text = hudText(L"Opacity: %4.2f", L"%4.2f", "%4.2f", k >= 0 ? meta(k) : 1.0f);
        } else {
            text = localised(L"Cannot change opacity of this brush");
        }
    } else if (held == kSlantKey) {
        const int k = slantIndex(m_mediaType);
        text = hudText(L"Slant: %4.1f", L"%4.1f", "%4.1f", k >= 0 ? meta(k) : 0.0f);
    } else if (m_sizeMode) {
        text = hudText(L"Size: %4.1f", L"%4.1f", "%4.1f", meta(0));
    }
    TpHUD::theOne().show(text);
}

void TpBrushResizeTool::OnHideTextBoxTimer() { showTextBox(false); }

void TpBrushResizeTool::resizeBrush(bool larger)
{
    m_directionDecided = false;
    // Set so that showTextBox takes its size branch when no opacity or slant hotkey is held.
    m_sizeMode = true;
    const float s = meta(0), step = hotkeyStep(s), maximum = sizeMax();
    // The step follows from the size before the change. Size 1 made smaller would be 1 - 1 = 0 and
    // is raised to 0.1.
    const float size = std::clamp(larger ? s + step : s - step, kSizeRangeMin, std::max(kSizeRangeMin, maximum));
    TpBrushLink* link = brushLink();
    if (link != nullptr) {
        // Each call opens and closes its own resize, as there is no pen-down and pen-up to do it.
        link->beginPadResize();
        link->updateMetaParameter(0, size, true);
        link->endPadResize();
    }
    showTextBox(true);
    if (TpBrush* brush = TpBrush::sTool()) {
        float x = 0.0f, y = 0.0f;
        TpZazevaDeroController* controller = resizeController();
        if (controller != nullptr) {
            controller->getCursorLocation(x, y);
            // The cursor position is scaled like the pen events, so the outline is refreshed under
            // the pointer at any zoom.
            const float scale = controller->viewScale();
            x *= scale, y *= scale;
        }
        brush->OnMoveInAir(x, y);
    }
    // The timer is made on the first use and kept. Each call starts it again, and its callback
    // hides the text.
    if (!m_hideTextTimer) {
        m_hideTextTimer = std::make_unique<awTimer>(1000, this, false);
        m_hideTextTimer->setCallback(
            [](awTimer*, void* tool) { static_cast<TpBrushResizeTool*>(tool)->OnHideTextBoxTimer(); });
    }
    m_hideTextTimer->start();
}

void TpBrushResizeTool::OnHotKeyDown()
{
    if (TpBrushResizePad* pad = TpBrushResizePad::existing())
        pad->OnHotKeyDown();
}

void TpBrushResizeTool::OnHotKeyUp()
{
    if (TpBrushResizePad* pad = TpBrushResizePad::existing())
        pad->OnHotKeyUp();
}
