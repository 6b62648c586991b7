/*
 * Answers the about box itself and hands other requests to the link installed before it, or
 * refuses them when there was none.
 */
#include "TpDialogsServiceLink.h"

#include "TpAboutBoxController.h"
#include "TpApplication.h"

bool TpDialogsServiceLink::canPerform(Service service)
{
    if (service == eAboutBox)
        return true;
    return m_next && m_next->canPerform(service);
}

void TpDialogsServiceLink::perform(Service service, const awString::IString& argument)
{
    if (service == eAboutBox) {
        TpApplication* app = TpApplication::theOne();
        TpAboutBoxController::showDialog(app ? app->windowController() : nullptr);
        return;
    }
    if (m_next)
        m_next->perform(service, argument);
}

void TpDialogsServiceLink::sInstallInFront()
{
    static TpDialogsServiceLink* s_link = nullptr;
    if (s_link)
        return;
    // The earlier link is captured before sInstall replaces it. The static pointer makes a second
    // call return early, so the link cannot end up in front of itself.
    s_link = new TpDialogsServiceLink(TpServiceLink::sInstalled()); // lives until the process ends
    TpServiceLink::sInstall(s_link);
}
