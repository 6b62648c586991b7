#pragma once
// The progress dialog of a long document job (open, save, canvas scaling): shows the job's
// progress, offers Cancel while the job allows it, and keeps the main thread's idle tasks running
// (one per tick) so that the worker's completion, which arrives as an idle task, is delivered. The
// view (OSQt) draws and calls onTimer every 0.1 s and onCancel for its button; every rule is here.
// One dialog at a time, on the main thread; sm_theOne is set while it runs.

#include "awStringIString.h"

class TpProgressDisplay;
class TpProgressSource;
class TpSketchWindowController;

class TpProgressController {
public:
    // The indicator's scale: a progress p (0 to 1) shows as p * kScale.
    static constexpr int kScale = 1000;

    virtual ~TpProgressController();

    // Runs the dialog modally over the window (may be null) until exitModal; true unless the run
    // was aborted without the job finishing.
    virtual bool doModal(TpSketchWindowController* window) = 0;
    virtual void exitModal() = 0;
    virtual void enableCancelButton(bool enable) = 0;
    // 0 to 1.
    virtual void setPosition(float progress) = 0;

    // The job's state, neutral without one (false, 0, an empty title).
    bool cancelled() const;
    float getProgress() const;
    bool isFinished() const;
    bool shouldEnableCancelButton() const;
    awString::IString getTitle() const;

    // Not owned.
    void setRunner(TpProgressSource* runner) { m_runner = runner; }
    // The Cancel button: asks the job to cancel once and disables the button; without a job the
    // dialog just ends.
    void onCancel();
    // One tick: the indicator (frozen once cancelled), the Cancel button, one idle task, and the
    // end of the run once the job has finished. Answers whether the run ended.
    bool onTimer();

    // Makes the dialog, runs it for runner and destroys it; the doModal result.
    static bool showDialog(TpSketchWindowController* window, TpProgressSource* runner);
    // The platform's dialog (null until a factory is installed).
    static TpProgressController* create();
    using Factory = TpProgressController* (*)();
    static void sSetFactory(Factory factory);
    // The job runner's display (TpProgressDisplay) that shows this dialog over the application's
    // window; one object for the process.
    static TpProgressDisplay* sDisplay();

    static TpProgressController* sm_theOne;

private:
    TpProgressSource* m_runner = nullptr;
    bool m_cancelRequested = false;
};
