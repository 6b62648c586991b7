/*
 * Runs the command for the previous file through the window controller, storing its distance
 * beside the properties of TpFileNewAction.
 */
#include "TpFilePrevAction.h"

#include "TpActionRegistration.h"
#include "TpFileActionProperties.h"
#include "TpSketchWindowController.h"

namespace {
const bool s_filePrevRegistered = TpActionRegistration::sRegister<TpFilePrevAction>();
}

bool TpFilePrevAction::performAction()
{
    (void)s_filePrevRegistered;
    TpSketchWindowController* controller = sController();
    return sAnswer(controller != nullptr && controller->doFilePrevious(this));
}

awDictionary* TpFilePrevAction::properties()
{
    awDictionary* d = TpFileNewAction::properties();
    // Written even when it is the default, under the same key that setProperties reads, so the
    // distance survives a round trip.
    TpFileActionProperties::putInt(d, L"distance", m_distance);
    return d;
}

void TpFilePrevAction::setProperties(awDictionary* properties)
{
    TpFileNewAction::setProperties(properties);
    if (properties != nullptr)
        TpFileActionProperties::getInt(properties, L"distance", m_distance);
}
