#pragma once
// The base of every canvas tool: the tool framework's tool with the sketch tool manager as owner,
// the working points the pen handlers fill (screen pixels, y up), the shape constraints (square,
// horizontal or vertical), the redraw requests for the screen regions a tool changed, the tool
// palette's and the lagoon's notifications, and whether screen points lie wholly inside the part of
// the canvas the view shows. Main thread only.

#include "awTool.h"

#include "ilTile.h"

class TpPenEvent;
class TpSketchToolManager;
class awAction;

class TpTool : public awTool {
public:
    using Point = ilXYobj<ilXYstruct<float>, float>;

    explicit TpTool(TpSketchToolManager* manager);

    // A gesture of the tool runs while it is on.
    virtual bool isToolExecuting() const { return m_active && m_executing; }
    // The line, rectangle, oval, polyline and smooth tools.
    virtual bool isShapeTool() const { return false; }
    // Onto a diagonal through m_startPoint at the larger of the two distances, keeping the
    // quadrant (a point level with the anchor goes to the positive side).
    virtual void constrainPoint(Point& point);
    // The screen box changed: the first request of the process repaints the whole view, each
    // later one marks the union of its box and the previous request's, grown by 3 pixels, so a
    // shrinking rubber band leaves no trace.
    virtual void generateRedraw(ilTile tile);

    // The owner, when it is a sketch tool manager.
    TpSketchToolManager* sketchToolManager() const;

    // Seconds of the engine's monotonic clock: a wall clock set back or forward would make or
    // break a double tap.
    static double get_time();

    // The lagoon shows name as the current tool's icon.
    void setToolIndicatorIcon(const awString::IString& name) const;
    // The tool palette or pane marks this tool on or off.
    void activeToolPaletteIcon(bool on);

    // The event's screen position, snapped to the horizontal or vertical line through anchor
    // while Shift is held (vertical when both distances are equal).
    static void getHorizontalOrVerticalPoint(const TpPenEvent& event, const Point& anchor, Point& out);
    // Whether every one of count screen points (x, y pairs) lies inside the canvas as the view
    // shows it; false for none.
    static bool arePointsInsideVisibleCanvas(const float* points, int count);
    // Repaints the bounding box of count screen points at once.
    static void updateScreenRegion(const float* points, int count);
    // generateRedraw's next request repaints the whole view again (a new view).
    static void sForgetRedrawBox();
    // A tool's finished persistent action to the playback manager: kept in the recording while
    // recording, never performed again; deleted when the manager is gone (at exit). Null: nothing.
    static void sHandOverAction(awAction* action);

protected:
    bool m_executing = false;
    Point m_startPoint;
    Point m_currentPoint;
    Point m_endPoint;
    Point m_lastDragPoint;
    double m_downTime = 0.0;
    bool m_doubleTap = false;
};
