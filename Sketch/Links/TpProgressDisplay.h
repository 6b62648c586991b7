#pragma once
// The modal progress dialog of long file and canvas jobs. The job runner hands it the running
// job (TpProgressSource); the dialog polls it, offers Cancel while the job allows it, and returns
// only once the job has finished. The dialog's owner installs it at start-up; without one the
// runner just waits. Main thread only.

#include "awStringIString.h"

// The running job as the dialog sees it.
class TpProgressSource {
public:
    virtual ~TpProgressSource();

    // The dialog's title (before localisation).
    virtual awString::IString getTitle() const = 0;
    // 0 to 1.
    virtual float getProgress() const = 0;
    virtual bool isFinished() const = 0;
    virtual bool enableCancelButton() const = 0;
    virtual bool cancelled() const = 0;
    virtual void cancel() = 0;
    // One tick of the dialog: the main thread's idle tasks once (where the job's end is
    // delivered), then, when not finished, the wait until the next tick.
    virtual void tick() = 0;
};

class TpProgressDisplay {
public:
    virtual ~TpProgressDisplay();

    // Shows the dialog over the window and returns when source is finished.
    virtual void showDialog(TpProgressSource& source) = 0;

    // Not owned; null removes the display.
    static void sInstall(TpProgressDisplay* display);
    static TpProgressDisplay* sInstalled();
};
