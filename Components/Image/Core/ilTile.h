#pragma once
// Integer boxes, sizes and small points of the image library. Every coordinate is a signed
// 32-bit pixel position; images are three-dimensional, z being 0 with depth 1 in practice.

#include <algorithm>
#include <cstdint>

// An integer box: origin (x, y, z) and extent (nx, ny, nz). Any extent of 0 or less makes it
// empty; the intersection constructor may leave negative extents on purpose.
struct ilTile {
    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t nx = 0, ny = 0, nz = 0;

    constexpr ilTile() = default;
    constexpr ilTile(std::int32_t x_, std::int32_t y_, std::int32_t z_, std::int32_t nx_, std::int32_t ny_,
                     std::int32_t nz_)
        : x(x_), y(y_), z(z_), nx(nx_), ny(ny_), nz(nz_)
    {
    }
    // Intersection: per axis the larger origin and the smaller end, minus that origin. The
    // extent is not clamped at 0, so callers can see by how much two boxes miss each other.
    // Ends are taken in 64 bits and an extent beyond the int range is cut to it, so boxes
    // reaching past the coordinate limits intersect without overflow.
    constexpr ilTile(const ilTile& a, const ilTile& b)
        : x(std::max(a.x, b.x)), y(std::max(a.y, b.y)), z(std::max(a.z, b.z)),
          nx(sExtent(a.x, a.nx, b.x, b.nx)), ny(sExtent(a.y, a.ny, b.y, b.ny)), nz(sExtent(a.z, a.nz, b.z, b.nz))
    {
    }
    constexpr ilTile(const ilTile&) = default;
    constexpr ilTile& operator=(const ilTile&) = default;

    constexpr bool empty() const { return nx <= 0 || ny <= 0 || nz <= 0; }
    // True when every pixel of t lies inside this box (an empty t is inside any box).
    constexpr bool contains(const ilTile& t) const
    {
        return t.empty() ||
               (t.x >= x && t.y >= y && t.z >= z && std::int64_t(t.x) + t.nx <= std::int64_t(x) + nx &&
                std::int64_t(t.y) + t.ny <= std::int64_t(y) + ny && std::int64_t(t.z) + t.nz <= std::int64_t(z) + nz);
    }
    constexpr bool operator==(const ilTile&) const = default;

private:
    static constexpr std::int32_t sExtent(std::int32_t ao, std::int32_t an, std::int32_t bo, std::int32_t bn)
    {
        const std::int64_t n = std::min(std::int64_t(ao) + an, std::int64_t(bo) + bn) - std::max(ao, bo);
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, INT32_MIN, INT32_MAX));
    }
};

// The extent of an image (x, y, z) and its channel count c.
struct ilSize {
    std::int32_t x = 0, y = 0, z = 0, c = 0;

    constexpr ilSize() = default;
    constexpr ilSize(std::int32_t x_, std::int32_t y_, std::int32_t z_, std::int32_t c_) : x(x_), y(y_), z(z_), c(c_) {}
    constexpr bool operator==(const ilSize&) const = default;
};

template <class T>
struct ilXYstruct {
    T x{}, y{};
    constexpr bool operator==(const ilXYstruct&) const = default;
};

// A point of two T, x and y, over its plain record S (ilXYstruct<T>): the points that engine
// calls take and hand back (dab positions, pivots, overlay positions). It converts to S and back.
template <class S, class T>
struct ilXYobj : S {
    constexpr ilXYobj() = default;
    constexpr ilXYobj(T x_, T y_) : S{x_, y_} {}
    constexpr ilXYobj(const S& s) : S(s) {}
    constexpr bool operator==(const ilXYobj&) const = default;
};

// The position of a page: x, y, z and its first channel c.
template <class T>
struct ilXYZCstruct {
    T x{}, y{}, z{}, c{};
    constexpr bool operator==(const ilXYZCstruct&) const = default;
};
