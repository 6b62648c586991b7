#pragma once

#include "awUndoManager.h"

#include "awList.h"
#include "awRTBSignalClient.h"

namespace awUndo {

class GroupImpl;

// The only Manager. It listens to the destroyed signal of each of its groups, so a group
// deleted by its owner leaves the list and never leaves the cursor on a removed position.
class ManagerImpl final : public Manager, public awRTB::SignalClient {
public:
    ManagerImpl();
    ~ManagerImpl() override;

    bool undoIt(bool* refresh) override;
    bool doIt(bool* refresh) override;
    Group* newGroup(const char* name, bool dynamic) override;
    Group* newPreviewGroup(const char* name, LiveStepOwner* owner) override;
    void settleLiveStepForSave() override;
    Group* getGroup(int i) const override;
    Group* getCurrentGroup() const override;
    int getNumGroups(bool logical) const override;
    bool undoAvailable() const override;
    bool doAvailable() const override;
    Group* findGroupWithID(int id) const override;
    bool willGroupBeUndone(int id) const override;
    void deleteLastGroup() override;
    void clearAllGroups() override;
    void associateGroups(int fromID, int toID) override;
    void deletePtr(const void* p) override;
    int newID() override { return ++m_groupIdCounter; }
    void setUndoGroupLimit(int limit) override;
    void setUndoMemoryLimit(int bytes) override;
    int getUndoGroupLimit() const override { return m_groupLimit; }
    int getUndoMemoryLimit() const override { return m_memoryLimit; }
    bool currentlyActive() const override { return m_active; }
    std::int64_t getNumBytesUsed() const override;
    void setCleanPoint() override;
    void loseCleanPoint() override;
    bool atCleanPoint() const override;
    bool noteDocumentChanged() override;

    // Connected to each group's destroyed signal: takes the group out of the list.
    virtual void unregisterGroup(Group* group);
    // Connected to each group's kept signal: a live step kept drops the undone groups after it.
    void previewKept(Group* group);

private:
    typedef aw::list<Group*> GroupList;

    bool atBeginning() const;
    // Asks the owner of the open live step, if any, to end it now.
    void endLiveStep();
    // Drops every group without asking a live step's owner (the history is going or failed).
    void dropAllGroups();
    // Before undo or redo: a live step with no commands of its own to step through ends.
    void endLiveStepBeforeUndo();
    bool liveStepEndsFirst(const Group* live) const;
    // Asks the open live step's owner to end it, or with saving to settle it for a save.
    void askLiveOwner(bool saving);
    // The step is no longer the owned live step (kept, removed or given up).
    void forgetLiveOwner(const Group* group);
    // A new group of this manager, listened to, in no list yet.
    GroupImpl* makeGroup(const char* name, bool dynamic);
    // The live step: a preview group at the cursor or just before it; null when none is open.
    Group* liveStep() const;
    // Before a new group: an open live step is kept, or, holding no command, withdrawn; true
    // when the withdrawn one had changed the document (the new group takes that change on).
    bool settleLiveStep();
    // An open live step lies before the cursor: nothing is redone past it.
    bool redoHeldByLiveStep() const;
    bool undoOnce(bool* refresh, std::int64_t& commandsRun);
    bool doOnce(bool* refresh, std::int64_t& commandsRun);
    bool runPasses(bool forward, bool* refresh);
    void currentGroupIsInvalid();
    void pruneUndoneGroups();
    void pruneTrailingInvalidGroups();
    // adding: room for one more group; memory: the memory limit too, not only the group limit.
    void respectLimits(bool adding, bool memory = true);
    void deleteOldestGroup();
    GroupList::iterator lastPosition();
    GroupList::const_iterator lastPosition() const;
    // Where the cursor is, as the number of groups before it.
    int cursorIndex() const;
    // The saved position as a cursor index: after m_cleanAfter.
    int cleanIndex() const;
    int indexOf(const Group* group) const;
    // A partly applied group at the cursor, or null.
    Group* steppedGroup() const;
    // The id of group's last applied command (ids are never reused within a group); -1 for none.
    static int appliedStep(const Group* group);
    // Keeps the saved position true to the history when group is about to leave it.
    // live: the group is the live step, withdrawn (its maker put the document back).
    void cleanPointLoses(Group* group, bool live);

    GroupList m_groups;                   // owned, oldest first
    GroupList::iterator m_cursor;         // first undone group, or end
    int m_groupIdCounter = 0;
    int m_groupLimit = 0;
    int m_memoryLimit = 10000000;
    bool m_active = false;
    Group* m_running = nullptr;           // the group being undone or redone

    // The saved position: held or lost; the last group applied there (null: the beginning) and
    // the group partly applied at the cursor there with its last applied command's id (null, -1:
    // none).
    bool m_hasClean = true;
    Group* m_cleanAfter = nullptr;
    Group* m_cleanStepped = nullptr;
    int m_cleanStep = -1;

    // The open live step that has an owner, and that owner; m_ending while it ends the step.
    Group* m_ownedLive = nullptr;
    LiveStepOwner* m_liveOwner = nullptr;
    bool m_ending = false;
};

} // namespace awUndo
