#include "TpLayersIntroController.h"

#include "awUserPreference.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

TpLayersIntroController::Maker s_layersIntroMaker = nullptr;

// The room left between the window and the pane it explains, in pixels.
constexpr int kIntroGap = 8;

bool introOverlaps(const awRect& a, const awRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool introInside(const awRect& inner, const awRect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

bool introClear(const awRect& window, const awRect& work, const std::vector<awRect>& keepClear)
{
    return introInside(window, work) &&
           std::none_of(keepClear.begin(), keepClear.end(), [&](const awRect& r) { return introOverlaps(window, r); });
}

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
    x = leftHanded ? canvasX + canvasWidth - windowWidth - 260.0f : canvasX + 260.0f;
    y = canvasY - 24.0f;
}

awRect TpLayersIntroController::sClearPlace(const awRect& work, const awRect& ruled, const awRect& pane,
                                            const std::vector<awRect>& keepClear)
{
    if (introClear(ruled, work, keepClear))
        return ruled;
    const std::int32_t w = ruled.width, h = ruled.height;
    std::vector<awRect> beside;
    if (pane.width > 0 && pane.height > 0) {
        const awRect left{pane.x - kIntroGap - w, pane.y, w, h};
        const awRect right{pane.x + pane.width + kIntroGap, pane.y, w, h};
        const bool paneOnTheRight = 2 * pane.x + pane.width > 2 * work.x + work.width;
        beside.push_back(paneOnTheRight ? left : right);
        beside.push_back(paneOnTheRight ? right : left);
        beside.push_back(awRect{pane.x, pane.y + pane.height + kIntroGap, w, h});
        beside.push_back(awRect{pane.x, pane.y - kIntroGap - h, w, h});
    }
    for (const awRect& place : beside)
        if (introClear(place, work, keepClear))
            return place;
    // The nearest clear place on a grid of the work area.
    const awRect& wanted = beside.empty() ? ruled : beside.front();
    constexpr std::int32_t kStep = 8;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    awRect found = ruled;
    for (std::int32_t y = work.y; y + h <= work.y + work.height; y += kStep)
        for (std::int32_t x = work.x; x + w <= work.x + work.width; x += kStep) {
            const awRect place{x, y, w, h};
            const std::int64_t dx = x - wanted.x, dy = y - wanted.y, d = dx * dx + dy * dy;
            if (d < best && introClear(place, work, keepClear)) {
                best = d;
                found = place;
            }
        }
    if (best != std::numeric_limits<std::int64_t>::max())
        return found;
    found.x = std::max(work.x, std::min(ruled.x, work.x + work.width - w));
    found.y = std::max(work.y, std::min(ruled.y, work.y + work.height - h));
    return found;
}
