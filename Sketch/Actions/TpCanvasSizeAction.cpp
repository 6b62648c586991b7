#include "TpCanvasSizeAction.h"

#include "PaintManager.h"
#include "TpActionRegistration.h"
#include "TpActionSupport.h"
#include "TpCropCommand.h"

namespace {

constexpr std::int32_t kSmallestSide = 16;
constexpr std::int32_t kLargestSide = 30000;

// The new origin on one axis: the change taken from the high edge, from the low edge, or half
// from each (integer halves truncated toward zero, so a one-pixel change keeps the origin).
int anchoredOrigin(int origin, int change, std::int32_t anchor)
{
    if (anchor == 0)
        return origin - change / 2;
    return anchor > 0 ? origin - change : origin;
}

} // namespace

TpCanvasSizeAction::TpCanvasSizeAction() = default;

TpCanvasSizeAction::TpCanvasSizeAction(std::int32_t width, std::int32_t height, std::int32_t anchorX,
                                       std::int32_t anchorY)
    : m_width(width), m_height(height), m_anchorX(anchorX), m_anchorY(anchorY)
{
}

awAction* TpCanvasSizeAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpCanvasSizeAction>(properties, events);
}

awDictionary* TpCanvasSizeAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpActionSupport::setInt(properties, L"width", m_width);
    TpActionSupport::setInt(properties, L"height", m_height);
    TpActionSupport::setInt(properties, L"anchorX", m_anchorX);
    TpActionSupport::setInt(properties, L"anchorY", m_anchorY);
    return properties;
}

void TpCanvasSizeAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    TpActionSupport::readInt(properties, L"width", m_width);
    TpActionSupport::readInt(properties, L"height", m_height);
    TpActionSupport::readInt(properties, L"anchorX", m_anchorX);
    TpActionSupport::readInt(properties, L"anchorY", m_anchorY);
}

ilTile TpCanvasSizeAction::newCanvas(const ilTile& current) const
{
    return ilTile(anchoredOrigin(current.x, m_width - current.nx, m_anchorX),
                  anchoredOrigin(current.y, m_height - current.ny, m_anchorY), 0, m_width, m_height, 1);
}

bool TpCanvasSizeAction::performAction()
{
    const auto sideInRange = [](std::int32_t side) { return side >= kSmallestSide && side <= kLargestSide; };
    if (!sideInRange(m_width) || !sideInRange(m_height))
        return false;
    // Past the area the crop command would cut each long side to its fallback size, shrinking
    // the canvas it was asked to enlarge: such a size is refused whole.
    if (!PaintCore.isValidSize(m_width, m_height))
        return false;
    const ilTile current = TpCropCommand::sCanvasTile();
    if (current.nx == m_width && current.ny == m_height)
        return false;
    return TpCropCommand::performCommand(current, newCanvas(current), true, nullptr);
}
