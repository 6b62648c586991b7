#pragma once
// The pivot mark the view rotation, the layer transform and the selection transform show over
// the canvas: a white disc with a black centre inside a white and a black ring, in a transparent
// square of side 16 × scale. Main thread only.

#include "TpDrawImage.h"

#include "awReference.h"

namespace TpPivotOverlay {
// A new image; scale is the display factor the caller draws at (1 or 2). Null for a scale below 1.
aw::Reference<TpDrawImage> createPivotOverlayImage(int scale);
} // namespace TpPivotOverlay
