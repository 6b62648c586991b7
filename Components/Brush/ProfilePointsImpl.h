#pragma once
// The control points shared by the spline and the piecewise linear brush profiles: a count and
// up to 60 (x, y) pairs. Included only inside this folder.

#include <algorithm>
#include <cstdint>

struct ProfilePointsImpl {
    static constexpr int kCapacity = 60;

    std::int32_t count = 0;
    float xy[2 * kCapacity] = {};

    // Copies n points from xy (x0, y0, x1, y1, ...); a count below 0 keeps none, one above the
    // capacity keeps the first 60.
    ProfilePointsImpl(int n, const float* points)
    {
        count = points ? std::clamp(n, 0, kCapacity) : 0;
        std::copy(points, points + 2 * count, xy);
    }

    float x(int i) const { return xy[2 * i]; }
    float y(int i) const { return xy[2 * i + 1]; }

    // Equal counts and every point's x and y equal (NaN counts as different).
    bool operator==(const ProfilePointsImpl& other) const
    {
        if (count != other.count)
            return false;
        for (int i = 0; i < 2 * count; ++i)
            if (!(xy[i] == other.xy[i]))
                return false;
        return true;
    }
};
