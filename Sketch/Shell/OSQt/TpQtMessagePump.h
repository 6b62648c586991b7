#pragma once
// The message pump the playback manager turns while it plays a recording: Qt's pending events
// are processed, but while a recording plays the user's own input (mouse, tablet, keys, wheel,
// touch) is dropped, so that only the recording draws; but input to a window that waits for the
// person (a modal dialog, a message box, a chooser, a pop-up) reaches it, so that a question asked
// meanwhile can be answered, and the mouse reaches the menu bar, so that the menus open (a command
// chosen there stops the playback first: TpSketchMenuManager::performPersonsCommand). Main thread
// only.

#include "awMessagePump.h"

#include <QObject>

class TpQtMessagePump final : public QObject, public awMessagePump {
public:
    TpQtMessagePump();
    ~TpQtMessagePump() override;

    void pumpMessages() override;

    // True for the input events dropped during playback (unless they reach a waiting window).
    static bool isUserInput(int eventType);
    // True for a widget or window (or one in it) that waits for the person: modal or a pop-up.
    static bool waitsForPerson(const QObject* target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_filtering = false;
};
