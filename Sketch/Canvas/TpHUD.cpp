/*
 * Renders a short text into an image and hangs that image in the current viewer as an overlay.
 * show measures the text, keeps or replaces the image, draws into it and then places it; hide
 * undoes this. The viewer and the view scale are looked up afresh through the current controller
 * on each call, so no viewer pointer is held between calls.
 */
#include "TpHUD.h"

#include "TpLSVBase.h"
#include "TpPanelLink.h"
#include "TpZazevaDeroController.h"

#include <cmath>

namespace {
TpHUD* s_installedHUD = nullptr;

float currentViewScale()
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    const float scale = controller ? controller->viewScale() : 1.0f;
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

TpLSVBase* currentViewer()
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    return controller ? controller->getLayerStackViewer() : nullptr;
}

const awString::IString& hudFont()
{
    static const awString::IString font(L"Arial");
    return font;
}
} // namespace

TpHUD::TpHUD() = default;

TpHUD::~TpHUD() = default;

TpHUD& TpHUD::theOne()
{
    if (s_installedHUD)
        return *s_installedHUD;
    static TpHUD s_builtIn;
    return s_builtIn;
}

void TpHUD::sInstall(TpHUD* hud) { s_installedHUD = hud; }

void TpHUD::_measureText(const awString::IString& text, float& width, float& height)
{
    if (!m_scratch)
        m_scratch = TpDrawImage::Create(16, 16);
    // Zeroed before the null test, so a failed scratch image gives a size of 0 by 0 and show then
    // asks for an 8 by 8 image.
    width = height = 0.0f;
    if (!m_scratch)
        return;
    m_scratch->BeginDrawing();
    const TpDrawImage::Rect box = m_scratch->MeasureText(text, 18.0f * currentViewScale(), &hudFont());
    m_scratch->EndDrawing();
    width = box.width;
    height = box.height;
}

void TpHUD::show(const awString::IString& text)
{
    float textWidth = 0.0f, textHeight = 0.0f;
    _measureText(text, textWidth, textHeight);
    const int wantedWidth = static_cast<int>(std::lround(textWidth + 8.0f));
    const int wantedHeight = static_cast<int>(std::lround(textHeight + 8.0f));
    TpLSVBase* viewer = currentViewer();

    const auto fits = [](int have, int want) { return have >= want && have <= want * 1.5; };
    const bool reuse = m_image && fits(m_image->getWidth(), wantedWidth) && fits(m_image->getHeight(), wantedHeight);
    if (!reuse) {
        // The viewer was given the bare pointer, so the old overlay comes off before the
        // assignment below can release its image.
        if (m_image && viewer)
            (void)viewer->removeManipOverlay(m_image.get(), true, true);
        m_image = TpDrawImage::Create(wantedWidth, wantedHeight);
        if (!m_image)
            return;
    }
    (void)TpDrawImage::updateTextOverlayImage(m_image.get(), text, currentViewScale());
    if (!viewer)
        return;

    // y grows upwards. For a 1000 x 800 view at 0,0 and a 200 x 40 image, x is 500 and y 780,
    // giving left 399 and bottom 739; with the pane high, y is 60 and bottom 19.
    const ilTile screen = viewer->viewerScreenBounds();
    const float x = screen.x + screen.nx / 2.0f;
    float y = static_cast<float>(screen.y + screen.ny - 20);
    // Clear of a tool pane docked high: the message goes to the bottom of the view.
    if (TpPanelLink* panels = TpPanelLink::sInstalled(); panels && panels->isToolPaneInUpperHalf(false))
        y = static_cast<float>(screen.y + 20 + m_image->getHeight());
    const int left = static_cast<int>(x - 1.0f) - m_image->getWidth() / 2;
    const int bottom = static_cast<int>(y - 1.0f) - m_image->getHeight();
    // A kept image may still be absent from this viewer, having been drawn while there was none or
    // hung in an earlier one; it is then added instead of moved.
    if (reuse && viewer->isAManipOverlay(m_image.get()))
        (void)viewer->setManipOverlayOffset(m_image.get(), left, bottom, true);
    else
        (void)viewer->addManipOverlay(m_image.get(), left, bottom, true, 1.0f, true);
}

void TpHUD::hide()
{
    // The measuring image is made again for the next message: it is drawn by the back end of
    // the canvas that was current when it was made, which a later canvas may have replaced.
    m_scratch = nullptr;
    if (!m_image)
        return;
    if (TpLSVBase* viewer = currentViewer())
        (void)viewer->removeManipOverlay(m_image.get(), true, true);
    m_image = nullptr;
}
