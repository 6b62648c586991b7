#pragma once
// Straight segments between the pen samples. In continuous mode the distance left over at the
// end of one segment counts towards the first position on the next, so that dabs keep their
// spacing round corners; otherwise each new segment starts at the last position handed out.

#include "Interpolate2D.h"

#include <cstdint>

class FltInterpolate2D : public Interpolate2D {
public:
    explicit FltInterpolate2D(bool continuous);

    void add_point(const Point& p) override;
    // The first call hands out the segment's start; then steps of distance (the carry of a
    // corner first) while the segment holds them. t = 1 - remaining / length.
    bool interpolate(float distance, Point& out, float* t) override;
    // The start first (t = 0), then the segment's end once (t = 1).
    bool interpolate(Point& out, float* t) override;
    bool dir(float& dx, float& dy) override;

    int inputCount() const { return m_count; }
    float remaining() const { return m_remaining; }

private:
    std::int32_t m_count = 0;
    float m_startX = 0, m_startY = 0;
    float m_endX = 0, m_endY = 0;
    float m_curX = 0, m_curY = 0;
    float m_length = 0;
    float m_invLength = 0;
    float m_remaining = 0;
    float m_dirX = 0, m_dirY = 0;
    float m_carry = 0;
    bool m_first = true;
    bool m_continuous;
};
