/*
 * Shows a round colour picker and turns pen events on it into a colour. The working colour is kept
 * as HSL in m_working: pen down and drag take its hue from the ring or its saturation and
 * lightness from the diamond, compose() repaints one shared picture from it, and pen up reports
 * the RGB value to the listener. onDraw() loads the pictures when the shown state has none, so a
 * colour set earlier is only painted then. Pen moves in the air start or stop a timer whose ticks
 * dim the palette and finally hide it.
 */
#include "TpColorPalette.h"

#include "TpLSVBase.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kSector = kPi / 6.0f;
// The sector boundaries k * pi / 6 as floats, and the hue at each.
constexpr float kBoundary[13] = {0.0f, 0.5235988f, 1.0471976f, 1.5707964f, 2.0943952f, 2.6179938f, 3.1415927f,
                                 3.6651914f, 4.1887903f, 4.712389f, 5.2359877f, 5.7595863f, 6.2831855f};
// Both tables rise strictly, so either can be searched for its span and no span has zero width to
// divide by. The spans differ: the first sector covers 23 degrees of hue, the seventh 74.
constexpr float kHue[13] = {0.0f, 23.0f, 34.0f, 47.0f, 60.0f, 78.0f, 117.0f, 191.0f, 208.0f, 235.0f, 277.0f, 323.0f, 360.0f};
constexpr float kDiamondHalf = 34.0f;
constexpr float kDiamondHeight = 68.0f;
constexpr double kAxisSnap = 0.0872664600610733; // 5 degrees
constexpr int kDefaultSide = 135;
// Squared distances from the centre, in points: the hue ring from 37 to 56, the disc to 65.
constexpr int kRingInner2 = 37 * 37;
constexpr int kRingOuter2 = 56 * 56;
constexpr int kDiscRadius2 = 65 * 65;

int roundedPoint(float v) { return static_cast<int>(v + 0.5f); }
} // namespace

TpColorPalette::TpColorPalette(const Position& position, unsigned id)
    : TpViewGroup(position, id), m_fadeTimer(std::make_unique<awTimer>(10u, this, true))
{
    init();
    m_pickButton = new TpImageView(position, 1);
    m_pickButton->setImageDrawables(
        {awString::IString(L"color_palette_picker.png"), awString::IString(L"color_palette_picker_over.png")});
    addChildView(m_pickButton);
    m_fadeTimer->tickSignal.connect(m_signals, [this] { onFadingTimer(); });
}

TpColorPalette::~TpColorPalette()
{
    // The tick handler captures this, so it is disconnected before the timer and the pictures go.
    m_signals.disconnectAll();
    m_fadeTimer.reset();
    releaseStateImages(m_stateImages, m_drawnState);
}

void TpColorPalette::init() { releaseStateImages(m_stateImages, m_drawnState); }

void TpColorPalette::setColor(const PaintColor& colour)
{
    m_working = TpColorImages::hslOf(colour);
    updatePaletteImage(workingRGB());
}

// --- The ring and the diamond

float TpColorPalette::getHueFromAngle(float angle)
{
    // Finds the sector, then interpolates within it. An angle of 45 degrees (0.785) is halfway
    // through the second sector, so the hue is 23 + 11 / 2 = 28.5.
    for (int k = 0; k < 12; ++k)
        if (kBoundary[k] <= angle && angle < kBoundary[k + 1])
            return kHue[k] + (kHue[k + 1] - kHue[k]) / kSector * (angle - kBoundary[k]);
    // Reached by angles outside the half-open range from 0 to 2 pi, which are simply converted to
    // degrees; 2 pi itself gives 360.
    return angle / kPi * 180.0f;
}

float TpColorPalette::getAngleFromHue(float hue)
{
    // The inverse lookup: hue 28.5 lies halfway from 23 to 34 and gives 0.785 again.
    for (int i = 0; i < 12; ++i)
        if (kHue[i] <= hue && hue < kHue[i + 1])
            return kBoundary[i] + (hue - kHue[i]) * (kBoundary[i + 1] - kBoundary[i]) / (kHue[i + 1] - kHue[i]);
    return hue * kPi / 180.0f;
}

