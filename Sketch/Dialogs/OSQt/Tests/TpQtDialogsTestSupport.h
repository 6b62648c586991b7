/*
 * A progress source that answers from public fields, so a test sets the progress and the end of a
 * job directly.
 */
#pragma once
// A job the progress dialog tests script by hand.

#include "TpProgressDisplay.h"

class ScriptedJob final : public TpProgressSource {
public:
    float progress = 0.0f;
    bool finished = false;
    bool cancellable = true;
    // cancelled() is derived from this count, so a second cancel() shows up as 2.
    int cancels = 0;

    awString::IString getTitle() const override { return L"Saving Document"; }
    float getProgress() const override { return progress; }
    bool isFinished() const override { return finished; }
    bool enableCancelButton() const override { return cancellable; }
    bool cancelled() const override { return cancels > 0; }
    void cancel() override { ++cancels; }
    void tick() override {}
};
