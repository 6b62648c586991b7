#pragma once
// The smooth tool (24, "SmoothTool"): while it is on, brush strokes trail the pen (the steady
// stroke). It counts as a shape tool, so the commands and hotkeys that switch shape tools off
// and on switch it too; it takes no pen events and shows no outline. Main thread only.

#include "TpTool.h"

class TpSmoothTool final : public TpTool {
public:
    using TpTool::TpTool;

    int getToolName() const override { return eToolSmooth; }
    awString::IString getToolNameString() const override { return awString::IString(L"SmoothTool"); }
    bool isShapeTool() const override { return true; }
    bool init() override;
    bool exit() override;
};
