/*
 * Picks the highlighted area of the two pucks, shows the picture that belongs to it and loads
 * those pictures on first need. The base class updates its state first; updateCurrentState() then
 * splits the middle ring by the angle of the anchor about the centre. draw() passes the pictures
 * to the viewer of the current canvas controller, and getPopImage() chooses one by the highlighted
 * area. Whether the cursor is over the lagoon is not kept here but asked of the active tool
 * through the installed tool link.
 */
#include "TpTransformPuck.h"

#include "TpLSVBase.h"
#include "TpToolLink.h"
#include "TpZazevaDeroController.h"

#include <cmath>

// The two pucks hold equal but separate tables, so a change to one leaves the other as it is.
const int TpTransformPuck::kRingRadii[3] = {23, 47, 62};
const TpPuck::CloseTab TpTransformPuck::kCloseTab = {99, 126, 115, 8};
const int TpSelectionPuck::kRingRadii[3] = {23, 47, 62};
const TpPuck::CloseTab TpSelectionPuck::kCloseTab = {99, 126, 115, 8};

namespace {
// 1 / pi as the sector tests use it.
constexpr double kXFormPuckInversePi = 0.31830987334251404;

// Writes both slots each time, so a picture set for an earlier area is not left beside the new
// one. Without a controller or viewer nothing happens.
void showXFormPuckPictures(ilSPMemoryImg* image, ilSPMemoryImg* outline)
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    if (TpLSVBase* viewer = controller ? controller->getLayerStackViewer() : nullptr) {
        viewer->SetPuckImg(image);
        viewer->SetPuckOutlineImg(outline);
    }
}

// The over-lagoon flag of the tool with the id when it is the active tool; null when it is not.
template <class Role>
const Role* activeXFormTool(int id)
{
    // Null also when the tool is active but sTool() finds nothing for it, so xformPuckLagoon() has
    // to ask isToolActive() again to tell the two cases apart.
    TpToolLink* link = TpToolLink::sInstalled();
    return link != nullptr && link->isToolActive(id) ? TpToolLink::sTool<Role>(id) : nullptr;
}

// The first active tool in the order layer transform, rectangle select, lasso, crop decides, and
// later ones are not asked. False when none is active or no link is installed.
bool xformPuckLagoon(bool withCrop)
{
    TpToolLink* link = TpToolLink::sInstalled();
    if (link == nullptr)
        return false;
    if (link->isToolActive(eToolTransformLayer)) {
        const TpTransformLayerRole* tool = TpToolLink::sTool<TpTransformLayerRole>(eToolTransformLayer);
        return tool != nullptr && tool->isCursorInLagoon();
    }
    for (int id : {static_cast<int>(eToolRectSelect), static_cast<int>(eToolLassoSelect), static_cast<int>(eToolCrop)}) {
        if (id == eToolCrop && !withCrop)
            break;
        if (const TpSelectRole* tool = activeXFormTool<TpSelectRole>(id))
            return tool->isCursorInLagoon();
        if (link->isToolActive(id))
            return false;
    }
    return false;
}
} // namespace

// --- The transform puck

TpTransformPuck::TpTransformPuck() : TpPuck(3, 70, kRingRadii, &kCloseTab) {}

TpTransformPuck::~TpTransformPuck() { resetImages(); }

void TpTransformPuck::resetImages()
{
    for (aw::Reference<ilSPMemoryImg>* image : {&m_close, &m_move, &m_outline, &m_scale, &m_rotate, &m_scaleNP})
        *image = nullptr;
}

void TpTransformPuck::loadImages()
{
    // The close picture stands for the whole set: while it is held nothing is loaded, so
    // reloadImages() has an effect only after resetImages().
    if (m_close)
        return;
    // Names and references are matched by position, so both lists must keep the same order and the
    // count passed on must fit them.
    static const char* const kNames[] = {"Puck_Transform_Close.png", "Puck_Transform_Move.png",
                                         "Puck_Transform_Outline.png", "Puck_Transform_Scale.png",
                                         "Puck_Transform_Rotate.png", "Puck_Transform_Scale_NP.png"};
    aw::Reference<ilSPMemoryImg>* const images[] = {&m_close, &m_move, &m_outline, &m_scale, &m_rotate, &m_scaleNP};
    loadPictures(kNames, images, 6);
}

void TpTransformPuck::draw(int area)
{
    loadImages();
    switch (area) {
    case 0: showXFormPuckPictures(nullptr, m_outline.get()); break;
    case 1: showXFormPuckPictures(m_scale.get(), nullptr); break;
    case 2: showXFormPuckPictures(m_rotate.get(), nullptr); break;
    case 3: showXFormPuckPictures(m_move.get(), nullptr); break;
    case 4: showXFormPuckPictures(m_scaleNP.get(), nullptr); break;
    case -1: showXFormPuckPictures(m_close.get(), nullptr); break;
    default: showXFormPuckPictures(nullptr, nullptr); break;
    }
    // Comes after the pictures are set, so that the repaint finds the new ones.
    invalidateArea(true);
}

// Loads on demand, so it does not depend on an earlier draw(). The caller gets a plain pointer,
// which should not be kept past resetImages().
ilSPMemoryImg* TpTransformPuck::getPopImage()
{
    loadImages();
    switch (highlightArea()) {
    case 1: return m_scale.get();
    case 2: return m_rotate.get();
    case 4: return m_scaleNP.get();
    default: return m_move.get();
    }
}

bool TpTransformPuck::isCursorInLagoon() const { return xformPuckLagoon(false); }

