/*
 * Carries a pen drag between screen and layer-stack coordinates. The five recording calls share
 * record, which converts the screen point and hands a new event to inputEvent. Execution arrives
 * at executeEvent, and dispatch converts the point back with the view of that moment before
 * calling the subclass's handler. Both directions use the current canvas slot.
 */
#include "TpPersistentLayerStackAction.h"

#include "PaintManager.h"
#include "TpSimpleFloatEvent.h"

#include <cmath>

void TpPersistentLayerStackAction::sScreenToLayerStack(float& x, float& y)
{
    PaintCore.ScreenToLayerStackCoords(x, y, PaintManager::kCurrentSlot);
}

void TpPersistentLayerStackAction::sLayerStackToScreen(float& x, float& y)
{
    PaintCore.LayerStackToScreenCoords(x, y, PaintManager::kCurrentSlot);
}

void TpPersistentLayerStackAction::record(std::int8_t type, float x, float y)
{
    // A point that is no number reaches nothing: the tools truncate points to whole pixels.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    sScreenToLayerStack(x, y);
    // A finite screen point does not guarantee a finite result, so the converted point is tested
    // again before an event is made from it.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    inputEvent(new TpSimpleFloatEvent(type, x, y));
}

void TpPersistentLayerStackAction::begin(float x, float y) { record(TpSimpleFloatEvent::eBegin, x, y); }
void TpPersistentLayerStackAction::finish(float x, float y) { record(TpSimpleFloatEvent::eFinish, x, y); }
void TpPersistentLayerStackAction::down(float x, float y) { record(TpSimpleFloatEvent::eDown, x, y); }
void TpPersistentLayerStackAction::drag(float x, float y) { record(TpSimpleFloatEvent::eDrag, x, y); }
void TpPersistentLayerStackAction::up(float x, float y) { record(TpSimpleFloatEvent::eUp, x, y); }

void TpPersistentLayerStackAction::executeEvent(awActionEvent* event)
{
    if (auto* step = dynamic_cast<TpSimpleFloatEvent*>(event))
        dispatch(*step);
}

void TpPersistentLayerStackAction::dispatch(TpSimpleFloatEvent& event)
{
    float x = event.x();
    float y = event.y();
    // A recording is outside input: an event whose point is not a finite number is dropped.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    sLayerStackToScreen(x, y);
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    // The screen point goes into a separate local event. The recorded one keeps its layer-stack
    // point and can be replayed under another view; handlers must not keep the pointer, which ends
    // with this call.
    TpSimpleFloatEvent onScreen(event.type(), x, y);
    switch (event.type()) {
    case TpSimpleFloatEvent::eDown:
        executeDown(&onScreen);
        break;
    case TpSimpleFloatEvent::eUp:
        executeUp(&onScreen);
        break;
    case TpSimpleFloatEvent::eDrag:
        executeDrag(&onScreen);
        break;
    case TpSimpleFloatEvent::eBegin:
        executeBegin(&onScreen);
        break;
    case TpSimpleFloatEvent::eFinish:
        executeFinish(&onScreen);
        break;
    // The type may come from a recording, so a value outside 0 to 4 is passed over.
    default:
        break;
    }
}

bool TpPersistentLayerStackAction::performAction()
{
    if (!hasTool())
        return false;
    return awPersistentAction::performAction();
}
