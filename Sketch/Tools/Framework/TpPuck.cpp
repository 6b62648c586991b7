/*
 * Keeps a puck on screen near the hovering pen and works out which part of it the pen is on.
 * activate() places the centre at the pen plus the stored offset, move() shifts it when the pen
 * gets too far out, and deactivate() turns the final centre and pen position into the offset for
 * the next activation. Activation and movement both store the pen as the anchor, run the hit test
 * and then draw, because the hit test reads the anchor and centre. The dismissal fade lives in
 * file-level state shared by all pucks, so starting one or activating a puck ends the previous
 * fade.
 */
#include "TpPuck.h"

#include "HDImageUtil.h"
#include "TpEngineTimers.h"
#include "TpLSVBase.h"
#include "TpZazevaDeroController.h"

#include "awResourceManager.h"
#include "ilTileUnion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The one pop-and-fade of the process: its opacity step and its puck, and its engine timer.
struct PuckFadeRecord {
    // Added to the opacity on each tick; a negative value fades out.
    float step;
    TpPuck* puck;
};
// Allocated by PopAndFade() and freed by sCancelFade(). The engine timer holds the same pointer as
// its callback data.
PuckFadeRecord* s_puckFade = nullptr;
int s_puckFadeTimer = 0;

constexpr int kPuckFadeMilliseconds = 17;
// Opacity runs from 1 to 0 in 1 / 0.125 = 8 ticks, about 8 × 17 = 136 ms. The step is exact in
// binary, so the sum reaches 0 without a rounding remainder.
constexpr float kPuckFadeStep = -0.125f;

// Null without a canvas controller, so callers test the result before each use.
TpLSVBase* puckViewer()
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    return controller ? controller->getLayerStackViewer() : nullptr;
}

// A double truncated toward zero and held to the int range.
int puckTrunc(double v)
{
    // std::clamp would pass a NaN through, and converting that to int is undefined.
    if (std::isnan(v))
        return 0;
    v = std::trunc(v);
    // Both int limits are exact in a double, so the cast below stays in range.
    v = std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                   static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<int>(v);
}

// Squares in double: the pen and the centre may be anywhere in the int range, where 32-bit (and
// for the sum of two, 64-bit) squares overflow; doubles hold every such square closely enough to
// compare with a puck's radii.
double puckSquare(double v) { return v * v; }
} // namespace

TpPuck::TpPuck(int ringCount, int baseRadius, const int* ringRadii, const CloseTab* closeTab)
    : m_closeTabEnabled(closeTab != nullptr), m_ringCount(ringCount), m_baseRadius(baseRadius),
      m_ringRadii(ringRadii), m_closeTab(closeTab)
{
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->resolutionChangedSignal.connect(this, &TpPuck::OnResolutionChanged, m_signalClient);
}

TpPuck::~TpPuck()
{
    // The derived part is already destroyed here, and a resolution change would reach the pure
    // virtual resetImages().
    m_signalClient.disconnectAll();
    // A fade of this puck always goes: its timer would step a freed puck.
    if (TpZazevaDeroController::currentZazevaDeroController() != nullptr ||
        (s_puckFade != nullptr && s_puckFade->puck == this))
        sCancelFade();
    m_popImage = nullptr;
}

int TpPuck::displayFactor() { return HDImageUtil::currentZazevaDeroMode() == 1 ? 2 : 1; }

float TpPuck::getRadius() { return static_cast<float>(displayFactor() * m_baseRadius); }

void TpPuck::setRingsData(int ringCount, const int* ringRadii)
{
    // The array is kept by pointer and must outlive its use here. The highlight area is not
    // recomputed until the next hit test.
    m_ringCount = ringCount;
    m_ringRadii = ringRadii;
}

void TpPuck::setHighlightArea(int area)
{
    if (area >= -1 && area <= 7)
        m_highlightArea = area;
}

void TpPuck::setOffset(int x, int y)
{
    // With base radius 50 and factor 2 the limit is 200 pixels either way. The absolute value
    // keeps the lower bound below the upper one, which std::clamp requires.
    const int limit = 2 * displayFactor() * std::abs(m_baseRadius);
    m_offsetX = std::clamp(x, -limit, limit);
    m_offsetY = std::clamp(y, -limit, limit);
}

void TpPuck::setCenter(std::int64_t x, std::int64_t y)
{
    // Takes 64-bit input so that activate() can add pen and offset without int overflow; the sum
    // is then held to the int range.
    m_centerX = puckTrunc(static_cast<double>(x));
    m_centerY = puckTrunc(static_cast<double>(y));
}

