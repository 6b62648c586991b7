/*
 * Scales the whole image to a recorded pixel size and gives the document a new resolution.
 * performAction refuses bad sizes first, then reads the document's present resolution and the
 * canvas tile, and passes old and new values together to the scale command. The target tile is
 * worked out here, so that the image keeps its centre.
 */
#include "TpImageSizeAction.h"

#include "PaintManager.h"
#include "TpActionRegistration.h"
#include "TpActionSupport.h"
#include "TpCanvasLink.h"
#include "TpCropCommand.h"
#include "TpDocumentManager.h"
#include "TpScaleCanvasCommand.h"
#include "TpSketchDocument.h"
#include "awStringValue.h"

namespace {
// The largest side still refused, so 16 is the smallest that can pass.
constexpr std::int32_t kLargestRefusedSide = 15;
} // namespace

TpImageSizeAction::TpImageSizeAction() = default;

TpImageSizeAction::TpImageSizeAction(std::int32_t width, std::int32_t height, float resolution,
                                     TpUnits::ResolutionUnit unit)
    : m_width(width), m_height(height), m_resolution(resolution), m_unit(unit)
{
}

awAction* TpImageSizeAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpImageSizeAction>(properties, events);
}

awDictionary* TpImageSizeAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpActionSupport::setInt(properties, L"width", m_width);
    TpActionSupport::setInt(properties, L"height", m_height);
    TpActionSupport::setFloat(properties, L"resolution", m_resolution);
    properties->setValueForKey(L"resolutionUnit", new awStringValue(TpUnits::stringForResolutionUnit(m_unit)));
    return properties;
}

void TpImageSizeAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    TpActionSupport::readInt(properties, L"width", m_width);
    TpActionSupport::readInt(properties, L"height", m_height);
    TpActionSupport::readFloat(properties, L"resolution", m_resolution);
    // Unlike the numbers above, the unit is overwritten even when its key is absent.
    m_unit = TpUnits::resolutionUnitFromString(properties->stringValueForKey(L"resolutionUnit"));
}

bool TpImageSizeAction::performAction()
{
    if (m_width <= kLargestRefusedSide || m_height <= kLargestRefusedSide || !PaintCore.isValidSize(m_width, m_height))
        return false;
    TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument();
    if (document == nullptr)
        return false;
    float resolution = 0.0f;
    TpUnits::ResolutionUnit unit = TpUnits::eNoResolutionUnit;
    document->getResolution(resolution, unit);

    const ilTile current = TpCropCommand::sCanvasTile();
    // Half the change in size goes to each side: 1000 by 800 at (0, 0) scaled to 500 by 400 starts
    // at (250, 200), the centre staying at (500, 400). The division drops a remainder, so a width
    // growing by 5 moves the left edge by 2 and the right edge by 3.
    const ilTile scaled(current.x - (m_width - current.nx) / 2, current.y - (m_height - current.ny) / 2, 0, m_width,
                        m_height, 1);
    const bool done =
        TpScaleCanvasCommand::performCommand(current, resolution, unit, scaled, m_resolution, m_unit, nullptr);
    // Runs whether or not the scaling succeeded; without a view the answer is still the command's.
    if (TpCanvasLink* view = TpCanvasLink::sInstalled())
        view->redrawAll();
    return done;
}
