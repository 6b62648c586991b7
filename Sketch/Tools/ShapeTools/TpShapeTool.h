#pragma once
// The shape tools: lines, rectangles, ovals and polylines drawn with the current brush. A shape
// tool is switched on over the brush (which stays the current tool) and takes the pen before the
// brush does; while the pen is down the viewer shows the shape's outline, and the finished shape
// is painted as one ordinary brush stroke at full pressure, so it undoes, mirrors with symmetry
// and looks like the brush. Main thread only.

#include "TpTool.h"
#include "TpToolLink.h"

#include <initializer_list>
#include <memory>
#include <vector>

class TpPenEvent;
class awBrushPreset;

// What the viewer asks of the shape tool that is on: its outline.
class TpShapeTool {
public:
    virtual ~TpShapeTool() = default;

    // The shape tool that is on, or null.
    static TpShapeTool* activeTool() { return sm_activeTool; }
    void activate() { sm_activeTool = this; }
    static void deactivate() { sm_activeTool = nullptr; }

    // The outline as count screen points (x, y pairs, 2 × count floats) and whether it closes
    // back to its first point; null and a count of 0 when there is nothing to show.
    virtual std::unique_ptr<float[]> getShapePoints(int& count, bool& closed) = 0;

    // Registers the line (17), rectangle (18), oval (19), polyline (20) and smooth (24) tools
    // with the sketch tool manager (before it is made); true.
    static bool sRegister();

private:
    static TpShapeTool* sm_activeTool;
};

// What the line, rectangle, oval and polyline tools share: switching on and off, the pen
// signals, the checks before a shape starts, the tablet's drag filter, the redraw of the rubber
// band and the stroke that paints the shape.
class TpShapeStrokeTool : public TpTool, public TpShapeTool, public TpShapeToolRole {
public:
    explicit TpShapeStrokeTool(TpSketchToolManager* manager);
    ~TpShapeStrokeTool() override;

    // Points back to (0, 0), the pen signals connected, the tool on as the active shape tool,
    // proxy mode ended.
    bool init() override;
    // Off, dropping a shape in progress.
    bool exit() override;
    bool isShapeTool() const override { return true; }
    bool isOn() const override { return m_active; }

    // The line's, rectangle's and oval's: after the checks the shape starts at the pen.
    void OnPenDown(const TpPenEvent& event) override;
    void OnPenDrag(const TpPenEvent& event) override = 0;
    virtual void OnPenUp(const TpPenEvent& event) = 0;
    virtual void OnPenMoveInAir(const TpPenEvent&) {}

    // The outline of getShapePoints for the viewer.
    bool getOutline(std::vector<float>& xy, bool& closed) override;

    // Paints count screen points (x, y pairs) as one stroke of the current brush at full
    // pressure; false (nothing painted, nothing picked up, no undo step) when there are no points
    // or the brush's radius or opacity is not a finite number or the radius exceeds what a canvas
    // may hold.
    static bool paintShape(const float* xy, int count);
    // paintShape; when part of the shape lies outside what the view shows, the engine's own
    // display updates are held back while it paints and the shape's screen box is repainted at
    // once. The "Shape" action paints through this, live and played back alike.
    static bool paintShapeInView(const float* xy, int count);
    // Whether the preset's full-pressure radius and opacity can be painted.
    static bool isPaintable(const awBrushPreset& preset);

protected:
    // The event's screen position.
    static Point screenPoint(const TpPenEvent& event);
    // The current layer is neither locked nor hidden.
    static bool layerTakesPaint();
    // The pads did not take the event, no brush resizing runs and the layer takes paint; then
    // proxy mode is ended. False: the pen-down is ignored.
    bool penDownAllowed(const TpPenEvent& event);
    // A drag of the line, rectangle and oval is ignored on a locked or hidden layer and while
    // the canvas is in proxy mode.
    static bool dragBlocked();
    // A tablet drag under one pixel in x and in y from the last one taken is ignored; a taken
    // drag becomes the last one.
    bool passesDragFilter(const TpPenEvent& event);
    // The drag of the rectangle and oval: the pen's corner follows, made square by Shift alone;
    // false when the drag is ignored. before: the corner before the drag.
    bool followCorner(const TpPenEvent& event, Point& before);
    // generateRedraw of the box between two points.
    void redrawBetween(const Point& a, const Point& b);
    // The finished shape, count screen points, handed to the playback manager as a "Shape"
    // action, which paints it and keeps it while a recording runs.
    static void drawShape(const float* xy, int count);
    // drawShape for the rectangle and the oval; the points are reset after.
    void paintClosedShape(const float* xy, int count);
    // Start, current and end points back to (0, 0).
    void resetPoints();
    // An owning array of the values.
    static std::unique_ptr<float[]> pointArray(std::initializer_list<float> xy);
    static void redrawAll();
};
