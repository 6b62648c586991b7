/*
 * Turns handle drags into changes of the ellipse's geometry and shows the result as overlay
 * images, handle positions and HUD text. A scale, proportion or rotation step changes
 * m_definition, tests it and either restores the recorded snapshot or renders and redraws; a move
 * just shifts the overlay. Steps that change the shape set m_rerender, so that the end of the drag
 * renders once more with m_manipulating off. The axis picture is a separate overlay that lives
 * while the Rotate handle is pressed.
 */
#include "TpEllipseTool.h"

#include "TpGuideManipulators.h"
#include "TpManipulatorCore.h"

#include "HDImageUtil.h"
#include "TpLSVBase.h"
#include "TpSketchToolManager.h"

#include "PaintManager.h"
#include "awLinearTolerance.h"
#include "awResourceManager.h"

#include <algorithm>
#include <cmath>

namespace {
awString::IString ellipseLocalized(const wchar_t* key)
{
    // Without a resource manager the key itself is the text, so labels fall back to the words in
    // the code.
    const awString::IString k(key);
    return awResourceManager::_theOne != nullptr ? awResourceManager::_theOne->localizedString(k) : k;
}

TpGuideHandlesOf<IEllipseManipulator>* ellipseHandles(TpGuideHandles* set)
{
    // The cast is unchecked; it holds because makeHandles() builds exactly this type. Null stays
    // null, which updateManipulatorsPosition() tests for.
    return static_cast<TpGuideHandlesOf<IEllipseManipulator>*>(set);
}
} // namespace

TpEllipseTool::TpEllipseTool(TpSketchToolManager* manager) : TpSnapGuideFrame(manager, false) {}

TpEllipseTool::~TpEllipseTool()
{
    // Has to happen here: once this destructor is done, the virtual call would no longer reach
    // this class's exit() and the axis would not be removed.
    if (isActive())
        exit();
}

bool TpEllipseTool::sRegister()
{
    return TpSketchToolManager::sRegisterTool(eToolEllipse,
                                              [](const TpSketchToolManager::FactoryArgs& args) -> awTool* {
                                                  return new TpEllipseTool(args.manager);
                                              });
}

bool TpEllipseTool::exit()
{
    removeAxis();
    return TpSnapGuideFrame::exit();
}

void TpEllipseTool::placeInMiddle()
{
    // init() may keep an ellipse that already has a valid size; centring then applies to either
    // case.
    m_definition.init();
    centerEllipseOnWindow();
}

void TpEllipseTool::centerEllipseOnWindow()
{
    int w = 0, h = 0;
    TpManipulatorCore::windowSize(w, h);
    const TpGuidePoint pa = *m_definition.getPA(), pb = *m_definition.getPB();
    const float cx = static_cast<float>(w >> 1), cy = static_cast<float>(h >> 1);
    // The half axes are cut to whole pixels and kept as distances, so PA ends up left of the
    // centre and PB above it. In a 1000 x 800 window, half axes of 300 and 100 give PA (200, 400)
    // and PB (500, 500).
    m_definition.setPA(TpGuidePoint(cx - std::fabs(std::trunc(pa.x - pb.x)), cy));
    m_definition.setPB(TpGuidePoint(cx, cy + std::fabs(std::trunc(pb.y - pa.y))));
    m_definition.calculateDragHandlePosition();
    m_definition.calculateEllipseOffset();
}

void TpEllipseTool::buildOverlay()
{
    m_renderer.setInInteractive(m_manipulating);
    aw::Reference<ilSPMemoryImg> image = m_renderer.render();
    // A failed render keeps the previous picture. The outline is replaced regardless, since
    // plainOverlay() falls back to m_image when it is null.
    if (image.get() != nullptr)
        m_image = image;
    m_outline = m_renderer.renderOutline();
    // Comes after rendering because the offset is worked out from the stored image size.
    m_definition.calculateEllipseOffset();
}

