/*
 * Passes calls from the panel link and the hot-spot switch on to the current lagoon. The lagoon is
 * looked up through TpSketchLagoon::sCurrent() on each call and never kept, so a change of lagoon
 * needs no notice here. sRegister installs the lagoon maker, the panel part and the switch;
 * sUnregister takes them out again.
 */
#include "TpLagoonPanelPart.h"

#include "TpSketchLagoon.h"

#include "PaintColor.h"
#include "TpPanelLinkRouter.h"
#include "TpServiceLink.h"

namespace {
// The menu's hot-spot marker switch, on the current lagoon.
class HotspotToggle final : public TpServiceLink::Toggle {
public:
    bool available() override { return TpSketchLagoon::sCurrent() != nullptr; }
    bool isShown() override
    {
        // Without a lagoon the marker counts as not shown, and toggle() does nothing.
        TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent();
        return lagoon && lagoon->hotspotOverlayShown();
    }
    void toggle() override
    {
        if (TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent())
            lagoon->showHotspotOverlay(!lagoon->hotspotOverlayShown());
    }
};

HotspotToggle& hotspotToggle()
{
    // Made on first use and kept until the process ends, so the address given to the service link
    // stays valid while it is installed.
    static HotspotToggle toggle;
    return toggle;
}

TpZazevaDeroController::OwnedLagoon* makeLagoon(TpZazevaDeroController* controller)
{
    // No pointer is kept here, so the new lagoon belongs to whoever called the maker.
    return new TpSketchLagoon(controller);
}
} // namespace

TpLagoonPanelPart& TpLagoonPanelPart::sPart()
{
    static TpLagoonPanelPart part;
    return part;
}

void TpSketchLagoon::sRegister()
{
    // From here on the controller can make lagoons through makeLagoon. The function and the switch
    // are local to this file, which is why the registration is defined here.
    TpZazevaDeroController::sInstallLagoonMaker(&makeLagoon);
    TpPanelLinkRouter::sRouter().setPart(TpPanelLinkRouter::eLagoonPart, &TpLagoonPanelPart::sPart());
    TpServiceLink::sInstallToggle(TpServiceLink::eHotspotOverlay, &hotspotToggle());
}

void TpSketchLagoon::sUnregister()
{
    TpZazevaDeroController::sInstallLagoonMaker(nullptr);
    TpServiceLink::sInstallToggle(TpServiceLink::eHotspotOverlay, nullptr);
    TpPanelLinkRouter& router = TpPanelLinkRouter::sRouter();
    // The router's slot is emptied only while it still holds this part, so a part set by someone
    // else in the meantime stays. The maker and the switch are cleared without such a check.
    if (router.part(TpPanelLinkRouter::eLagoonPart) == &TpLagoonPanelPart::sPart())
        router.setPart(TpPanelLinkRouter::eLagoonPart, nullptr);
}

bool TpLagoonPanelPart::isLagoonNub()
{
    TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent();
    return lagoon && lagoon->isNub();
}

void TpLagoonPanelPart::setLagoonNub(bool nub)
{
    // Without a lagoon the request is dropped, not remembered: a lagoon made later does not learn
    // of it. The same goes for the other setters and notices below.
    if (TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent())
        lagoon->setNubMode(nub);
}

void TpLagoonPanelPart::setLagoonHandedness(bool leftHanded)
{
    if (TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent())
        lagoon->setHandedness(leftHanded);
}

void TpLagoonPanelPart::updateUndoConnection()
{
    if (TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent())
        lagoon->updateUndoConnection();
}

bool TpLagoonPanelPart::offerPen(PenTarget target, PenPhase phase, const TpPenEvent& event)
{
    TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent();
    // An event offered for another target is declined, so false tells the caller that the lagoon
    // did not take it.
    if (target != eLagoon || !lagoon)
        return false;
    switch (phase) {
    case ePenDown: return lagoon->OnPenDown(event);
    case ePenDrag: return lagoon->OnPenDrag(event);
    case ePenMoveInAir: return lagoon->OnPenMoveInAir(event);
    case ePenUp: return lagoon->OnPenUp(event);
    // A hit test only asks whether a pen-down would be taken; it does not deliver one.
    case eHitTest: return lagoon->wouldTakePenDown(event);
    }
    // Reached only for a phase value outside the cases above, which is declined too.
    return false;
}

bool TpLagoonPanelPart::lagoonColor(PaintColor& colour)
{
    TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent();
    // On false the caller's colour is left as it was, so the result must be checked before the
    // colour is used.
    if (!lagoon)
        return false;
    colour = lagoon->currentColor();
    return true;
}

bool TpLagoonPanelPart::lagoonGeometry(int& width, int& height, bool& leftHanded, bool& showing)
{
    TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent();
    // The base class answers here, so its default for the four outputs is defined in one place.
    if (!lagoon)
        return TpPanelLink::lagoonGeometry(width, height, leftHanded, showing);
    width = lagoon->getWidth();
    height = lagoon->getHeight();
    leftHanded = lagoon->isLeftHanded();
    // A lagoon folded to its nub still reports its width and height; only showing turns false.
    showing = !lagoon->isNub();
    return true;
}

void TpLagoonPanelPart::onCanvasViewResized()
{
    if (TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent())
        lagoon->updatePosition();
}

bool TpLagoonPanelPart::isPenOverLagoon(int x, int y)
{
    TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent();
    // The test for a lagoon comes first, so the position is never asked of a null pointer.
    return lagoon && lagoon->isPenOverLagoon(x, y);
}

void TpLagoonPanelPart::setCurrentToolIcon(const awString::IString& name)
{
    if (TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent())
        lagoon->SetCurrentToolIcon(name);
}

void TpLagoonPanelPart::setCurrentToolIcon(ilSPMemoryImg* normal, ilSPMemoryImg* doubled)
{
    if (TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent())
        lagoon->SetCurrentToolIcon(normal, doubled);
}

void TpLagoonPanelPart::notifyColorChanged(const PaintColor& colour, void*)
{
    // The source argument is ignored, so the lagoon takes the colour whoever sent the notice.
    if (TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent())
        lagoon->SetCurrentColor(colour);
}

void TpLagoonPanelPart::notifyEyedropperSample(const PaintColor& colour, void*)
{
    // The sample goes through the same setter as a real colour change, so the lagoon cannot tell
    // the two apart. A pick that ends without a choice needs another colour notice to show the
    // earlier colour again.
    if (TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent())
        lagoon->SetCurrentColor(colour);
}
