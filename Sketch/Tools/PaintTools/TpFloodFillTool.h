#pragma once
// The flood-fill tools: tool 6 ("FloodFillTool") fills the region of the current layer around the
// pressed point with the brush tool's colour, tool 7 ("FloodFillAllTool") finds the region in all
// visible layers together. The selected fill brush's first meta parameter, 0 to 255, is the
// tolerance. Each press is one recorded "FloodFill" action. While current, the tool switches
// the colour pad on and leaves it the pen-downs that land on it. Main thread only.

#include "TpTool.h"

class TpPenEvent;

class TpFloodFillTool : public TpTool {
public:
    TpFloodFillTool(TpSketchToolManager* manager, bool allLayers);
    ~TpFloodFillTool() override;

    int getToolName() const override { return m_allLayers ? 7 : 6; }
    awString::IString getToolNameString() const override;
    awString::IString getIconId() override { return awString::IString(L"modeIndicator_floodFill.png"); }

    bool init() override;
    bool exit() override;
    // Cursor 13 over a locked, hidden or text layer, else 14; the position is not used.
    void DoCursor(float x, float y) override;

    void OnPenDown(const TpPenEvent& event);
    void OnPenUp(const TpPenEvent&) {}
    void OnPenDrag(const TpPenEvent& event);
    void OnPenMoveInAir(const TpPenEvent& event);

    bool allLayers() const { return m_allLayers; }
    // The screen pixel a press fills from: the event's view position times its view scale,
    // rounded (halves up).
    static void seedOf(const TpPenEvent& event, int& x, int& y);
    // The current layer of the current canvas takes a fill: it exists, is shown, is not locked
    // and is not a text layer.
    static bool currentLayerFillable();

    // Registers rows 6 and 7 with the sketch tool manager; true.
    static bool sRegister();

private:
    const bool m_allLayers;
};
