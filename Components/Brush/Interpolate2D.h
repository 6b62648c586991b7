#pragma once
// The path of a stroke between its pen samples: the stroke code feeds each sample and asks for
// the position a given distance further along (the next dab), or for the next sample itself.
// Implementations: straight segments (FltInterpolate2D), a smoothing filter in front of them
// (SmoothInterpolate2D) and a guide curve of the geometry kernel (CurveInterpolate2D). An
// interpolator lives for one stroke and cannot be rewound. Reference-counted (Resource).

#include "Resource.h"
#include "ilTile.h"

class Interpolate2D : public Resource {
public:
    using Point = ilXYobj<ilXYstruct<float>, float>;

    // Feeds the next pen position.
    virtual void add_point(const Point& p) = 0;
    // The position distance further along the path into out, and (when t is given) its place
    // along the current input segment, 0 to 1; false when the path fed so far is too short.
    virtual bool interpolate(float distance, Point& out, float* t) = 0;
    // The next input position itself (one per input); false when there is none.
    virtual bool interpolate(Point& out, float* t) = 0;
    // The unit direction of travel; false when there is none.
    virtual bool dir(float& dx, float& dy) = 0;
};