// Can only turn area 2 into 4 after the base class has run. Anchors whose y does not exceed the
// centre's return early, so dy is positive from there on and the angle lies between 0 and 180.
void TpTransformPuck::updateCurrentState()
{
    TpPuck::updateCurrentState();
    if (highlightArea() != 2 || anchorY() <= centerY())
        return;
    float angle = 90.0f;
    if (anchorX() != centerX()) {
        const float dx = static_cast<float>(static_cast<double>(anchorX()) - centerX());
        const float dy = static_cast<float>(static_cast<double>(anchorY()) - centerY());
        // atan gives a negative angle when the anchor is on the side of smaller x, and adding 180
        // puts it in the right quadrant. For dx = -30 and dy = 30 it gives -45, so 135, which
        // becomes area 4; dx = 30 and dy = 10 give about 18 and stay area 2.
        angle = static_cast<float>(std::atan(dy / dx) * 180.0 * kXFormPuckInversePi);
        if (angle < 0.0f)
            angle += 180.0f;
    }
    if (angle > 44.0f && angle < 136.0f)
        setHighlightArea(4);
}

// --- The selection puck

TpSelectionPuck::TpSelectionPuck() : TpPuck(3, 70, kRingRadii, &kCloseTab) {}

TpSelectionPuck::~TpSelectionPuck() { resetImages(); }

void TpSelectionPuck::resetImages()
{
    for (aw::Reference<ilSPMemoryImg>* image : {&m_close, &m_move, &m_outline, &m_scale, &m_resizeLeft, &m_resizeRight,
                                                &m_resizeTop, &m_resizeBottom})
        *image = nullptr;
}

void TpSelectionPuck::loadImages()
{
    if (m_close)
        return;
    static const char* const kNames[] = {"Puck_Selection_Close.png", "Puck_Selection_Move.png",
                                         "Puck_Selection_Outline.png", "Puck_Selection_Scale.png",
                                         "Puck_Selection_Resize_Left.png", "Puck_Selection_Resize_Right.png",
                                         "Puck_Selection_Resize_Top.png", "Puck_Selection_Resize_Bottom.png"};
    aw::Reference<ilSPMemoryImg>* const images[] = {&m_close, &m_move, &m_outline, &m_scale,
                                                    &m_resizeLeft, &m_resizeRight, &m_resizeTop, &m_resizeBottom};
    loadPictures(kNames, images, 8);
}

// Has no case for area 2, because updateCurrentState() replaces it by one of the areas 4 to 7.
void TpSelectionPuck::draw(int area)
{
    loadImages();
    switch (area) {
    case 0: showXFormPuckPictures(nullptr, m_outline.get()); break;
    case 1: showXFormPuckPictures(m_scale.get(), nullptr); break;
    case 3: showXFormPuckPictures(m_move.get(), nullptr); break;
    case 4: showXFormPuckPictures(m_resizeTop.get(), nullptr); break;
    case 5: showXFormPuckPictures(m_resizeRight.get(), nullptr); break;
    case 6: showXFormPuckPictures(m_resizeBottom.get(), nullptr); break;
    case 7: showXFormPuckPictures(m_resizeLeft.get(), nullptr); break;
    case -1: showXFormPuckPictures(m_close.get(), nullptr); break;
    default: showXFormPuckPictures(nullptr, nullptr); break;
    }
    invalidateArea(true);
}

ilSPMemoryImg* TpSelectionPuck::getPopImage()
{
    loadImages();
    switch (highlightArea()) {
    case 1: return m_scale.get();
    case 4: return m_resizeTop.get();
    case 5: return m_resizeRight.get();
    case 6: return m_resizeBottom.get();
    case 7: return m_resizeLeft.get();
    default: return m_move.get();
    }
}

bool TpSelectionPuck::isCursorInLagoon() const { return xformPuckLagoon(true); }

void TpSelectionPuck::updateCurrentState()
{
    TpPuck::updateCurrentState();
    if (highlightArea() != 2)
        return;
    const double dxi = static_cast<double>(anchorX()) - centerX();
    const double dyi = static_cast<double>(anchorY()) - centerY();
    float theta = 0.0f;
    // The axes are handled apart: a zero dxi must not be divided by, and a level anchor on the
    // right would otherwise get 0 + 180 and pick the left handle.
    if (dxi == 0.0) {
        theta = dyi > 0.0 ? 90.0f : 270.0f;
    } else if (dyi == 0.0) {
        theta = dxi > 0.0 ? 0.0f : 180.0f;
    } else {
        const float a = static_cast<float>(std::atan(static_cast<float>(dyi) / static_cast<float>(dxi)) * 180.0 *
                                           kXFormPuckInversePi);
        // atan cannot tell opposite directions apart, so the sign of dyi decides what is added.
        // dxi = -10 and dyi = -20 give about 63, then 243, which selects area 6.
        if (a < 0.0f)
            theta = dyi > 0.0 ? a + 180.0f : a + 360.0f;
        else
            theta = dyi > 0.0 ? a : a + 180.0f;
    }
    // The right handle is the default because its quarter wraps around 0: up to 45 and above 315
    // degrees. Each upper limit belongs to its own quarter, so exactly 45 is still right and
    // exactly 135 is top.
    int area = 5;
    if (theta > 45.0f && theta <= 135.0f)
        area = 4;
    else if (theta > 135.0f && theta <= 225.0f)
        area = 7;
    else if (theta > 225.0f && theta <= 315.0f)
        area = 6;
    setHighlightArea(area);
}
