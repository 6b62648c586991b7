#pragma once
// The base of the application's recorded input events; it adds nothing to awActionEvent and
// marks the events that the application's event factory (TpEventFactory) can rebuild.

#include "awActionEvent.h"

class TpActionEvent : public awActionEvent {
public:
    ~TpActionEvent() override;
};
