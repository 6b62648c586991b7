/*
 * Runs the FileNext command through the window controller and adds the distance to the properties
 * kept by TpFileNewAction.
 */
#include "TpFileNextAction.h"

#include "TpActionRegistration.h"
#include "TpFileActionProperties.h"
#include "TpSketchWindowController.h"

namespace {
const bool s_fileNextRegistered = TpActionRegistration::sRegister<TpFileNextAction>();
}

bool TpFileNextAction::performAction()
{
    (void)s_fileNextRegistered;
    TpSketchWindowController* controller = sController();
    return sAnswer(controller != nullptr && controller->doFileNext(this));
}

awDictionary* TpFileNextAction::properties()
{
    awDictionary* d = TpFileNewAction::properties();
    TpFileActionProperties::putInt(d, L"distance", m_distance);
    return d;
}

void TpFileNextAction::setProperties(awDictionary* properties)
{
    TpFileNewAction::setProperties(properties);
    // The base call accepts null, but getInt would dereference it, hence the check. A missing key
    // leaves the distance unchanged.
    if (properties != nullptr)
        TpFileActionProperties::getInt(properties, L"distance", m_distance);
}
