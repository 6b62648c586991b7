/*
 * Converts between compass points, polar and cartesian coordinates. Angle and distance are the
 * stored form, and getPosition() derives x and y from them at each call. The compass number is
 * kept apart from the angle: setPosition() leaves it alone, so a moved item is still found at its
 * compass point, while setRadial() resets it to free.
 */
#include "awMarkPosition.h"

#include <cmath>
#include <numbers>

float awMarkPosition::compassAngle(int compass)
{
    if (compass == awMark::kDownCompass)
        return static_cast<float>(-std::numbers::pi / 2.0);
    if (compass < 0 || compass > 15)
        return 0.0f;
    // Computed in float and compared in double: compass 8 lands just above pi and so becomes
    // -pi, which selection treats as the same direction.
    float angle = static_cast<float>(compass) * (2.0f * std::numbers::pi_v<float> / 16.0f);
    // Brings the points past west into the atan2 range: compass 12 gives 4.71, which becomes
    // -1.57, straight down.
    if (static_cast<double>(angle) > std::numbers::pi)
        angle = static_cast<float>(static_cast<double>(angle) - 2.0 * std::numbers::pi);
    return angle;
}

awMarkPosition::awMarkPosition(int compass, float distance)
    : m_angle(compassAngle(compass)), m_distance(distance), m_compass(compass)
{
}

awMarkPosition::awMarkPosition(float x, float y) { setPosition(x, y); }

void awMarkPosition::setPosition(float x, float y)
{
    m_angle = std::atan2(y, x);
    m_distance = std::sqrt(x * x + y * y);
}

void awMarkPosition::setRadial(float angle, float distance)
{
    m_angle = angle;
    m_distance = distance;
    m_compass = awMark::kFreeCompass;
}

void awMarkPosition::getPosition(float& x, float& y) const
{
    x = m_distance * std::cos(m_angle);
    y = m_distance * std::sin(m_angle);
}

void awMarkPosition::getRadial(float& angle, float& distance) const
{
    angle = m_angle;
    distance = m_distance;
}

bool awMarkPosition::isDiagonal() const
{
    return !(m_compass == 0 || m_compass == 4 || m_compass == 8 || m_compass == 12);
}