bool TpColorPalette::angleOf(float dx, float dy, float& angle) const
{
    if (dx == 0.0f && dy == 0.0f)
        return false; // the centre has no direction: the hue stays
    // atan covers only the right half plane, so a negative dx adds pi and a result still below
    // zero adds a full turn. (-1, -1) gives pi/4 + pi = 5 pi/4, and (1, -1) gives -pi/4 + 2 pi = 7
    // pi/4. A zero dx divides to an infinity, which atan maps to a quarter turn up or down.
    double a = std::atan(static_cast<double>(dy) / static_cast<double>(dx));
    if (dx < 0.0f)
        a += static_cast<double>(kPi);
    if (a < 0.0)
        a += 2.0 * static_cast<double>(kPi);
    angle = static_cast<float>(a);
    return true;
}

void TpColorPalette::setFromDiamond(float dx, float dy)
{
    // Lightness runs down the diamond's height and saturation across the row at that height, whose
    // width is w. For (8.5, 17), lightness is 0.75, w is 34 and saturation is 0.75. At the top and
    // bottom tips w is 0, so saturation takes the middle value instead of a division by zero.
    m_working.lightness = dy / kDiamondHeight + 0.5f;
    const float w = (0.5f - std::fabs(m_working.lightness - 0.5f)) * kDiamondHeight * 2.0f;
    m_working.saturation = w != 0.0f ? dx / w + 0.5f : 0.5f;
}

bool TpColorPalette::fixPointIntoDiamond(const PointF& point, PointF& result) const
{
    const float dx = point.x - static_cast<float>(m_centre.x), dy = point.y - static_cast<float>(m_centre.y);
    const float m = std::fabs(dx) + std::fabs(dy);
    if (m <= kDiamondHalf) {
        result = point;
        return true;
    }
    // Outside the circle through the tips, a direction within 5 degrees of an axis snaps to that
    // tip, which makes the extreme values easy to reach. At 88 degrees n is 1 and b is 90 degrees,
    // so the result is the tip at +y; at 358 degrees n is 4, a full turn, which is the +x tip.
    if (std::sqrt(dx * dx + dy * dy) > kDiamondHalf) {
        float a = 0.0f;
        (void)angleOf(dx, dy, a);
        const int n = static_cast<int>((static_cast<double>(a) + kAxisSnap) / static_cast<double>(kPi) * 2.0);
        const double b = n * static_cast<double>(kPi) / 2.0;
        if (std::fabs(static_cast<double>(a) - b) < kAxisSnap) {
            result.x = static_cast<float>(m_centre.x + kDiamondHalf * std::cos(b));
            result.y = static_cast<float>(m_centre.y + kDiamondHalf * std::sin(b));
            return true;
        }
    }
    // Otherwise the point moves along its line to the centre until |dx| + |dy| is 34: (30, 30) has
    // m = 60 and t = 17 and becomes (17, 17). m is above 34 here, so it can be divided by.
    const float t = std::fabs(dy) * kDiamondHalf / m;
    result.x = static_cast<float>(m_centre.x) + std::copysign(kDiamondHalf - t, dx < 0.0f ? -1.0f : 1.0f);
    result.y = static_cast<float>(m_centre.y) + std::copysign(t, dy < 0.0f ? -1.0f : 1.0f);
    return true;
}

// --- Pen

TpColorPalette::Part TpColorPalette::partAt(const TpPenEvent& event) const
{
    if (m_pickButton->onHitTest(event))
        return ePickButton;
    const int dx = roundedPoint(event.x) - getPos().x - m_centre.x, dy = roundedPoint(event.y) - getPos().y - m_centre.y;
    const int d2 = dx * dx + dy * dy;
    if (d2 >= kRingInner2 && d2 <= kRingOuter2)
        return eHueRing;
    // The diamond reaches at most 34 from the centre and the ring starts at 37, so they cannot
    // overlap; the gap between them is eNoPart.
    if (static_cast<float>(std::abs(dx) + std::abs(dy)) <= kDiamondHalf)
        return eDiamond;
    if (d2 > kRingOuter2 && d2 < kDiscRadius2)
        return eSwatch;
    return eNoPart;
}

