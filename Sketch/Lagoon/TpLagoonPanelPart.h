#pragma once
// The lagoon's part of the panel link (TpPanelLinkRouter::eLagoonPart): the controller's pen
// offers, the lagoon's geometry and side, the nub, the undo buttons, the current tool's icon and
// the colour notices reach the lagoon of the current canvas controller through it. Without a
// lagoon every call answers the panel link's default. One static object; main thread only.

#include "TpPanelLink.h"

class TpLagoonPanelPart final : public TpPanelLink {
public:
    static TpLagoonPanelPart& sPart();

    bool isLagoonNub() override;
    void setLagoonNub(bool nub) override;
    void setLagoonHandedness(bool leftHanded) override;
    void updateUndoConnection() override;
    bool offerPen(PenTarget target, PenPhase phase, const TpPenEvent& event) override;
    bool lagoonGeometry(int& width, int& height, bool& leftHanded, bool& showing) override;
    bool lagoonColor(PaintColor& colour) override;
    void onCanvasViewResized() override;
    bool isPenOverLagoon(int x, int y) override;
    void setCurrentToolIcon(const awString::IString& name) override;
    void setCurrentToolIcon(ilSPMemoryImg* normal, ilSPMemoryImg* doubled) override;
    void notifyColorChanged(const PaintColor& colour, void* source) override;
    // A running eyedropper pick's sample shows in the lagoon as a colour change would.
    void notifyEyedropperSample(const PaintColor& colour, void* source) override;

private:
    TpLagoonPanelPart() = default;
};
