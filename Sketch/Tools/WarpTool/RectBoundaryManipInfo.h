#pragma once
// The outline of the warp quad as manipulator overlays of the layer-stack viewer: its four edges
// painted with the engine's stock pencil into a view-sized image (an off-screen layer stack of its
// own paints it, undo suspended, the user's drawing untouched), and the centre marker shown
// while the quad is moved or turned. It also answers which edge lies under a screen point and
// whether a point lies inside the quad. Held by value by the warp manipulator; main thread only.
//
// Edges: 10 joins p0 and p1, 13 p1 and p2, 12 p2 and p3, 11 p3 and p0.

#include "ViewerParms.h"

#include "awLinearVector.h"
#include "awReference.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

#include <vector>

class TpLSVBase;

class RectBoundaryManipInfo {
public:
    enum Edge { eEdge01 = 10,
                eEdge30 = 11,
                eEdge23 = 12,
                eEdge12 = 13 };

    RectBoundaryManipInfo() = default;
    RectBoundaryManipInfo(const RectBoundaryManipInfo&) = default;
    RectBoundaryManipInfo& operator=(const RectBoundaryManipInfo&) = default;

    // The corners in layer-stack coordinates; the outline is repainted at the next update unless
    // all four equal the held ones within awLinear::epsilonTolFlt.
    void setPoints(const awLinear::PointFlt& p0, const awLinear::PointFlt& p1, const awLinear::PointFlt& p2,
                   const awLinear::PointFlt& p3);
    // The corners' integer bounding box, in screen pixels when screen is set.
    ilTile boundary(bool screen) const;
    // The edge (10 to 13) within 10 screen pixels of (x, y) whose span holds the point's
    // projection strictly inside; degenerate edges are never hit.
    bool hitTest(float x, float y, int& edge) const;
    // (x, y), screen pixels, strictly inside the quad (never on its bounding box).
    bool inside(float x, float y) const;
    // Repaints the outline (when visible and something changed, or forced) and places it and the
    // centre marker.
    void update(bool force);
    // Paints the outline image; nothing when no off-screen stack can be had.
    void generate();
    // Removes both overlays, releases the outline image and deletes the off-screen stack.
    void remove(bool redraw);

    // The corner in screen pixels.
    awLinear::PointFlt screenPoint(int i) const;

    TpLSVBase* viewer = nullptr;
    awLinear::PointFlt points[4];
    ViewerParms viewerParms;
    int offscreenStack = -1;
    aw::Reference<ilSPMemoryImg> outlineImage;
    aw::Reference<ilSPMemoryImg> centreImage;
    // Edges 10, 11, 12 and 13: 0 normal, 1 rolled over, 2 pressed.
    int edgeStates[4] = {0, 0, 0, 0};
    ilTile dirtyRegion{0, 0, 0, 0, 0, 0};
    // Around each edge's strokes of the last paint, in screen pixels: what the next paint clears.
    std::vector<ilTile> strokeBoxes;
    unsigned outlineOverlayId = 0;
    unsigned centreOverlayId = 0;
    int outlineZPosition = 0;
    int centreZPosition = 0;
    bool zPositionTaken = false;
    bool dirty = true;
    bool centreShown = false;
    bool visible = true;
    // How many times the outline was painted (tests).
    int paintCount = 0;

private:
    int edgeState(int edge) const { return edgeStates[edge - eEdge01]; }
};