std::unique_ptr<TpGuideHandles> TpEllipseTool::makeHandles()
{
    // The order must match EHandle, because the handles are later fetched by those values.
    std::vector<IEllipseManipulator*> made{new TpEllipseMoveManipulator(this), new TpEllipseRotateManipulator(this),
                                           new TpEllipseScaleManipulator(this),
                                           new TpEllipseProportionManipulator(this),
                                           new TpEllipseCloseManipulator(this)};
    for (IEllipseManipulator* handle : made)
        handle->create();
    return std::make_unique<TpGuideHandlesOf<IEllipseManipulator>>(made);
}

void TpEllipseTool::updateManipulatorsPosition()
{
    TpGuideHandlesOf<IEllipseManipulator>* set = ellipseHandles(handles());
    if (set == nullptr)
        return;
    const int margin = 42 * (HDImageUtil::currentZazevaDeroMode() + 1);
    TpGuidePoint p1, p2, p3, p4;
    // This also refreshes the centre from PA and PB, so the centre must be read after it. With the
    // default ellipse and a margin of 42, the anchors are (700, 642), (358, 500), (1042, 500) and
    // (700, 358).
    m_definition.getBounds(margin, p1, p2, p3, p4);
    const TpGuidePoint c = *m_definition.getCenter();
    auto rounded = [](const TpGuidePoint& p) {
        return TpManipPoint(static_cast<int>(p.x + 0.5f), static_cast<int>(p.y + 0.5f));
    };
    set->at(eMove)->setPosition(TpManipPoint(static_cast<int>(c.x), static_cast<int>(c.y)));
    set->at(eRotate)->setPosition(rounded(p3));
    set->at(eScale)->setPosition(rounded(p2));
    set->at(eProportion)->setPosition(rounded(p1));
    set->at(eClose)->setPosition(rounded(p4));
    set->at(eProportion)->setRotation(m_definition.getRotate());
}

void TpEllipseTool::updateEllipseImage()
{
    // The reference keeps the old image alive while buildOverlay() replaces the members, so that
    // it can still be named in the swap.
    aw::Reference<ilSPMemoryImg> old(shownOverlay());
    buildOverlay();
    if (TpLSVBase* lsv = TpManipulatorCore::viewer()) {
        if (old.get() != nullptr && shownOverlay() != old.get())
            lsv->swapManipOverlayImages(old.get(), shownOverlay(), false);
        const TpManipPoint offset = m_definition.getEllipseOffset();
        lsv->setManipOverlayOffset(shownOverlay(), offset.x, offset.y, false);
    }
    updateHUD();
}

void TpEllipseTool::getCenterAndSlopeOfEllipse(TpGuidePoint& centre, float& slope) const
{
    centre = *m_definition.getCenter();
    const float rotation = m_definition.getRotate();
    // Converts the stored rotation to the angle as drawn, counterclockwise: 30 becomes 330 and -30
    // becomes 30.
    float a = rotation > 0.0f ? 360.0f - rotation : std::fabs(rotation);
    const TpGuidePoint pa = *m_definition.getPA(), pb = *m_definition.getPB();
    // With A the longer axis, the minor axis is B, a quarter turn on: 330.5 gives 420 % 360 = 60,
    // plus the fraction 0.5. The fraction is set aside because the remainder is taken on integers.
    // Equal axes use the A axis.
    if (std::fabs(pa.x - centre.x) > std::fabs(pb.y - centre.y))
        a = (a - std::trunc(a)) + static_cast<float>(static_cast<int>(std::trunc(a + 90.0f)) % 360);
    slope = std::tan(static_cast<float>(awLinear::toRadians(a)));
}

void TpEllipseTool::updateAxisImage()
{
    if (pressedHandle() != eRotate)
        return;
    TpGuidePoint centre;
    float slope = 0.0f;
    getCenterAndSlopeOfEllipse(centre, slope);
    m_axisRenderer.setPointsAndSlope(centre, slope);
    aw::Reference<ilSPMemoryImg> axis = m_axisRenderer.render();
    TpLSVBase* lsv = TpManipulatorCore::viewer();
    if (lsv == nullptr || axis.get() == nullptr)
        return;
    // A new picture replaces the shown one, and the first is added. If the renderer hands back the
    // same image, its area is invalidated instead, because there is nothing to swap. m_axis is
    // updated last, as these tests need the previous picture.
    if (m_axis.get() != nullptr && m_axis.get() != axis.get())
        lsv->swapManipOverlayImages(m_axis.get(), axis.get(), false);
    else if (m_axis.get() == nullptr)
        lsv->addManipOverlay(axis.get(), 0, 0, false, 1.0f, true);
    else
        lsv->invalidateTile(ilTile(0, 0, 0, axis->getWidth(), axis->getHeight(), 1), false);
    m_axis = axis;
}

