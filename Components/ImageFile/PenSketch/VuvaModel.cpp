/*
 * Works out how binding rectangles grow, and words the refusal for a sketch that passes a limit.
 */
#include "VuvaModel.h"

namespace Vuva {

void growRectangle(BindingRectangle& rectangle, const Point& low, const Point& high)
{
    const Point& min = rectangle.minCorner.value;
    // A corner that does not move keeps the pressure, tilt and time it already had.
    if (min.x.value > low.x.value || min.y.value > low.y.value)
        rectangle.minCorner.Set(
            Point(std::min(min.x.value, low.x.value), std::min(min.y.value, low.y.value), 0, 0, 0, 0, 0));
    const Point& max = rectangle.maxCorner.value;
    if (high.x.value > max.x.value || high.y.value > max.y.value)
        rectangle.maxCorner.Set(
            Point(std::max(max.x.value, high.x.value), std::max(max.y.value, high.y.value), 0, 0, 0, 0, 0));
}

std::string SketchLimits::sLimitCause(std::size_t limit, const char* what)
{
    // Grouped by threes, as the limits are written ("1,000,000").
    const std::string plain = std::to_string(limit);
    std::string digits;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // A comma goes in where a multiple of three digits is left: 1000000 gets one at i = 1 and
        // at i = 4.
        if (i > 0 && (plain.size() - i) % 3 == 0)
            digits += ',';
        digits += plain[i];
    }
    return "it holds more than " + digits + " " + what + ", the most a pen sketch may hold";
}

} // namespace Vuva