bool TpColorPalette::onHitTest(const TpPenEvent& event)
{
    if (!visible())
        return false;
    if (m_pickButton->onHitTest(event))
        return true;
    const int dx = roundedPoint(event.x) - getPos().x - m_centre.x, dy = roundedPoint(event.y) - getPos().y - m_centre.y;
    return dx * dx + dy * dy < kDiscRadius2;
}

void TpColorPalette::penPosition(const TpPenEvent& event)
{
    m_pen = PointF(static_cast<float>(roundedPoint(event.x) - getPos().x), static_cast<float>(roundedPoint(event.y) - getPos().y));
}

bool TpColorPalette::OnPenDown(const TpPenEvent& event)
{
    if (!enabled())
        return false;
    // The button is asked first, as in partAt(), and its press goes through the group so that
    // later drag and up events find it as the touched child.
    if (m_pickButton->onHitTest(event)) {
        (void)TpViewGroup::OnPenDown(event);
        return true;
    }
    // Taken before the pick changes m_working, so the old colour stays beside the new one during
    // the whole drag.
    m_lastColor = workingRGB();
    penPosition(event);
    const float dx = m_pen.x - static_cast<float>(m_centre.x), dy = m_pen.y - static_cast<float>(m_centre.y);
    const Part part = partAt(event);
    if (part == eHueRing) {
        m_hueDrag = true;
        float angle = 0.0f;
        if (angleOf(dx, dy, angle))
            m_working.hue = getHueFromAngle(angle);
        // A grey, black or white would look the same at every hue, so picking one on the ring also
        // jumps to full saturation and middle lightness.
        if (m_working.saturation < 1e-8f || m_working.lightness < 1e-8f || m_working.lightness >= 1.0f) {
            m_working.saturation = 1.0f;
            m_working.lightness = 0.5f;
        }
    } else if (part == eDiamond) {
        m_diamondDrag = true;
        setFromDiamond(dx, dy);
    }
    updatePaletteImage(m_lastColor, workingRGB());
    update();
    return true;
}

bool TpColorPalette::OnPenDrag(const TpPenEvent& event)
{
    if (!enabled())
        return false;
    if (touchedChild() != nullptr) {
        (void)TpViewGroup::OnPenDrag(event);
        return true;
    }
    penPosition(event);
    // The part chosen at pen down keeps the drag: a hue drag follows the pen's angle at any
    // distance, and a diamond drag is held inside the diamond by fixPointIntoDiamond().
    if (m_hueDrag) {
        float angle = 0.0f;
        if (angleOf(m_pen.x - static_cast<float>(m_centre.x), m_pen.y - static_cast<float>(m_centre.y), angle))
            m_working.hue = getHueFromAngle(angle);
    } else if (m_diamondDrag) {
        PointF inside;
        (void)fixPointIntoDiamond(m_pen, inside);
        setFromDiamond(inside.x - static_cast<float>(m_centre.x), inside.y - static_cast<float>(m_centre.y));
    }
    updatePaletteImage(m_lastColor, workingRGB());
    update();
    return true;
}

bool TpColorPalette::OnPenUp(const TpPenEvent& event)
{
    if (!enabled())
        return false;
    if (touchedChild() != nullptr) {
        (void)TpViewGroup::OnPenUp(event);
        return true;
    }
    // A press that began on the swatch or in a gap changed nothing, so there is no pick to report.
    if (!m_hueDrag && !m_diamondDrag)
        return true;
    // Cleared before the listener runs, so a call back into the palette finds no drag in progress.
    // The colour is the one from the last down or drag; the position of the pen up is not read.
    m_hueDrag = m_diamondDrag = false;
    const PaintColor colour = workingRGB();
    if (m_listener)
        m_listener->onColorChanged(colour);
    updatePaletteImage(colour);
    update();
    return true;
}

