#pragma once
// What turns a stroke's samples into paint: each update processes the samples added since the
// last one. The painter and the stroke are the caller's (not held).

#include <cstdint>

class PaintOps;
class Stroke;

class StrokeImpl {
public:
    StrokeImpl(Stroke* stroke, PaintOps* painter) : m_painter(painter), m_stroke(stroke) {}
    virtual ~StrokeImpl() = default;
    StrokeImpl(const StrokeImpl&) = delete;
    StrokeImpl& operator=(const StrokeImpl&) = delete;

    // Processes the new samples: 0, or the first failure.
    virtual int update() = 0;

    PaintOps* painter() const { return m_painter; }
    Stroke* stroke() const { return m_stroke; }
    // The index of the first sample not yet processed.
    int nextSample() const { return m_next; }

protected:
    PaintOps* m_painter;
    Stroke* m_stroke;
    std::int32_t m_next = 0;
};
