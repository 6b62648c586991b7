#pragma once
// What the engine's benchmarks share: the engine started against the fake host, and the plain
// brush they paint with.

#include "BrushParameters.h"
#include "FakePaintHost.h"
#include "PaintManager.h"
#include "StrokeParameters.h"

namespace PaintCoreBench {

inline void startEngine()
{
    FakePaintHost::sInstall();
    PaintCore.InitPaintManager();
    // Strokes leave no records: the benchmarks measure painting, not the history.
    PaintCore.SuspendUndo(true);
}

// An opaque round blue brush of radius, the stroke sized for it.
inline void useSolidBrush(float radius)
{
    BrushParameters brush;
    brush.color[2] = brush.color[3] = 1.0f;
    brush.minRadius = brush.maxRadius = radius;
    brush.minOpacity = brush.maxOpacity = 1.0f;
    PaintCore.SetBrushParameters(brush, true);
    StrokeParameters stroke;
    stroke.largestRadius = radius;
    PaintCore.SetStrokeParameters(stroke);
}

} // namespace PaintCoreBench
