/*
 * Appends values to a vector, taking a reference on non-null ones, and hands them back as borrowed
 * pointers.
 */
#include "awArray.h"

#include "awNumberValue.h"

awArray::~awArray()
{
    for (awValue* value : m_values)
        if (value)
            value->release();
}

void awArray::addValue(awValue* value)
{
    // Growing first lets a failed allocation throw before the retain, so no reference is leaked.
    m_values.reserve(m_values.size() + 1);
    if (value)
        value->retain();
    m_values.push_back(value);
}

awValue* awArray::valueAtIndex(unsigned i) const
{
    return i < m_values.size() ? m_values[i] : nullptr;
}

awNumberValue* awArray::numberValueAtIndex(unsigned i) const
{
    return dynamic_cast<awNumberValue*>(valueAtIndex(i));
}

awString::IString awArray::stringValue() const
{
    awString::IString text;
    text.format("awArray %p {%d entries}", static_cast<const void*>(this), static_cast<int>(m_values.size()));
    return text;
}
