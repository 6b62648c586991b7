#pragma once
// The brush-resize pad: a round pad over the canvas, shown while the brush tool is current, from
// which the user resizes the brush. A pen-down in its centre starts the brush resize tool as the
// momentary tool and hands it the pen; the rim moves the pad; the close button hides it. While a
// pad hotkey is held a pen-down anywhere starts the resize tool. The pad fades out while a resize
// runs and back in afterwards, a step per engine timer tick. Its position ("Brush Resize Pad
// Position") and visibility ("Brush Resize Pad Visible") are user preferences; resets of the
// brush palette (1) and of the window layout (16) put both back. Main thread only.

#include "TpPadView.h"
#include "TpPenEvent.h"

#include "awPoint.h"

class TpBrushResizeTool;

class TpBrushResizePad : public TpPadView {
public:
    // The singleton, made on first use.
    static TpBrushResizePad* instance();
    // The singleton when it was made, else null.
    static TpBrushResizePad* existing();
    // Destroys the singleton (tests; the next instance() makes a new one).
    static void sDestroyInstance();
    ~TpBrushResizePad() override;

    // The pad's own init, then its visibility made the preference's.
    void init();
    void toggle() override;
    // Stores the position in the preference, then lays the pad out there.
    void layout(const Position& position) override;
    void notifyVisibilityChanged(int visible) override;
    void OnToResetData(awPersistentData::PrefResetType kind) override;
    void OnToUpdateUI(awPersistentData::PrefResetType kind) override;

    void onHandleDeferPenDown(const TpPenEvent& event) override;
    void onHandleDeferPenDrag(const TpPenEvent& event) override;
    void onHandleDeferPenUp(const TpPenEvent& event) override;
    std::vector<awString::IString> outerRingImageName() override;
    void _activateTool() override;
    awString::IString areaTooltip(int area) const override;

    float getOpacity() const { return opacity(); }
    bool driving() const { return m_driving; }

    // The fade: each engine tick moves the opacity by step until it is exactly 0 or 1; a new
    // fade replaces the running one. The timer id, 0 while none runs.
    void startFade(float step);
    static int fadeTimerId();

    static constexpr awPoint kDefaultPosition{92, 32767};

    // The pad's part of the panel link (TpPanelLinkRouter's part for eBrushResizePad): the pen the
    // canvas offers to eBrushResizePadTarget (eHitTest: whether the pad would take a pen-down
    // there), setPadsEnabled, and the pad's show, hide and visibility. Null uninstalls it.
    static void sInstallPanelPart(bool install);

private:
    TpBrushResizePad();
    static void fadeStep(void* record);
    static TpBrushResizeTool* resizeTool();

    awPoint* m_position;
    bool* m_visible;
    TpPenEvent m_pendingDown;
    bool m_driving = false;
};
