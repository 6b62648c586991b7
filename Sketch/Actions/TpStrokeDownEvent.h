#pragma once
// The pen-down of a stroke. Besides the position (canvas pixels), the time stamp (seconds) and
// the modifier flags of the sample, it captures the whole brush in force: a copy of the preset
// from the brush tool (TpBrushLink; the stock 2B pencil without one), the engine's paint colour
// (TpPaintEngineLink), the engine's X and Y symmetry and whether the stroke is steadied (the Smooth
// tool's steady stroke, TpBrushLink). A replay makes that brush and colour current again and
// paints the stroke with that symmetry and steadying, so a recording paints as it was made.

#include "TpActionEvent.h"
#include "awBrushPreset.h"

#include "PaintColor.h"

#include <cstdint>

class TpStrokeDownEvent : public TpActionEvent {
public:
    static constexpr std::uint16_t kCode = 37;
    // The flags: the modifiers held at the pen-down (TpPenEvent's eModifierShift 1 and
    // eModifierControl 2) and kLiveStroke. Readers take only the bits they know, so a bit added
    // here leaves older recordings, and older readers of new ones, as they were.
    // kLiveStroke: the stroke was drawn at the pen since ink reaches the press and the release
    // (TpBrush lays the press as its first point and ends the ink at the release point). A
    // recording without it replays as it was made: the stroke starts at its first drag sample
    // and ends where the smoothing got.
    static constexpr std::uint32_t kLiveStroke = 1u << 8;

    // Position, flags and time stamp 0, with the brush and colour in force; no symmetry or
    // steadying (a recording's event gets its own from its properties).
    TpStrokeDownEvent();
    TpStrokeDownEvent(float x, float y, std::uint32_t flags);

    void describe(awDebugTools::awDebugOutput& out) override;
    std::uint16_t name() override { return kCode; }
    awString::CString stringName() const override { return "StrokeDown"; }
    // "x", "y", "flags", "timeStamp", "xSymmetry", "ySymmetry" and "steadyStroke" (bool; absent
    // from recordings made before they were kept) and "parameters": the colour and the recorded
    // preset settings (opacity and radius jitter, the erase flag and anything else outside the
    // recorded set are not written; a rebuilt event keeps those of the brush in force).
    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    void setTimeStamp(double seconds) override { m_timeStamp = static_cast<float>(seconds); }
    double timeStamp() override { return m_timeStamp; }
    bool isSkaterEvent() override { return false; }

    float x() const { return m_x; }
    float y() const { return m_y; }
    std::uint32_t flags() const { return m_flags; }
    const awBrushPreset& brushPreset() const { return m_preset; }
    const PaintColor& color() const { return m_color; }
    // Whether the event holds the engine's symmetry and the steadying at the pen-down, and which.
    bool stateRecorded() const { return m_stateRecorded; }
    bool xSymmetry() const { return m_xSymmetry; }
    bool ySymmetry() const { return m_ySymmetry; }
    bool steadyStroke() const { return m_steadyStroke; }

private:
    void captureBrush();

    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_timeStamp = 0.0f;
    std::uint32_t m_flags = 0;
    awBrushPreset m_preset;
    PaintColor m_color;
    bool m_stateRecorded = false;
    bool m_xSymmetry = false;
    bool m_ySymmetry = false;
    bool m_steadyStroke = false;
};

// The engine's symmetry and the steadying while recorded strokes replay: take() sets those a
// pen-down was drawn with (nothing for a pen-down from before they were kept, which replays with
// those in force), and the person's come back when this ends, so a replay leaves the symmetry
// switches, their menu marks, the guide and the Smooth tool as they were. Main thread only.
class TpReplayedStrokeState {
public:
    TpReplayedStrokeState();
    ~TpReplayedStrokeState();
    TpReplayedStrokeState(const TpReplayedStrokeState&) = delete;
    TpReplayedStrokeState& operator=(const TpReplayedStrokeState&) = delete;
    void take(const TpStrokeDownEvent& down);

private:
    bool m_x;
    bool m_y;
    bool m_steady;
};
