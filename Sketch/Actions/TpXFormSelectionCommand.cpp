#include "TpXFormSelectionCommand.h"

#include "TpCommandSupport.h"
#include "TpToolLink.h"

TpXFormSelectionCommand::TpXFormSelectionCommand(awUndo::Group* group, const char* name,
                                                 const TpXFormMatrix& undoXForm, const TpXFormMatrix& undoInverse,
                                                 const TpXFormMatrix& doXForm, const TpXFormMatrix& doInverse,
                                                 TpSelectRole* tool, bool updateProxy)
    : awUndo::Command(group, name), m_undo{undoXForm, undoInverse}, m_do{doXForm, doInverse}, m_tool(tool),
      m_updateProxy(updateProxy)
{
}

void TpXFormSelectionCommand::apply(TpXFormMatrix& xform, TpXFormMatrix& inverse)
{
    if (m_tool == nullptr)
        return;
    m_tool->setXForm(xform, inverse);
    if (m_updateProxy) {
        m_tool->updateProxyImage(xform);
        // Floating pixels moved, turned or scaled: the picture a save writes is another, while
        // an outline alone is no part of the file.
        TpCommandSupport::markDocumentDirty();
    }
}

bool TpXFormSelectionCommand::commandDoIt()
{
    apply(m_do[0], m_do[1]);
    return true;
}

bool TpXFormSelectionCommand::commandUndoIt()
{
    apply(m_undo[0], m_undo[1]);
    return true;
}
