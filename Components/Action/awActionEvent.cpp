/*
 * Defines the virtual destructor through which owners delete events of derived types.
 */
#include "awActionEvent.h"

awActionEvent::~awActionEvent() = default;
