#pragma once
// The colour pad: a movable pad over the canvas showing the paint colour, with the colour puck in
// its centre and the colour palette that opens over it when the puck is clicked. It keeps both
// children's colour in step, composes the puck's disc into the pad's pictures, remembers its
// position ("Color Pad Position") and visibility ("Color Pad Visibility") and routes the colours
// committed on it to its listener, the controller. TpColorPadController is its partner on the
// application side: the rest of the system tells it of colour changes, it turns a colour picked on
// the pad into a recorded "ChangeColor" and opens the eyedropper from the palette's pick button.
// One pad and one controller for the life of the process (tests may destroy the pad). Main
// thread only.

#include "TpColorIndicator.h"
#include "TpColorListeners.h"
#include "TpColorPalette.h"
#include "TpPadView.h"

#include "awPoint.h"

class TpColorPad : public TpPadView, public OnClickListener, public IColorPaletteListener, public IColorChangedListener {
public:
    // The pad, made on first use.
    static TpColorPad* instance();
    // The pad when it was made, else null.
    static TpColorPad* existing();
    // Destroys the pad (tests and the window's end; the next instance() makes a new one).
    static void sDestroyInstance();
    ~TpColorPad() override;

    // The pad base's init, then shown when the visibility preference says so.
    void init();
    void setColor(const PaintColor& colour);
    void setColorPadListener(IColorPadListener* listener) { m_listener = listener; }

    void layout(const Position& position) override;
    void notifyVisibilityChanged(int visible) override;
    void notifyStateImageChanged(ilSPMemoryImg* image) override;
    std::vector<awString::IString> outerRingImageName() override;
    void updatePadImage(int state) override;
    // The centre's, and each part of the open palette's (eChildArea + TpColorPalette::Part).
    awString::IString areaTooltip(int area) const override;
    int childArea(const TpPenEvent& event) const override;
    void OnResolutionChanged() override;
    bool OnPenDown(const TpPenEvent& event) override;
    void OnToResetData(awPersistentData::PrefResetType kind) override;
    void OnToUpdateUI(awPersistentData::PrefResetType) override {}
    void _activateTool() override {}

    void onClick(TpView* view) override;
    void onColorChanging(const PaintColor& colour) override;
    // A colour committed on the puck or in the palette.
    void onColorChanged(const PaintColor& colour) override;
    void onClose() override;

    TpColorIndicator* puck() const { return m_puck; }
    TpColorPalette* palette() const { return m_palette; }

    static constexpr awPoint kDefaultPosition{192, 32767};

    // The pad's part of the panel link (TpPanelLinkRouter's part for eColorPad): the pen offered
    // to eColorPadTarget (eHitTest: whether the pad would take a pen-down there), the pads'
    // enabling and the colour pad's own switch, show, hide and visibility, the view's resize, and
    // the colour changes and eyedropper samples for the controller; and the Window menu's switch.
    static void sInstallPanelPart(bool install);

private:
    TpColorPad();

    TpColorIndicator* m_puck = nullptr;
    TpColorPalette* m_palette = nullptr;
    IColorPadListener* m_listener = nullptr;
    aw::Reference<ilSPMemoryImg> m_overlay, m_hoverOverlay;
    awPoint* m_position;
    bool* m_visible;
};

class TpColorPadController : public OnClickListener, public IColorPadListener {
public:
    static TpColorPadController* theOne();

    // A colour changed elsewhere: the pad shows it, unless the controller made the change.
    void notifyColorChanged(const PaintColor& colour, void* source);
    // A colour committed on the pad: recorded and performed as "ChangeColor" with the controller
    // as the source.
    void onColorChanged(const PaintColor& colour) override;
    // The palette's pick button: the palette closes and the eyedropper tool becomes current.
    void onClick(TpView* view) override;

private:
    TpColorPadController() = default;
    static TpColorPadController* sm_theOne;
};
