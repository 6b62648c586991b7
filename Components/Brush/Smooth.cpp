/*
 * Advances a position toward each target by adding acceleration into velocity and velocity into
 * position.
 */
#include "Smooth.h"

Smooth::Smooth(float a, float b) : m_gain(a != 0.0f ? 1.0f / a : 0.0f), m_damping(b) {}

void Smooth::smooth(float x, int& n, float* out)
{
    if (!m_started || n <= 0 || !out) {
        m_position = x;
        m_started = 1;
        n = 0;
        return;
    }
    const float wanted = ((x - m_position) * m_gain + m_velocity) * (1.0f - m_damping);
    const float steps = static_cast<float>(n);
    // Over n steps velocity gains n * m_acceleration + c * n(n + 1) / 2; n = 6 divides by 21.
    const float c = (wanted - m_velocity - steps * m_acceleration) / (steps * (steps + 1.0f) / 2.0f);
    for (int i = 0; i < n; ++i) {
        m_acceleration += c;
        m_velocity += m_acceleration;
        m_position += m_velocity;
        out[i] = m_position;
    }
}
