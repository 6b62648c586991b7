#include "TpPanZoomScale.h"

#include <cmath>
#include <iterator>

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

namespace {
// The steps as the rule keeps them (four decimals): eighths, quarters and thirds of the common
// percentages, so that 100 % is always a notch away from where a notch left it.
const float kZoomSteps[] = {0.05f,   0.0625f, 0.0833f, 0.125f, 0.1666f, 0.25f, 0.3333f,
                            0.5f,    0.6666f, 1.0f,    1.5f,   2.0f,    3.0f,  4.0f,
                            6.0f,    8.0f,    12.0f,   16.0f,  24.0f,   30.0f};
// Scales this close (relative) to a step stand on it: the scale rule's four decimals move a step
// by up to 0.0001 (0.12 % of 0.0833), and the steps lie 20 % or more apart.
constexpr float kOnStep = 0.005f;
} // namespace

const float* TpPanZoomScale::zoomSteps(int& count)
{
    count = static_cast<int>(std::size(kZoomSteps));
    return kZoomSteps;
}

float TpPanZoomScale::steppedScale(float scale, int notches)
{
    clampScale(scale);
    const int count = static_cast<int>(std::size(kZoomSteps));
    for (; notches > 0; --notches) {
        int i = 0;
        while (i < count && kZoomSteps[i] <= scale * (1.0f + kOnStep))
            ++i;
        scale = kZoomSteps[i < count ? i : count - 1];
    }
    for (; notches < 0; ++notches) {
        int i = count - 1;
        while (i >= 0 && kZoomSteps[i] >= scale * (1.0f - kOnStep))
            --i;
        scale = kZoomSteps[i >= 0 ? i : 0];
    }
    clampScale(scale);
    return scale;
}
