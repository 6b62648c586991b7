/*
 * Registers itself as the installed service link for as long as it lives, and passes help requests
 * to awHelp and web links to TpWeb.
 */
#include "TpQtServiceLink.h"

#include "TpQtWeb.h"
#include "awHelp.h"

TpQtServiceLink::TpQtServiceLink() { TpServiceLink::sInstall(this); }

TpQtServiceLink::~TpQtServiceLink()
{
    // Another link may have been installed since; that one stays, and only this object's own
    // registration is cleared.
    if (TpServiceLink::sInstalled() == this)
        TpServiceLink::sInstall(nullptr);
}

bool TpQtServiceLink::canPerform(Service service)
{
    return service == eHelpIndex || service == eHelpTopic || service == eWebLink;
}

void TpQtServiceLink::perform(Service service, const awString::IString& argument)
{
    switch (service) {
    case eHelpIndex:
    case eHelpTopic:
        if (!awHelp::_theOne)
            awHelp::makeMeTheOne();
        // The book has one page: every topic opens its index.
        awHelp::_theOne->showHelpIndex();
        break;
    case eWebLink:
        TpQtWeb::makeMeTheOne();
        (void)TpWeb::_theOne->openBrowserAt(argument);
        break;
    default:
        break;
    }
}
