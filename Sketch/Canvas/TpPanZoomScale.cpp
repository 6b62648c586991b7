#include "TpPanZoomScale.h"

#include <cmath>

void TpPanZoomScale::clampScale(float& scale)
{
    if (std::isnan(scale))
        scale = 1.0f;
    scale = std::trunc(scale * 10000.0f) * 0.0001f;
    if (scale > 30.0f)
        scale = 30.0f;
    if (scale < 0.05f)
        scale = 0.05f;
    if (scale > 0.999f && scale < 1.001f)
        scale = 1.0f;
}
