#pragma once
// Which clickable spot of a picture lies under a point: circular and rectangular hot spots, each
// with an id its owner chose, searched in the order added; among the spots that hold the point
// the one whose centre is nearest wins, the first added on a tie. A plain value, main thread.

#include <cstdint>
#include <vector>

struct awHotSpot {
    // A circle of centre (x, y); a point on the circle is inside.
    awHotSpot(std::uint32_t id, int x, int y, unsigned radius);
    // A rectangle from its first corner (smallest x and y); its first row and column are outside.
    awHotSpot(std::uint32_t id, int x, int y, int width, int height);
    awHotSpot() = default;

    int x = 0, y = 0;
    int width = 0, height = 0;
    std::uint64_t squaredRadius = 0; // circle only
    bool circular = true;
    std::uint32_t id = 0;
};

class awHotRegion {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    awHotRegion() = default;
    virtual ~awHotRegion();

    void addHotSpot(std::uint32_t id, int x, int y, unsigned radius);
    void addHotSpot(std::uint32_t id, int x, int y, int width, int height);
    // The id of the chosen spot; kNone (all bits set, -1 as int) when no spot holds the point.
    std::uint32_t whichHotSpot(int x, int y) const;
    void reset() { m_spots.clear(); }
    const std::vector<awHotSpot>& spots() const { return m_spots; }

private:
    std::vector<awHotSpot> m_spots;
};
