/*
 * Runs save-as through the window controller and holds what the other file actions share: the
 * lookup of the controller and the rule that turns its result into an answer. The recorded path
 * and two flags travel in a dictionary, written by properties and read back by setProperties under
 * the same keys.
 */
#include "TpSaveFileAsAction.h"

#include "TpActionRegistration.h"
#include "TpApplication.h"
#include "TpFileActionProperties.h"
#include "TpSketchWindowController.h"
#include "awDictionary.h"
#include "awPlaybackManager.h"

namespace {
const bool s_saveFileAsRegistered = TpActionRegistration::sRegister<TpSaveFileAsAction>();
}

bool TpSaveFileAsAction::getFileToSave(awOS::Filename& file) const
{
    if (m_fileToSave.isEmpty())
        return false;
    file = m_fileToSave;
    return true;
}

// The application object must exist by now; only the controller may be null, and performAction
// tests for that.
TpSketchWindowController* TpSaveFileAsAction::sController() { return TpApplication::theOne()->windowController(); }

bool TpSaveFileAsAction::sAnswer(bool result)
{
    awPlaybackManager* playback = awPlaybackManager::sExisting();
    // The whole && expression is the condition of ?:, so a missing playback manager counts as live
    // use and answers true.
    return playback != nullptr && playback->isPlaying() ? result : true;
}

bool TpSaveFileAsAction::performAction()
{
    (void)s_saveFileAsRegistered;
    TpSketchWindowController* controller = sController();
    return sAnswer(controller != nullptr && controller->doFileSaveAs(this));
}

awDictionary* TpSaveFileAsAction::properties()
{
    auto* d = new awDictionary;
    d->retain();
    TpFileActionProperties::putString(d, L"fileToSave", m_fileToSave.path());
    TpFileActionProperties::putBool(d, L"okToFlatten", m_okToFlatten);
    TpFileActionProperties::putBool(d, L"saveAsCopy", m_saveAsCopy);
    return d;
}

void TpSaveFileAsAction::setProperties(awDictionary* properties)
{
    if (properties == nullptr)
        return;
    m_fileToSave = awOS::Filename(properties->stringValueForKey(L"fileToSave"));
    TpFileActionProperties::getBool(properties, L"okToFlatten", m_okToFlatten);
    TpFileActionProperties::getBool(properties, L"saveAsCopy", m_saveAsCopy);
}
