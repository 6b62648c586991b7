#pragma once
// The colour puck: the disc in the colour pad's centre showing the current colour. A click opens
// the colour palette (through the click listener); a drag beyond the touch slop changes the
// colour's lightness or saturation in place, 1/500 of the range a point, showing the split disc
// and the value on the heads-up display, and commits at pen up (through the colour listener).
// It draws nothing itself: the pad composes its disc image into the pad's own picture. Main
// thread only.

#include "TpColorImages.h"
#include "TpColorListeners.h"
#include "TpView.h"

class TpColorIndicator : public TpView {
public:
    TpColorIndicator(const Position& position, unsigned id);
    ~TpColorIndicator() override;

    // Releases the state images.
    void init();
    // Shows a colour set elsewhere; the one already shown changes nothing.
    void setColor(const PaintColor& colour);
    void setOnClickListener(OnClickListener* listener) { m_clickListener = listener; }
    void setOnColorChangedListener(IColorChangedListener* listener) { m_colorListener = listener; }
    // The disc image (null until loaded).
    aw::Reference<ilSPMemoryImg> getImage() const { return m_discImage; }
    const PaintColor& currentColor() const { return m_currentColor; }
    const PaintColor& lastColor() const { return m_lastColor; }
    const awColor::HSL& workingColor() const { return m_working; }
    bool adjusting() const { return m_adjusting; }
    bool brightnessMode() const { return m_brightnessMode; }
    bool saturationMode() const { return m_saturationMode; }

    // Within 25 points of (47, 47) from the puck's position; only while shown.
    bool onHitTest(const TpPenEvent& event) override;
    bool OnPenDrag(const TpPenEvent& event) override;
    bool OnPenDown(const TpPenEvent& event) override;
    bool OnPenUp(const TpPenEvent& event) override;
    void OnResolutionChanged() override;
    void onDraw() override;
    void performClick(const TpPenEvent& event) override;

    // The steps of drawing and adjusting.
    void updateColorImage(const PaintColor& colour);
    void updateColorImage(const PaintColor& last, const PaintColor& adjusted);
    void _updateColorImage(const PaintColor& last, const PaintColor& adjusted, ilSPMemoryImg* firstMask,
                           ilSPMemoryImg* secondMask);
    // False when loaded already.
    bool loadImage();
    void updateColorBrightness(float a, float b);
    void updateColorSaturation(float a, float b);
    void updateHUDForBrightness(float value);
    void updateHUDForSaturation(float value);

private:
    PaintColor workingRGB() const { return TpColorImages::colorOf(m_working); }

    TpColorImages::Image m_discImage, m_indicatorMask, m_currentImage, m_lastImage, m_currentMask, m_lastMask,
        m_upMask, m_downMask;
    // What the last and the current halves were made of (the last one stays through a drag).
    TpColorImages::MaskedColor m_lastMade, m_currentMade;
    awColor::HSL m_working;
    aw::Reference<ilSPMemoryImg> m_stateImages[5];
    int m_drawnState = 0;
    PaintColor m_lastColor{0.0f, 0.0f, 0.0f, 1.0f};
    PaintColor m_currentColor{0.0f, 0.0f, 0.0f, 1.0f};
    OnClickListener* m_clickListener = nullptr;
    IColorChangedListener* m_colorListener = nullptr;
    int m_lastX = 0, m_lastY = 0;
    bool m_adjusting = false;
    bool m_brightnessMode = false;
    bool m_saturationMode = false;
    bool m_modeChosen = false;
};
