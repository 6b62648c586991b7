/*
 * Numbers and names a command, hands it to its group when it has one, and supplies the defaults a
 * subclass may override.
 */
#include "awUndoCommand.h"

#include "awUndoGroup.h"
#include "awUndoReport.h"

namespace awUndo {

Command::Command(Group* group, const char* name)
{
    if (name) {
        m_name = name;
        m_hasName = true;
    }
    if (group) {
        // Set before addCommand, which would itself number and report a command whose id is still
        // 0.
        m_id = group->newID();
        group->addCommand(this);
        awUndoReport("    awUndo::Command: new (%s, 0x%p)\n", name ? name : "noname",
                     static_cast<void*>(this));
    }
}

Command::~Command()
{
    // A command still at id 0 was not reported as new either.
    if (m_id != 0)
        awUndoReport("    awUndo::Command: delete (%s, 0x%p)\n",
                     m_hasName ? m_name.c_str() : "noname", static_cast<void*>(this));
}

std::int64_t Command::getNumBytesUsed() const
{
    return 1024;
}

void Command::commit()
{
}

bool Command::refreshScreen() const
{
    return m_refreshScreen;
}

void Command::setRefreshScreen(bool refresh)
{
    m_refreshScreen = refresh;
}

} // namespace awUndo
