/*
 * Collects pen positions into a free-hand outline and lifts the layer pixels it selects. While the
 * pen draws, AddPoint appends smoothed points to m_points and widens m_region around the
 * unsmoothed position. At the lift, getMoveSelectionImage calls getCurrentLayerSelectedImg, which
 * replaces m_region and the anchor with the bounds of the pixels found, so the region before and
 * after a lift can differ.
 */
#include "TpLassoSelect.h"

#include "TpCoords.h"
#include "TpSketchToolManager.h"

#include "TpZazevaDeroController.h"

#include "TpLassoAction.h"

#include "PaintManager.h"
#include "awBusyCursor.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <cmath>

namespace {
awTool* makeLassoSelect(const TpSketchToolManager::FactoryArgs& args) { return new TpLassoSelect(args.manager); }

// Cuts toward zero: 12.9 gives 12. NaN is caught first because clamp would pass it through, and
// the clamp keeps the value within int, since an out-of-range float cast is undefined.
int lassoTrunc(float v)
{
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, -2.0e9f, 2.0e9f));
}
} // namespace

bool TpLassoSelect::sRegister()
{
    TpSketchToolManager::sRegisterTool(eToolLassoSelect, &makeLassoSelect);
    return true;
}

LassoPt& TpLassoSelect::sLastAdded()
{
    static LassoPt last{-65536.0f, -65536.0f};
    return last;
}

awString::IString TpLassoSelect::getToolNameString() const { return awString::IString(L"LassoTool"); }

TpSelectActionBase* TpLassoSelect::createAction() { return new TpLassoAction(true); }

void TpLassoSelect::AddPoint(float sx, float sy)
{
    float x = sx, y = sy;
    TpCoords::convertToLayerStackCoords(x, y);
    clipCoords(x, y);
    if (m_pointCount >= kMaxLassoPoints)
        return;
    LassoPt& last = sLastAdded();
    // The last position is shared by all lasso tools, so the count test matters: a new outline may
    // start exactly where the previous one ended.
    if (m_pointCount > 0 && x == last.x && y == last.y)
        return;
    last = LassoPt{x, y};
    int count = 0;
    // One position may yield no points or several, so the loop tests the capacity for each point
    // and not just once per call.
    const ilXYobj<ilXYstruct<float>, float>* smoothed = PaintCore.SmoothPoints(ilXYobj<ilXYstruct<float>, float>(x, y), count);
    for (int i = 0; smoothed != nullptr && i < count && m_pointCount < kMaxLassoPoints; ++i) {
        float px = smoothed[i].x, py = smoothed[i].y;
        clipCoords(px, py);
        m_points[m_pointCount++] = LassoPt{px, py};
    }
    const int ix = lassoTrunc(x), iy = lassoTrunc(y);
    if (x < static_cast<float>(m_region.x)) {
        // The width must grow before x moves, as it needs the old edge. With columns 10 to 14 (x
        // 10, nx 5), a point at 7 gives nx 8 and x 7; a later point at 20 gives nx 14.
        m_region.nx += m_region.x - ix;
        m_region.x = ix;
    }
    if (y < static_cast<float>(m_region.y)) {
        m_region.ny += m_region.y - iy;
        m_region.y = iy;
    }
    if (x > static_cast<float>(m_region.x + m_region.nx - 1))
        m_region.nx = ix - m_region.x + 1;
    if (y > static_cast<float>(m_region.y + m_region.ny - 1))
        m_region.ny = iy - m_region.y + 1;
}

aw::Reference<ilSmartImage> TpLassoSelect::getCurrentLayerSelectedImg(int& x, int& y)
{
    aw::Reference<ilSmartImage> lifted(new ilSmartImage(ilPixel()));
    const int slot = PaintManager::kCurrentSlot;
    void* handle = PaintCore.GetLayerHandle(PaintCore.GetCurrentLayer(slot), slot);
    aw::Reference<ilSmartImage> layer = PaintCore.GetLayerImage(x, y, handle, false, true, false);
    if (!layer)
        return lifted;
    // The bounds of the painted pixels, not of the pages that hold them.
    layer->ForceShrinkAttempt(false);
    const ilTile b = layer->getBounds();
    if (b.nx <= 0 || b.ny <= 0 || b.nz <= 0)
        return lifted;
    (void)lifted->copyTile3D(b.x, b.y, 0, b.nx, b.ny, 1, layer.get(), b.x, b.y, 0);
    // The copy kept the layer's own coordinates, so only the region takes the offset: bounds at 5
    // in a layer offset by 100 put the region at 105.
    m_region = ilTile(b.x + x, b.y + y, 0, b.nx, b.ny, 1);
    m_anchorX = static_cast<float>(m_region.x);
    m_anchorY = static_cast<float>(m_region.y);
    return lifted;
}

void TpLassoSelect::getMoveSelectionImage(aw::Reference<ilSmartImage>& image, int& x, int& y)
{
    awBusyCursor busy;
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    // The earlier blocking state is kept and put back at the end, so a caller that had already
    // blocked redraws stays blocked.
    const bool blocked = controller ? controller->blockRedraw(true) : false;
    initSelMaskImg();
    initOrigLayerImg();
    x = 0;
    y = 0;
    image = getCurrentLayerSelectedImg(x, y);
    if (controller)
        (void)controller->blockRedraw(blocked);
}

void TpLassoSelect::clearLayerBelow() { clearLiftedPixels(false, true); }
