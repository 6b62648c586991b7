#include "awPersistentAction.h"

#include "awActionClock.h"
#include "awActionEvent.h"
#include "awActionTimeSource.h"
#include "awMessagePump.h"
#include "awPlaybackManager.h"

awPersistentAction::awPersistentAction(bool registerIt)
{
    if (registerIt)
        awPlaybackManager::instance()->registerPersistentAction(this);
}

awPersistentAction::~awPersistentAction()
{
    if (awPlaybackManager* manager = awPlaybackManager::sExisting())
        manager->forgetPersistentAction(this);
}

void awPersistentAction::inputEvent(awActionEvent* event)
{
    if (numEvents() == 0) {
        m_eventClock.clear();
        m_eventClock.start();
    }
    event->setTimeStamp(m_eventClock.check());
    appendEvent(event);
    executeEvent(event);
    awPlaybackManager::instance()->eventReceived(this);
}

awAction* awPersistentAction::interruptAction()
{
    awPersistentAction* segment = newInstance();
    segment->setStartTime(startTime());
    moveEventsTo(*segment);
    setStartTime(awPlaybackManager::instance()->getTimeStamp());
    return segment;
}

bool awPersistentAction::performAction()
{
    if (numEvents() == 0)
        return true;
    awPlaybackManager* manager = awPlaybackManager::instance();
    awActionClock stopwatch;
    stopwatch.start();
    double replayClock = 0.0;
    double lastReading = 0.0;
    // The speed is read at every step, so a change applies at once; the replay clock is not
    // capped: a slow event makes the following ones catch up.
    const auto advance = [&] {
        awMessagePump::instance()->pumpMessages();
        const double t = stopwatch.check();
        replayClock += static_cast<double>(manager->playbackSpeed()) * (t - lastReading);
        lastReading = t;
    };
    // The list is indexed, not iterated: an event's execution may not change it, but indexing
    // keeps a misbehaving one from invalidating an iterator.
    const auto goingOn = [manager] { return manager->isPlaying() || manager->isGestureOpen(); };
    for (m_eventCursor = 0; m_eventCursor < numEvents(); ++m_eventCursor) {
        if (!goingOn())
            break;
        awActionEvent* event = events()[m_eventCursor];
        // A stop during a long pause between events ends the replay without waiting it out.
        while (event->timeStamp() > replayClock && goingOn()) {
            advance();
            if (event->timeStamp() > replayClock)
                awActionTimeSource::sPause(1);
        }
        if (!goingOn())
            break;
        executeEvent(event);
        advance();
    }
    return true;
}
