#pragma once
// The colour palette: the round pop-up the colour pad opens over itself when the puck is
// clicked. A hue ring (twelve sectors of 30 degrees covering hue spans of different widths)
// around a saturation/lightness diamond, a swatch split into the colour before the pick and the
// colour being picked, two indicator marks and a colour-pick button that switches to the
// eyedropper. A pick is reported at pen up. When the pen leaves it the palette waits 0.25 s, fades
// out over 0.15 s on a 10 ms timer and tells its listener it closed. Positions are view points
// from the palette's position; its pictures are pixels (points times the view scale). Main
// thread only.

#include "TpColorImages.h"
#include "TpColorListeners.h"
#include "TpImageView.h"
#include "TpViewGroup.h"

#include "awRTBSignalClient.h"
#include "awTimer.h"

#include <memory>

class TpColorPalette : public TpViewGroup {
public:
    using PointF = ilXYobj<ilXYstruct<float>, float>;

    TpColorPalette(const Position& position, unsigned id);
    ~TpColorPalette() override;

    // The parts a pen can reach on the palette: the hue ring, the saturation/lightness diamond,
    // the swatch band around the ring (the colour before the pick, left, and the one being
    // picked, right) and the pick button; eNoPart between them and outside.
    enum Part { eNoPart,
                eHueRing,
                eDiamond,
                eSwatch,
                ePickButton };

    // Releases the state images.
    void init();
    void setColor(const PaintColor& colour);
    void setColorPaletteListener(IColorPaletteListener* listener) { m_listener = listener; }
    void setOnColorPickClickListener(OnClickListener* listener) { m_pickButton->setOnClickListener(listener); }
    // Hides a palette that is fading at once (a pen-down elsewhere on the pad).
    void onLoseFocus();

    // The part under the pen (any palette, shown or not).
    Part partAt(const TpPenEvent& event) const;
    bool onHitTest(const TpPenEvent& event) override;
    bool OnPenMoveInAir(const TpPenEvent& event) override;
    bool OnPenDrag(const TpPenEvent& event) override;
    bool OnPenDown(const TpPenEvent& event) override;
    bool OnPenUp(const TpPenEvent& event) override;
    void OnResolutionChanged() override;
    void layout(const Position& position) override;
    // The picture's size in points; 135 without one.
    int getWidth() override;
    int getHeight() override;
    void onDraw() override;

    // The ring's mapping between angle (radians from +x towards +y) and hue (degrees).
    static float getHueFromAngle(float angle);
    static float getAngleFromHue(float hue);
    // The nearest allowed point of the diamond (palette points); true.
    bool fixPointIntoDiamond(const PointF& point, PointF& result) const;

    void updatePaletteImage(const PaintColor& colour);
    void updatePaletteImage(const PaintColor& last, const PaintColor& current);
    // False when loaded already.
    bool loadImage();
    // One tick of the fade timer.
    void onFadingTimer();

    const awColor::HSL& workingColor() const { return m_working; }
    PaintColor workingRGB() const { return TpColorImages::colorOf(m_working); }
    Position centre() const { return m_centre; }
    float fadeTime() const { return m_fadeTime; }
    float fadeOpacity() const { return m_fadeOpacity; }
    bool fadeTimerRunning() const { return m_fadeTimer->isRunning(); }
    TpImageView* pickButton() const { return m_pickButton; }
    ilSPMemoryImg* composedImage() const { return m_composed.get(); }

private:
    // The angle of a point relative to the centre; false for the centre itself.
    bool angleOf(float dx, float dy, float& angle) const;
    void setFromDiamond(float dx, float dy);
    void penPosition(const TpPenEvent& event);
    void compose(const PaintColor* last, const PaintColor& current);
    void stopFade();

    awRTB::SignalClient m_signals;
    TpImageView* m_pickButton = nullptr;
    IColorPaletteListener* m_listener = nullptr;
    PaintColor m_lastColor{};
    awColor::HSL m_working{};
    Position m_centre{67, 67};
    PointF m_pen{0.0f, 0.0f};
    TpColorImages::Image m_bkgMask, m_composed, m_background, m_currentSwatch, m_currentMask, m_lastMask,
        m_lastSwatch, m_diamondMask, m_hueRing, m_diamondFill, m_indicator;
    // What the last swatch, the current swatch and the diamond were made of.
    TpColorImages::MaskedColor m_lastMade, m_currentMade, m_diamondMade;
    aw::Reference<ilSPMemoryImg> m_stateImages[5];
    int m_drawnState = 0;
    bool m_hueDrag = false;
    bool m_diamondDrag = false;
    float m_fadeTime = 0.0f;
    std::unique_ptr<awTimer> m_fadeTimer;
    float m_fadeOpacity = 1.0f;
};
