#include "VuvaModel.h"

namespace Vuva {

void growRectangle(BindingRectangle& rectangle, const Point& low, const Point& high)
{
    const Point& min = rectangle.minCorner.value;
    if (min.x.value > low.x.value || min.y.value > low.y.value)
        rectangle.minCorner.Set(
            Point(std::min(min.x.value, low.x.value), std::min(min.y.value, low.y.value), 0, 0, 0, 0, 0));
    const Point& max = rectangle.maxCorner.value;
    if (high.x.value > max.x.value || high.y.value > max.y.value)
        rectangle.maxCorner.Set(
            Point(std::max(max.x.value, high.x.value), std::max(max.y.value, high.y.value), 0, 0, 0, 0, 0));
}

} // namespace Vuva

