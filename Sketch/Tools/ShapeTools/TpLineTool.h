#pragma once
// The line tool (17, "LineTool"): pen down at one end, drag, lift at the other; Shift keeps the
// line horizontal or vertical. Main thread only.

#include "TpShapeTool.h"

class TpLineTool final : public TpShapeStrokeTool {
public:
    using TpShapeStrokeTool::TpShapeStrokeTool;

    int getToolName() const override { return eToolLine; }
    awString::IString getToolNameString() const override { return awString::IString(L"LineTool"); }

    void OnPenDrag(const TpPenEvent& event) override;
    void OnPenUp(const TpPenEvent& event) override;
    // The start and the current point, open.
    std::unique_ptr<float[]> getShapePoints(int& count, bool& closed) override;

    // Paints the line from the start to the end point. With the environment variable
    // QVX_HVQ_TEST set it then raises SIGILL, so that the crash report can be tried.
    void drawLine();
};
