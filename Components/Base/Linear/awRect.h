#pragma once

#include <cstdint>

// A rectangle in integer pixels: its corner and its size. Kept in rect preferences as
// "x,y,width,height".
struct awRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const awRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const awRect& o) const { return !(*this == o); }
};
