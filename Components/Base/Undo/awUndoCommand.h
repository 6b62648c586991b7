#pragma once

#include "awUndoState.h"

#include <cstdint>
#include <string>

namespace awUndo {

class Group;

// One undoable change: a subclass performs it again in commandDoIt and reverts it in
// commandUndoIt. A command made with a group adds itself to that group, which owns it from then
// on and destroys it with itself (or when it is dropped after an undo by a newer command).
// Main thread only.
class Command : public State {
public:
    // Copies name (null stays null). With a group, takes the group's next command id and adds
    // itself to the group; without one the id stays 0 until a group adopts it.
    Command(Group* group, const char* name);
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    virtual ~Command();

    // Redo and undo; false marks the command and its group invalid and makes the manager clear
    // the whole history, since the document can no longer be matched with it.
    virtual bool commandDoIt() = 0;
    virtual bool commandUndoIt() = 0;
    // Memory held by the command in bytes, counted against the manager's memory limit. 64-bit:
    // paint records of large canvases reach gigabytes in total.
    virtual std::int64_t getNumBytesUsed() const;
    // Called once on every command of a group just before the group is destroyed.
    virtual void commit();
    // Whether the screen must be redrawn after the command ran.
    virtual bool refreshScreen() const;
    virtual void setRefreshScreen(bool refresh);

    // Id within its group: 1 for the first command, 0 while it belongs to no group.
    int getID() const { return m_id; }
    void setID(int id) { m_id = id; }
    // The name given at construction, or null.
    const char* getName() const { return m_hasName ? m_name.c_str() : nullptr; }

private:
    int m_id = 0;
    bool m_hasName = false;
    std::string m_name;
    bool m_refreshScreen = false;
};

} // namespace awUndo
