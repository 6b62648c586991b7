/*
 * Deletes a value at the release that finds no second reference.
 */
#include "awValue.h"

awValue::~awValue() = default;

void awValue::release()
{
    if (m_refCount < 2) {
        delete this;
        return;
    }
    --m_refCount;
}
