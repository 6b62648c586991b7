#pragma once
// How the guides draw their lines: with the paint engine itself, a small stock pen laid twice
// along the points, white and dense, then black and sparse, so the line is a row of black dots on
// a white line with the engine's soft edges. TpGuidePenSession saves the engine state a drawing
// changes (current stack, undo suspension, brush and stroke parameters, blur, sharpen and
// symmetry switches) and puts it back when it ends; drawPoints draws into any image through a
// temporary stack. Also the window segment of an infinite line, which the ruler and the ruler
// renderer draw. Window pixels, y up. Main thread only, between strokes.

#include "BrushParameters.h"
#include "StrokeParameters.h"
#include "ViewerParms.h"

#include "awReference.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

#include <vector>

using TpGuidePoint = ilXYobj<ilXYstruct<float>, float>;
using TpGuidePoints = std::vector<TpGuidePoint>;

// The largest finite single-precision value: the slope of a vertical line.
constexpr float kTpVerticalSlope = 3.4028235e38f;

// The part of the line through (px, py) with slope s that a w x h window shows, as a start and
// an end point. A vertical or horizontal line gets a one-pixel slant so the engine's stroke has
// a direction; the points of a line that misses the window may lie outside it.
void TpWindowSegment(float px, float py, float slope, int w, int h, TpGuidePoint& start, TpGuidePoint& end);

class TpGuidePenSession {
public:
    // Ends a proxy, saves the engine state, switches blur, sharpen and symmetry off and suspends
    // undo; prepares the pen with interpolation type interp (0 straight, 2 smoothed).
    explicit TpGuidePenSession(int interp);
    // Restores everything saved, the current stack's display updates on.
    ~TpGuidePenSession();
    TpGuidePenSession(const TpGuidePenSession&) = delete;
    TpGuidePenSession& operator=(const TpGuidePenSession&) = delete;

    // Both passes into the current stack (the caller suspends its composites): white at spacing 1.5
    // over first, black at 6.5 over second; closed repeats first's first point after each.
    // Points the engine refuses (isValidPoint) are left out unless checked is false.
    void drawPasses(const TpGuidePoints& first, const TpGuidePoints& second, bool closed, bool checked = true);
    // A dot at p: one stroke of two points (p and p + 0.1) of radius in colour, opacity 1, with
    // the pen's squish and angle and the present stroke parameters.
    void dot(const TpGuidePoint& p, float radius, float r, float g, float b);
    // The stack's window (0, 0)-(w, h) damaged and rendered into its target image.
    static void renderStack(int w, int h);
    // Only the tiles rendered into the target image, one after the other (what the strokes
    // damaged elsewhere is left as the target has it).
    static void renderTiles(const std::vector<ilTile>& tiles);

    // The pen's dab radius: the preset's times (display mode + 1), unless set.
    float radius() const { return m_radius; }
    void setRadius(float radius) { m_radius = radius; }

private:
    void pass(const TpGuidePoints& points, const TpGuidePoint* closing, float r, float g, float b, float spacing,
              bool checked);

    int m_savedStack;
    bool m_savedUndo;
    BrushParameters m_savedBrush;
    StrokeParameters m_savedStroke;
    bool m_savedBlur, m_savedSharpen, m_savedXSymmetry, m_savedYSymmetry;
    BrushParameters m_brush;
    StrokeParameters m_stroke;
    float m_radius = 1.4f, m_opacity = 0.4f, m_squish = 1.0f, m_angle = 0.0f;
};

// Which parts of a window-sized overlay may hold paint, kept in squares of kSide pixels: marked
// by rectangles and by line segments widened by a margin, read back as rectangles (the marked
// squares side by side in one row of squares as one, cut to the window). A guide redraws only
// what its last picture and its new one cover.
class TpOverlayCells {
public:
    static constexpr int kSide = 32;

    TpOverlayCells() = default;
    // A w x h window, every square marked when all, else none.
    TpOverlayCells(int w, int h, bool all);
    int width() const { return m_w; }
    int height() const { return m_h; }
    // The squares the rectangle touches, cut to the window.
    void markRect(int x, int y, int w, int h);
    // The squares within pad of the segment from a to b.
    void markSegment(const TpGuidePoint& a, const TpGuidePoint& b, float pad);
    // Adds the marks of other, a window of the same size.
    TpOverlayCells& operator|=(const TpOverlayCells& other);
    std::vector<ilTile> tiles() const;

private:
    void markColumns(int row, double x0, double x1);

    int m_w = 0, m_h = 0, m_columns = 0, m_rows = 0;
    std::vector<unsigned char> m_marked;
};

// An off-screen layer stack of one layer kept between drawings, whose target is the guide's
// window-sized overlay image: a redraw reuses both. Used inside a TpGuidePenSession, which puts
// the current stack back.
class TpGuideOverlayStack {
public:
    TpGuideOverlayStack() = default;
    ~TpGuideOverlayStack() { drop(); }
    TpGuideOverlayStack(const TpGuideOverlayStack&) = delete;
    TpGuideOverlayStack& operator=(const TpGuideOverlayStack&) = delete;

    // Makes the stack current with display updates off and its layer cleared: the kept one when
    // there is one, else a new w x h image with a new stack (background transparent black).
    // False when no stack could be made.
    bool begin(int w, int h);
    // The stack deleted (undo suspended meanwhile) and the image released.
    void drop();
    ilSPMemoryImg* image() const { return m_image.get(); }
    // The stack's slot; -1 without one.
    int slot() const { return m_stack; }

private:
    int m_stack = -1;
    ViewerParms m_parms;
    aw::Reference<ilSPMemoryImg> m_image;
};

namespace TpGuidePen {
// A new w x h image of 4 unsigned-byte channels, all pixels 0.
aw::Reference<ilSPMemoryImg> generateMemoryImage(int w, int h);
// Draws the two passes into target through a temporary layer stack (deleted before undo
// suspension is restored, since deleting the current stack records undo).
void drawPoints(const aw::Reference<ilSPMemoryImg>& target, const TpGuidePoints& first, const TpGuidePoints& second,
                bool closed, int interp);
} // namespace TpGuidePen
