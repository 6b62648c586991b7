#pragma once

#include "awUndoState.h"

#include <cstdint>

namespace awUndo {

class Command;

// One named undo step: the commands of one user edit, in the order they were added. Undo and
// redo run all of them, or, when a step count is set, that many at a time. Groups are made only
// by Manager::newGroup; the manager owns them, a group owns its commands. Deleting a group
// (for example a dialog dropping its preview group) removes it from its manager. Main thread only.
class Group : public State {
public:
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    virtual ~Group();

    // Redo or undo the group's commands (all, or the next step); refresh, when given, is set to
    // true when a command asks for a redraw. False when a command failed or the group is invalid.
    virtual bool doIt(bool* refresh) = 0;
    virtual bool undoIt(bool* refresh) = 0;
    // Takes ownership of command (null is ignored); drops the commands that were undone first.
    virtual void addCommand(Command* command) = 0;
    // 0 <= i < count from the first; negative i from the last (-1 is the last); null outside.
    virtual Command* getCommand(int i) const = 0;
    virtual int getNumCommands() const = 0;
    // Sum of the commands' sizes in bytes.
    virtual std::int64_t getNumBytesUsed() const = 0;
    virtual const char* getName() const = 0;
    virtual int getID() const = 0;
    // The next command id (1 for the first command).
    virtual int newID() = 0;
    // A group that is not freeable is never dropped by the manager's limits.
    virtual void setGroupFreeable(bool freeable) = 0;
    virtual bool isGroupFreeable() const = 0;
    // A dynamic group belongs to the group before it: undo and redo carry on through it.
    virtual bool isGroupDynamic() const = 0;
    virtual void setGroupDynamic(bool dynamic) = 0;
    // Declares an object the commands point to; when its owner reports its destruction through
    // Manager::deletePtr the group becomes invalid and is never run on it.
    virtual void declarePtr(const void* p) = 0;
    virtual bool isPointerPresent(const void* p) const = 0;
    virtual void deletePtr(const void* p) = 0;
    // Commands per undo or redo; 0 or less runs the whole group.
    virtual void setCommandUndoRedoStep(int step) = 0;
    virtual int commandUndoRedoStep() const = 0;
    // Destroys the commands at indexes from to to - 1; nothing unless from < to <= count.
    virtual void removeCommands(int from, int to) = 0;
    // Index of the last applied command, -1 when none is applied.
    virtual int getCurrentCommandIndex() const = 0;
    // A preview group shows an edit live (see Manager::newPreviewGroup); setAsPreview(false) on
    // a live step keeps it.
    virtual void setAsPreview(bool preview) = 0;
    virtual bool isPreview() const = 0;
    virtual void validate() = 0;
    // Whether running the group changed the document (rather than, say, the current layer):
    // set by the manager when a change is reported while the group is built or run.
    bool changesDocument() const { return m_changesDocument; }
    void markChangesDocument() { m_changesDocument = true; }

protected:
    Group() = default;

private:
    bool m_changesDocument = false;
};

} // namespace awUndo
