#include "TpColorIndicator.h"

#include "TpHUD.h"

#include "awLog.h"
#include "awResourceManager.h"
#include "awUserPreference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr const char* kColorLog = "color";

bool colorPreference(const wchar_t* key, bool fallback)
{
    const bool* value = awUserPreferenceBool::sCreate(awString::IString(key), fallback);
    return value != nullptr && *value;
}
bool brightnessOnly() { return colorPreference(L"Enable Color Brightness Only", false); }
bool saturationOnly() { return colorPreference(L"Enable Color Saturation Only", false); }
bool brightnessSaturation() { return colorPreference(L"Enable Color Brightness Saturation", true); }

int rounded(float v) { return static_cast<int>(v + 0.5f); }

// The resource manager's text for the key, formatted with the percentage.
void showPercent(const wchar_t* key, float value)
{
    awString::IString format(key);
    if (awResourceManager::_theOne != nullptr)
        format = awResourceManager::_theOne->localizedString(format);
    char text[128];
    std::snprintf(text, sizeof text, format.asUTF8(), static_cast<int>(value * 100.0f + 0.5f));
    TpHUD::theOne().show(awString::IString(text, awString::eUTF8));
}
} // namespace

TpColorIndicator::TpColorIndicator(const Position& position, unsigned id) : TpView(position, id) { init(); }

TpColorIndicator::~TpColorIndicator() { releaseStateImages(m_stateImages, m_drawnState); }

void TpColorIndicator::init() { releaseStateImages(m_stateImages, m_drawnState); }

void TpColorIndicator::setColor(const PaintColor& colour)
{
    if (colour == m_currentColor)
        return;
    m_lastColor = m_currentColor;
    m_currentColor = colour;
    updateColorImage(colour);
}

bool TpColorIndicator::onHitTest(const TpPenEvent& event)
{
    if (!visible())
        return false;
    const int dx = rounded(event.x) - getPos().x - 47, dy = rounded(event.y) - getPos().y - 47;
    return dx * dx + dy * dy < 625;
}

bool TpColorIndicator::OnPenDown(const TpPenEvent& event)
{
    if (!enabled())
        return false;
    m_lastX = rounded(event.x);
    m_lastY = rounded(event.y);
    m_adjusting = false;
    m_modeChosen = false;
    (void)TpView::OnPenDown(event);
    return true;
}

bool TpColorIndicator::OnPenDrag(const TpPenEvent& event)
{
    if (!enabled())
        return false;
    const int x = rounded(event.x), y = rounded(event.y);
    if (!m_adjusting) {
        const int slop = TpViewConfiguration::get(canvasViewScale()).getScaledTouchSlop();
        const int dx = x - m_lastX, dy = y - m_lastY;
        if (!(dx > slop || dx < -slop || dy > slop || dy < -slop)) {
            (void)TpView::OnPenDrag(event);
            return true;
        }
        m_adjusting = true;
        if (brightnessOnly()) {
            m_brightnessMode = true, m_saturationMode = false, m_modeChosen = true;
        } else if (saturationOnly()) {
            m_saturationMode = true, m_brightnessMode = false, m_modeChosen = true;
        } else if (brightnessSaturation() && !m_modeChosen) {
            m_saturationMode = std::abs(dx) > std::abs(dy);
            m_brightnessMode = !m_saturationMode;
            m_modeChosen = true;
            awLog::log(kColorLog, "check direction");
        }
        setPressed(false);
        m_lastX = x, m_lastY = y;
        m_working = TpColorImages::hslOf(m_currentColor);
        m_lastColor = m_currentColor;
    }
    const float dx = static_cast<float>(x - m_lastX), dy = static_cast<float>(y - m_lastY);
    if (m_brightnessMode)
        updateColorBrightness(dx / 500.0f, dy / 500.0f);
    else if (m_saturationMode)
        updateColorSaturation(dx / 500.0f, dy / 500.0f);
    if (m_colorListener)
        m_colorListener->onColorChanging(workingRGB());
    m_lastX = x, m_lastY = y;
    (void)TpView::OnPenDrag(event);
    return true;
}

