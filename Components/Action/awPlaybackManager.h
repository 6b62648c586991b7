#pragma once
// The one place every action passes through. It performs actions, records them with their start
// times while recording is on, splits the input-event runs of persistent actions into recorded
// segments, and plays a recording back with its timing scaled by a speed factor. Main thread only.
//
// A run of events to one persistent action forms one recorded action; the run ends when another
// persistent action gets an event, an ordinary action is added, the tool hands its finished
// action to addAction, or recording stops.

#include "awActionClock.h"
#include "awActionList.h"

#include <vector>

class awAction;
class awPlaybackStats;

class awPlaybackManager {
public:
    // Built on first use (speed 1, every flag false), destroyed at exit with the recording.
    static awPlaybackManager* instance();
    // The manager when it exists, else null; never builds one (for destructors running at exit).
    static awPlaybackManager* sExisting();

    awPlaybackManager(const awPlaybackManager&) = delete;
    awPlaybackManager& operator=(const awPlaybackManager&) = delete;

    // While recording, the recording clock in seconds; otherwise -1.
    float getTimeStamp() const;

    // Clears and starts the clock and drops the recording; the current persistent action's
    // events so far are split off and deleted (input before the recording is not kept). Then
    // the recording-start hooks run.
    void startRecording();
    // A hook runs, in the order added, each time a recording starts: it records the state the
    // recording must replay from (addAction), as its first actions. A hook added again is kept
    // once.
    using RecordingStartHook = void (*)();
    void addRecordingStartHook(RecordingStartHook hook);
    // Keeps the clock's reading as the recorded duration; the current persistent action's
    // events so far become the last recorded segment.
    void stopRecording();
    // The running replay stops at its next check (a replayed gesture is finished first).
    void stopPlayback() { m_playing = false; }
    // 0 or below is stored as 0.1.
    void setPlaybackSpeed(float speed);
    float playbackSpeed() const { return m_playbackSpeed; }

    // Takes ownership of action (nothing for null): records it while recording (when its start
    // time is not negative) and performs it when perform is true; an action not recorded is
    // deleted after performing. A registered persistent action handed back by its tool is
    // recorded when it is the current one, else deleted, and never performed again.
    void addAction(awAction* action, bool perform);
    // A persistent action recorded and executed an input event: it becomes the current one,
    // interrupting another (whose events so far are recorded while recording).
    void eventReceived(awAction* action);
    // Appends to the registered persistent actions (not owned).
    void registerPersistentAction(awAction* action);
    // A persistent action going away leaves the registered list and stops being current.
    void forgetPersistentAction(awAction* action);
    bool isRegistered(const awAction* action) const;
    awAction* currentPersistentAction() const { return m_currentPersistent; }

    awActionList& getActions() { return m_recorded; }
    // With an empty list returns 0 and keeps the recording; otherwise takes over the list's
    // pointers (ownership too) in order, without deleting the ones held, and returns their count.
    int setActions(awActionList& list);
    // Drops the recording and sets recording while a recording file is installed.
    void startLoadFromFile();
    void stopLoadFromFile() { m_recording = false; }

    // Plays the recording; true when stats holds no errors afterwards. The playback-end hooks
    // run once it is over (isPlaying() false).
    bool playback(awPlaybackStats& stats);
    // A hook runs, in the order added, each time a playback ends, however it ends: a tool puts
    // away what a recording cut short left open. A hook added again is kept once.
    using PlaybackEndHook = void (*)();
    void addPlaybackEndHook(PlaybackEndHook hook);

    bool isRecording() const { return m_recording; }
    bool isPlaying() const { return m_playing; }
    // True while playback() performs action itself: only then do the answers it keeps stand for
    // the person's (a command the person gives meanwhile is another action).
    bool isReplaying(const awAction* action) const { return action != nullptr && action == m_replaying; }
    // Set by a replayed pen-down and cleared by its pen-up, so that a stopped replay still
    // finishes the gesture; playback() clears it when it ends.
    bool isGestureOpen() const { return m_gestureOpen; }
    void setGestureOpen(bool open) { m_gestureOpen = open; }
    float recordedDuration() const { return m_recordedDuration; }
    void setRecordedDuration(float seconds) { m_recordedDuration = seconds; }

private:
    awPlaybackManager();
    ~awPlaybackManager();

    // Deletes every recorded action and empties the list.
    void deleteRecording();
    // What becomes of the segment split off the current persistent action; a segment not kept is
    // deleted.
    enum Keep {
        eDiscard,
        eKeepWhenRecordable, // recording is on and its start time is not negative
        eKeepWhenStamped,    // its start time is not negative
    };
    void interruptCurrent(Keep keep);
    bool recordable(const awAction* action) const;
    // One pump and one advance of the playback clock, capped at the limit.
    void advancePlaybackClock();

    awActionClock m_recordingClock;
    bool m_recording = false;
    bool m_playing = false;
    bool m_gestureOpen = false;
    const awAction* m_replaying = nullptr;   // the action playback() is performing
    awActionList m_recorded;                 // owning
    std::vector<RecordingStartHook> m_startHooks;
    std::vector<PlaybackEndHook> m_endHooks;
    std::vector<awAction*> m_registered;     // not owning
    awAction* m_currentPersistent = nullptr; // not owning
    float m_playbackSpeed = 1.0f;
    float m_recordedDuration = 0.0f;
    float m_playbackClock = 0.0f;
    float m_lastRealTime = 0.0f;
    float m_currentRealTime = 0.0f;
    float m_clockLimit = 0.0f;
};
