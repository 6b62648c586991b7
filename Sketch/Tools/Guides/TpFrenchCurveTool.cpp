/*
 * Guides strokes along one of three stock curves, which the user can move, turn, scale, flip or
 * switch. The definition holds the curve around the origin, while m_position holds its place in
 * the window; snapping, handles and overlay add or subtract that position. Shape changes go
 * through m_definition, then the handles or the picture are refreshed and the canvas redrawn. A
 * move changes m_position alone and needs no rendering.
 */
#include "TpFrenchCurveTool.h"

#include "TpGuideManipulators.h"
#include "TpManipulatorCore.h"

#include "HDImageUtil.h"
#include "TpLSVBase.h"
#include "TpSketchToolManager.h"

#include "PaintManager.h"
#include "agGeneric.h"
#include "agKnots.h"
#include "agSpline.h"
#include "agVector.h"
#include "awLinearTolerance.h"

#include <cmath>

namespace {
TpGuideHandlesOf<IFrenchCurveManipulator>* frenchCurveHandles(TpGuideHandles* set)
{
    return static_cast<TpGuideHandlesOf<IFrenchCurveManipulator>*>(set);
}

// trunc(anchor + 0.5 + position) in single precision.
int frenchCurveRounded(float anchor, int position)
{
    // The position is added before the cut, because anchors can be negative and truncation goes
    // toward zero. Anchor -10.3 at position 500 gives 490.2, so 490; cutting -9.8 first would give
    // 491.
    return static_cast<int>(anchor + 0.5f + static_cast<float>(position));
}
} // namespace

TpFrenchCurveTool::TpFrenchCurveTool(TpSketchToolManager* manager) : TpSnapGuideFrame(manager, false)
{
    m_definition.setDataProvider(m_providers[static_cast<std::size_t>(m_curveIndex)]);
}

TpFrenchCurveTool::~TpFrenchCurveTool()
{
    // Done at this level because the virtual exit() can no longer reach this class from a base
    // destructor.
    if (isActive())
        exit();
}

bool TpFrenchCurveTool::sRegister()
{
    return TpSketchToolManager::sRegisterTool(eToolFrenchCurve,
                                              [](const TpSketchToolManager::FactoryArgs& args) -> awTool* {
                                                  return new TpFrenchCurveTool(args.manager);
                                              });
}

bool TpFrenchCurveTool::init()
{
    // An active tool answers true at once and keeps its picture; otherwise the curve's picture is
    // loaded before the frame starts up.
    if (isActive())
        return true;
    m_renderer.reloadCurveImage();
    return TpSnapGuideFrame::init();
}

void TpFrenchCurveTool::placeInMiddle()
{
    // Only a position negative in both coordinates is replaced by the window's middle, so a curve
    // placed earlier stays where it was. For example, (-5, 300) is kept.
    if (m_position.x >= 0 || m_position.y >= 0)
        return;
    int w = 0, h = 0;
    TpManipulatorCore::windowSize(w, h);
    m_position = TpManipPoint(w / 2, h / 2);
}

ag_spline* TpFrenchCurveTool::getInterpCurve()
{
    ag_spline* curve = m_definition.getCurve();
    if (curve == nullptr)
        return nullptr;
    // The copy is moved into window coordinates while the definition's own curve stays at the
    // origin. The caller gets the copy and has to delete it; null means there was no curve or a
    // kernel call failed.
    ag_spline* copy = ag_bs_copy(curve, nullptr, nullptr);
    if (copy == nullptr)
        return nullptr;
    double by[3];
    ag_V_set3(by, static_cast<double>(m_position.x), static_cast<double>(m_position.y), 0.0);
    if (ag_translate(reinterpret_cast<ag_ob*>(copy), by) != 0) {
        ag_ob* ob = reinterpret_cast<ag_ob*>(copy);
        ag_delete(&ob);
        return nullptr;
    }
    return copy;
}

