/*
 * Carries one scroll-bar message and turns it into a dictionary of numbers and back. properties
 * and setProperties share the same key functions, so what one writes the other finds. Changing a
 * key's text changes it for both, but recordings written under the old text would no longer fill
 * that field.
 */
#include "TpScrollEvent.h"

#include "TpEventKeys.h"
#include "awDebugOutput.h"
#include "awDictionary.h"
#include "awNumberValue.h"

namespace {
// A function-local static is built at first use, so the key does not depend on the order in which
// other statics are initialised.
const awString::IString& orientationKey()
{
    static const awString::IString key(L"orientation");
    return key;
}
const awString::IString& hitPartKey()
{
    static const awString::IString key(L"hitPart");
    return key;
}
const awString::IString& positionKey()
{
    static const awString::IString key(L"position");
    return key;
}
} // namespace

void TpScrollEvent::describe(awDebugTools::awDebugOutput& out)
{
    if (out.isEnabled())
        out.printf("\tTpScrollEvent{int orientation = %d, int hitPart = %d, float position = %f}\n", m_orientation,
                   m_hitPart, m_position);
}

awDictionary* TpScrollEvent::properties()
{
    auto* properties = new awDictionary;
    // The retain made here is still held on return, so it passes to the caller.
    properties->retain();
    properties->setValueForKey(orientationKey(), new awNumberValue(static_cast<int>(m_orientation)));
    properties->setValueForKey(hitPartKey(), new awNumberValue(static_cast<int>(m_hitPart)));
    properties->setValueForKey(positionKey(), new awNumberValue(m_position));
    properties->setValueForKey(TpEventKeys::timeStamp(), new awNumberValue(m_timeStamp));
    return properties;
}

void TpScrollEvent::setProperties(awDictionary* properties)
{
    if (awNumberValue* orientation = properties->numberValueForKey(orientationKey()))
        m_orientation = orientation->intValue();
    if (awNumberValue* hitPart = properties->numberValueForKey(hitPartKey()))
        m_hitPart = hitPart->intValue();
    if (awNumberValue* position = properties->numberValueForKey(positionKey()))
        m_position = position->floatValue();
    if (awNumberValue* timeStamp = properties->numberValueForKey(TpEventKeys::timeStamp()))
        setTimeStamp(timeStamp->doubleValue());
}
