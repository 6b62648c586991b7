#pragma once
// Shows the wait cursor for the lifetime of a scope. Scopes nest: each pushes the cursor once
// and pops it once, so the previous cursor comes back when the outermost scope ends. Without
// an installed host (tools, tests before start-up) nothing is shown. Main thread only.

#include "awStringIString.h"

// What the busy cursor needs from the window system: a stack of cursors.
class awBusyCursorHost {
public:
    virtual ~awBusyCursorHost() = default;
    // Pushes the cursor made from the resource picture, with its hot spot in points from the
    // top-left corner.
    virtual void pushCursor(const awString::IString& pictureName, int hotSpotX, int hotSpotY) = 0;
    virtual void popCursor() = 0;
};

class awBusyCursor {
public:
    awBusyCursor();   // pushes "waitCursor.png" with its hot spot at 7, 7
    ~awBusyCursor();  // pops it
    awBusyCursor(const awBusyCursor&) = delete;
    awBusyCursor& operator=(const awBusyCursor&) = delete;

    // Not owned; null removes it. Install before any awBusyCursor is alive.
    static void setHost(awBusyCursorHost* host);
    static awBusyCursorHost* host();

private:
    awBusyCursorHost* m_host;  // the host that was pushed to, so the pop reaches the same stack
};