void TpFrenchCurveTool::snapTo(float& x, float& y) const
{
    const float px = static_cast<float>(m_position.x), py = static_cast<float>(m_position.y);
    // Works on local copies in the curve's coordinates, so a failed snap leaves x and y as they
    // came in.
    float cx = x - px, cy = y - py;
    if (!m_definition.calculateSnapPoint(cx, cy, 0.0f))
        return;
    x = cx + px;
    y = cy + py;
}

void TpFrenchCurveTool::buildOverlay()
{
    m_renderer.setInInteractive(m_manipulating);
    aw::Reference<ilSPMemoryImg> image = m_renderer.render();
    if (image.get() != nullptr)
        m_image = image;
    m_outline = m_renderer.renderOutline();
}

TpManipPoint TpFrenchCurveTool::overlayOffset() const
{
    ilSPMemoryImg* image = m_image.get();
    if (image == nullptr)
        return m_position;
    // Centres the picture on the position: 400 x 300 at (500, 400) starts at (300, 250). The full
    // picture's size is used even while the outline is shown, so the two line up only if they are
    // equally large.
    return TpManipPoint(m_position.x - image->getWidth() / 2, m_position.y - image->getHeight() / 2);
}

std::unique_ptr<TpGuideHandles> TpFrenchCurveTool::makeHandles()
{
    // Made and created in the order Move, Rotate, Scale, Switch, Flip, Close; kept in hit-test
    // order (Close before Flip).
    auto* move = new TpFrenchCurveMoveManipulator(this);
    move->create();
    auto* rotate = new TpFrenchCurveRotateManipulator(this);
    rotate->create();
    auto* scale = new TpFrenchCurveScaleManipulator(this);
    scale->create();
    auto* curveSwitch = new TpFrenchCurveSwitchManipulator(this);
    curveSwitch->create();
    // The new handle must be told the current curve, since m_curveIndex is not reset here.
    curveSwitch->setCurve(m_curveIndex);
    auto* flip = new TpFrenchCurveFlipManipulator(this);
    flip->create();
    auto* close = new TpFrenchCurveCloseManipulator(this);
    close->create();
    return std::make_unique<TpGuideHandlesOf<IFrenchCurveManipulator>>(
        std::vector<IFrenchCurveManipulator*>{move, rotate, scale, curveSwitch, close, flip});
}

void TpFrenchCurveTool::updateManipulatorsPosition()
{
    TpGuideHandlesOf<IFrenchCurveManipulator>* set = frenchCurveHandles(handles());
    if (set == nullptr)
        return;
    const int k = HDImageUtil::currentZazevaDeroMode() + 1;
    TpGuidePoint p1, p2, p3, p4;
    // These anchors are relative to the curve's centre; the lambda below moves them to window
    // pixels.
    m_definition.getBounds(20 * k, p1, p2, p3, p4);
    auto at = [this](const TpGuidePoint& anchor) {
        return TpManipPoint(frenchCurveRounded(anchor.x, m_position.x), frenchCurveRounded(anchor.y, m_position.y));
    };
    set->at(eMove)->setPosition(m_position);
    set->at(eRotate)->setPosition(at(p3));
    set->at(eScale)->setPosition(at(p2));
    set->at(eFlip)->setPosition(at(p1));
    set->at(eClose)->setPosition(at(p4));
    const float r = m_definition.getRotate();
    // Puts Switch 40 units beyond the Flip anchor's distance, a quarter turn on from the rotation.
    // With p1 = (0, 100), k = 1 and no rotation, it lands at (0, 140) from the centre.
    const float distance = std::sqrt(p1.x * p1.x + p1.y * p1.y) + static_cast<float>(40 * k);
    const float up = r + 1.5707964f;
    set->at(eSwitch)->setPosition(at(TpGuidePoint(static_cast<float>(distance * std::cos(up)),
                                                  static_cast<float>(distance * std::sin(up)))));
    set->at(eFlip)->setRotation(static_cast<float>(awLinear::toDegrees(-r)));
}

void TpFrenchCurveTool::placeOverlay()
{
    if (TpLSVBase* lsv = TpManipulatorCore::viewer(); lsv != nullptr && shownOverlay() != nullptr) {
        const TpManipPoint offset = overlayOffset();
        lsv->setManipOverlayOffset(shownOverlay(), offset.x, offset.y, false);
    }
}

