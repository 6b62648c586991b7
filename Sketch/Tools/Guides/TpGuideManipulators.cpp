/*
 * Turns pen drags on the handles of the drawing guides into points, angles and scales, and names
 * the picture each handle shows in each state. A press reaches a role through beginDrag, which
 * stores the press in the core and then calls the begin hook; later drag events arrive at
 * onDragNotifyHandler, which reads the guide's centre from the handler where needed and passes the
 * result back to it. Scales are measured from the press and not from the previous event, so errors
 * do not add up over a drag. The picture names come from one shared table, and the pressed picture
 * is the hovered one throughout.
 */
#include "TpGuideManipulators.h"

#include "TpLSVBase.h"

#include <cmath>
#include <map>
#include <string>

// The reference stays valid while further names are added, because map nodes do not move. The
// table has no lock, so it relies on the handles staying on the main thread.
const awString::IString& TpManipImageName(const wchar_t* name)
{
    // Handles ask for their names at every create; the strings are made once.
    static std::map<std::wstring, awString::IString> names;
    // The lookup compares the text and not the pointer, so the several handles that ask for
    // CloseTool.png share one entry. name must not be null, as a std::wstring key is built from
    // it.
    auto it = names.find(name);
    if (it == names.end())
        it = names.emplace(name, awString::IString(name)).first;
    return it->second;
}

float TpManipRotationAngle(float dx, float dy)
{
    // Taken out first because dy / dx would divide by zero, giving NaN when both are 0.
    if (dx == 0.0f)
        return dy >= 0.0f ? 1.5707964f : 4.712389f;
    float a = static_cast<float>(std::atan(static_cast<double>(dy / dx)));
    // atan only covers the right half plane and cannot tell (-1, 1) from (1, -1). For (-1, 1) it
    // gives -0.785, and adding pi gives 2.356.
    if (dx < 0.0f)
        a = static_cast<float>(static_cast<double>(a) + M_PI);
    // Only the lower right quadrant is still negative here: (1, -1) gives -0.785, which becomes
    // 5.498.
    if (a < 0.0f)
        a = static_cast<float>(static_cast<double>(a) + 2.0 * M_PI);
    return a;
}

// pressSquared is the squared press distance, so a single root at the end is enough: a press 10
// pixels out (100) and a pen 20 pixels out (400) give 2. The negated test also turns away a NaN.
// ratio is left untouched on false, so callers must check the result before using it.
bool TpManipDistanceRatio(float x, float y, float cx, float cy, float pressSquared, double& ratio)
{
    // A press on the centre gives a distance of 0 and the ratio would be inf or NaN: a guide
    // scaled by it is lost. Below one pixel the drag is not a scale at all.
    if (!(pressSquared >= 1.0f))
        return false;
    const float n = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    ratio = std::sqrt(static_cast<double>(n / pressSquared));
    return true;
}

// --- Ruler

void TpRulerMoveManipulator::onBeginDragNotifyHandler(const TpPenEvent&) { m_handler->onManipulateBegin(); }

void TpRulerMoveManipulator::onDragNotifyHandler(const TpPenEvent& event)
{
    // The limits are the handle's size plus one pixel; the shared Move role of the other guides
    // adds its margin instead.
    m_handler->onMove(TpClampToWindow(TpManipulatorCore::pixelPoint(event), m_core.width + 1, m_core.height + 1));
}

void TpRulerMoveManipulator::onEndDragNotifyHandler(const TpPenEvent&) { m_handler->onManipulateEnd(); }

void TpRulerMoveManipulator::doubleClick() { m_handler->onResetPosition(); }

awString::IString TpRulerMoveManipulator::getDefaultImageName() const
{
    return TpManipImageName(L"Ellipse_Drag_Handle.png");
}
awString::IString TpRulerMoveManipulator::getOverImageName() const
{
    return TpManipImageName(L"Ellipse_Drag_Handle_over.png");
}
awString::IString TpRulerMoveManipulator::getPressImageName() const { return getOverImageName(); }

void TpRulerRotateManipulator::onBeginDragNotifyHandler(const TpPenEvent&) { m_handler->onManipulateBegin(); }

void TpRulerRotateManipulator::onDragNotifyHandler(const TpPenEvent& event)
{
    const int w = m_core.width, h = m_core.height;
    TpManipPoint p = TpClampToWindow(TpManipulatorCore::pixelPoint(event), w + 1, h + 1);
    const auto centre = m_handler->getCenter();
    // The centre is cut to whole pixels so that the box test and the corners below use the same
    // integer centre.
    const int cx = static_cast<int>(centre.x), cy = static_cast<int>(centre.y);
    // Both axes must be inside the box; a pen close to the centre on one axis only is left alone.
    // With a 20 by 20 handle, centre (100, 100) and pen (105, 95), the point becomes (120, 80). A
    // difference of 0 goes to the plus side. This runs after the clamp, so the minimum length wins
    // over the window edge.
    if (std::abs(cx - p.x) < w && std::abs(cy - p.y) < h) {
        p.x = cx - p.x > 0 ? cx - w : cx + w;
        p.y = cy - p.y > 0 ? cy - h : cy + h;
    }
    m_handler->onRotate(p);
}

