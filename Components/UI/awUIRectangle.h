#pragma once
// The toolkit's rectangle: origin and size in doubles (points, y upwards). The far edges lie
// outside: a rectangle contains its origin but not x + width or y + height. Empty means both
// sides below awLinear::epsilonTol, so a line of width 0 is not empty.

#include "awLinearVector.h"

namespace awUI {

class DumpFile;

// Half away from zero: 2.5 gives 3, -2.5 gives -3, 0.49 gives 0.
int round(double v);

class Rectangle {
public:
    Rectangle() = default;
    Rectangle(awLinear::Point2 const& origin, awLinear::Tuple2 const& size) : m_origin(origin), m_size(size) {}
    Rectangle(double x, double y, double width, double height) : m_origin(x, y), m_size(width, height) {}
    Rectangle(Rectangle const&) = default;
    Rectangle& operator=(Rectangle const&) = default;
    virtual ~Rectangle() = default;

    void set(awLinear::Point2 const& origin, awLinear::Tuple2 const& size)
    {
        m_origin = origin;
        m_size = size;
    }
    void set(double x, double y, double width, double height)
    {
        m_origin = awLinear::Point2(x, y);
        m_size = awLinear::Tuple2(width, height);
    }
    double x() const { return m_origin.x; }
    double y() const { return m_origin.y; }
    double width() const { return m_size.x; }
    double height() const { return m_size.y; }
    awLinear::Point2& getOrigin() { return m_origin; }
    awLinear::Point2 const& getOrigin() const { return m_origin; }
    awLinear::Tuple2& getSize() { return m_size; }
    awLinear::Tuple2 const& getSize() const { return m_size; }

    bool operator==(Rectangle const& o) const { return m_origin == o.m_origin && m_size == o.m_size; }
    bool operator!=(Rectangle const& o) const { return !(*this == o); }

    bool isEmpty() const;
    // x <= px < x + width and y <= py < y + height.
    bool contains(awLinear::Point2 const& p) const;
    // Both the other's origin and its far corner by the point rule: an equal rectangle is not
    // contained.
    bool contains(Rectangle const& other) const;
    // The overlap into out; false (out untouched) when they do not overlap, and false too when
    // the overlap has both sides below the tolerance.
    bool intersect(Rectangle const& other, Rectangle& out) const;
    // The bounding box of both (empty ones included) into out; false when it is empty.
    bool unionRect(Rectangle const& other, Rectangle& out) const;

    void dump(DumpFile& file, int level, char const* name) const;

private:
    awLinear::Point2 m_origin;
    awLinear::Tuple2 m_size;
};

} // namespace awUI
