/*
 * Adds a crop button to the rectangle selection and crops when it is tapped. updateOverlayPosition
 * is the centre: it loads the two button images, derives the button's place from m_region and
 * shows or hides it. init, pen-up, resize, a hover change and a finished crop all go through it.
 * onDown and DoCursor then test the pen against the m_buttonX and m_buttonY it stored, so those
 * must be current before a tap can be judged.
 */
#include "TpRectCrop.h"

#include "TpCoords.h"
#include "TpSketchToolManager.h"

#include "HDImageUtil.h"
#include "TpLSVBase.h"
#include "TpZazevaDeroController.h"

#include "TpCropAction.h"

#include "awResourceManager.h"
#include "ilSPMemoryImg.h"

namespace {
awTool* makeRectCrop(const TpSketchToolManager::FactoryArgs& args) { return new TpRectCrop(args.manager); }

TpLSVBase* cropViewer()
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    return controller ? controller->getLayerStackViewer() : nullptr;
}
} // namespace

bool TpRectCrop::sRegister()
{
    TpSketchToolManager::sRegisterTool(eToolCrop, &makeRectCrop);
    return true;
}

awString::IString TpRectCrop::getToolNameString() const { return awString::IString(L"CropTool"); }

TpSelectActionBase* TpRectCrop::createAction() { return new TpCropAction(true); }

bool TpRectCrop::init()
{
    (void)TpSelect::init();
    updateOverlayPosition();
    return true;
}

// Takes the button images off the viewer but keeps the references, so a later
// updateOverlayPosition finds them absent from the viewer and adds them again without reloading.
bool TpRectCrop::exit()
{
    if (TpLSVBase* viewer = cropViewer()) {
        if (m_buttonImage && viewer->isAManipOverlay(m_buttonImage.get()))
            (void)viewer->removeManipOverlay(m_buttonImage.get(), true, true);
        if (m_buttonOverImage && viewer->isAManipOverlay(m_buttonOverImage.get()))
            (void)viewer->removeManipOverlay(m_buttonOverImage.get(), true, true);
    }
    return TpSelect::exit();
}

bool TpRectCrop::isCropRegionSelected()
{
    // A drag of less than one pixel in either direction leaves nx or ny at 0, which counts as no
    // region.
    return (m_mode == eModeSelected || m_mode == eModeAdjusting) && m_region.nx > 0 && m_region.ny > 0;
}

void TpRectCrop::onDown(float sx, float sy)
{
    // The region test comes first because the button keeps its position while hidden. The return
    // keeps the tap from also reaching the base as the start of a new rectangle.
    if (isCropRegionSelected() && pointInButton(sx, sy) && acceptPoint(0.0f, 0.0f)) {
        crop();
        return;
    }
    TpSelect::onDown(sx, sy);
}

void TpRectCrop::onDrag(float sx, float sy) { TpSelect::onDrag(sx, sy); }

void TpRectCrop::onUp(float sx, float sy)
{
    TpSelect::onUp(sx, sy);
    // Runs after the base has handled the pen-up, so the button is placed from the resulting
    // region and mode.
    updateOverlayPosition();
}

void TpRectCrop::onResize()
{
    TpSelect::onResize();
    updateOverlayPosition();
}

void TpRectCrop::DoCursor(float sx, float sy)
{
    TpSelect::DoCursor(sx, sy);
    const bool over = pointInButton(sx, sy) && acceptPoint(0.0f, 0.0f);
    // Only a change of hover state updates the overlays, because each update ends in a redraw. The
    // hover flag may be set with no region selected; the images stay hidden then.
    if (over != m_buttonHover) {
        m_buttonHover = over;
        updateOverlayPosition();
    }
}

bool TpRectCrop::pointInButton(float sx, float sy)
{
    if (!m_buttonImage)
        return false;
    const float x = static_cast<float>(m_buttonX), y = static_cast<float>(m_buttonY);
    // Both edges are excluded: a button at 100 that is 20 wide is hit from just above 100 to just
    // below 120.
    return x < sx && sx < x + static_cast<float>(m_buttonImage->getWidth()) && y < sy &&
           sy < y + static_cast<float>(m_buttonImage->getHeight());
}

