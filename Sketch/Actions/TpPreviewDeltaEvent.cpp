/*
 * Converts a hover delta to and from its property dictionary and prints it for debugging.
 */
#include "TpPreviewDeltaEvent.h"

#include "TpEventKeys.h"
#include "awDebugOutput.h"
#include "awDictionary.h"
#include "awNumberValue.h"

awDictionary* TpPreviewDeltaEvent::properties()
{
    auto* d = new awDictionary;
    // The dictionary is returned with this reference still held.
    d->retain();
    d->setValueForKey(TpEventKeys::dx(), new awNumberValue(static_cast<short>(dx)));
    d->setValueForKey(TpEventKeys::dy(), new awNumberValue(static_cast<short>(dy)));
    d->setValueForKey(TpEventKeys::dt(), new awNumberValue(static_cast<unsigned short>(dt)));
    return d;
}

void TpPreviewDeltaEvent::setProperties(awDictionary* properties)
{
    if (!properties)
        return;
    // Each key is read on its own; a missing one leaves its field unchanged.
    if (awNumberValue* v = properties->numberValueForKey(TpEventKeys::dx()))
        dx = v->shortValue();
    if (awNumberValue* v = properties->numberValueForKey(TpEventKeys::dy()))
        dy = v->shortValue();
    if (awNumberValue* v = properties->numberValueForKey(TpEventKeys::dt()))
        dt = v->unsignedShortValue();
}

void TpPreviewDeltaEvent::describe(awDebugTools::awDebugOutput& out)
{
    // dt is in milliseconds and printed in seconds, so 250 shows as 0.250000; dx and dy are
    // printed raw, 256 being one pixel.
    if (out.isEnabled())
        out.printf("\tTpPreviewDeltaEvent{ dx=%d, dy=%d, dt=%f}\n", dx, dy, dt / 1000.0);
}