void TpRulerRotateManipulator::onEndDragNotifyHandler(const TpPenEvent&) { m_handler->onManipulateEnd(); }

void TpRulerRotateManipulator::doubleClick()
{
    // Puts the reset between the same begin and end calls as a drag, so the handler sees one
    // complete edit.
    m_handler->onManipulateBegin();
    m_handler->onResetRotate();
    m_handler->onManipulateEnd();
}

awString::IString TpRulerRotateManipulator::getDefaultImageName() const
{
    return TpManipImageName(L"Ruler_Handle.png");
}
awString::IString TpRulerRotateManipulator::getOverImageName() const
{
    return TpManipImageName(L"Ruler_Handle_over.png");
}
awString::IString TpRulerRotateManipulator::getPressImageName() const { return getOverImageName(); }

awString::IString TpRulerCloseManipulator::getDefaultImageName() const { return TpManipImageName(L"CloseTool.png"); }
awString::IString TpRulerCloseManipulator::getOverImageName() const { return TpManipImageName(L"CloseTool_over.png"); }
awString::IString TpRulerCloseManipulator::getPressImageName() const { return getOverImageName(); }

// --- Ellipse

void TpEllipseRatioManipulator::beginDrag(const TpPenEvent& event)
{
    TpEllipseManipulator::beginDrag(event);
    // With a base of 1, ratioChanged gets the change since the press and not an absolute scale:
    // pressed 50 pixels out and dragged to 75, it reports 1.5.
    m_scaleAtPress = 1.0f;
}

void TpEllipseRatioManipulator::onDragNotifyHandler(const TpPenEvent& event)
{
    const auto c = m_handler->getCenter();
    const float px = static_cast<float>(m_core.pressPoint.x), py = static_cast<float>(m_core.pressPoint.y);
    // Squared distance of the press from the centre, in the form TpManipDistanceRatio expects. The
    // centre is read again at each event, while the press point stays.
    const float d = (px - c.x) * (px - c.x) + (py - c.y) * (py - c.y);
    double ratio = 0.0;
    if (TpManipDistanceRatio(TpManipulatorCore::pixelX(event), TpManipulatorCore::pixelY(event), c.x, c.y, d, ratio))
        ratioChanged(static_cast<float>(static_cast<double>(m_scaleAtPress) * ratio));
}

awString::IString TpEllipseScaleManipulator::getDefaultImageName() const
{
    return TpManipImageName(L"Ellipse_Handle.png");
}
awString::IString TpEllipseScaleManipulator::getOverImageName() const
{
    return TpManipImageName(L"Ellipse_Handle_over.png");
}
awString::IString TpEllipseScaleManipulator::getPressImageName() const { return getOverImageName(); }

awString::IString TpEllipseProportionManipulator::getDefaultImageName() const
{
    return TpManipImageName(L"Ellipse_NP_Handle.png");
}
awString::IString TpEllipseProportionManipulator::getOverImageName() const
{
    return TpManipImageName(L"Ellipse_NP_Handle_over.png");
}
awString::IString TpEllipseProportionManipulator::getPressImageName() const { return getOverImageName(); }

awString::IString TpEllipseCloseManipulator::getDefaultImageName() const { return TpManipImageName(L"CloseTool.png"); }
awString::IString TpEllipseCloseManipulator::getOverImageName() const
{
    return TpManipImageName(L"CloseTool_over.png");
}
awString::IString TpEllipseCloseManipulator::getPressImageName() const { return getOverImageName(); }

// --- French curve

void TpFrenchCurveScaleManipulator::beginDrag(const TpPenEvent& event)
{
    TpFrenchCurveManipulator::beginDrag(event);
    // Read after the base call, which has already run onManipulateBegin, so this is the scale the
    // handler holds once the edit has begun. It must stay fixed during the drag, since onScale
    // changes the live value.
    m_scaleAtPress = m_handler->getScale();
}

void TpFrenchCurveScaleManipulator::onDragNotifyHandler(const TpPenEvent& event)
{
    const TpManipPoint c = m_handler->getCenter();
    const int dx = m_core.pressPoint.x - c.x, dy = m_core.pressPoint.y - c.y;
    const float d = static_cast<float>(dx * dx + dy * dy);
    double ratio = 0.0;
    // The handler gets an absolute scale here, unlike the ellipse's: a scale of 1.5 at the press,
    // pressed 40 pixels out and dragged to 80, gives 3.0. When the press was too near the centre,
    // the scale is left as it is.
    if (TpManipDistanceRatio(TpManipulatorCore::pixelX(event), TpManipulatorCore::pixelY(event),
                             static_cast<float>(c.x), static_cast<float>(c.y), d, ratio))
        m_handler->onScale(static_cast<float>(static_cast<double>(m_scaleAtPress) * ratio));
}

