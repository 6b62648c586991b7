#pragma once
// The busy cursor's stack on the desktop: the application's override-cursor stack. The cursor
// picture comes from the resource manager; the standard wait cursor stands in when it is
// missing. Main thread only.

#include "awBusyCursor.h"

class awQtBusyCursorHost : public awBusyCursorHost {
public:
    void pushCursor(const awString::IString& pictureName, int hotSpotX, int hotSpotY) override;
    void popCursor() override;
};