bool TpColorPalette::OnPenMoveInAir(const TpPenEvent& event)
{
    if (!visible() || !enabled())
        return false;
    if (m_pickButton->OnPenMoveInAir(event))
        return true;
    // The running timer counts too, since m_fadeTime is still 0 between the start and the first
    // tick.
    const bool fading = m_fadeTime > 0.0f || m_fadeTimer->isRunning();
    if (!onHitTest(event)) {
        if (!fading) {
            m_fadeTime = 0.0f;
            m_fadeTimer->start();
        }
        return false;
    }
    if (fading) {
        if (!m_pickButton->visible())
            m_pickButton->setVisible(true);
        m_fadeOpacity = 1.0f;
        // Requested before stopFade() clears m_fadeTime, because onDraw() passes the opacity to
        // the viewer only while that time is above 0.
        update();
        stopFade();
    }
    setCanvasCursor(9);
    return true;
}

void TpColorPalette::stopFade()
{
    m_fadeTime = 0.0f;
    m_fadeTimer->stop();
}

void TpColorPalette::onFadingTimer()
{
    m_fadeTime += 0.01f;
    if (m_fadeTime <= 0.25f)
        return;
    if (m_pickButton->visible())
        m_pickButton->setVisible(false);
    // Time past the 0.25 s wait: at e = 0.075 the opacity is 0.5, and from 0.15 on the palette is
    // hidden.
    const float e = m_fadeTime - 0.25f;
    if (e < 0.15f) {
        m_fadeOpacity = (0.15f - e) / 0.15f;
        update();
        return;
    }
    // Hidden before the listener is told, so an onLoseFocus() called from onClose() returns at its
    // visible() check instead of closing twice.
    setVisible(false);
    if (m_listener)
        m_listener->onClose();
    stopFade();
}

void TpColorPalette::onLoseFocus()
{
    if (!visible() || m_fadeTime <= 0.0f)
        return;
    setVisible(false);
    if (m_listener)
        m_listener->onClose();
    stopFade();
}

// --- Placing and drawing

void TpColorPalette::layout(const Position& position)
{
    // The button is placed in the same coordinates as the palette itself, centred on its top edge,
    // so it has to be laid out anew whenever the palette moves.
    m_pickButton->layout(Position(position.x + (getWidth() - m_pickButton->getWidth()) / 2, position.y));
    setPos(position);
}

int TpColorPalette::getWidth()
{
    return m_stateImages[eShown] ? static_cast<int>(m_stateImages[eShown]->getWidth() / canvasViewScale()) : kDefaultSide;
}

int TpColorPalette::getHeight()
{
    return m_stateImages[eShown] ? static_cast<int>(m_stateImages[eShown]->getHeight() / canvasViewScale()) : kDefaultSide;
}

bool TpColorPalette::loadImage()
{
    if (m_stateImages[eShown])
        return false;
    using namespace TpColorImages;
    m_bkgMask = createMask(loadViewImage(L"color_palette_bkg_mask.png").get());
    m_composed = createColorImage(m_bkgMask.get());
    m_background = loadViewImage(L"color_palette_bkg.png");
    m_lastMask = createMask(loadViewImage(L"color_palette_bkg_last_mask.png").get());
    m_lastSwatch = createColorImage(m_lastMask.get());
    m_currentMask = createMask(loadViewImage(L"color_palette_bkg_current_mask.png").get());
    m_currentSwatch = createColorImage(m_currentMask.get());
    m_diamondMask = createMask(loadViewImage(L"color_palette_diamond_mask.png").get());
    m_diamondFill = createColorImage(m_diamondMask.get());
    // The swatches above are new images, so records of what the previous ones were made of no
    // longer apply.
    m_lastMade = m_currentMade = m_diamondMade = MaskedColor{};
    m_hueRing = loadViewImage(L"color_palette_hue.png");
    m_indicator = loadViewImage(L"color_palette_hue_indicator.png");
    m_stateImages[eHidden] = nullptr;
    // These states share the one composed image, so compose() changes them all in place.
    for (int s = eShown; s <= eStateFour; ++s)
        m_stateImages[s] = m_composed;
    // getWidth() reads the shown state's image, so this follows the loop above; compose() then
    // places the marks around this centre.
    m_centre = Position(getWidth() / 2, getHeight() / 2);
    updatePaletteImage(workingRGB());
    return true;
}

