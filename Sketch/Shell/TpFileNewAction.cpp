/*
 * Runs the New command through the window controller and converts its answers and canvas settings
 * to and from a dictionary. Both conversions call the save-as base first and then handle this
 * class's own keys, an order the derived file commands continue.
 */
#include "TpFileNewAction.h"

#include "TpActionRegistration.h"
#include "TpFileActionProperties.h"
#include "TpSketchWindowController.h"
#include "awDictionary.h"

using namespace TpFileActionProperties;

namespace {
// The initialiser does the registering, during static initialisation; the value itself is not
// needed.
const bool s_fileNewRegistered = TpActionRegistration::sRegister<TpFileNewAction>();
}

bool TpFileNewAction::performAction()
{
    (void)s_fileNewRegistered;
    TpSketchWindowController* controller = sController();
    // The action passes itself, giving the controller access to its stored answers; without a
    // controller the command reports failure.
    return sAnswer(controller != nullptr && controller->doFileNew(this));
}

awDictionary* TpFileNewAction::properties()
{
    awDictionary* d = TpSaveFileAsAction::properties();
    putInt(d, L"saveAnswer", m_saveAnswer);
    // A size of 800 by 0 writes neither key, so a replay never reads half a size.
    if (m_canvasWidth != 0 && m_canvasHeight != 0) {
        putInt(d, L"canvasWidth", m_canvasWidth);
        putInt(d, L"canvasHeight", m_canvasHeight);
    }
    if (m_canvasResolution > 0.0f && m_canvasResolutionUnit != TpUnits::eNoResolutionUnit) {
        putFloat(d, L"canvasResolution", m_canvasResolution);
        putString(d, L"canvasResolutionUnit", TpUnits::stringForResolutionUnit(m_canvasResolutionUnit));
    }
    return d;
}

void TpFileNewAction::setProperties(awDictionary* properties)
{
    TpSaveFileAsAction::setProperties(properties);
    if (properties == nullptr)
        return;
    getInt(properties, L"saveAnswer", m_saveAnswer);
    getInt(properties, L"canvasWidth", m_canvasWidth);
    getInt(properties, L"canvasHeight", m_canvasHeight);
    getFloat(properties, L"canvasResolution", m_canvasResolution);
    // Unlike the numbers above, the unit is assigned on every call, whether or not its key is
    // present.
    m_canvasResolutionUnit = TpUnits::resolutionUnitFromString(properties->stringValueForKey(L"canvasResolutionUnit"));
}
