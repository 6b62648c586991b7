#pragma once
// The pen samples of one brush stroke: position and, unless left out, radius, opacity, squish
// and angle, with marks on the first and last sample. A stroke implementation walks it and
// turns it into dabs (StampStrokeImpl).

#include "PaintList.h"
#include "ilTile.h"

#include <cstdint>

struct StrokePoint {
    // Which values a sample gives.
    enum Which : std::uint32_t {
        eRadius = 1,
        eOpacity = 2,
        eSquish = 4,
        eAngle = 8,
    };
    // 1 on a stroke's first sample, 2 on its last (compared in the low 16 bits).
    enum Mark : std::int32_t {
        eMarkNone = 0,
        eMarkFirst = 1,
        eMarkLast = 2,
    };

    float x = 0.0f, y = 0.0f; // in the layer's pixels
    float radius = 0.0f;
    float opacity = 0.0f;
    float squish = 0.0f;
    float angle = 0.0f; // degrees
    std::uint32_t which = 0;
    std::int32_t mark = eMarkNone;

    bool has(Which w) const { return (which & w) != 0; }
    int markKind() const { return mark & 0xFFFF; }
};

class Stroke {
public:
    // Room for this many samples from the start (more after the list's growth rule).
    static constexpr int kInitialRoom = 500;
    using Point = ilXYobj<ilXYstruct<float>, float>;

    // Empty, every value left out of the samples until the omit flags are cleared.
    Stroke();
    virtual ~Stroke() = default;
    Stroke(const Stroke&) = delete;
    Stroke& operator=(const Stroke&) = delete;

    // The next sample added is marked first.
    void BeginStroke() { m_beginPending = true; }
    // Appends a sample at p with the values not left out. 1.
    int add_point(const Point& p, float radius, float opacity, float squish, float angle);
    // Marks the last sample (when there is one) as the last.
    void EndStroke();

    int count() const { return m_points.getCount(); }
    const StrokePoint& point(int i) const { return m_points[i]; }
    const PaintList<StrokePoint>& points() const { return m_points; }

    // Which values the samples that follow leave out (a brush stroke gives all four).
    void setOmitted(bool radius, bool opacity, bool squish, bool angle)
    {
        m_omitRadius = radius;
        m_omitOpacity = opacity;
        m_omitSquish = squish;
        m_omitAngle = angle;
    }
    bool omitsRadius() const { return m_omitRadius; }
    bool omitsOpacity() const { return m_omitOpacity; }
    bool omitsSquish() const { return m_omitSquish; }
    bool omitsAngle() const { return m_omitAngle; }

private:
    PaintList<StrokePoint> m_points;
    bool m_omitRadius = true;
    bool m_omitOpacity = true;
    bool m_omitSquish = true;
    bool m_omitAngle = true;
    bool m_beginPending = false;
};
