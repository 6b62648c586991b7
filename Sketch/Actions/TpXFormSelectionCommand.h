#pragma once
// A floating selection's transform and its inverse, before (undo) and after (do); with update
// proxy the tool's proxy image follows the transform.

#include "TpXFormMatrix.h"
#include "awUndoCommand.h"

class TpSelectRole;

class TpXFormSelectionCommand : public awUndo::Command {
public:
    TpXFormSelectionCommand(awUndo::Group* group, const char* name, const TpXFormMatrix& undoXForm,
                            const TpXFormMatrix& undoInverse, const TpXFormMatrix& doXForm,
                            const TpXFormMatrix& doInverse, TpSelectRole* tool, bool updateProxy);
    bool commandDoIt() override;
    bool commandUndoIt() override;

private:
    void apply(TpXFormMatrix& xform, TpXFormMatrix& inverse);
    TpXFormMatrix m_undo[2];
    TpXFormMatrix m_do[2];
    TpSelectRole* m_tool;
    bool m_updateProxy;
};
