#pragma once
// The pivot mark the view rotation, the layer transform and the selection transform show over
// the canvas: a white disc with a black centre inside a white and a black ring, in a transparent
// square of side 16 × scale; and the marker that shows it at a pivot of the layer stack. Main
// thread only.

#include "TpDrawImage.h"

#include "awReference.h"

namespace TpPivotOverlay {
// A new image; scale is the display factor the caller draws at (1 or 2). Null for a scale below 1.
aw::Reference<TpDrawImage> createPivotOverlayImage(int scale);
} // namespace TpPivotOverlay

// The 16-pixel pivot mark over the current canvas viewer, centred on a layer-stack point.
class TpPivotMarker {
public:
    TpPivotMarker() = default;
    // Leaves the viewer.
    ~TpPivotMarker();
    TpPivotMarker(const TpPivotMarker&) = delete;
    TpPivotMarker& operator=(const TpPivotMarker&) = delete;

    // The mark centred on the layer-stack point (x, y) of the current stack: made and added to
    // the viewer the first time, moved afterwards. Nothing without a viewer.
    void show(float x, float y);
    // Removes the overlay and releases the mark.
    void hide();
    TpDrawImage* image() const { return m_image.get(); }

private:
    aw::Reference<TpDrawImage> m_image;
};
