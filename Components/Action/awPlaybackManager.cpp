#include "awPlaybackManager.h"

#include "awAction.h"
#include "awActionTimeSource.h"
#include "awMessagePump.h"
#include "awPlaybackStats.h"

#include <algorithm>

namespace {
awPlaybackManager* s_existingManager = nullptr;
}

awPlaybackManager* awPlaybackManager::instance()
{
    static awPlaybackManager manager;
    return &manager;
}

awPlaybackManager* awPlaybackManager::sExisting() { return s_existingManager; }

awPlaybackManager::awPlaybackManager() { s_existingManager = this; }

awPlaybackManager::~awPlaybackManager()
{
    deleteRecording();
    // Persistent actions outliving the manager (kept by tools) must not call back into it.
    s_existingManager = nullptr;
}

float awPlaybackManager::getTimeStamp() const
{
    return m_recording ? static_cast<float>(m_recordingClock.check()) : -1.0f;
}

bool awPlaybackManager::recordable(const awAction* action) const
{
    return m_recording && action->startTime() >= 0.0f;
}

void awPlaybackManager::deleteRecording()
{
    // Detach first: a deleted persistent action calls forgetPersistentAction on the way out.
    std::vector<awAction*> doomed;
    doomed.reserve(static_cast<unsigned>(m_recorded.numItems()));
    for (int i = 0; i < m_recorded.numItems(); ++i)
        doomed.push_back(m_recorded.at(i));
    m_recorded.clearList();
    for (awAction* action : doomed)
        awAction::destroy(action);
}

void awPlaybackManager::interruptCurrent(Keep keep)
{
    if (!m_currentPersistent)
        return;
    awAction* segment = m_currentPersistent->interruptAction();
    if (!segment)
        return;
    // A piece without events replays as nothing: only pieces with input are worth keeping.
    const bool stamped = segment->startTime() >= 0.0f && segment->numEvents() > 0;
    if ((keep == eKeepWhenRecordable && recordable(segment) && stamped) || (keep == eKeepWhenStamped && stamped))
        m_recorded.addAction(segment);
    else
        awAction::destroy(segment);
}

void awPlaybackManager::startRecording()
{
    m_recordingClock.clear();
    m_recordingClock.start();
    deleteRecording();
    m_recording = true;
    interruptCurrent(eDiscard);
    for (RecordingStartHook hook : m_startHooks)
        hook();
}

void awPlaybackManager::addRecordingStartHook(RecordingStartHook hook)
{
    if (hook && std::find(m_startHooks.begin(), m_startHooks.end(), hook) == m_startHooks.end())
        m_startHooks.push_back(hook);
}

void awPlaybackManager::addPlaybackEndHook(PlaybackEndHook hook)
{
    if (hook && std::find(m_endHooks.begin(), m_endHooks.end(), hook) == m_endHooks.end())
        m_endHooks.push_back(hook);
}

void awPlaybackManager::stopRecording()
{
    m_recordedDuration = static_cast<float>(m_recordingClock.check());
    m_recordingClock.clear();
    m_recording = false;
    // Recording is off already, so the action that stays current restarts with the start
    // time -1, while the segment keeps the time of its first event.
    interruptCurrent(eKeepWhenStamped);
}

void awPlaybackManager::setPlaybackSpeed(float speed)
{
    m_playbackSpeed = speed > 0.0f ? speed : 0.1f;
}

void awPlaybackManager::registerPersistentAction(awAction* action)
{
    m_registered.push_back(action);
}

bool awPlaybackManager::isRegistered(const awAction* action) const
{
    return std::find(m_registered.begin(), m_registered.end(), action) != m_registered.end();
}

void awPlaybackManager::forgetPersistentAction(awAction* action)
{
    m_registered.erase(std::remove(m_registered.begin(), m_registered.end(), action), m_registered.end());
    if (m_currentPersistent == action)
        m_currentPersistent = nullptr;
}

void awPlaybackManager::addAction(awAction* action, bool perform)
{
    if (!action)
        return;
    const auto registered = std::find(m_registered.begin(), m_registered.end(), action);
    if (registered != m_registered.end()) {
        m_registered.erase(registered);
        if (action == m_currentPersistent) {
            m_currentPersistent = nullptr;
            if (recordable(action) && action->numEvents() > 0) {
                m_recorded.addAction(action);
                return;
            }
        }
        awAction::destroy(action);
        return;
    }

    interruptCurrent(eKeepWhenRecordable);
    if (recordable(action)) {
        m_recorded.addAction(action);
        if (perform)
            action->performAction(); // while recording the result is not consulted
        return;
    }
    if (perform)
        action->performAction();
    awAction::destroy(action);
}

void awPlaybackManager::eventReceived(awAction* action)
{
    if (action == m_currentPersistent)
        return;
    interruptCurrent(eKeepWhenRecordable);
    m_currentPersistent = action;
    action->setStartTime(getTimeStamp());
}

int awPlaybackManager::setActions(awActionList& list)
{
    if (list.numItems() == 0)
        return 0;
    m_recorded.clearList();
    for (int i = 0; i < list.numItems(); ++i)
        m_recorded.addAction(list.at(i));
    return list.numItems();
}

void awPlaybackManager::startLoadFromFile()
{
    deleteRecording();
    m_recording = true;
}

void awPlaybackManager::advancePlaybackClock()
{
    awMessagePump::instance()->pumpMessages();
    const float t = static_cast<float>(m_recordingClock.check());
    m_currentRealTime = t;
    m_playbackClock = std::min(m_playbackClock + (t - m_lastRealTime) * m_playbackSpeed, m_clockLimit);
    m_lastRealTime = t;
}

bool awPlaybackManager::playback(awPlaybackStats& stats)
{
    m_playing = true;
    stats.startPlayback();
    m_recordingClock.clear();
    m_recordingClock.start();
    m_playbackClock = 0.0f;
    m_lastRealTime = 0.0f;

    const auto goingOn = [this] { return m_playing || m_gestureOpen; };
    const int n = m_recorded.numItems();
    for (int i = 0; i < n && goingOn(); ++i) {
        awAction* action = m_recorded.at(i);
        m_clockLimit = i + 1 < n ? m_recorded.at(i + 1)->startTime() : m_recordedDuration;
        // An unsorted list (or a duration shorter than the last start) must not block.
        if (action->startTime() > m_clockLimit)
            m_clockLimit = action->startTime() + 0.001f;
        action->describeEvents();
        // A stop during a long wait for the next action ends the run without waiting it out.
        while (action->startTime() > m_playbackClock && goingOn()) {
            advancePlaybackClock();
            if (action->startTime() > m_playbackClock)
                awActionTimeSource::sPause(1);
        }
        if (!goingOn())
            break;
        m_replaying = action;
        const bool performed = action->performAction();
        m_replaying = nullptr;
        if (!performed)
            stats.addToError();
        advancePlaybackClock();
    }

    m_recordingClock.clear();
    stats.stopPlayback();
    m_playing = false;
    // A recording cut in the middle of a gesture never replays its pen-up: left set, the flag
    // would keep every later run from being stopped.
    m_gestureOpen = false;
    for (PlaybackEndHook hook : m_endHooks)
        hook();
    return stats.numErrors() == 0;
}
