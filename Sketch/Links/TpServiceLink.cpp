#include "TpServiceLink.h"

namespace {
TpServiceLink* s_installedServiceLink = nullptr;
}

TpServiceLink::~TpServiceLink() = default;

void TpServiceLink::sInstall(TpServiceLink* link) { s_installedServiceLink = link; }

TpServiceLink* TpServiceLink::sInstalled() { return s_installedServiceLink; }

bool TpServiceLink::sCanPerform(Service service)
{
    return s_installedServiceLink && s_installedServiceLink->canPerform(service);
}

bool TpServiceLink::sPerform(Service service, const awString::IString& argument)
{
    if (!sCanPerform(service))
        return false;
    s_installedServiceLink->perform(service, argument);
    return true;
}

bool TpServiceLink::sIsShown(Service service)
{
    return s_installedServiceLink && s_installedServiceLink->isShown(service);
}
