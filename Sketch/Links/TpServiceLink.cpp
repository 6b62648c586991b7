/*
 * Routes each service request to the first provider that answers: a function a library offered,
 * then the coordinates overlay or a toggle, then the installed link. All of these sit in
 * file-level pointers that start null, so providers can register in any order, and registering
 * again replaces the earlier pointer without freeing it. Dialogs that fill in a record have their
 * own run calls, which try the offered runner and, except for the new-custom-brush dialog, fall
 * back to the link.
 */
#include "TpServiceLink.h"

#include "TpServiceOffer.h"

#include "TpBrushLink.h"

namespace {
TpServiceLink* s_installedServiceLink = nullptr;
TpServiceLink::CoordsOverlay* s_coordsOverlay = nullptr;
// This table and the two offer tables are indexed directly by the Service value, so each access is
// range-checked first.
TpServiceLink::Toggle* s_toggles[TpServiceLink::eServiceCount] = {};
TpServiceOffer::Performer s_offeredServices[TpServiceLink::eServiceCount] = {};
TpServiceOffer::ArgumentPerformer s_offeredWithArgument[TpServiceLink::eServiceCount] = {};
TpServiceOffer::CanvasSizeRunner s_canvasSizeRunner = nullptr;
TpServiceOffer::ImageSizeRunner s_imageSizeRunner = nullptr;
TpServiceOffer::LoopParametersEditor s_loopParametersEditor = nullptr;
TpServiceOffer::ImageColorRunner s_imageColorRunner = nullptr;
TpServiceOffer::NewCustomBrushRunner s_newCustomBrushRunner = nullptr;
TpServiceOffer::PromptResultReceiver s_promptResultReceiver = nullptr;
} // namespace

void TpServiceOffer::sOfferUpdatePromptResult(PromptResultReceiver receiver) { s_promptResultReceiver = receiver; }

void TpServiceOffer::sOffer(TpServiceLink::Service service, Performer performer)
{
    // eServiceCount is 24, so 23 is the last valid index; a value of 24 is ignored here instead of
    // being written past the table.
    if (service >= 0 && service < TpServiceLink::eServiceCount)
        s_offeredServices[service] = performer;
}

TpServiceOffer::Performer TpServiceOffer::sOffered(TpServiceLink::Service service)
{
    return service >= 0 && service < TpServiceLink::eServiceCount ? s_offeredServices[service] : nullptr;
}

void TpServiceOffer::sOfferWithArgument(TpServiceLink::Service service, ArgumentPerformer performer)
{
    if (service >= 0 && service < TpServiceLink::eServiceCount)
        s_offeredWithArgument[service] = performer;
}

TpServiceOffer::ArgumentPerformer TpServiceOffer::sOfferedWithArgument(TpServiceLink::Service service)
{
    return service >= 0 && service < TpServiceLink::eServiceCount ? s_offeredWithArgument[service] : nullptr;
}

void TpServiceOffer::sOfferCanvasSizeDialog(CanvasSizeRunner runner) { s_canvasSizeRunner = runner; }

bool TpServiceLink::sRunCanvasSizeDialog(CanvasSizeDialog& dialog)
{
    // The offered runner's answer is final: its false can mean Cancel, and going on to the link
    // would then open a second dialog.
    if (s_canvasSizeRunner)
        return s_canvasSizeRunner(dialog);
    // The link is asked whether it can perform the dialog before running it; a refusal gives the
    // caller the same false as a Cancel.
    return s_installedServiceLink && s_installedServiceLink->canPerform(eCanvasSizeDialog) &&
           s_installedServiceLink->runCanvasSizeDialog(dialog);
}

void TpServiceOffer::sOfferImageSizeDialog(ImageSizeRunner runner) { s_imageSizeRunner = runner; }

bool TpServiceLink::sRunImageSizeDialog(ImageSizeDialog& dialog)
{
    if (s_imageSizeRunner)
        return s_imageSizeRunner(dialog);
    return s_installedServiceLink && s_installedServiceLink->canPerform(eImageSizeDialog) &&
           s_installedServiceLink->runImageSizeDialog(dialog);
}

void TpServiceOffer::sOfferImageColorDialog(ImageColorRunner runner) { s_imageColorRunner = runner; }

bool TpServiceLink::sRunImageColorDialog(ImageColorDialog& dialog)
{
    if (s_imageColorRunner)
        return s_imageColorRunner(dialog);
    return s_installedServiceLink && s_installedServiceLink->canPerform(eImageColorDialog) &&
           s_installedServiceLink->runImageColorDialog(dialog);
}

void TpServiceOffer::sOfferLoopParametersDialog(LoopParametersEditor editor) { s_loopParametersEditor = editor; }

