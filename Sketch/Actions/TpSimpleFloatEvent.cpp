/*
 * Writes a drag step's type and point to a dictionary, reads them back, and prints them for
 * debugging. Writer and reader use the same key functions, so the names cannot drift apart.
 */
#include "TpSimpleFloatEvent.h"

#include "TpEventKeys.h"
#include "awDebugOutput.h"
#include "awDictionary.h"
#include "awNumberValue.h"

namespace {
// The key is built once, on first use, and then shared by reference.
const awString::IString& typeKey()
{
    static const awString::IString key(L"type");
    return key;
}
} // namespace

void TpSimpleFloatEvent::describe(awDebugTools::awDebugOutput& out)
{
    if (out.isEnabled())
        out.printf("\tTpSimpleFloatEvent{char type = %d, float x = %f, float y = %f}\n", m_type, m_x, m_y);
}

awDictionary* TpSimpleFloatEvent::properties()
{
    auto* properties = new awDictionary;
    // The caller receives the dictionary with this reference already taken.
    properties->retain();
    // Signed, so that a code keeps its sign in the file (the stored type is 8-bit signed).
    properties->setValueForKey(typeKey(), new awNumberValue(static_cast<int>(m_type)));
    properties->setValueForKey(TpEventKeys::x(), new awNumberValue(m_x));
    properties->setValueForKey(TpEventKeys::y(), new awNumberValue(m_y));
    return properties;
}

// properties must not be null, as it is used without a test.
void TpSimpleFloatEvent::setProperties(awDictionary* properties)
{
    if (awNumberValue* type = properties->numberValueForKey(typeKey()))
        m_type = type->charValue();
    if (awNumberValue* x = properties->numberValueForKey(TpEventKeys::x()))
        m_x = x->floatValue();
    if (awNumberValue* y = properties->numberValueForKey(TpEventKeys::y()))
        m_y = y->floatValue();
}