void TpColorPalette::updatePaletteImage(const PaintColor& colour) { compose(nullptr, colour); }

void TpColorPalette::updatePaletteImage(const PaintColor& last, const PaintColor& current) { compose(&last, current); }

void TpColorPalette::compose(const PaintColor* last, const PaintColor& current)
{
    using namespace TpColorImages;
    // Before the first load a new colour only lives in m_working; loadImage() composes it later.
    if (!m_composed || !m_bkgMask)
        return;
    if (last != nullptr) {
        updateImageWithMaskAndColor(m_lastSwatch.get(), m_lastMask.get(), *last, m_lastMade);
        updateImageWithMaskAndColor(m_currentSwatch.get(), m_currentMask.get(), current, m_currentMade);
    } else {
        // Without a previous colour the current one is made with the background mask instead of
        // its own swatch mask.
        updateImageWithMaskAndColor(m_currentSwatch.get(), m_bkgMask.get(), current, m_currentMade);
    }
    updateImageWithMaskAndColor(m_diamondFill.get(), m_diamondMask.get(),
                                colorOf(awColor::HSL{m_working.hue, 1.0f, 0.5f}), m_diamondMade);
    // Cleared first, since the layers are blended over what is there. They go from the bottom up,
    // with the marks last.
    fill(m_composed.get(), 0u);
    // A picture that did not load is skipped.
    compositeOver(m_composed.get(), m_background.get());
    if (last != nullptr)
        compositeOver(m_composed.get(), m_lastSwatch.get());
    compositeOver(m_composed.get(), m_currentSwatch.get());
    compositeOver(m_composed.get(), m_diamondFill.get());
    compositeOver(m_composed.get(), m_hueRing.get());
    if (!m_indicator)
        return;
    const float s = canvasViewScale();
    const int halfW = m_indicator->getWidth() / 2, halfH = m_indicator->getHeight() / 2;
    const float a = getAngleFromHue(m_working.hue);
    const float cx = static_cast<float>(m_centre.x), cy = static_cast<float>(m_centre.y);
    const float ds = m_working.saturation - 0.5f, dl = m_working.lightness - 0.5f;
    compositeOver(m_composed.get(), m_indicator.get(),
                  static_cast<int>((cx + 46.0f * std::cos(a)) * s - static_cast<float>(halfW)),
                  static_cast<int>((cy + 46.0f * std::sin(a)) * s - static_cast<float>(halfH)));
    // Undoes setFromDiamond(): saturation and lightness of 0.75 give (34 - 17) * 0.25 * 2 = 8.5
    // across and 17 down. Points are scaled to pixels before half the mark's size is taken off.
    compositeOver(m_composed.get(), m_indicator.get(),
                  static_cast<int>(((kDiamondHalf - std::fabs(dl * kDiamondHeight)) * ds * 2.0f + cx) * s -
                                   static_cast<float>(halfW)),
                  static_cast<int>((cy + dl * kDiamondHeight) * s - static_cast<float>(halfH)));
}

void TpColorPalette::onDraw()
{
    if (loadImage())
        m_drawnState = 0;
    (void)drawStateOverlay(m_stateImages, m_drawnState);
    TpLSVBase* viewer = canvasViewer();
    if (viewer && m_drawnState > 0 && m_stateImages[m_drawnState] && m_fadeTime > 0.0f)
        (void)viewer->setManipOverlayOpacity(m_stateImages[m_drawnState].get(), m_fadeOpacity, false);
}

void TpColorPalette::OnResolutionChanged()
{
    releaseStateImages(m_stateImages, m_drawnState);
    TpViewGroup::OnResolutionChanged();
}