bool TpServiceLink::sEditLoopParameters(int& loopCount, float& playbackSpeed)
{
    // Both values are passed by reference to whichever editor runs; with no editor they keep their
    // values and the result is false.
    if (s_loopParametersEditor)
        return s_loopParametersEditor(loopCount, playbackSpeed);
    return s_installedServiceLink && s_installedServiceLink->canPerform(eLoopParametersDialog) &&
           s_installedServiceLink->editLoopParameters(loopCount, playbackSpeed);
}

void TpServiceOffer::sOfferNewCustomBrushDialog(NewCustomBrushRunner runner) { s_newCustomBrushRunner = runner; }

bool TpServiceLink::sRunNewCustomBrushDialog(NewCustomBrushDialog& dialog)
{
    // There is no fallback to the link, which has no call for this dialog.
    return s_newCustomBrushRunner != nullptr && s_newCustomBrushRunner(dialog);
}

bool TpServiceLink::sCanRunNewCustomBrushDialog() { return s_newCustomBrushRunner != nullptr; }

TpServiceLink::CoordsOverlay::~CoordsOverlay() = default;

void TpServiceLink::sInstallCoordsOverlay(CoordsOverlay* answer) { s_coordsOverlay = answer; }

void TpServiceLink::sInstallToggle(Service service, Toggle* answer)
{
    if (service >= 0 && service < eServiceCount)
        s_toggles[service] = answer;
}

TpServiceLink::~TpServiceLink() = default;

bool TpServiceLink::isBrushCaptureRunning()
{
    // Any nonzero capture mode counts as running; without a brush link no capture can be running.
    TpBrushLink* brush = TpBrushLink::sInstalled();
    return brush != nullptr && brush->getCaptureMode() != 0;
}

void TpServiceLink::sInstall(TpServiceLink* link) { s_installedServiceLink = link; }

TpServiceLink* TpServiceLink::sInstalled() { return s_installedServiceLink; }

bool TpServiceLink::sCanPerform(Service service)
{
    // An offer has no availability test, so registering it is enough, even when the installed link
    // would refuse the service.
    if (TpServiceOffer::sOffered(service) || TpServiceOffer::sOfferedWithArgument(service))
        return true;
    // Each dialog runner counts only for its own service, which makes that service available with
    // no link installed.
    if ((service == eCanvasSizeDialog && s_canvasSizeRunner) || (service == eImageSizeDialog && s_imageSizeRunner) ||
        (service == eLoopParametersDialog && s_loopParametersEditor) || (service == eImageColorDialog && s_imageColorRunner))
        return true;
    // The overlay's answer is final: when it has no viewer the result is false, and the link is
    // not asked.
    if (service == eCoordsOverlay && s_coordsOverlay)
        return s_coordsOverlay->available();
    if (service >= 0 && service < eServiceCount && s_toggles[service])
        return s_toggles[service]->available();
    return s_installedServiceLink && s_installedServiceLink->canPerform(service);
}

bool TpServiceLink::sPerform(Service service, const awString::IString& argument)
{
    // The plain performer wins when both kinds are offered, and the argument is then dropped.
    if (TpServiceOffer::Performer offered = TpServiceOffer::sOffered(service)) {
        offered();
        return true;
    }
    if (TpServiceOffer::ArgumentPerformer offered = TpServiceOffer::sOfferedWithArgument(service)) {
        offered(argument);
        return true;
    }
    // This keeps an unavailable overlay or toggle from being switched below, since sCanPerform
    // returns their available() answer.
    if (!sCanPerform(service))
        return false;
    if (service == eCoordsOverlay && s_coordsOverlay) {
        s_coordsOverlay->toggle();
        return true;
    }
    if (service >= 0 && service < eServiceCount && s_toggles[service]) {
        s_toggles[service]->toggle();
        return true;
    }
    // An offered dialog runs only through its own call, with its record.
    if (s_installedServiceLink == nullptr)
        return false;
    s_installedServiceLink->perform(service, argument);
    return true;
}

bool TpServiceLink::sIsShown(Service service)
{
    // Only the overlay, the toggles and the link know a shown state; offered functions have none,
    // so they are not consulted.
    if (service == eCoordsOverlay && s_coordsOverlay)
        return s_coordsOverlay->isShown();
    if (service >= 0 && service < eServiceCount && s_toggles[service])
        return s_toggles[service]->isShown();
    return s_installedServiceLink && s_installedServiceLink->isShown(service);
}

void TpServiceLink::sUpdatePromptResult(int answer)
{
    // Only one side gets the answer, so a single reply to the prompt is not handled twice.
    if (s_promptResultReceiver)
        s_promptResultReceiver(answer);
    else if (s_installedServiceLink)
        s_installedServiceLink->updatePromptResult(answer);
}
