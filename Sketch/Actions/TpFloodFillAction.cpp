/*
 * Fills from a seed kept in canvas pixels, with the tolerance, colour and option beside it in the
 * property dictionary. sCanvasSeed turns a screen point into that seed, and performAction turns it
 * back into a screen point before calling the engine. The caller must convert first: the
 * constructor stores x and y as given.
 */
#include "TpFloodFillAction.h"

#include "PaintManager.h"
#include "TpActionRegistration.h"
#include "TpActionSupport.h"

#include <cmath>

TpFloodFillAction::TpFloodFillAction() = default;

TpFloodFillAction::TpFloodFillAction(std::int32_t x, std::int32_t y, float tolerance, const PaintColor& color,
                                     bool fillFlag)
    : m_x(x), m_y(y), m_tolerance(tolerance), m_color(color), m_fillFlag(fillFlag)
{
}

void TpFloodFillAction::sCanvasSeed(int screenX, int screenY, std::int32_t& x, std::int32_t& y)
{
    float fx = static_cast<float>(screenX), fy = static_cast<float>(screenY);
    PaintCore.ScreenToLayerStackCoords(fx, fy, PaintManager::kCurrentSlot);
    // Adding a half before floor rounds to the nearest pixel, also below zero, where a plain cast
    // would cut toward zero: 10.6 gives 11, and -0.7 gives floor(-0.2), which is -1, not 0.
    x = static_cast<std::int32_t>(std::floor(fx + 0.5f));
    y = static_cast<std::int32_t>(std::floor(fy + 0.5f));
}

awAction* TpFloodFillAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpFloodFillAction>(properties, events);
}

awDictionary* TpFloodFillAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpActionSupport::setInt(properties, L"x", m_x);
    TpActionSupport::setInt(properties, L"y", m_y);
    TpActionSupport::setFloat(properties, L"tolerance", m_tolerance);
    TpActionSupport::setColor(properties, L"color", m_color);
    TpActionSupport::setBool(properties, L"fillFlag", m_fillFlag);
    return properties;
}

void TpFloodFillAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    TpActionSupport::readInt(properties, L"x", m_x);
    TpActionSupport::readInt(properties, L"y", m_y);
    TpActionSupport::readFloat(properties, L"tolerance", m_tolerance);
    TpActionSupport::readColor(properties, L"color", m_color);
    TpActionSupport::readBool(properties, L"fillFlag", m_fillFlag);
}

bool TpFloodFillAction::performAction()
{
    const int slot = PaintManager::kCurrentSlot;
    // Checked first, so that the current layer is not asked for on an empty stack.
    if (PaintCore.GetLayerCount(slot) <= 0)
        return false;
    void* layer = PaintCore.GetLayerHandle(PaintCore.GetCurrentLayer(slot), slot);
    if (!layer)
        return false;
    // The seed is a canvas pixel: the engine fills from a screen point of the view as it is now,
    // so a replay under another zoom or scroll fills the same region.
    float x = static_cast<float>(m_x), y = static_cast<float>(m_y);
    PaintCore.LayerStackToScreenCoords(x, y, slot);
    // lround also goes to the nearest whole number, so a screen position of 99.7 becomes 100 where
    // a cast would give 99.
    PaintCore.DoSmoothFloodFill(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), m_tolerance,
                                m_color, m_fillFlag, layer, slot);
    return true;
}
