#include "TpActionEvent.h"

// Defines the destructor outside the class, as its one non-inline member.
TpActionEvent::~TpActionEvent() = default;
