#pragma once
// One pass of the platform event loop, run between clock readings while a recording plays, so
// the window stays alive; the application's pump drops the canvas window's pending input, so
// nothing the user does is dispatched during playback but to a window that waits for them (a
// question asked meanwhile). The application installs its pump at start-up; until then instance()
// is a pump that does nothing.

class awMessagePump {
public:
    virtual ~awMessagePump();

    virtual void pumpMessages() = 0;

    // The installed pump, or the idle one.
    static awMessagePump* instance();
    // Not owned; null goes back to the idle pump.
    static void sInstall(awMessagePump* pump);
};
