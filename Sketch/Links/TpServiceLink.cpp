#include "TpServiceLink.h"

namespace {
TpServiceLink* s_installedServiceLink = nullptr;
TpServiceLink::CoordsOverlay* s_coordsOverlay = nullptr;
} // namespace

TpServiceLink::CoordsOverlay::~CoordsOverlay() = default;

void TpServiceLink::sInstallCoordsOverlay(CoordsOverlay* answer) { s_coordsOverlay = answer; }

TpServiceLink::~TpServiceLink() = default;

void TpServiceLink::sInstall(TpServiceLink* link) { s_installedServiceLink = link; }

TpServiceLink* TpServiceLink::sInstalled() { return s_installedServiceLink; }

bool TpServiceLink::sCanPerform(Service service)
{
    if (service == eCoordsOverlay && s_coordsOverlay)
        return s_coordsOverlay->available();
    return s_installedServiceLink && s_installedServiceLink->canPerform(service);
}

bool TpServiceLink::sPerform(Service service, const awString::IString& argument)
{
    if (!sCanPerform(service))
        return false;
    if (service == eCoordsOverlay && s_coordsOverlay) {
        s_coordsOverlay->toggle();
        return true;
    }
    s_installedServiceLink->perform(service, argument);
    return true;
}

bool TpServiceLink::sIsShown(Service service)
{
    if (service == eCoordsOverlay && s_coordsOverlay)
        return s_coordsOverlay->isShown();
    return s_installedServiceLink && s_installedServiceLink->isShown(service);
}
