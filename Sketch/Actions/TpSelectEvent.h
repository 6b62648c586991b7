#pragma once
// A selection tool's recorded command (bake down, paste, select all, crop) or step: the fields and
// properties of TpSimpleFloatEvent under a code of its own.

#include "TpSimpleFloatEvent.h"

class TpSelectEvent : public TpSimpleFloatEvent {
public:
    static constexpr std::uint16_t kCode = 3;

    TpSelectEvent() = default;
    TpSelectEvent(std::int8_t type, float x, float y) : TpSimpleFloatEvent(type, x, y) {}

    void describe(awDebugTools::awDebugOutput& out) override;
    std::uint16_t name() override { return kCode; }
    awString::CString stringName() const override { return "Select"; }
    void setTimeStamp(double) override {}
    double timeStamp() override { return 0.0; }
    bool isSkaterEvent() override { return false; }
};
