#pragma once
// The state and work every guide handle shares, whatever its family: its pictures by state (and
// their turned copies), its canvas overlay, its box and the pixel points of a drag. The family
// bases hold one and forward to it, so the hit test, the overlay calls and the picture loading
// exist once. Window pixels throughout (y up, the viewer's overlay frame). Main thread only.

#include "IGuideManipulators.h"

#include "awReference.h"
#include "ilSPMemoryImg.h"

#include <array>

class TpLSVBase;

struct TpManipulatorCore {
    // A pen event's window pixel position, unrounded (single precision, as the hit test uses it).
    static float pixelX(const TpPenEvent& event) { return event.x * event.viewScale; }
    static float pixelY(const TpPenEvent& event) { return event.y * event.viewScale; }
    // The whole pixel under the event: the half added in single precision, truncated.
    static TpManipPoint pixelPoint(const TpPenEvent& event);
    // The canvas viewer the overlays live in; null without a canvas controller.
    static TpLSVBase* viewer();
    // The window's width and height in window pixels (0 without a controller).
    static void windowSize(int& width, int& height);

    // Loads the three pictures (default, over, press) in the canvas display mode, the resource
    // manager's mode put back whatever happens; sizes the handle from the default picture, the
    // state back to default. A missing picture becomes a 42 x 42 placeholder (84 in mode 1), its
    // name logged once.
    void loadImages(const awString::IString& defaultName, const awString::IString& overName,
                    const awString::IString& pressName);
    // Shows the default picture with its corner at offset.
    void addOverlay(const TpManipPoint& offset);
    // The overlay removed, all pictures released.
    void destroy();
    void setOpacity(float opacity, bool force);
    // Moves the overlay's corner to offset when there is an overlay.
    void moveOverlay(const TpManipPoint& offset);
    // Inclusive box of the integer half size about the centre, compared unrounded.
    bool hitTest(const TpPenEvent& event) const;
    // The picture of state that the overlay shows (the turned one when there is one).
    ilSPMemoryImg* imageFor(int state) const;
    void updateState(int state);
    // Keeps the centre w + m (h + m) inside the window; answers the picture's corner.
    TpManipPoint clampedOffset();
    TpManipPoint plainOffset() const { return TpManipPoint(position.x - width / 2, position.y - height / 2); }
    // Turns the pictures to angle degrees when it moved by threshold or more since the last turn;
    // the turned pictures keep the source size, the turned picture centred.
    void setRotation(float angle, float threshold);
    // The drag frame: the press; whether a drag moved to a new pixel (and remembers it).
    void beginDrag(const TpPenEvent& event);
    bool dragMoved(const TpPenEvent& event);

    std::array<aw::Reference<ilSPMemoryImg>, 3> images;  // by state: default, over, press
    std::array<aw::Reference<ilSPMemoryImg>, 3> rotated; // null until the first turn
    unsigned overlayId = 0;
    int state = 0;
    int width = 42, height = 42;
    TpManipPoint position;
    TpManipPoint pressPoint;
    TpManipPoint lastPoint;
    int margin = 1;
    float appliedRotation = 0.0f;
};

// The window clamp of the Move roles and the ruler's Rotate: x within [b, W - b], y within
// [b', H - b'], the low bound winning in a window narrower than 2b.
TpManipPoint TpClampToWindow(TpManipPoint point, int bx, int by);
