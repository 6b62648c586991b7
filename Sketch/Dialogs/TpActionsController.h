#pragma once
// The playback options dialog: how many times in a row a recording plays and at what speed. The
// Action menu keeps both values for the process and hands them in; OK gives back the loop count
// typed and the speed of the slider. The view is the platform subclass's; create() makes the one
// the dialogs' Qt library installed. Main thread.

#include "awStringIString.h"

class TpActionsController {
public:
    using Maker = TpActionsController* (*)();
    // The maker create() uses, and the dialog offered to the Action menu through the service
    // link while there is one; null withdraws both.
    static void sInstallMaker(Maker maker);
    static TpActionsController* create();
    // Runs a new dialog on the two values; on OK they take the dialog's. Answers whether it ended
    // with OK (false without a maker).
    static bool showDialog(int& loopCount, float& playbackSpeed);
    // The dialog being shown, else null.
    static TpActionsController* sm_theOne;

    TpActionsController() = default;
    virtual ~TpActionsController();
    TpActionsController(const TpActionsController&) = delete;
    TpActionsController& operator=(const TpActionsController&) = delete;

    // Shows the values and runs until exitModal; true for OK.
    virtual bool doModal(int loopCount, float playbackSpeed) = 0;
    virtual void exitModal(bool ok) = 0;

    // OK: the loop count as typed (no check: 0 or less plays nothing) and the slider's speed.
    void onOK(int loopCount, float playbackSpeed);
    void onCancel() { exitModal(false); }

    int loopCount() const { return m_loopCount; }
    float playbackSpeed() const { return m_playbackSpeed; }

private:
    int m_loopCount = 1;
    float m_playbackSpeed = 1.0f;
};
