/*
 * Keeps one process-wide pointer to the installed link and answers the static calls through it.
 * While the pointer is null, the queries return false and the other calls do nothing, so callers
 * need no check of their own.
 */
#include "TpMarkingMenuLink.h"

namespace {
TpMarkingMenuLink* s_installedMarkingMenuLink = nullptr;
}

TpMarkingMenuLink::~TpMarkingMenuLink() = default;

void TpMarkingMenuLink::sInstall(TpMarkingMenuLink* link) { s_installedMarkingMenuLink = link; }

TpMarkingMenuLink* TpMarkingMenuLink::sInstalled() { return s_installedMarkingMenuLink; }

// Without a link the && stops before the virtual call, so cmdId keeps the caller's value.
bool TpMarkingMenuLink::sGetBrushMMCmdId(std::uint32_t brushId, std::uint32_t& cmdId)
{
    return s_installedMarkingMenuLink && s_installedMarkingMenuLink->getBrushMMCmdId(brushId, cmdId);
}

bool TpMarkingMenuLink::sGetIcons(std::uint32_t cmdId, awString::IString& icon, awString::IString& rolloverIcon)
{
    return s_installedMarkingMenuLink && s_installedMarkingMenuLink->getIcons(cmdId, icon, rolloverIcon);
}

void TpMarkingMenuLink::sAddDIY(const CustomBrushMMData& data)
{
    if (s_installedMarkingMenuLink)
        s_installedMarkingMenuLink->addDIY(data);
}

void TpMarkingMenuLink::sDelDIY(std::uint32_t cmdId)
{
    if (s_installedMarkingMenuLink)
        s_installedMarkingMenuLink->delDIY(cmdId);
}
