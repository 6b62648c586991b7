#pragma once

#include "awUndoManager.h"

#include "awList.h"
#include "awRTBSignalClient.h"

namespace awUndo {

// The only Manager. It listens to the destroyed signal of each of its groups, so a group
// deleted by its owner leaves the list and never leaves the cursor on a removed position.
class ManagerImpl final : public Manager, public awRTB::SignalClient {
public:
    ManagerImpl();
    ~ManagerImpl() override;

    bool undoIt(bool* refresh) override;
    bool doIt(bool* refresh) override;
    Group* newGroup(const char* name, bool dynamic) override;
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

    // Connected to each group's destroyed signal: takes the group out of the list.
    virtual void unregisterGroup(Group* group);

private:
    typedef aw::list<Group*> GroupList;

    bool atBeginning() const;
    bool undoOnce(bool* refresh, std::int64_t& commandsRun);
    bool doOnce(bool* refresh, std::int64_t& commandsRun);
    bool runPasses(bool forward, bool* refresh);
    void currentGroupIsInvalid();
    void pruneUndoneGroups();
    void pruneTrailingInvalidGroups();
    void respectLimits(bool adding);
    void deleteOldestGroup();
    GroupList::iterator lastPosition();
    GroupList::const_iterator lastPosition() const;

    GroupList m_groups;                   // owned, oldest first
    GroupList::iterator m_cursor;         // first undone group, or end
    int m_groupIdCounter = 0;
    int m_groupLimit = 0;
    int m_memoryLimit = 10000000;
    bool m_active = false;
};

} // namespace awUndo
