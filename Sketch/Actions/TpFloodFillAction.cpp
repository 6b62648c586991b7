#include "TpFloodFillAction.h"

#include "PaintManager.h"
#include "TpActionSupport.h"

TpFloodFillAction::TpFloodFillAction() = default;

TpFloodFillAction::TpFloodFillAction(std::int32_t x, std::int32_t y, float tolerance, const PaintColor& color,
                                     bool fillFlag)
    : m_x(x), m_y(y), m_tolerance(tolerance), m_color(color), m_fillFlag(fillFlag)
{
}

awAction* TpFloodFillAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpFloodFillAction, properties, events);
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
    if (PaintCore.GetLayerCount(slot) <= 0)
        return false;
    void* layer = PaintCore.GetLayerHandle(PaintCore.GetCurrentLayer(slot), slot);
    if (!layer)
        return false;
    PaintCore.DoSmoothFloodFill(m_x, m_y, m_tolerance, m_color, m_fillFlag, layer, slot);
    return true;
}
