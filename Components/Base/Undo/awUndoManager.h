#pragma once

#include "awRTBSignal.h"

#include <cstdint>

namespace awUndo {

class Group;

// The maker of a live step (Manager::newPreviewGroup). Whatever else needs the history while the
// step is open (another step, undo or redo, a save, the history cleared) asks it to end first.
class LiveStepOwner {
public:
    // End the live step now, as letting it go would: kept as one step of its own (or replaced by
    // the step that records the change) when the drawing changed, deleted when it did not.
    virtual void endLiveStep() = 0;
    // Before a save: by default the step ends. An owner whose step can stay open with what is
    // shown in the file (the warp's drags) settles only what it must, so the saved state is the
    // drawing as shown.
    virtual void liveStepSaved() { endLiveStep(); }

protected:
    ~LiveStepOwner() = default;
};

// The undo history of one document: named groups, oldest first, and a cursor. Groups before the
// cursor are applied (undoable); the group at the cursor and those after it are undone
// (redoable). The history keeps at most the group limit (0: no limit; negative: undo switched
// off) and the memory limit in bytes (0: no limit), dropping the oldest freeable groups first.
// The manager owns its groups. Main thread only; no locks.
class Manager {
public:
    // True while commands run (undo, redo, destruction of a group), false after.
    awRTB::SignalArg<bool> activeSignal;
    // A group is about to leave the history.
    awRTB::SignalArg<Group*> groupRemovedSignal;
    // The history or the cursor changed: undo and redo buttons re-read undoAvailable and
    // doAvailable. Emitted with false when the manager goes.
    awRTB::SignalArg<bool> queueChangedSignal;

    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;
    virtual ~Manager();

    // Undo back to the previous non-dynamic group, or one step of a stepped group. Undo at the
    // beginning is no error (true, nothing changes). False when a command failed: the whole
    // history is then cleared.
    virtual bool undoIt(bool* refresh = nullptr) = 0;
    // Redo, mirroring undoIt; redo at the end is no error.
    virtual bool doIt(bool* refresh = nullptr) = 0;
    // Opens a new group at the end of the history after dropping the undone groups, trailing
    // invalid groups and, to keep the limits, the oldest groups. Null when the group limit is
    // negative. The manager owns the group.
    virtual Group* newGroup(const char* name, bool dynamic = false) = 0;
    // Opens a live step: a preview group holding an edit while it is being made (a drag, a
    // slider, a dialog's preview), whose changes belong to it from the first. It stands at the
    // cursor: the undone groups after it stay and the saved position stays, so Cancel leaves
    // the history as it found it. Deleting the group is that cancel (its maker has put the
    // document back). The step is kept by setAsPreview(false), or by a new group opened over it;
    // only then do the undone groups go, as for any new step. A new group opened over a live
    // step without commands takes its place and its change (the live drag was the step's
    // beginning). Null when the group limit is negative.
    // owner, when given, is asked to end the step (LiveStepOwner::endLiveStep) before anything
    // else uses the history: newGroup and newPreviewGroup by anyone, undoIt and doIt (unless the
    // step holds commands of its own to step through), setCleanPoint, clearAllGroups and
    // deleteLastGroup. A group it opens while ending takes the step's place. It must outlive the
    // step or delete it first.
    virtual Group* newPreviewGroup(const char* name, LiveStepOwner* owner = nullptr) = 0;
    // Before a save: asks the owner of the open live step, if any, to settle it for the save
    // (LiveStepOwner::liveStepSaved), so that what is written is the drawing as shown.
    // setCleanPoint asks it too.
    virtual void settleLiveStepForSave() = 0;
    // i >= 0 from the oldest (0), i < 0 from the newest (-1); null out of range.
    virtual Group* getGroup(int i) const = 0;
    // The group at the cursor; null when the history is empty or the cursor is at the end.
    virtual Group* getCurrentGroup() const = 0;
    // logical: dynamic groups are counted with the group before them (the oldest always counts).
    virtual int getNumGroups(bool logical) const = 0;
    virtual bool undoAvailable() const = 0;
    virtual bool doAvailable() const = 0;
    virtual Group* findGroupWithID(int id) const = 0;
    // Whether the next undo reaches a group whose id is at most id.
    virtual bool willGroupBeUndone(int id) const = 0;
    // With the cursor at the end: an empty newest group is removed alone; a newest group with
    // commands clears the whole history (older groups would no longer match the document).
    virtual void deleteLastGroup() = 0;
    virtual void clearAllGroups() = 0;
    // The groups with ids fromID to toID undo and redo as one.
    virtual void associateGroups(int fromID, int toID) = 0;
    // Reports the destruction of an object that groups may have declared.
    virtual void deletePtr(const void* p) = 0;
    // The next group id (1 for the first group).
    virtual int newID() = 0;
    virtual void setUndoGroupLimit(int limit) = 0;
    virtual void setUndoMemoryLimit(int bytes) = 0;
    virtual int getUndoGroupLimit() const = 0;
    virtual int getUndoMemoryLimit() const = 0;
    // True while an undo or redo runs.
    virtual bool currentlyActive() const = 0;
    // Bytes held by every group of the history.
    virtual std::int64_t getNumBytesUsed() const = 0;

    // The saved position: where in the history the document equals its file. A new manager
    // holds it at the beginning. It is lost for good (until the next setCleanPoint) when a group
    // that changed the document between it and the cursor leaves the history (a new edit after
    // undoing past it, the limits trimming the history, a failed command clearing it), or when
    // a change the history does not hold is reported.
    // Makes the cursor's position the saved one.
    virtual void setCleanPoint() = 0;
    virtual void loseCleanPoint() = 0;
    // The document is in its saved state: the saved position is held and every group between it
    // and the cursor left the document as it was (a new current layer, say).
    virtual bool atCleanPoint() const = 0;
    // Reports a change of the document. It belongs to the group being undone or redone, or,
    // outside an undo or redo, to the group being built: the one at the cursor when it is partly
    // applied, else the newest one when the cursor is at the end. A change made while the cursor
    // is at the saved position, or with no group to hold it, is outside the history: the saved
    // position is lost and the result is false.
    virtual bool noteDocumentChanged() = 0;

protected:
    Manager() = default;
};

// A new manager: no group limit, a memory limit of 10000000 bytes. The caller owns it until it
// installs it.
Manager* newManager();
// Installs m as the process-wide manager (null allowed) and destroys the previously installed
// one unless it is m. The install slot owns the installed manager.
void installManager(Manager* m);
// The installed manager or null.
Manager* getInstalledManager();
// Installs m (null allowed) in place of the installed manager, which is returned undestroyed:
// the caller owns it until it installs it back (a history of its own for a while).
Manager* exchangeInstalledManager(Manager* m);

} // namespace awUndo