void TpRectCrop::loadImages()
{
    // If either image is missing, both are requested again on the next call.
    if (m_buttonImage && m_buttonOverImage)
        return;
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    awResourceManager* resources = awResourceManager::_theOne;
    if (resources == nullptr)
        return;
    // The HD mode belongs to the shared resource manager, so it is changed just for these two
    // loads and then restored.
    const EHDMode previous = resources->mode();
    resources->setHDMode(static_cast<EHDMode>(HDImageUtil::currentZazevaDeroMode()));
    m_buttonImage = resources->loadImage(awString::IString(L"Transform_Crop_Handle.png"));
    m_buttonOverImage = resources->loadImage(awString::IString(L"Transform_Crop_Handle_over.png"));
    resources->setHDMode(previous);
}

void TpRectCrop::updateOverlayPosition()
{
    // The base's handle follows the window as well.
    TpSelect::updateOverlayPosition();
    loadImages();
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    if (controller == nullptr || !m_buttonImage || !m_buttonOverImage)
        return;
    int wx = 0, wy = 0, width = 0, height = 0;
    controller->getWindowRectangle(wx, wy, width, height);
    const int imageWidth = m_buttonImage->getWidth(), imageHeight = m_buttonImage->getHeight();
    // The place is worked out in the region's coordinates, above and right of its top right
    // corner, then converted to the screen. Region x 100, nx 200, y 300 and an image 20 high give
    // 315 and 265 before conversion.
    m_buttonX = m_region.x + m_region.nx + kButtonGap;
    m_buttonY = m_region.y - kButtonGap - imageHeight;
    TpCoords::convertToScreenCoords(m_buttonX, m_buttonY);
    // These limits apply after conversion, in window units: a window 1000 wide and an image 20
    // wide hold the button at 965 or less.
    if (m_buttonX > width - kButtonGap - imageWidth)
        m_buttonX = width - kButtonGap - imageWidth;
    if (m_buttonY < imageHeight)
        m_buttonY = imageHeight;
    const bool selected = isCropRegionSelected();
    if (TpLSVBase* viewer = controller->getLayerStackViewer()) {
        // Both images are added and removed together, so testing one answers for both. They share
        // one position and swap by opacity; hiding sets both to 0 and leaves them on the viewer.
        if (viewer->isAManipOverlay(m_buttonImage.get())) {
            if (selected) {
                (void)viewer->setManipOverlayOffset(m_buttonImage.get(), m_buttonX, m_buttonY, true);
                (void)viewer->setManipOverlayOffset(m_buttonOverImage.get(), m_buttonX, m_buttonY, true);
                (void)viewer->setManipOverlayOpacity(m_buttonImage.get(), m_buttonHover ? 0.0f : 1.0f, true);
                (void)viewer->setManipOverlayOpacity(m_buttonOverImage.get(), m_buttonHover ? 1.0f : 0.0f, true);
            } else {
                (void)viewer->setManipOverlayOpacity(m_buttonImage.get(), 0.0f, true);
                (void)viewer->setManipOverlayOpacity(m_buttonOverImage.get(), 0.0f, true);
            }
        } else {
            (void)viewer->addManipOverlay(m_buttonImage.get(), m_buttonX, m_buttonY, false, selected ? 1.0f : 0.0f,
                                          true);
            (void)viewer->addManipOverlay(m_buttonOverImage.get(), m_buttonX, m_buttonY, false, 0.0f, true);
        }
    }
    controller->redrawAllNoDamage();
}

void TpRectCrop::crop()
{
    // An active puck is put away first. performCrop must precede reset, while the region is still
    // selected, and the overlay update comes last so that the button reflects the state after the
    // reset.
    if (TpPuck* puck = getPuck(); puck != nullptr && puck->isActive())
        puck->deactivate();
    performCrop();
    reset();
    updateOverlayPosition();
}