void TpPuck::updateCurrentState()
{
    // The lagoon test takes precedence over all the ring geometry.
    if (isCursorInLagoon()) {
        m_highlightArea = 0;
        return;
    }
    const int s = displayFactor();
    const double dx = static_cast<double>(m_anchorX) - m_centerX;
    const double dy = static_cast<double>(m_anchorY) - m_centerY;
    const double d2 = puckSquare(dx) + puckSquare(dy);
    // The outermost area is the default and its own radius is not tested, so a pen beyond the ring
    // gets it too. With radii 20, 40, 60 at factor 1, distance 30 gives area 2 and distance 45
    // gives area 3.
    int area = m_ringCount;
    for (int i = 1; i < m_ringCount; ++i)
        if (d2 < puckSquare(static_cast<double>(s) * m_ringRadii[i - 1])) {
            area = i;
            break;
        }
    if (area == m_ringCount && m_closeTab != nullptr && m_closeTabEnabled) {
        const float r = getRadius();
        // Vector from the pen to the close button's centre. With corner centre 90, radius 60 and
        // factor 1 the button sits 30 from the puck centre on each axis; a pen at 25, 25 leaves 5,
        // 5, and 50 is within a close radius of 8 squared, 64.
        const double ex = std::trunc(static_cast<double>(static_cast<float>(s * m_closeTab->cornerCentre) - r) - dx);
        const double ey = std::trunc(static_cast<double>(static_cast<float>(s * m_closeTab->cornerCentre) - r) - dy);
        if (puckSquare(ex) + puckSquare(ey) <= puckSquare(static_cast<double>(s) * m_closeTab->closeRadius))
            area = -1;
    }
    m_highlightArea = area;
}

void TpPuck::move(int x, int y)
{
    const int s = displayFactor();
    const double dx = static_cast<double>(x) - m_centerX;
    const double dy = static_cast<double>(y) - m_centerY;
    const double outer = static_cast<double>(s) * (m_ringCount > 0 ? m_ringRadii[m_ringCount - 1] : 0);
    std::int64_t cx = m_centerX, cy = m_centerY;
    if (puckSquare(dx) + puckSquare(dy) > puckSquare(outer) && m_closeTab != nullptr) {
        const double r = getRadius();
        // The pen measured from the bounding square's smallest corner, the origin that the tab
        // values use.
        const double tx = std::trunc(dx + r), ty = std::trunc(dy + r);
        const double t0 = s * m_closeTab->tabStart, t1 = s * m_closeTab->tabEnd, t2 = s * m_closeTab->cornerCentre;
        if (t0 <= tx && tx <= t2 && ty >= t1) {
            // Moves the centre just enough to put the pen on the tab's edge. With r = 60, t1 =
            // 110, centre 0 and y = 55, the pen is at 115; the centre becomes 55 - 110 + 60 = 5
            // and the pen is back at 110.
            cy = puckTrunc(static_cast<double>(y) - t1 + r);
        } else if (t0 <= ty && ty <= t2 && tx >= t1) {
            cx = puckTrunc(static_cast<double>(x) - t1 + r);
        } else if (tx >= t2 && ty >= t2) {
            // Beyond the rounded corner the excess over corner radius c is taken off along the
            // line from the corner centre. For ex = 30, ey = 40, c = 20 the length is 50, k is 0.6
            // and the centre moves by 18, 24.
            const double ex = tx - t2, ey = ty - t2, c = t1 - t2;
            if (puckSquare(ex) + puckSquare(ey) > puckSquare(c)) {
                const double length = std::sqrt(puckSquare(ex) + puckSquare(ey));
                const double k = (length - c) / length;
                cx += puckTrunc(ex * k);
                cy += puckTrunc(ey * k);
            }
        } else if (t0 <= tx && tx <= t1 && t0 <= ty && ty <= t1) {
            // On the tab: the puck stays.
        } else {
            // Elsewhere the pen ends on the outer ring: for dx = 60, dy = 80 and outer 50, k is
            // 0.5 and the centre moves by 30, 40. The length cannot be zero, since the pen is
            // already known to be outside.
            const double length = std::sqrt(puckSquare(dx) + puckSquare(dy));
            const double k = (length - outer) / length;
            cx += puckTrunc(dx * k);
            cy += puckTrunc(dy * k);
        }
    }
    const int before = m_highlightArea;
    const bool moved = cx != m_centerX || cy != m_centerY;
    if (moved) {
        // Must run before setCenter(), while the centre still describes the old square that needs
        // repainting.
        invalidateArea(false);
        setCenter(cx, cy);
    }
    m_anchorX = x;
    m_anchorY = y;
    updateCurrentState();
    if (moved || m_highlightArea != before)
        draw(m_highlightArea);
}

void TpPuck::activate(int x, int y)
{
    // Runs before the active check, so a fade ends even when this puck is already showing.
    sCancelFade();
    if (m_active)
        return;
    m_active = true;
    m_anchorX = x;
    m_anchorY = y;
    setCenter(static_cast<std::int64_t>(x) + m_offsetX, static_cast<std::int64_t>(y) + m_offsetY);
    updateCurrentState();
    draw(m_highlightArea);
}

