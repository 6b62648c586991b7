/*
 * Switches a selection tool between two stored states; without a tool, or without the state asked
 * for, nothing changes and success is still reported.
 */
#include "TpSelectCommand.h"

#include "TpSelectState.h"
#include "TpToolLink.h"

// The edit must already be done when the command is made, as the state after it is read here.
TpSelectCommand::TpSelectCommand(awUndo::Group* group, const char* name, TpSelectState* before, TpSelectRole* tool)
    : awUndo::Command(group, name), m_before(before), m_after(tool != nullptr ? tool->getSelectState() : nullptr),
      m_tool(tool)
{
}

TpSelectCommand::~TpSelectCommand() = default;

bool TpSelectCommand::commandDoIt()
{
    if (m_tool != nullptr && m_after)
        m_tool->setSelectState(m_after.get());
    return true;
}

bool TpSelectCommand::commandUndoIt()
{
    if (m_tool != nullptr && m_before)
        m_tool->setSelectState(m_before.get());
    return true;
}
