#pragma once
// The rectangle tool (18, "RectangleTool") spans from the pen-down corner to the pen-up corner;
// the oval tool (19, "OvalTool") is centred on the pen-down point and passes through the corners
// of the box from the centre to the pen. Shift alone makes a square or a circle. With the
// engine's symmetry on, the oval's stroke starts in the half of the canvas that holds its
// centre. Main thread only.

#include "TpShapeTool.h"

class TpRectangleTool final : public TpShapeStrokeTool {
public:
    using TpShapeStrokeTool::TpShapeStrokeTool;

    int getToolName() const override { return eToolRectangle; }
    awString::IString getToolNameString() const override { return awString::IString(L"RectangleTool"); }

    void OnPenDrag(const TpPenEvent& event) override;
    void OnPenUp(const TpPenEvent& event) override;
    // The four corners from the start point round to the current one, closed.
    std::unique_ptr<float[]> getShapePoints(int& count, bool& closed) override;

    // Paints the rectangle between the start and the end point, from the start corner.
    void drawRectangle();
};

class TpOvalTool final : public TpShapeStrokeTool {
public:
    using TpShapeStrokeTool::TpShapeStrokeTool;

    int getToolName() const override { return eToolOval; }
    awString::IString getToolNameString() const override { return awString::IString(L"OvalTool"); }

    bool init() override;
    void OnPenDrag(const TpPenEvent& event) override;
    void OnPenUp(const TpPenEvent& event) override;
    // 181 points at 2 degree steps, the last equal to the first, closed; none for an oval of no
    // width or height, and none when a start inside the symmetry clip box was asked for and no
    // point lies in it.
    std::unique_ptr<float[]> getShapePoints(int& count, bool& closed) override;

    // Paints count points of the oval.
    void drawOval(const float* xy, int count);

private:
    void clearClip();

    // Current-layer pixels in which the painted oval must start: top, bottom, left, right.
    int m_clipTop = 0, m_clipBottom = 0, m_clipLeft = 0, m_clipRight = 0;
    bool m_clipStart = false;
};
