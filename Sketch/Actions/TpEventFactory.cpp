/*
 * Turns a stored event code into a new event through a table of codes and creator functions.
 * createEvent walks the table and calls the matching creator, and sInstall registers the single
 * factory with the base class.
 */
#include "TpEventFactory.h"

#include "TpPreviewDeltaEvent.h"
#include "TpPreviewPointEvent.h"
#include "TpScrollEvent.h"
#include "TpSelectEvent.h"
#include "TpSimpleFloatEvent.h"
#include "TpStrokeDeltaEvent.h"
#include "TpStrokeDownEvent.h"
#include "TpStrokePointEvent.h"
#include "TpStrokeUpEvent.h"

namespace {

// Gives each event class a plain function of one signature, so the table can hold its address; the
// class needs a default constructor.
template <class Event>
awActionEvent* makeEvent()
{
    return new Event;
}

struct EventEntry {
    std::uint16_t code;
    awActionEvent* (*create)();
};

// Every event a recording can hold, by the code stored with it. New event classes add a row;
// a code, once written into recordings, keeps its class.
const EventEntry s_eventTable[] = {
    {TpScrollEvent::kCode, &makeEvent<TpScrollEvent>},             // 1
    {TpSelectEvent::kCode, &makeEvent<TpSelectEvent>},             // 3
    {TpSimpleFloatEvent::kCode, &makeEvent<TpSimpleFloatEvent>},   // 22
    {TpStrokeDeltaEvent::kCode, &makeEvent<TpStrokeDeltaEvent>},   // 28
    {TpStrokePointEvent::kCode, &makeEvent<TpStrokePointEvent>},   // 29
    {TpPreviewDeltaEvent::kCode, &makeEvent<TpPreviewDeltaEvent>}, // 30
    {TpPreviewPointEvent::kCode, &makeEvent<TpPreviewPointEvent>}, // 31
    {TpStrokeDownEvent::kCode, &makeEvent<TpStrokeDownEvent>},     // 37
    {TpStrokeUpEvent::kCode, &makeEvent<TpStrokeUpEvent>},         // 38
};

} // namespace

awActionEvent* TpEventFactory::createEvent(std::uint16_t code)
{
    // The first match wins, so a code must appear once. Code 3 matches the second row; code 2
    // passes all nine rows and gives null.
    for (const EventEntry& entry : s_eventTable)
        if (entry.code == code)
            return entry.create();
    return nullptr;
}

TpEventFactory* TpEventFactory::instance()
{
    static TpEventFactory factory;
    return &factory;
}

void TpEventFactory::sInstall() { awEventFactory::sInstall(instance()); }
