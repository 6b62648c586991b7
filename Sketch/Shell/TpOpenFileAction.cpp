/*
 * Adds the file to open and three flags to the new-file action's record, and runs the open through
 * the window controller. performAction passes the action itself to doFileOpen, so the recorded
 * choices can be read through the accessors; properties and setProperties carry them to and from a
 * dictionary under the same keys.
 */
#include "TpOpenFileAction.h"

#include "TpActionRegistration.h"
#include "TpFileActionProperties.h"
#include "TpSketchWindowController.h"
#include "awDictionary.h"

using namespace TpFileActionProperties;

namespace {
const bool s_openFileRegistered = TpActionRegistration::sRegister<TpOpenFileAction>();
}

bool TpOpenFileAction::getFileToOpen(awOS::Filename& file) const
{
    if (m_fileToOpen.isEmpty())
        return false;
    file = m_fileToOpen;
    return true;
}

bool TpOpenFileAction::performAction()
{
    (void)s_openFileRegistered;
    TpSketchWindowController* controller = sController();
    return sAnswer(controller != nullptr && controller->doFileOpen(this));
}

awDictionary* TpOpenFileAction::properties()
{
    awDictionary* d = TpFileNewAction::properties();
    putString(d, L"fileToOpen", m_fileToOpen.path());
    putBool(d, L"openAsReadOnly", m_openAsReadOnly);
    putBool(d, L"openAsTemplate", m_openAsTemplate);
    // The action's own pen-sketch flag: a template that is no pen sketch replays as a template.
    putBool(d, L"isTarvexFile", m_isTarvexFile);
    return d;
}

void TpOpenFileAction::setProperties(awDictionary* properties)
{
    // The base gets the dictionary first, even a null one; the check below then leaves this
    // class's own fields as they were.
    TpFileNewAction::setProperties(properties);
    if (properties == nullptr)
        return;
    m_fileToOpen = awOS::Filename(properties->stringValueForKey(L"fileToOpen"));
    getBool(properties, L"openAsReadOnly", m_openAsReadOnly);
    getBool(properties, L"openAsTemplate", m_openAsTemplate);
    getBool(properties, L"isTarvexFile", m_isTarvexFile);
}
