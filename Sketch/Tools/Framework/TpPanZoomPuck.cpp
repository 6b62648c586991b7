/*
 * Picks and shows the pan/zoom puck's picture for the area under the cursor, and splits the areas
 * found by TpPuck further so that part of the puck turns the view. Two flags, m_hasRotateCanvas
 * and m_ringTurns, choose both the picture set and the way the areas are split. Changing either
 * drops the loaded pictures, and the next draw loads the set that fits.
 */
#include "TpPanZoomPuck.h"

#include "TpLSVBase.h"
#include "TpToolLink.h"
#include "TpZazevaDeroController.h"

const int TpPanZoomPuck::kRingRadii[2] = {39, 62};
const TpPuck::CloseTab TpPanZoomPuck::kCloseTab = {99, 126, 115, 8};

namespace {
// These values are also the area numbers that draw switches on, so the two must change together.
constexpr int kPanZoomZoomArea = 1;
constexpr int kPanZoomPanArea = 2;
constexpr int kPanZoomRotateArea = 3;
// Below the centre by more than this (× S), the inner disc turns the view.
constexpr int kPanZoomRotateDepth = 17;
} // namespace

TpPanZoomPuck::TpPanZoomPuck(bool hasRotateCanvas)
    : TpPuck(2, 70, kRingRadii, &kCloseTab), m_hasRotateCanvas(hasRotateCanvas)
{
}

TpPanZoomPuck::~TpPanZoomPuck() { resetImages(); }

void TpPanZoomPuck::setHasRotateCanvas(bool on)
{
    if (on == m_hasRotateCanvas)
        return;
    setRingsData(2, kRingRadii);
    m_hasRotateCanvas = on;
    resetImages();
}

void TpPanZoomPuck::setRingTurns(bool on)
{
    if (on == m_ringTurns)
        return;
    m_ringTurns = on;
    resetImages();
}

void TpPanZoomPuck::resetImages()
{
    // loadImages takes a set m_outline to mean that the whole set is loaded, so clearing it is
    // what makes the next draw load again.
    m_outline = nullptr;
    m_zoom = nullptr;
    m_pan = nullptr;
    m_close = nullptr;
    m_rotate = nullptr;
}

void TpPanZoomPuck::loadImages()
{
    if (m_outline)
        return;
    // The order must match the name tables below: outline, zoom, pan, rotate, close. The members
    // are declared in a different order, with close before rotate.
    aw::Reference<ilSPMemoryImg>* const images[] = {&m_outline, &m_zoom, &m_pan, &m_rotate, &m_close};
    static const char* const kWithRotation[] = {"Puck_PanZoom_Outline.png", "Puck_PanZoom_Zoom.png",
                                                "Puck_PanZoom_Pan.png", "Puck_PanZoom_Rotate.png",
                                                "Puck_PanZoom_Close.png"};
    // The null name keeps the rotate slot in place, so that the close picture stays fifth.
    static const char* const kWithoutRotation[] = {"Puck_PanZoom_Outline_2R.png", "Puck_PanZoom_Zoom_2R.png",
                                                   "Puck_PanZoom_Pan_2R.png", nullptr, "Puck_PanZoom_Close_2R.png"};
    static const char* const kRingTurning[] = {"Puck_PanZoom_Outline_RT.png", "Puck_PanZoom_Zoom_RT.png",
                                               "Puck_PanZoom_Pan_RT.png", "Puck_PanZoom_Rotate_RT.png",
                                               "Puck_PanZoom_Close_RT.png"};
    // Missing rotation outranks m_ringTurns: with both rotation off and the ring turning, the set
    // without rotation is loaded.
    loadPictures(!m_hasRotateCanvas ? kWithoutRotation : m_ringTurns ? kRingTurning : kWithRotation, images, 5);
}

void TpPanZoomPuck::draw(int area)
{
    loadImages();
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    if (TpLSVBase* viewer = controller ? controller->getLayerStackViewer() : nullptr) {
        ilSPMemoryImg* image = nullptr;
        bool known = true;
        switch (area) {
        case 0: break;
        case 1: image = m_zoom.get(); break;
        case 2: image = m_pan.get(); break;
        case 3: image = m_rotate.get(); break;
        case -1: image = m_close.get(); break;
        default: known = false; break;
        }
        // An unknown area leaves the viewer's pictures as they were. Area 0 shows the outline with
        // no area picture; the other known areas clear the outline.
        if (known) {
            viewer->SetPuckImg(image);
            viewer->SetPuckOutlineImg(area == 0 ? m_outline.get() : nullptr);
        }
    }
    invalidateArea(true);
}

bool TpPanZoomPuck::isCursorInLagoon() const
{
    TpPanZoomRole* tool = TpToolLink::sTool<TpPanZoomRole>(eToolPanZoom);
    return tool != nullptr && tool->isCursorInLagoon();
}

void TpPanZoomPuck::updateCurrentState()
{
    TpPuck::updateCurrentState();
    if (m_hasRotateCanvas && m_ringTurns) {
        // The base class reports the ring and everything beyond it as pan, so the distance from
        // the centre separates them. At a display factor of 1, an anchor 50 away lies within 62
        // and turns the view, while one 70 away still pans. Squared distances avoid a square root.
        if (highlightArea() == kPanZoomPanArea) {
            const double dx = static_cast<double>(anchorX()) - centerX(), dy = static_cast<double>(anchorY()) - centerY();
            const double ring = static_cast<double>(kRingRadii[1]) * displayFactor();
            if (dx * dx + dy * dy < ring * ring)
                setHighlightArea(kPanZoomRotateArea);
        }
        return;
    }
    // With y growing upwards, below the centre means a negative difference. At a display factor of
    // 1, an anchor 20 below turns the view, while one exactly 17 below still zooms.
    if (m_hasRotateCanvas && highlightArea() == kPanZoomZoomArea)
        setHighlightArea(static_cast<double>(anchorY()) - centerY() < -kPanZoomRotateDepth * displayFactor()
                             ? kPanZoomRotateArea
                             : kPanZoomZoomArea);
}
