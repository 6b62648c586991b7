#pragma once
// The persistent action of a canvas tool driven by a pen drag (brush resize, pan and zoom, layer
// transform, warp, the selections). The tool reports its begin, pen down, drag, up and finish
// here in screen coordinates; each becomes a TpSimpleFloatEvent in layer-stack coordinates that
// is recorded and executed at once. Execution turns the point back into screen coordinates of
// the view as it is now and calls the tool, so a drag replayed at another zoom or scroll lands on
// the same canvas positions. Main thread.

#include "awPersistentAction.h"

class TpSimpleFloatEvent;

class TpPersistentLayerStackAction : public awPersistentAction {
public:
    explicit TpPersistentLayerStackAction(bool registerIt) : awPersistentAction(registerIt) {}

    // The recording calls: the point (screen) becomes a layer-stack point, and the event with type
    // 3, 4, 0, 2 or 1 goes through inputEvent.
    void begin(float x, float y);
    void finish(float x, float y);
    void down(float x, float y);
    void drag(float x, float y);
    void up(float x, float y);

    // A TpSimpleFloatEvent (or TpSelectEvent) of type 0 to 4 goes to its execute call with the
    // point in screen coordinates; anything else, and an event whose point is not finite (before
    // or after the conversion), is ignored. The recording calls drop such points too.
    void executeEvent(awActionEvent* event) override;
    // Replays the events; false without the tool, which then sees nothing.
    bool performAction() override;

    // The tool's handlers; the base ones do nothing. The event's point is in screen coordinates.
    virtual void executeBegin(TpSimpleFloatEvent*) {}
    virtual void executeFinish(TpSimpleFloatEvent*) {}
    virtual void executeDown(TpSimpleFloatEvent*) {}
    virtual void executeDrag(TpSimpleFloatEvent*) {}
    virtual void executeUp(TpSimpleFloatEvent*) {}

    // The view's conversions, for the current canvas (the points unchanged without one).
    static void sScreenToLayerStack(float& x, float& y);
    static void sLayerStackToScreen(float& x, float& y);

protected:
    // The tool the action drives is there.
    virtual bool hasTool() = 0;
    // Records an event of the type at the screen point.
    void record(std::int8_t type, float x, float y);
    // Routes a layer-stack event of type 0 to 4 to the execute calls.
    void dispatch(TpSimpleFloatEvent& event);
};
