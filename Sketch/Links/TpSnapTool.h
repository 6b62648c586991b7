#pragma once
// A snapping drawing guide (ruler, ellipse, French curve) as the canvas controller and the brush
// see it, and the registry of the one active guide. A guide registers itself with activate() when
// it is switched on and deactivate() when it is switched off; the registry keeps only the last one
// activated (callers terminate the active guide before switching another on). Positions are window
// pixels: the pen position times its view scale, origin at the lower left, y up (the pen sample's
// and the viewer's overlay frame). Main thread only.

#include "TpPenEvent.h"

struct ag_spline;

class TpSnapTool {
public:
    // How the engine lays dabs between snapped points: 0 straight segments, 1 its own
    // smoothing, 2 along getInterpCurve() (smoothing when that is null).
    virtual int getInterpType() const = 0;
    virtual ag_spline* getInterpCurve() { return nullptr; }
    // Moves a point onto the guide, in place.
    virtual void snapTo(float& x, float& y) const = 0;
    // Switches the guide off.
    virtual void terminate() = 0;
    // True when the guide took the sample.
    virtual bool OnPenDown(const TpPenEvent& event) = 0;
    virtual bool OnPenDrag(const TpPenEvent& event) = 0;

    // The registered guide, or null.
    static TpSnapTool* activeTool();
    void activate();
    // Clears the registry whichever guide is registered.
    static void deactivate();
    // Whether the pan and zoom tool is the momentary tool, or, without a momentary tool, the
    // current one: a guide then leaves the pen to it.
    bool isPanZoomToolActive() const;

protected:
    ~TpSnapTool() = default;

private:
    static TpSnapTool* sm_activeTool;
};
