// The caption of the opacity drag: "40% (Opacity)" in a value box over the canvas, drawn into
// an image sized once for the widest text and moved or removed as the drag goes on.

#include "TpLayersEditorController.h"

#include "TpDrawImage.h"
#include "TpLSVBase.h"
#include "TpModelessDialogManager.h"
#include "TpPane.h"
#include "TpToolPaneController.h"
#include "TpZazevaDeroController.h"
#include "awNumberFormatter.h"
#include "awResourceManager.h"
#include "awUIFactory.h"
#include "awUIWindow.h"
#include "ilSPMemoryImg.h"

namespace {

awString::IString opacitySuffix()
{
    // The key is the English text itself, leading space included, so it also serves as the result
    // when there is no resource manager.
    const awString::IString key(L" (Opacity)");
    return awResourceManager::_theOne != nullptr ? awResourceManager::_theOne->localizedString(key) : key;
}

// Whether the tool strip (pane interface) or palette lies over the upper half of the document
// window, where the caption would otherwise go.
bool toolsAlongTheTop(int viewerY, int viewerHeight)
{
    // Frame coordinates grow upwards here, so a frame's y is its lower edge: the strip counts as
    // being at the top when that edge lies above the middle of the main window. A hidden strip or
    // a missing window counts as no.
    if (usePaneUI()) {
        TpToolPaneController* tools = TpToolPaneController::instance();
        TpPane* strip = tools != nullptr && tools->isVisible() ? tools->pane() : nullptr;
        awUI::Factory* factory = awUI::Factory::getInstance();
        awUI::Window* main = factory != nullptr ? factory->fakeMainWindow() : nullptr;
        if (strip == nullptr || main == nullptr)
            return false;
        const awUI::Rectangle window = main->getFrame();
        return static_cast<int>(strip->getFrame().y() + 0.5) > window.y() + window.height() / 2;
    }
    if (usePaletteUI()) {
        TpModelessDialogManager& settings = TpModelessDialogManager::theOne();
        int x = 0, y = 0;
        settings.getToolPalettePosition(x, y);
        return settings.getToolPaletteVisible() && viewerY + viewerHeight / 2 < y;
    }
    return false;
}

} // namespace

ilSPMemoryImg* TpLayersEditorController::opacityCaption() const { return m_opacityCaption.get(); }

void TpLayersEditorController::sOpacityCaptionCorner(int width, int height, int capWidth, int capHeight, bool stripAtTop,
                                                     int& x, int& y)
{
    // q is the caption's upper edge, 20 below the top of the view or, with tools up there, 20
    // above its bottom. For a 1000 by 800 view and a 120 by 30 caption, x is 499 - 60 = 439 and y
    // is 779 - 30 = 749, or 49 - 30 = 19 with the tools at the top.
    const double q = stripAtTop ? 20 + capHeight : height - 20;
    x = static_cast<int>(width * 0.5 - 1) - capWidth / 2;
    y = static_cast<int>(q - 1) - capHeight;
}

void TpLayersEditorController::showLayerOpacity(bool show)
{
    TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
    TpLSVBase* viewer = canvas != nullptr ? canvas->getLayerStackViewer() : nullptr;
    // Hiding comes before the test for a viewer, so the image is let go even when no viewer is
    // left. The overlay is removed first, while the reference still holds the image that the
    // viewer is asked to drop.
    if (!show) {
        if (m_opacityCaption && viewer != nullptr)
            (void)viewer->removeManipOverlay(m_opacityCaption.get(), true, true);
        m_opacityCaption = nullptr;
        return;
    }
    if (viewer == nullptr)
        return;
    awNumberFormatter percent;
    percent.kind = awNumberFormatter::ePercent;
    percent.precision = 0;
    const awString::IString text = percent.format(getCurrentLayerTransparency() * 100.0, true) + opacitySuffix();
    const float scale = canvas->viewScale();
    const bool fresh = !m_opacityCaption;
    if (fresh) {
        // A null image asks for a new one, sized by the 100% text; the call after this block then
        // draws the real text into it, on the first pass as on later ones.
        auto* made = TpDrawImage::updateTextOverlayImage(nullptr, awString::IString(L"100% ") + opacitySuffix(), scale);
        if (made == nullptr)
            return;
        m_opacityCaption = aw::Reference<ilSPMemoryImg>(made);
    }
    (void)TpDrawImage::updateTextOverlayImage(static_cast<TpDrawImage*>(m_opacityCaption.get()), text, scale);
    const ilTile bounds = viewer->viewerScreenBounds();
    int x = 0, y = 0;
    sOpacityCaptionCorner(bounds.nx, bounds.ny, m_opacityCaption->getWidth(), m_opacityCaption->getHeight(),
                          toolsAlongTheTop(bounds.y, bounds.ny), x, y);
    // The corner was worked out from the view's size alone, so the view's own origin is added
    // here.
    x += bounds.x;
    y += bounds.y;
    if (fresh)
        (void)viewer->addManipOverlay(m_opacityCaption.get(), x, y, true, 1.0f, true);
    else
        (void)viewer->setManipOverlayOffset(m_opacityCaption.get(), x, y, true);
}
