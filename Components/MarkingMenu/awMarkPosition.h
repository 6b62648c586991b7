#pragma once
// A point of a marking menu in polar form around the menu centre, y up. Compass points 0 to 15
// run counter-clockwise from east (4 north, 8 west, 12 south); 17 is straight down and 18 a
// free position on no compass point. Plain value type.

namespace awMark {
constexpr int kFreeCompass = 18;
constexpr int kDownCompass = 17;
}  // namespace awMark

class awMarkPosition {
public:
    awMarkPosition() = default;                      // angle 0, distance 0, free
    awMarkPosition(int compass, float distance);     // compass stored as given
    awMarkPosition(float x, float y);                // free position at the cartesian point

    void setPosition(float x, float y);              // keeps the compass
    void setRadial(float angle, float distance);     // radians; makes the position free
    void getPosition(float& x, float& y) const;
    void getRadial(float& angle, float& distance) const;

    float angle() const { return m_angle; }          // radians, atan2 convention
    float distance() const { return m_distance; }
    int compass() const { return m_compass; }
    // Everything but east, north, west and south; 13 and above (17 and 18 too) count as diagonal.
    bool isDiagonal() const;

    // The angle of a compass point in single precision; compass 8 gives -pi, not pi.
    static float compassAngle(int compass);

private:
    float m_angle = 0.0f;
    float m_distance = 0.0f;
    int m_compass = awMark::kFreeCompass;
};