void TpPuck::deactivate()
{
    if (!m_active)
        return;
    m_active = false;
    if (TpLSVBase* viewer = puckViewer()) {
        viewer->SetPuckImg(nullptr);
        viewer->SetPuckOutlineImg(nullptr);
    }
    // Centre 300 with the pen at 280 stores 20, so activating at 500 puts the centre at 520.
    setOffset(puckTrunc(static_cast<double>(m_centerX) - m_anchorX), puckTrunc(static_cast<double>(m_centerY) - m_anchorY));
    invalidateArea(true);
}

void TpPuck::invalidateArea(bool flush)
{
    const float r = getRadius();
    const ilTile bounds(puckTrunc(static_cast<double>(m_centerX) - r), puckTrunc(static_cast<double>(m_centerY) - r), 0,
                        puckTrunc(2.0 * r), puckTrunc(2.0 * r), 1);
    if (TpLSVBase* viewer = puckViewer())
        viewer->SetPuckPosition(bounds.x, bounds.y);
    // Calls without flush accumulate here, so one later flush covers every square the puck has
    // left.
    m_damage = ilTileUnion(m_damage, bounds);
    if (!flush)
        return;
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->invalidateTile(&m_damage);
    m_damage = ilTile(0, 0, 0, 0, 0, 1);
}

int TpPuck::sFadeTimerId() { return s_puckFadeTimer; }

const TpPuck* TpPuck::sFadingPuck() { return s_puckFade ? s_puckFade->puck : nullptr; }

void TpPuck::sCancelFade()
{
    // The timer stops before the record is deleted, because its callback receives that record. The
    // two are tested separately since a failed timer start leaves a record without a timer.
    if (s_puckFadeTimer != 0) {
        SID_TP_StopTimer(s_puckFadeTimer);
        s_puckFadeTimer = 0;
    }
    if (s_puckFade == nullptr)
        return;
    TpPuck* puck = s_puckFade->puck;
    if (ilSPMemoryImg* image = puck->m_popImage.get()) {
        if (TpLSVBase* viewer = puckViewer())
            viewer->removeManipOverlay(image, true, true);
        puck->m_popImage = nullptr;
        puck->m_popOpacity = 1.0f;
    }
    delete s_puckFade;
    s_puckFade = nullptr;
}

void TpPuck::PopAndFade(int x, int y)
{
    sCancelFade();
    if (m_active)
        return;
    ilSPMemoryImg* image = getPopImage();
    if (image == nullptr)
        return;
    // Holds the picture for as long as the overlay shows it; sCancelFade() releases it after
    // removing the overlay.
    m_popImage = image;
    m_popOpacity = 1.0f;
    if (TpLSVBase* viewer = puckViewer())
        viewer->addManipOverlay(image, x - (image->getWidth() >> 1), y - (image->getHeight() >> 1), true, 1.0f, true);
    // The record must exist before the timer starts, as it is the callback's data.
    s_puckFade = new PuckFadeRecord{kPuckFadeStep, this};
    s_puckFadeTimer = SID_TP_StartTimer(kPuckFadeMilliseconds, &TpPuck::fadeStep, s_puckFade);
    if (s_puckFadeTimer < 0) {
        // Every engine timer is taken: no fade, so no overlay left behind either.
        s_puckFadeTimer = 0;
        sCancelFade();
    }
}

void TpPuck::fadeStep(void* data)
{
    auto* record = static_cast<PuckFadeRecord*>(data);
    // Compares the pointer before reading through it, so a tick for a record that is no longer
    // current does nothing.
    if (record == nullptr || record != s_puckFade)
        return;
    TpPuck* puck = record->puck;
    const float opacity = std::clamp(puck->m_popOpacity + record->step, 0.0f, 1.0f);
    if (ilSPMemoryImg* image = puck->m_popImage.get()) {
        if (TpLSVBase* viewer = puckViewer())
            viewer->setManipOverlayOpacity(image, opacity, true);
        puck->m_popOpacity = opacity;
    }
    // Stops at either end of the range, so a positive step would finish as well. The first fading
    // tick gives 0.875 and does not stop here.
    if (puck->m_popOpacity == 0.0f || puck->m_popOpacity == 1.0f)
        sCancelFade();
}

void TpPuck::loadPictures(const char* const* names, aw::Reference<ilSPMemoryImg>* const* images, int count)
{
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    awResourceManager* resources = awResourceManager::_theOne;
    if (resources == nullptr)
        return;
    // The resource manager is shared, so its mode is put back after the loads for its other users.
    const EHDMode previous = resources->mode();
    resources->setHDMode(HDImageUtil::currentZazevaDeroMode() == 1 ? eHighResolution : eNormalResolution);
    for (int i = 0; i < count; ++i)
        *images[i] = names[i] != nullptr ? resources->loadImage(awString::IString(names[i], awString::eUTF8))
                                         : aw::Reference<ilSPMemoryImg>();
    resources->setHDMode(previous);
}
