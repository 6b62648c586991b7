#pragma once
// The message pump the playback manager turns while it plays a recording: Qt's pending events
// are processed, but while a recording plays the user's own input (mouse, tablet, keys, wheel,
// touch) is dropped, so that only the recording draws. Input to a window that waits for the person
// (a modal dialog, a message box, a chooser, a pop-up) and File › Quit's keys still go through
// (TpQtZazevaDero::reachesDuringPlayback). Main thread only.

#include "awMessagePump.h"

#include <QObject>

class TpQtMessagePump final : public QObject, public awMessagePump {
public:
    TpQtMessagePump();
    ~TpQtMessagePump() override;

    void pumpMessages() override;

    // True for the input events dropped during playback (unless they reach a waiting window).
    static bool isUserInput(int eventType);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_filtering = false;
};
