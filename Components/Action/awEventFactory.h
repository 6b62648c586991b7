#pragma once
// Rebuilds a recorded event from its 16-bit type code when a recording is read. The action
// library cannot know the application's events: the application installs its factory at
// start-up, and until then instance() is a factory that knows no code.

#include <cstdint>

class awActionEvent;

class awEventFactory {
public:
    virtual ~awEventFactory();

    // A new event in its default state, owned by the caller, or null for an unknown code.
    virtual awActionEvent* createEvent(std::uint16_t code) = 0;

    static awEventFactory* instance();
    // Not owned; null goes back to the empty factory.
    static void sInstall(awEventFactory* factory);
};
