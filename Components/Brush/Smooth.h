#pragma once
// A one-dimensional smoothing filter: each target value x produces n positions that approach it
// with a damped velocity, the acceleration growing evenly over the n steps so that the velocity
// reaches its wanted value ((x - position) / a + velocity) * (1 - b) at the last one.

#include <cstdint>

class Smooth {
public:
    // a: the response time in steps (gain 1 / a; 0 gives no pull); b: the damping, 0 to 1.
    Smooth(float a, float b);

    // Feeds the target x and writes n smoothed positions into out; n becomes the number
    // written. The first call (or n <= 0) only takes x as the position and writes none.
    void smooth(float x, int& n, float* out);

    float position() const { return m_position; }
    float velocity() const { return m_velocity; }
    bool started() const { return m_started != 0; }

private:
    float m_gain;
    float m_damping;
    float m_velocity = 0.0f;
    float m_acceleration = 0.0f;
    float m_position = 0.0f;
    std::int32_t m_started = 0;
};
