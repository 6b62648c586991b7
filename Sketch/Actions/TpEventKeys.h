#pragma once
// The property keys of the point, delta and up events, made once: a recording holds tens of
// thousands of these events, and building the key text for every write and lookup would double
// the allocations of a save or load.

#include "awStringIString.h"

namespace TpEventKeys {

#define TP_EVENT_KEY(function, text)              \
    inline const awString::IString& function()    \
    {                                             \
        static const awString::IString key(text); \
        return key;                               \
    }

TP_EVENT_KEY(x, L"x")
TP_EVENT_KEY(y, L"y")
TP_EVENT_KEY(dx, L"dx")
TP_EVENT_KEY(dy, L"dy")
TP_EVENT_KEY(dt, L"dt")
TP_EVENT_KEY(pressure, L"pressure")
TP_EVENT_KEY(timeStamp, L"timeStamp")

#undef TP_EVENT_KEY

} // namespace TpEventKeys