void TpEllipseTool::removeAxis()
{
    if (m_axis.get() == nullptr)
        return;
    if (TpLSVBase* lsv = TpManipulatorCore::viewer())
        lsv->removeManipOverlay(m_axis.get(), true, true);
    // Clearing the reference makes the next updateAxisImage() add an overlay instead of swapping
    // with one already removed.
    m_axis = nullptr;
}

void TpEllipseTool::onHandlePressed(int index)
{
    if (index != eRotate)
        return;
    for (int hidden : {eScale, eProportion, eClose})
        handles()->show(hidden, false);
    removeAxis();
    // Shows the axis at once, before any turning; this relies on pressedHandle() already answering
    // eRotate.
    updateAxisImage();
}

void TpEllipseTool::onHandleReleased(int index)
{
    if (index == eRotate) {
        for (int shown : {eScale, eProportion, eClose})
            handles()->show(shown, true);
        removeAxis();
    }
    // The next Scale or Proportion drag starts from the ellipse as it is now.
    const TpGuidePoint c = *m_definition.getCenter();
    // The signs matter: A is positive with PA left of the centre, and B negative with PB above it.
    // onScale() subtracts both, so a ratio of 1 reproduces the current points.
    m_definition.setOriginalA(c.x - m_definition.getPA()->x);
    m_definition.setOriginalB(c.y - m_definition.getPB()->y);
}

void TpEllipseTool::onManipulateBegin()
{
    m_manipulating = true;
    PaintCore.ClearBrushPreview();
    beginDisplayOverride();
}

void TpEllipseTool::onManipulateEnd()
{
    // Cleared before rendering because buildOverlay() passes it to the renderer. A drag that only
    // moved the ellipse leaves m_rerender false and skips the render.
    m_manipulating = false;
    if (m_rerender) {
        updateEllipseImage();
        endProxyAndRedraw();
        m_rerender = false;
    }
    endDisplayOverride();
}

void TpEllipseTool::onMoveBegin()
{
    toggleOutlineOnlyMode(true);
    endProxyAndRedraw();
}

void TpEllipseTool::onMoveEnd()
{
    toggleOutlineOnlyMode(false);
    endProxyAndRedraw();
}

void TpEllipseTool::onMove(const TpManipPoint& point)
{
    const TpGuidePoint c = *m_definition.getCenter();
    // The point is the new centre, so both axis ends shift by its distance from the old one. From
    // (700, 500) to (720, 490), PA (400, 500) becomes (420, 490).
    const float dx = static_cast<float>(point.x) - c.x, dy = static_cast<float>(point.y) - c.y;
    const TpGuidePoint pa = *m_definition.getPA(), pb = *m_definition.getPB();
    m_definition.setPA(TpGuidePoint(pa.x + dx, pa.y + dy));
    m_definition.setPB(TpGuidePoint(pb.x + dx, pb.y + dy));
    // Goes before the HUD update, because it brings the centre up to date and hudText() reads that
    // centre.
    updateManipulatorsPosition();
    updateHUD();
    m_definition.calculateEllipseOffset();
    if (TpLSVBase* lsv = TpManipulatorCore::viewer()) {
        const TpManipPoint offset = m_definition.getEllipseOffset();
        lsv->setManipOverlayOffset(shownOverlay(), offset.x, offset.y, false);
    }
    endProxyAndRedraw();
}

void TpEllipseTool::afterStep()
{
    updateManipulatorsPosition();
    updateEllipseImage();
    endProxyAndRedraw();
}

