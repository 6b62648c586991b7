#pragma once
// Polygon clipping against axis-parallel boundaries as a pipeline of stages, each cutting away the
// side of one boundary and passing what is left to the next; the last stage appends to a vector.
// Feed every vertex of a closed polygon to the first stage, then close the pipeline by calling
// close() on each stage from the first to the last (each feeds itself its first vertex again, so
// the closing edge is cut too). The stages live on the stack: no allocation but the output's.

#include "ilTile.h"

#include "awVector.h"

#include <functional>

namespace PCore {

using ClipPoint = ilXYobj<ilXYstruct<float>, float>;

// x = value; inside by Compare(x, value) (less_equal: at most the boundary).
template <class Compare>
struct BoundaryVert {
    static bool inside(const ClipPoint& p, float value) { return Compare()(p.x, value); }
    static ClipPoint intersect(const ClipPoint& p, const ClipPoint& v, float b)
    {
        return ClipPoint(b, p.y + (b - p.x) * (v.y - p.y) / (v.x - p.x));
    }
};

// y = value.
template <class Compare>
struct BoundaryHorz {
    static bool inside(const ClipPoint& p, float value) { return Compare()(p.y, value); }
    static ClipPoint intersect(const ClipPoint& p, const ClipPoint& v, float b)
    {
        return ClipPoint(p.x + (b - p.y) * (v.x - p.x) / (v.y - p.y), b);
    }
};

// The last stage.
class PolygonOutput {
public:
    explicit PolygonOutput(aw::vector<ClipPoint>* out) : m_out(out) {}
    void HandleVertex(const ClipPoint& v) { m_out->push_back(v); }
    void close() {}

private:
    aw::vector<ClipPoint>* m_out;
};

template <class Boundary, class Next>
class PolygonClipper {
public:
    PolygonClipper(float boundary, Next* next) : m_boundary(boundary), m_next(next) {}

    void HandleVertex(const ClipPoint& v)
    {
        const bool in = Boundary::inside(v, m_boundary);
        if (m_firstPending) {
            m_first = v;
            m_firstPending = false;
        } else if (in) {
            if (!m_previousInside)
                m_next->HandleVertex(Boundary::intersect(m_previous, v, m_boundary));
            m_next->HandleVertex(v);
        } else if (m_previousInside) {
            m_next->HandleVertex(Boundary::intersect(m_previous, v, m_boundary));
        }
        m_previous = v;
        m_previousInside = in;
    }
    // Feeds the stored first vertex (nothing when no vertex came), then closes the next stage.
    void close()
    {
        if (!m_firstPending)
            HandleVertex(m_first);
        m_next->close();
    }

private:
    float m_boundary;
    Next* m_next;
    bool m_firstPending = true;
    ClipPoint m_first;
    ClipPoint m_previous;
    bool m_previousInside = false;
};

// Clips the closed polygon to 0 <= x <= width, 0 <= y <= height (stages x <= w, y <= h, x >= 0,
// y >= 0), replacing out's contents.
void clipToRectangle(const ClipPoint* polygon, int count, float width, float height, aw::vector<ClipPoint>& out);

} // namespace PCore
