#pragma once

#include <cstdint>

// A point in integer pixels, kept in point preferences (window and palette positions).
struct awPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const awPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const awPoint& o) const { return !(*this == o); }
};
