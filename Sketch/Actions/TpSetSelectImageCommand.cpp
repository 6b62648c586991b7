/*
 * Gives a selection tool an image, or takes it away, as an undoable step. Do and undo both pass
 * through give with opposite flags, and the command's own reference keeps the image available
 * while the tool has none.
 */
#include "TpSetSelectImageCommand.h"

#include "TpToolLink.h"
#include "ilSmartImage.h"

TpSetSelectImageCommand::TpSetSelectImageCommand(awUndo::Group* group, Target target, bool set, ilSmartImage* image,
                                                 TpSelectRole* tool)
    : awUndo::Command(group, target == eMaskImage ? "SetSelectMaskImg" : "SetSelectOrigImg"), m_target(target),
      m_set(set), m_image(image), m_tool(tool)
{
}

void TpSetSelectImageCommand::give(bool image)
{
    // Without a tool nothing changes, yet do and undo still report success.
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
