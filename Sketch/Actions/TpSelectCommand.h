#pragma once
// A selection edit: the tool's state before (given, owned from then on) and after (asked of the
// tool when the command is made).

#include "awUndoCommand.h"

#include <memory>

class TpSelectRole;
class TpSelectState;

class TpSelectCommand : public awUndo::Command {
public:
    TpSelectCommand(awUndo::Group* group, const char* name, TpSelectState* before, TpSelectRole* tool);
    ~TpSelectCommand() override;
    bool commandDoIt() override;
    bool commandUndoIt() override;

private:
    std::unique_ptr<TpSelectState> m_before;
    std::unique_ptr<TpSelectState> m_after;
    TpSelectRole* m_tool;
};
