#pragma once
// The polyline tool (20, "PolylineTool"): every tap adds a vertex (with Shift, in line with the
// previous one), a rubber band follows the pen from the last vertex, and a quick second tap on
// the last vertex, or Return (commitPolyline), paints the line through the vertices as one
// stroke. Switching the tool off or restarting it (BakeDown) drops an unfinished line. Main
// thread only.

#include "TpShapeTool.h"

#include <vector>

class TpPolylineTool final : public TpShapeStrokeTool {
public:
    // A second tap within this time of the previous one (seconds of TpTool::get_time; the
    // single-precision 0.4) and within this distance of the last vertex (screen pixels in x and
    // in y) finishes the line, when it has two vertices or more.
    static constexpr double kDoubleTapSeconds = 0.4000000059604645;
    static constexpr float kDoubleTapDistance = 10.0f;

    using TpShapeStrokeTool::TpShapeStrokeTool;

    int getToolName() const override { return eToolPolyline; }
    awString::IString getToolNameString() const override { return awString::IString(L"PolylineTool"); }

    bool init() override;
    bool exit() override;
    void OnPenDown(const TpPenEvent& event) override;
    // The rubber band, with Shift's constraint.
    void OnPenDrag(const TpPenEvent& event) override;
    void OnPenUp(const TpPenEvent& event) override;
    // The rubber band without constraint.
    void OnPenMoveInAir(const TpPenEvent& event) override;
    // The vertices and the rubber band's end, open; none without vertices.
    std::unique_ptr<float[]> getShapePoints(int& count, bool& closed) override;

    bool isReady() override { return !m_vertices.empty(); }
    void commitPolyline() override;
    void BakeDown() override;
    // Paints the vertices in order as one stroke.
    void drawPolyline();

    int vertexCount() const { return static_cast<int>(m_vertices.size() / 2); }

private:
    // Paints the vertices, forgets them and repaints the view without its outline.
    void finish();
    void moveRubberBand(const TpPenEvent& event, bool constrained);

    std::vector<float> m_vertices; // x, y pairs of screen pixels
    double m_lastDownTime = 0.0;
};
