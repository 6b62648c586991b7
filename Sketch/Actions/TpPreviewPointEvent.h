#pragma once
// A full hover sample: a stroke point with pressure 0. It is also the running point with which
// the stroke action rebuilds samples from a recorded run of points and deltas.

#include "TpStrokePointEvent.h"

class TpPreviewDeltaEvent;

class TpPreviewPointEvent : public TpStrokePointEvent {
public:
    static constexpr std::uint16_t kCode = 31;

    TpPreviewPointEvent() = default;
    TpPreviewPointEvent(float x, float y) : TpStrokePointEvent(x, y, 0.0f) {}

    // Position and time advance; the pressure stays.
    void incrementPreview(const TpPreviewDeltaEvent* delta);

    // Advances this running point by one event of a recorded run, so that its position, pressure
    // and time are the sample the event stands for: a pen-down or pen-up starts from its
    // position with pressure 0 at its time stamp, a stroke or hover point replaces everything,
    // a delta is applied. False (and no change) for an event of another kind.
    bool follow(awActionEvent* event);

    void describe(awDebugTools::awDebugOutput& out) override;
    std::uint16_t name() override { return kCode; }
    awString::CString stringName() const override { return "PreviewPoint"; }
    bool isSkaterEvent() override { return true; }
};
