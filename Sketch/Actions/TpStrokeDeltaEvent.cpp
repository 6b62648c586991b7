/*
 * Stores a compact pen sample and moves its four 16-bit fields through a dictionary. Pressure is
 * converted to an integer once, in the constructor, and is saved and loaded in that form, so a
 * round trip adds no further rounding.
 */
#include "TpStrokeDeltaEvent.h"

#include "TpEventKeys.h"
#include "TpStrokePointEvent.h"
#include "awDebugOutput.h"
#include "awDictionary.h"
#include "awNumberValue.h"

TpStrokeDeltaEvent::TpStrokeDeltaEvent(short dx, short dy, float pressure, unsigned short dt)
    : m_dx(dx), m_dy(dy), m_pressure(TpStrokePointEvent::sPressure(pressure)), m_dt(dt)
{
}

// No time stamp is written, since the sample knows only its distance in time from the one before.
awDictionary* TpStrokeDeltaEvent::properties()
{
    auto* d = new awDictionary;
    d->retain();
    d->setValueForKey(TpEventKeys::dx(), new awNumberValue(static_cast<short>(m_dx)));
    d->setValueForKey(TpEventKeys::dy(), new awNumberValue(static_cast<short>(m_dy)));
    d->setValueForKey(TpEventKeys::pressure(), new awNumberValue(static_cast<unsigned short>(m_pressure)));
    d->setValueForKey(TpEventKeys::dt(), new awNumberValue(static_cast<unsigned short>(m_dt)));
    return d;
}

// A null dictionary or a missing key leaves the fields as they are.
void TpStrokeDeltaEvent::setProperties(awDictionary* properties)
{
    if (!properties)
        return;
    if (awNumberValue* v = properties->numberValueForKey(TpEventKeys::dx()))
        m_dx = v->shortValue();
    if (awNumberValue* v = properties->numberValueForKey(TpEventKeys::dy()))
        m_dy = v->shortValue();
    if (awNumberValue* v = properties->numberValueForKey(TpEventKeys::pressure()))
        m_pressure = v->unsignedShortValue();
    if (awNumberValue* v = properties->numberValueForKey(TpEventKeys::dt()))
        m_dt = v->unsignedShortValue();
}

// Pressure is printed as a fraction again: 32768 / 65535.0 shows as 0.500008.
void TpStrokeDeltaEvent::describe(awDebugTools::awDebugOutput& out)
{
    if (out.isEnabled())
        out.printf("\tTpStrokeDeltaEvent{ dx=%d, dy=%d, pressure=%f dt=%d}\n", m_dx, m_dy, m_pressure / 65535.0, m_dt);
}
