/*
 * Undoable steps on a selection tool: giving it a mask or original layer image or taking it away,
 * restoring a stored state, and changing its transform. Each command keeps what both directions
 * need, so undo asks the tool for nothing. Without a tool the commands change nothing and still
 * report success.
 */
#include "TpSelectionCommands.h"

#include "TpSelectState.h"
#include "TpToolLink.h"
#include "ilSmartImage.h"

// The target picks both the undo name here and the tool's setter in give, so one class serves both
// images.
TpSetSelectImageCommand::TpSetSelectImageCommand(awUndo::Group* group, Target target, bool set, ilSmartImage* image,
                                                 TpSelectRole* tool)
    : awUndo::Command(group, target == eMaskImage ? "SetSelectMaskImg" : "SetSelectOrigImg"), m_target(target),
      m_set(set), m_image(image), m_tool(tool)
{
}

// Called with m_set to do and its opposite to undo: with set true, do gives the image and undo
// gives null; with set false, do gives null and undo brings the image back.
void TpSetSelectImageCommand::give(bool image)
{
    if (m_tool == nullptr)
        return;
    ilSmartImage* given = image ? m_image.get() : nullptr;
    if (m_target == eMaskImage)
        m_tool->setSelMaskImg(given);
    else
        m_tool->setOrigLayerImg(given);
}

bool TpSetSelectImageCommand::commandDoIt()
{
    give(m_set);
    return true;
}

bool TpSetSelectImageCommand::commandUndoIt()
{
    give(!m_set);
    return true;
}

// The command is made in the group and give is called at once, so the caller need not call
// commandDoIt for the first time.
void TpSetSelectMaskImgCommand::performCommand(awUndo::Group* group, bool set, ilSmartImage* image,
                                               TpSelectRole* tool)
{
    (new TpSetSelectMaskImgCommand(group, eMaskImage, set, image, tool))->give(set);
}

void TpSetSelectOrigLayerImgCommand::performCommand(awUndo::Group* group, bool set, ilSmartImage* image,
                                                    TpSelectRole* tool)
{
    (new TpSetSelectOrigLayerImgCommand(group, eOrigLayerImage, set, image, tool))->give(set);
}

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

// Each pair holds the matrix first and its inverse second; the caller must pass matching ones, as
// nothing here computes or checks them.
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
    // The tool has its new matrices before the proxy image is updated from the same forward
    // matrix.
    if (m_updateProxy)
        m_tool->updateProxyImage(xform);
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
