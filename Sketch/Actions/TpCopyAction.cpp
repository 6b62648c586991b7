/*
 * Asks the selection tool for one of two copies: onCopy when m_copyShallow is true, onDeepCopy
 * when it is false. The flag is saved with the recording, and one that lacks it gives the shallow
 * copy.
 */
#include "TpCopyAction.h"

#include "TpActionSupport.h"
#include "TpToolLink.h"

TpCopyAction::TpCopyAction() = default;

TpCopyAction::TpCopyAction(bool copyShallow) : m_copyShallow(copyShallow)
{
}

awAction* TpCopyAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpCopyAction, properties, events);
}

awDictionary* TpCopyAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpActionSupport::setBool(properties, L"copyShallow", m_copyShallow);
    return properties;
}

void TpCopyAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    TpActionSupport::readBool(properties, L"copyShallow", m_copyShallow);
}

bool TpCopyAction::performAction()
{
    TpSelectRole* tool = TpActionSupport::selectionTool();
    if (!tool)
        return false;
    if (m_copyShallow)
        tool->onCopy();
    else
        tool->onDeepCopy();
    // True means the tool was asked, not that anything was copied.
    return true;
}