void TpEllipseTool::onRotate(float angle)
{
    // The definition draws by minus its rotation, so the sign is turned here: an angle of about
    // 0.524 radians is stored as -30 and drawn 30 degrees counterclockwise.
    m_definition.setRotate(static_cast<float>(awLinear::toDegrees(-angle)));
    if (!m_definition.isValid()) {
        // Goes back to the geometry last recorded, which beforeHandleDrag() stores, and leaves the
        // overlay untouched.
        m_definition.recoverPointsInfo();
        return;
    }
    m_rerender = true;
    updateAxisImage();
    updateEllipseImage();
    updateManipulatorsPosition();
    endProxyAndRedraw();
}

void TpEllipseTool::onScale(float ratio)
{
    m_definition.onScale(ratio);
    if (!m_definition.isValid()) {
        m_definition.recoverPointsInfo();
        return;
    }
    m_rerender = true;
    afterStep();
}

void TpEllipseTool::onNonProportionChange(float ratio)
{
    m_definition.onNonProportionChange(ratio);
    if (!m_definition.isValid()) {
        m_definition.recoverPointsInfo();
        return;
    }
    m_rerender = true;
    afterStep();
}

void TpEllipseTool::onResetRotate()
{
    m_definition.setRotate(0.0f);
    afterStep();
}

void TpEllipseTool::onResetScale()
{
    const TpGuidePoint pa = *m_definition.getPA(), pb = *m_definition.getPB();
    // Makes a circle with the A axis as radius: PA (400, 500) and PB (700, 600) give PB (700,
    // 800). The B reference becomes -300 to match, so a later drag starts from the circle.
    m_definition.setPB(TpGuidePoint(pb.x, pa.y + (pb.x - pa.x)));
    m_definition.setOriginalB(pa.x - pb.x);
    afterStep();
}

void TpEllipseTool::onResetNonProportion()
{
    const TpGuidePoint pa = *m_definition.getPA(), pb = *m_definition.getPB();
    // The opposite reset, a circle with the B axis as radius: the same points give PA (600, 500)
    // and an A reference of 100.
    m_definition.setPA(TpGuidePoint(pb.x - (pb.y - pa.y), pa.y));
    m_definition.setOriginalA(pb.y - pa.y);
    afterStep();
}

void TpEllipseTool::onResetPosition()
{
    centerEllipseOnWindow();
    afterStep();
}

awString::IString TpEllipseTool::hudTemplate() const
{
    return awString::IString(L"X, Y = (+1234, +1234)  ") + ellipseLocalized(L"Ellipse") +
           awString::IString(L" = (1234)  ") + ellipseLocalized(L"Rotation") + awString::IString(L"= 999\u00B0");
}

awString::IString TpEllipseTool::hudText() const
{
    const TpGuidePoint c = *m_definition.getCenter();
    float x = c.x, y = c.y;
    PaintCore.ScreenToLayerStackCoords(x, y, PaintManager::kCurrentSlot);
    const TpGuidePoint pa = *m_definition.getPA(), pb = *m_definition.getPB();
    const int a = static_cast<int>(std::fabs(pa.x - c.x)), b = static_cast<int>(std::fabs(pb.y - c.y));
    const int M = std::max(a, b), m = std::min(a, b);
    int degree = 90;
    if (M > 0) {
        const float fM = static_cast<float>(M), fm = static_cast<float>(m);
        // The degree is 90 less the angle whose sine is the eccentricity: axes 300 and 100 give
        // 70.5, cut to 70, so 20. A circle gives 90, and PA right of the centre makes the value
        // negative. A zero major axis keeps 90 and avoids the division.
        const double theta = awLinear::toDegrees(std::asin(std::sqrt(fM * fM - fm * fm) / fM));
        degree = (90 - static_cast<int>(theta)) * (pa.x - c.x > 0.0f ? -1 : 1);
    }
    const float rotation = m_definition.getRotate();
    const float shown = rotation > 0.0f ? 360.0f - rotation : std::fabs(rotation);
    awString::IString coords, degrees, turn;
    coords.format(L"x, y = (%5i, %5i) ", static_cast<int>(x), static_cast<int>(y));
    degrees.format(L" = %4i\u00B0 ", degree);
    turn.format(L" = %3.0f\u00B0", static_cast<double>(shown));
    return coords + ellipseLocalized(L"Ellipse") + degrees + ellipseLocalized(L"Rotation") + turn;
}