void TpFrenchCurveTool::updateCurveImage()
{
    // Holding a reference keeps the old picture valid until the viewer has swapped it. While the
    // tool is inactive the pictures are rebuilt, but the viewer is not touched.
    aw::Reference<ilSPMemoryImg> old(shownOverlay());
    buildOverlay();
    if (TpLSVBase* lsv = TpManipulatorCore::viewer(); lsv != nullptr && isActive()) {
        if (old.get() != nullptr && shownOverlay() != nullptr && shownOverlay() != old.get())
            lsv->swapManipOverlayImages(old.get(), shownOverlay(), false);
        placeOverlay();
    }
}

void TpFrenchCurveTool::OnResize()
{
    // The curve keeps its position when the window changes size; its handles are placed again.
    if (isActive())
        updateManipulatorsPosition();
}

void TpFrenchCurveTool::afterChange()
{
    updateManipulatorsPosition();
    updateCurveImage();
    endProxyAndRedraw();
}

void TpFrenchCurveTool::onManipulateBegin()
{
    m_manipulating = true;
    PaintCore.ClearBrushPreview();
    beginDisplayOverride();
}

void TpFrenchCurveTool::onManipulateEnd()
{
    // Must be cleared before updateCurveImage(), which passes the flag to the renderer, so the
    // last render of the drag is not an interactive one.
    m_manipulating = false;
    if (m_rerender) {
        updateCurveImage();
        endProxyAndRedraw();
        m_rerender = false;
    }
    endDisplayOverride();
}

void TpFrenchCurveTool::onMoveBegin()
{
    toggleOutlineOnlyMode(true);
    endProxyAndRedraw();
}

void TpFrenchCurveTool::onMoveEnd()
{
    toggleOutlineOnlyMode(false);
    endProxyAndRedraw();
}

void TpFrenchCurveTool::onMove(const TpManipPoint& point)
{
    // The point is taken as the curve's new centre. The picture does not depend on it, so just the
    // offsets change and m_rerender stays as it is.
    m_position = point;
    updateManipulatorsPosition();
    placeOverlay();
    endProxyAndRedraw();
}

void TpFrenchCurveTool::onRotate(float angle)
{
    // When the definition refuses the angle, nothing is redrawn and m_rerender is not set.
    if (!m_definition.setRotate(angle))
        return;
    m_rerender = true;
    afterChange();
}

void TpFrenchCurveTool::onScale(float scale)
{
    if (!m_definition.setScale(scale))
        return;
    m_rerender = true;
    afterChange();
}

void TpFrenchCurveTool::onResetRotate()
{
    // Redraws only if the definition answers true.
    if (m_definition.resetRotate())
        afterChange();
}

void TpFrenchCurveTool::onResetScale()
{
    if (m_definition.resetScale())
        afterChange();
}

void TpFrenchCurveTool::onSwitchCurve()
{
    // Steps 0, 1, 2 and back to 0, which keeps the index within the three providers.
    m_curveIndex = m_curveIndex >= 2 ? 0 : m_curveIndex + 1;
    // The provider is changed first, because the handle anchors come from the definition. The
    // curve's picture is then reloaded before updateCurveImage() renders with it.
    m_definition.setDataProvider(m_providers[static_cast<std::size_t>(m_curveIndex)]);
    updateManipulatorsPosition();
    if (TpGuideHandlesOf<IFrenchCurveManipulator>* set = frenchCurveHandles(handles()))
        static_cast<TpFrenchCurveSwitchManipulator*>(set->at(eSwitch))->setCurve(m_curveIndex);
    m_renderer.reloadCurveImage();
    updateCurveImage();
    endProxyAndRedraw();
}

void TpFrenchCurveTool::onFlip()
{
    // Mirroring renders the picture again but leaves the handles where they are.
    m_definition.mirror();
    updateCurveImage();
    endProxyAndRedraw();
}
