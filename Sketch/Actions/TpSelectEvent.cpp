/*
 * Writes the event's type and position to the debug output, and only when that output is enabled.
 */
#include "TpSelectEvent.h"

#include "awDebugOutput.h"

void TpSelectEvent::describe(awDebugTools::awDebugOutput& out)
{
    if (out.isEnabled())
        out.printf("\tTpSelectEvent(TpSimpleFloatEvent) {char TpSimpleFloatEvent::type = %d, float "
                   "TpSimpleFloatEvent::x = %f, float TpSimpleFloatEvent::y = %f}\n",
                   m_type, m_x, m_y);
}