awString::IString TpFrenchCurveScaleManipulator::getDefaultImageName() const
{
    return TpManipImageName(L"Ellipse_Handle.png");
}
awString::IString TpFrenchCurveScaleManipulator::getOverImageName() const
{
    return TpManipImageName(L"Ellipse_Handle_over.png");
}
awString::IString TpFrenchCurveScaleManipulator::getPressImageName() const { return getOverImageName(); }

namespace {
// Rows go by curve index, columns are the default and hovered pictures. The numbers in the file
// names do not follow the index: curve 0 uses Handle2 and curve 1 uses Handle1.
const wchar_t* const kSwitchPictures[3][2] = {
    {L"French_Curve_Handle2.png", L"French_Curve_Handle2_over.png"},
    {L"French_Curve_Handle1.png", L"French_Curve_Handle1_over.png"},
    {L"French_Curve_Handle3.png", L"French_Curve_Handle3_over.png"},
};
} // namespace

TpFrenchCurveSwitchManipulator::~TpFrenchCurveSwitchManipulator()
{
    for (auto& row : m_curveImages)
        for (auto& image : row)
            image = nullptr;
}

// Replaces the family's create, so that one overlay serves all three curves and setCurve can
// change pictures without loading.
void TpFrenchCurveSwitchManipulator::create()
{
    // The name getters read m_curveIndex, so the loop has to change it to load each curve's set;
    // the real index is kept here and put back before anything is shown.
    const int kept = m_curveIndex;
    for (int index = 0; index < 3; ++index) {
        m_curveIndex = index;
        m_core.loadImages(getDefaultImageName(), getOverImageName(), getPressImageName());
        m_curveImages[static_cast<std::size_t>(index)] = m_core.images;
    }
    m_curveIndex = kept;
    m_core.images = m_curveImages[static_cast<std::size_t>(m_curveIndex)];
    // The loop ends with curve 2's pictures loaded, so the size is taken again from the curve
    // actually shown.
    m_core.width = m_core.images[0]->getWidth();
    m_core.height = m_core.images[0]->getHeight();
    m_core.addOverlay(calculateOffset());
}

void TpFrenchCurveSwitchManipulator::setCurve(int index)
{
    // The index goes straight into the arrays, so values outside 0 to 2 are ignored, as is the
    // curve already shown.
    if (index == m_curveIndex || index < 0 || index > 2)
        return;
    m_core.images = m_curveImages[static_cast<std::size_t>(index)];
    m_curveIndex = index;
    // Before create there is no overlay to swap; the index set above then decides what create
    // shows. Indexing by the present state keeps a hovered handle looking hovered after the
    // change.
    if (TpLSVBase* lsv = TpManipulatorCore::viewer(); lsv != nullptr && m_core.overlayId != 0)
        lsv->swapManipOverlayImages(m_core.overlayId, m_core.images[static_cast<std::size_t>(m_core.state)].get(),
                                    false);
}

// Depends on m_curveIndex, which create relies on to reach all three rows.
awString::IString TpFrenchCurveSwitchManipulator::getDefaultImageName() const
{
    return TpManipImageName(kSwitchPictures[m_curveIndex][0]);
}
awString::IString TpFrenchCurveSwitchManipulator::getOverImageName() const
{
    return TpManipImageName(kSwitchPictures[m_curveIndex][1]);
}
awString::IString TpFrenchCurveSwitchManipulator::getPressImageName() const { return getOverImageName(); }

awString::IString TpFrenchCurveFlipManipulator::getDefaultImageName() const
{
    return TpManipImageName(L"French_Curve_Flip.png");
}
awString::IString TpFrenchCurveFlipManipulator::getOverImageName() const
{
    return TpManipImageName(L"French_Curve_Flip_over.png");
}
awString::IString TpFrenchCurveFlipManipulator::getPressImageName() const { return getOverImageName(); }

awString::IString TpFrenchCurveCloseManipulator::getDefaultImageName() const
{
    return TpManipImageName(L"CloseTool.png");
}
awString::IString TpFrenchCurveCloseManipulator::getOverImageName() const
{
    return TpManipImageName(L"CloseTool_over.png");
}
awString::IString TpFrenchCurveCloseManipulator::getPressImageName() const { return getOverImageName(); }

// --- Symmetry

TpManipPoint TpSymmetryCloseManipulator::calculateOffset()
{
    // Measures the default picture whatever state is shown, and falls back to the core's size
    // while no picture is loaded.
    const int iw = m_core.images[0].get() != nullptr ? m_core.images[0]->getWidth() : m_core.width;
    const int ih = m_core.images[0].get() != nullptr ? m_core.images[0]->getHeight() : m_core.height;
    // A 32 by 32 picture centred on (570, 530) goes to (554, 514). An odd size rounds down, so 25
    // gives 12.
    return TpManipPoint(m_core.position.x - (iw >> 1), m_core.position.y - (ih >> 1));
}

awString::IString TpSymmetryCloseManipulator::getDefaultImageName() const
{
    return TpManipImageName(L"CloseTool.png");
}
awString::IString TpSymmetryCloseManipulator::getOverImageName() const
{
    return TpManipImageName(L"CloseTool_over.png");
}
awString::IString TpSymmetryCloseManipulator::getPressImageName() const { return getOverImageName(); }
