/*
 * Turns pen samples into events and drives the brush tool from those events, both while drawing
 * and in replay. down, drag, up and preview convert view pixels to the canvas and hand an event to
 * inputEvent; executeEvent advances the running point m_current and calls the tool. drag and
 * preview measure their deltas from that same point, so a delta has meaning only after the events
 * before it, in their order. performAction walks the stored events, waits for each one's time and
 * sends it through the same executeEvent.
 */
#include "TpBrushAction.h"

#include "TpBrush.h"
#include "TpBrushStrokeCalls.h"
#include "TpPreviewDeltaEvent.h"
#include "TpStrokeDeltaEvent.h"
#include "TpStrokeDownEvent.h"
#include "TpStrokeUpEvent.h"

#include "awActionClock.h"
#include "awActionFactory.h"
#include "awActionTimeSource.h"
#include "awMessagePump.h"
#include "awPlaybackManager.h"

namespace {

// Linked in whenever the tool is: the action factory and the tool table know the brush.
const bool s_brushRegistered = TpBrush::sRegister();

// The sample's position on the canvas in 1/256 px.
void toFixedCanvas(float& x, float& y, std::int32_t& fx, std::int32_t& fy)
{
    TpBrush::sCalls().toLayerStack(x, y);
    fx = TpStrokePointEvent::sFixed(x);
    fy = TpStrokePointEvent::sFixed(y);
}

} // namespace

TpBrushAction::TpBrushAction(bool registerIt) : awPersistentAction(registerIt) {}

awAction* TpBrushAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    (void)s_brushRegistered;
    auto* action = new TpBrushAction(true);
    if (properties != nullptr)
        action->setProperties(properties);
    if (!events.empty())
        action->setEvents(events);
    return action;
}

TpBrush* TpBrushAction::tool() { return TpBrush::sTool(); }

std::uint32_t TpBrushAction::nowMilliseconds() const
{
    // No event yet: the clock restarts with the first one.
    return numEvents() == 0 ? 0u : TpStrokePointEvent::sMilliseconds(eventClock());
}

void TpBrushAction::down(float x, float y, unsigned modifiers)
{
    m_firstPreview = true;
    TpBrush::sCalls().toLayerStack(x, y);
    inputEvent(new TpStrokeDownEvent(x, y, modifiers));
}

void TpBrushAction::drag(float x, float y, float pressure)
{
    std::int32_t fx = 0, fy = 0;
    toFixedCanvas(x, y, fx, fy);
    const std::uint32_t ms = nowMilliseconds();
    std::int16_t dx = 0, dy = 0;
    std::uint16_t dt = 0;
    // A delta must fit 16 bits: a step of 10 px is 2560 units and fits, one of 200 px is 51200 and
    // falls through to the full point below. Pressure is not a delta; both events carry it whole.
    if (m_current.deltaTo(fx, fy, ms, dx, dy, dt)) {
        inputEvent(new TpStrokeDeltaEvent(dx, dy, pressure, dt));
        return;
    }
    inputEvent(new TpStrokePointEvent(x, y, pressure));
}

void TpBrushAction::up(float x, float y)
{
    TpBrush::sCalls().toLayerStack(x, y);
    inputEvent(new TpStrokeUpEvent(x, y));
}

void TpBrushAction::preview(float x, float y)
{
    std::int32_t fx = 0, fy = 0;
    toFixedCanvas(x, y, fx, fy);
    std::int16_t dx = 0, dy = 0;
    std::uint16_t dt = 0;
    // The flag is tested first, so the first hover sample after a pen-down or an interruption is a
    // full point even when a delta would fit.
    if (!m_firstPreview && m_current.deltaTo(fx, fy, nowMilliseconds(), dx, dy, dt)) {
        auto* delta = new TpPreviewDeltaEvent;
        delta->dx = dx;
        delta->dy = dy;
        delta->dt = dt;
        inputEvent(delta);
        return;
    }
    m_firstPreview = false;
    inputEvent(new TpPreviewPointEvent(x, y));
}

void TpBrushAction::executeEvent(awActionEvent* event)
{
    // The running point moves before the tool is looked up, so later deltas still add up when
    // there is no brush tool. An event that follow refuses goes no further.
    if (event == nullptr || !m_current.follow(event))
        return;
    TpBrush* brush = tool();
    if (brush == nullptr)
        return;
    // The recorded canvas position goes to the tool as it is, whatever the view shows now.
    const float x = static_cast<float>(m_current.x()) / 256.0f + 0.5f;
    const float y = static_cast<float>(m_current.y()) / 256.0f + 0.5f;
    switch (event->name()) {
    case TpStrokeDeltaEvent::kCode:
    case TpStrokePointEvent::kCode:
        brush->OnCanvasDrag(x, y, static_cast<float>(m_current.pressure()) / 65535.0f);
        break;
    case TpPreviewDeltaEvent::kCode:
    case TpPreviewPointEvent::kCode:
        brush->OnCanvasMoveInAir(x, y);
        break;
    case TpStrokeDownEvent::kCode:
        brush->OnCanvasDown(x, y, static_cast<TpStrokeDownEvent*>(event)->flags());
        break;
    case TpStrokeUpEvent::kCode:
        brush->OnCanvasUp(x, y);
        break;
    default:
        break;
    }
}

bool TpBrushAction::performAction()
{
    if (numEvents() <= 1)
        return true;
    awPlaybackManager* manager = awPlaybackManager::instance();
    const bool playing = manager->isPlaying();
    awActionClock stopwatch;
    stopwatch.start();
    double elapsed = 0.0;
    double lastReading = 0.0;
    // This point serves only the timing; executeEvent moves m_current itself when the event's turn
    // comes.
    TpPreviewPointEvent running;
    TpReplayedStrokeState strokeState;
    for (unsigned i = 0; i < numEvents(); ++i) {
        // A stopped playback ends here, unless a replayed stroke is still open.
        if (playing && !manager->isPlaying() && !manager->isGestureOpen())
            break;
        awActionEvent* event = events()[i];
        running.follow(event);
        if (auto* down = dynamic_cast<TpStrokeDownEvent*>(event)) {
            if (TpBrush* brush = tool()) {
                const PaintColor& c = down->color();
                const float rgba[4] = {c.r, c.g, c.b, c.a};
                brush->setColor(rgba);
            }
            TpBrush::SetEffectiveBrushPreset(down->brushPreset());
            strokeState.take(*down);
        }
        // Time is added in slices scaled by the speed of the moment: at speed 2, a slice of 0.5 s
        // adds 1 s. A speed change therefore affects only what is still to come. Messages are
        // pumped while waiting, which is how a stop can arrive; it is tested before the next
        // event.
        while (static_cast<double>(running.time()) / 1000.0 > elapsed) {
            awMessagePump::instance()->pumpMessages();
            const double t = stopwatch.check();
            elapsed += static_cast<double>(manager->playbackSpeed()) * (t - lastReading);
            lastReading = t;
            if (static_cast<double>(running.time()) / 1000.0 > elapsed)
                awActionTimeSource::sPause(1);
        }
        executeEvent(event);
        // The open gesture keeps the loop going after a stop until the pen-up has run, so the tool
        // is not left in the middle of a stroke.
        if (playing && event->name() == TpStrokeDownEvent::kCode)
            manager->setGestureOpen(true);
        else if (playing && event->name() == TpStrokeUpEvent::kCode)
            manager->setGestureOpen(false);
    }
    return true;
}

awAction* TpBrushAction::interruptAction()
{
    m_firstPreview = true;
    return awPersistentAction::interruptAction();
}
