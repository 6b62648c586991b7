#pragma once
// "Shape": a finished line, rectangle, oval or polyline, painted as one stroke of the brush in
// force at full pressure, straight from point to point (TpShapeStrokeTool::paintShapeInView).
// The shape tools hand it to the playback manager, which performs it and keeps it while a
// recording runs, so a shape drawn and the same shape played back are painted by the same code
// from the same values. It is recorded as stroke events: a pen-down carrying the brush, the paint
// colour and the symmetry in force, then one point per vertex in canvas pixels (1/256 px); no
// properties.
// Main thread only.

#include "awAction.h"

#include <vector>

class TpShapeAction : public awAction {
public:
    // No points: a recording's events are set after.
    TpShapeAction() = default;
    // count screen points (x, y pairs) of the current view, kept in canvas pixels with the brush
    // and colour in force.
    TpShapeAction(const float* xy, int count);

    static awString::CString sName() { return "Shape"; }
    awString::CString stringName() const override { return sName(); }
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);

    // Paints the points in the current view. When the playback manager replays this action, the
    // recorded brush and colour become current first and the shape paints with the recorded
    // symmetry, as a replayed brush stroke does. False (nothing painted) for an action without
    // points.
    bool performAction() override;

    // The vertices in canvas pixels, x, y pairs.
    std::vector<float> canvasPoints() const;
};
