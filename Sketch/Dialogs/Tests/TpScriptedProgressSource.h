#pragma once
// A job the progress dialog tests script by hand: its progress, end and cancel permission are
// set by the test; cancel() is counted. The dialog runs the idle tasks itself, so the job's own
// sleeping tick() must never be called.

#include "TpProgressDisplay.h"

#include <gtest/gtest.h>

class TpScriptedProgressSource final : public TpProgressSource {
public:
    float progress = 0.0f;
    bool finished = false;
    bool cancellable = true;
    int cancels = 0;

    awString::IString getTitle() const override { return L"Saving Document"; }
    float getProgress() const override { return progress; }
    bool isFinished() const override { return finished; }
    bool enableCancelButton() const override { return cancellable; }
    bool cancelled() const override { return cancels > 0; }
    void cancel() override { ++cancels; }
    void tick() override { ADD_FAILURE() << "the dialog runs the idle tasks itself, never the job's sleeping tick"; }
};
