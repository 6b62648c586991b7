/*
 * Holds the installed run loop and the modal depth in plain globals, without locks.
 */
#include "awRunLoop.h"

#include <cassert>

namespace {

awRunLoop* gInstalledRunLoop = nullptr;
int gModalDepth = 0;

}  // namespace

awRunLoop::~awRunLoop()
{
    assert(gInstalledRunLoop != this && "uninstall a run loop before destroying it");
}

awRunLoop* awRunLoop::sGet()
{
    return gInstalledRunLoop;
}

awRunLoop* awRunLoop::sInstall(awRunLoop* runLoop)
{
    awRunLoop* previous = gInstalledRunLoop;
    gInstalledRunLoop = runLoop;
    return previous;
}

void awRunLoop::sBeginModalSession()
{
    ++gModalDepth;
}

void awRunLoop::sEndModalSession()
{
    assert(gModalDepth > 0);
    // Builds with NDEBUG drop the assert; this check still keeps an unmatched end from making the
    // depth negative.
    if (gModalDepth > 0)
        --gModalDepth;
}

int awRunLoop::sModalDepth()
{
    return gModalDepth;
}
