#pragma once
// What a reader of pen strokes (the pen-sketch importer) needs of a painter: the canvas's size,
// brush strokes on the current layer, and a new layer above it. The paint engine implements it
// (PaintCore's awEngineStrokePainter) and the caller hands one in, so that the reader knows no
// engine.
//
// Samples are in canvas pixels, row 0 at the bottom; pressure runs from 0 to 1. A stroke of one
// sample may lay nothing: a reader that wants a dot hands the sample over twice. One thread, the
// one that paints.

#include "awReference.h"

#include <vector>

class ilSPMemoryImg;

struct awStrokeSample {
    float x = 0.0f, y = 0.0f;
    float pressure = 0.0f;
};

class awStrokePainter {
public:
    virtual ~awStrokePainter() = default;

    // The canvas painted on, in pixels; 0 by 0 when there is none.
    virtual void canvasSize(int& width, int& height) const = 0;
    // Several layers are painted between begin and end: the painter may put off the work each
    // layer would cost (undo records, composites) until the end. Nested calls are not made.
    virtual void beginLayers() = 0;
    virtual void endLayers() = 0;
    // One brush stroke through the samples on the current layer, with the stamp's squish (1: round)
    // and angle (radians).
    virtual void paintStroke(const std::vector<awStrokeSample>& samples, float squish, float angle) = 0;
    // A new empty layer above the current one, which becomes current.
    virtual void addLayerAbove() = 0;
    // Everything painted so far merged into one picture of the canvas's size (8 bits, R, G, B, A
    // premultiplied, row 0 at the bottom), clear where nothing was painted; none when the canvas
    // has a zero side. The layers are merged for it.
    virtual aw::Reference<ilSPMemoryImg> flattened() = 0;

    // beginLayers() now, endLayers() however the scope ends.
    class LayersScope {
    public:
        explicit LayersScope(awStrokePainter& painter) : m_painter(painter) { m_painter.beginLayers(); }
        ~LayersScope() { m_painter.endLayers(); }
        LayersScope(const LayersScope&) = delete;
        LayersScope& operator=(const LayersScope&) = delete;

    private:
        awStrokePainter& m_painter;
    };
};
