/*
 * Turns a pen drag into a rectangle and lifts the layer pixels under it. AddPoint fixes the first
 * corner and rewrites the other three, m_region and the anchor on each later position.
 * getMoveSelectionImage hands out the lifted image with the region's corner as its position, since
 * the image itself starts at its own origin.
 */
#include "TpRectSelect.h"

#include "TpCoords.h"
#include "TpSketchToolManager.h"

#include "TpZazevaDeroController.h"

#include "TpSelectAction.h"

#include "PaintManager.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <cmath>

namespace {
awTool* makeRectSelect(const TpSketchToolManager::FactoryArgs& args) { return new TpRectSelect(args.manager); }

// NaN becomes 0 and large values are clamped before the cast, which would be undefined outside the
// int range.
int rectTrunc(float v)
{
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, -2.0e9f, 2.0e9f));
}
} // namespace

bool TpRectSelect::sRegister()
{
    TpSketchToolManager::sRegisterTool(eToolRectSelect, &makeRectSelect);
    return true;
}

awString::IString TpRectSelect::getToolNameString() const { return awString::IString(L"SelectTool"); }

TpSelectActionBase* TpRectSelect::createAction() { return new TpSelectAction(true); }

void TpRectSelect::AddPoint(float sx, float sy)
{
    float x = sx, y = sy;
    TpCoords::convertToLayerStackCoords(x, y);
    clipCoords(x, y);
    // All four corners start at the pen-down point. The count goes straight to 4 and stays there,
    // so later calls resize the rectangle instead of appending.
    if (m_pointCount == 0) {
        for (int i = 0; i < 4; ++i)
            m_points[i] = LassoPt{x, y};
        m_pointCount = 4;
        return;
    }
    const float x0 = m_points[0].x, y0 = m_points[0].y;
    const float dx = x - x0, dy = y - y0;
    m_points[1] = LassoPt{x0 + dx, y0};
    m_points[2] = LassoPt{x0 + dx, y0 + dy};
    m_points[3] = LassoPt{x0, y0 + dy};
    // Dragging left or up makes the moving corner the origin. From (10, 20) to (4, 50), dx is -6
    // and dy is 30, so the region is x 4, nx 6, y 20, ny 30.
    m_region.x = rectTrunc(dx > 0.0f ? x0 : x0 + dx);
    m_region.nx = rectTrunc(std::fabs(dx));
    m_region.y = rectTrunc(dy > 0.0f ? y0 : y0 + dy);
    m_region.ny = rectTrunc(std::fabs(dy));
    m_anchorX = static_cast<float>(m_region.x);
    m_anchorY = static_cast<float>(m_region.y);
}

aw::Reference<ilSmartImage> TpRectSelect::getCurrentLayerSelectedImg()
{
    aw::Reference<ilSmartImage> lifted(new ilSmartImage(ilPixel()));
    ilTile region;
    if (!getRegion(region))
        return lifted;
    const int slot = PaintManager::kCurrentSlot;
    int lx = 0, ly = 0;
    void* handle = PaintCore.GetLayerHandle(PaintCore.GetCurrentLayer(slot), slot);
    aw::Reference<ilSmartImage> layer = PaintCore.GetLayerImage(lx, ly, handle, false, false, false);
    // The source position is taken relative to the layer image: a region at (100, 50) in a layer
    // offset by (30, 10) is read from (70, 40).
    if (layer)
        (void)lifted->copyTile3D(0, 0, 0, region.nx, region.ny, 1, layer.get(), region.x - lx, region.y - ly, 0);
    return lifted;
}

void TpRectSelect::getMoveSelectionImage(aw::Reference<ilSmartImage>& image, int& x, int& y)
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    // Redraws stay blocked through the whole lift, and the state found on entry is restored
    // afterwards.
    const bool blocked = controller ? controller->blockRedraw(true) : false;
    ilTile region;
    (void)getRegion(region);
    initSelMaskImg();
    initOrigLayerImg();
    image = getCurrentLayerSelectedImg();
    x = region.x;
    y = region.y;
    if (controller)
        (void)controller->blockRedraw(blocked);
}
