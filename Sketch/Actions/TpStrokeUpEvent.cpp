/*
 * Saves, restores and prints the pen-up sample. Position and time are floats throughout, so unlike
 * a stroke point nothing is quantised to 1/256 px or whole milliseconds.
 */
#include "TpStrokeUpEvent.h"

#include "TpEventKeys.h"
#include "awDebugOutput.h"
#include "awDictionary.h"
#include "awNumberValue.h"

awDictionary* TpStrokeUpEvent::properties()
{
    auto* d = new awDictionary;
    d->retain();
    d->setValueForKey(TpEventKeys::x(), new awNumberValue(m_x));
    d->setValueForKey(TpEventKeys::y(), new awNumberValue(m_y));
    d->setValueForKey(TpEventKeys::timeStamp(), new awNumberValue(timeStamp()));
    return d;
}

// Absent keys keep the current values. The time was widened from float when written, so narrowing
// it in setTimeStamp loses nothing.
void TpStrokeUpEvent::setProperties(awDictionary* properties)
{
    if (!properties)
        return;
    if (awNumberValue* v = properties->numberValueForKey(TpEventKeys::x()))
        m_x = v->floatValue();
    if (awNumberValue* v = properties->numberValueForKey(TpEventKeys::y()))
        m_y = v->floatValue();
    if (awNumberValue* v = properties->numberValueForKey(TpEventKeys::timeStamp()))
        setTimeStamp(v->doubleValue());
}

void TpStrokeUpEvent::describe(awDebugTools::awDebugOutput& out)
{
    if (out.isEnabled())
        out.printf("\tStroke Up{ x=%f, y=%f, time=%f }\n", m_x, m_y, m_timeStamp);
}
