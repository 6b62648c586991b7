#pragma once
// A compact hover sample: the differences from the running point in 1/256 px and the
// milliseconds since the previous sample. The stroke action fills the fields directly. Like the
// stroke delta it has no time of its own, and it leaves the running pressure as it is.

#include "TpActionEvent.h"

#include <cstdint>

class TpPreviewDeltaEvent : public TpActionEvent {
public:
    static constexpr std::uint16_t kCode = 30;

    void describe(awDebugTools::awDebugOutput& out) override;
    std::uint16_t name() override { return kCode; }
    awString::CString stringName() const override { return "PreviewDelta"; }
    // "dx", "dy" (short), "dt" (unsigned short).
    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    void setTimeStamp(double) override {}
    double timeStamp() override { return 0.0; }
    bool isSkaterEvent() override { return true; }

    std::int16_t dx = 0;
    std::int16_t dy = 0;
    std::uint16_t dt = 0;
};
