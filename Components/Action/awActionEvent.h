#pragma once
// One recorded input event of a persistent action (a pen sample, a drag step). An event knows
// its 16-bit type code, by which the event factory rebuilds it when a recording is read, and
// converts itself to and from a property dictionary. The action that recorded or read it owns it.

#include "awStringCString.h"

#include <cstdint>

class awDictionary;
namespace awDebugTools {
class awDebugOutput;
}

class awActionEvent {
public:
    awActionEvent() = default;
    awActionEvent(const awActionEvent&) = delete;
    awActionEvent& operator=(const awActionEvent&) = delete;
    virtual ~awActionEvent();

    // A line for the "actions" debug trace; events write nothing while the trace is off.
    virtual void describe(awDebugTools::awDebugOutput& out) = 0;
    // The code the event factory understands.
    virtual std::uint16_t name() = 0;
    // The event's name as written into recordings (not used to rebuild it).
    virtual awString::CString stringName() const = 0;
    // A new dictionary with one reference for the caller, who releases it.
    virtual awDictionary* properties() = 0;
    // Reads the fields from the dictionary, which stays the caller's.
    virtual void setProperties(awDictionary* properties) = 0;
    // Seconds since the owning persistent action's first event.
    virtual void setTimeStamp(double seconds) = 0;
    virtual double timeStamp() = 0;
    // True for the hover (preview) events.
    virtual bool isSkaterEvent() = 0;
};
