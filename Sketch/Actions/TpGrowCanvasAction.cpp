/*
 * Makes the canvas taller at one edge while its width and opposite edge stay put. performAction
 * picks the growth, limits it to the tallest size the engine accepts and hands the old and new
 * tiles to the grow command.
 */
#include "TpGrowCanvasAction.h"

#include "PaintManager.h"
#include "TpActionRegistration.h"
#include "TpActionSupport.h"
#include "TpCanvasLink.h"
#include "TpGrowCanvasCommand.h"
#include "awAlertMessage.h"

#include <algorithm>

namespace {
constexpr int kGrowLargestSide = 30000;
constexpr float kViewShare = 0.6f;
} // namespace

TpGrowCanvasAction::TpGrowCanvasAction() = default;

TpGrowCanvasAction::TpGrowCanvasAction(std::int32_t dy) : m_dy(dy) {}

awAction* TpGrowCanvasAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpGrowCanvasAction>(properties, events);
}

awDictionary* TpGrowCanvasAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpActionSupport::setInt(properties, L"dy", m_dy);
    return properties;
}

void TpGrowCanvasAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    TpActionSupport::readInt(properties, L"dy", m_dy);
}

int TpGrowCanvasAction::sLargestHeight(int width, int height)
{
    // isValidSize holds for every height up to the largest it accepts: search that boundary.
    int low = height, high = std::max(height, kGrowLargestSide);
    if (PaintCore.isValidSize(width, high))
        return high;
    // low is an accepted height, or the starting one, and high a refused one; halving the gap
    // until they are neighbours leaves the largest accepted height in low.
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (PaintCore.isValidSize(width, middle) ? low : high) = middle;
    }
    return low;
}

bool TpGrowCanvasAction::performAction()
{
    if (m_dy < 0)
        return false;
    if (m_dy == 0) {
        TpCanvasLink* view = TpCanvasLink::sInstalled();
        if (view == nullptr)
            return false;
        // Zero means a share of the view: a height of 1000 gives 600. The result replaces m_dy, so
        // properties() read afterwards holds a fixed amount that no longer depends on the view.
        m_dy = static_cast<std::int32_t>(static_cast<float>(view->height()) * kViewShare);
    }
    int x = 0, y = 0, w = 0, h = 0;
    PaintCore.GetCanvasBounds(x, y, w, h, PaintManager::kCurrentSlot);
    // Added in 64 bits because a large recorded dy could overflow int.
    const int grown = static_cast<int>(std::min<std::int64_t>(std::int64_t(h) + m_dy, sLargestHeight(w, h)));
    if (grown == h) {
        awAlertMessage::beep();
        return true;
    }
    const ilTile oldCanvas(x, y, 0, w, h, 1);
    // Moving y by the growth keeps y plus height the same: y 0 and height 1000 grown to 1500 gives
    // y -500, which still ends at 1000.
    const ilTile newCanvas(x, y + h - grown, 0, w, grown, 1);
    return TpGrowCanvasCommand::performCommand(oldCanvas, newCanvas);
}
