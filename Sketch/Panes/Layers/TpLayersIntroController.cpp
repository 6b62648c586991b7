/*
 * Decides when the introduction window shows and makes it on demand. A pending request, set at the
 * start and by each change of the preference, is used up the next time the layer pane shows; the
 * window is then made by the installed maker and kept for later calls.
 */
#include "TpLayersIntroController.h"

#include "awUserPreference.h"

namespace {

TpLayersIntroController::Maker s_layersIntroMaker = nullptr;

} // namespace

TpLayersIntroController::Window::~Window() = default;

TpLayersIntroController::TpLayersIntroController()
    : m_display(awUserPreferenceBool::sCreate(L"Display Layers Introduction", true))
{
}

TpLayersIntroController& TpLayersIntroController::instance()
{
    static TpLayersIntroController controller;
    return controller;
}

void TpLayersIntroController::sInstallMaker(Maker maker)
{
    s_layersIntroMaker = maker;
    instance().m_window.reset();
}

bool TpLayersIntroController::shouldShowLayersIntro() const { return *m_display; }

void TpLayersIntroController::setShowLayersIntro(bool show)
{
    // Compared before the write, since the old value is gone afterwards.
    if (*m_display != show)
        m_showAgain = true;
    *m_display = show;
}

void TpLayersIntroController::onLayerPaneShown()
{
    if (!m_showAgain)
        return;
    m_showAgain = false;
    if (shouldShowLayersIntro())
        (void)show();
}

bool TpLayersIntroController::show()
{
    if (!m_window && s_layersIntroMaker != nullptr)
        m_window.reset(s_layersIntroMaker(*this));
    return m_window && m_window->showWindow();
}

void TpLayersIntroController::onClose(bool doNotShowAgain) { setShowLayersIntro(!doNotShowAgain); }

void TpLayersIntroController::sWindowTopLeft(float canvasX, float canvasY, float canvasWidth, float windowWidth,
                                             bool leftHanded, float& x, float& y)
{
    // With a canvas at 100, 1000 wide, and a window 300 wide, x is 360, or 540 when left-handed.
    x = leftHanded ? canvasX + canvasWidth - windowWidth - 260.0f : canvasX + 260.0f;
    y = canvasY - 24.0f;
}