bool TpColorIndicator::OnPenUp(const TpPenEvent& event)
{
    if (!enabled())
        return false;
    if (m_adjusting) {
        const PaintColor colour = workingRGB();
        if (colour.r != m_currentColor.r || colour.g != m_currentColor.g || colour.b != m_currentColor.b ||
            m_currentColor.a != 1.0f) {
            m_lastColor = m_currentColor;
            m_currentColor = colour;
            updateColorImage(colour);
        }
        if (m_colorListener)
            m_colorListener->onColorChanged(colour);
        TpHUD::theOne().hide();
    }
    (void)TpView::OnPenUp(event);
    return true;
}

void TpColorIndicator::performClick(const TpPenEvent&)
{
    if (visible() && m_clickListener)
        m_clickListener->onClick(this);
}

void TpColorIndicator::onDraw() { (void)loadImage(); }

void TpColorIndicator::OnResolutionChanged()
{
    releaseStateImages(m_stateImages, m_drawnState);
    update();
}

// --- Pictures

bool TpColorIndicator::loadImage()
{
    if (m_stateImages[eShown])
        return false;
    using namespace TpColorImages;
    m_indicatorMask = createMask(loadViewImage(L"color_puck_indicator_mask.png").get());
    m_discImage = createColorImage(m_indicatorMask.get());
    updateColorImage(m_currentColor);
    m_lastMask = createMask(loadViewImage(L"color_puck_last_mask.png").get());
    m_lastImage = createColorImage(m_lastMask.get());
    m_currentMask = createMask(loadViewImage(L"color_puck_current_mask.png").get());
    m_currentImage = createColorImage(m_currentMask.get());
    m_upMask = createMask(loadViewImage(L"color_puck_up_mask.png").get());
    m_downMask = createMask(loadViewImage(L"color_puck_down_mask.png").get());
    m_lastMade = m_currentMade = MaskedColor{};
    m_stateImages[eHidden] = nullptr;
    for (int s = eShown; s <= eStateFour; ++s)
        m_stateImages[s] = m_discImage;
    return true;
}

void TpColorIndicator::updateColorImage(const PaintColor& colour)
{
    if (m_discImage)
        TpColorImages::updateImageWithMaskAndColor(m_discImage.get(), m_indicatorMask.get(), colour);
}

void TpColorIndicator::updateColorImage(const PaintColor& last, const PaintColor& adjusted)
{
    if (!m_discImage)
        return;
    if (!brightnessSaturation() || m_saturationMode)
        _updateColorImage(last, adjusted, m_lastMask.get(), m_currentMask.get());
    else if (m_brightnessMode)
        _updateColorImage(last, adjusted, m_downMask.get(), m_upMask.get());
}

void TpColorIndicator::_updateColorImage(const PaintColor& last, const PaintColor& adjusted, ilSPMemoryImg* firstMask,
                                         ilSPMemoryImg* secondMask)
{
    using namespace TpColorImages;
    updateImageWithMaskAndColor(m_lastImage.get(), firstMask, last, m_lastMade);
    updateImageWithMaskAndColor(m_currentImage.get(), secondMask, adjusted, m_currentMade);
    fill(m_discImage.get(), 0u);
    // A colour image that did not load is skipped.
    compositeOver(m_discImage.get(), m_lastImage.get());
    compositeOver(m_discImage.get(), m_currentImage.get());
}

// --- Adjusting

void TpColorIndicator::updateColorBrightness(float a, float b)
{
    const float step = std::fabs(a) >= std::fabs(b) ? a : b;
    m_working.lightness = std::clamp(m_working.lightness + step, 0.0f, 1.0f);
    updateColorImage(m_lastColor, workingRGB());
    updateHUDForBrightness(m_working.lightness);
}

void TpColorIndicator::updateColorSaturation(float a, float b)
{
    const float step = std::fabs(a) >= std::fabs(b) ? a : b;
    awLog::log(kColorLog, "s: %f, delta: %f", static_cast<double>(m_working.saturation), static_cast<double>(step));
    m_working.saturation = std::clamp(m_working.saturation + step, 0.0f, 1.0f);
    updateColorImage(m_lastColor, workingRGB());
    updateHUDForSaturation(m_working.saturation);
}

void TpColorIndicator::updateHUDForBrightness(float value) { showPercent(L"Luminance: %d%%", value); }

void TpColorIndicator::updateHUDForSaturation(float value) { showPercent(L"Saturation: %d%%", value); }
