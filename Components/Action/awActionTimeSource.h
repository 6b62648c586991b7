#pragma once
// Where the clocks of the action library read the time and how their replay waits pause: the
// playback manager's recording clock, each persistent action's event clock and each replay's
// stopwatch. Without an installed source they run on the monotonic stopwatch and pause with a
// real sleep; tests install a manual source so that timing is checked without timing anything.

class awActionTimeSource {
public:
    virtual ~awActionTimeSource();

    // Seconds on a clock that never goes back.
    virtual double now() const = 0;
    // The pause between two clock readings of a replay wait, so that waiting does not burn a
    // core; a manual source advances its time instead.
    virtual void sleepMilliseconds(int ms) = 0;

    // Installs a source for every clock and wait (null: the real ones). Not owned. Clocks keep
    // reading the source that was installed when they started their run.
    static void sInstall(awActionTimeSource* source);
    static awActionTimeSource* sInstalled();
    // The replay pause through the installed source, or a real sleep.
    static void sPause(int ms);
};
