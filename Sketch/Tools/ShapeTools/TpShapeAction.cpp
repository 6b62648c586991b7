/*
 * Keeps a shape as stroke events in canvas coordinates and paints it from them. The constructor
 * converts screen points on the way in, and performAction converts them back for the view current
 * at that time. Live and replayed shapes share this path, but only a replay takes brush, colour
 * and symmetry from the pen-down event.
 */
#include "TpShapeAction.h"

#include "TpShapeTool.h"

#include "TpBrush.h"
#include "TpCoords.h"
#include "TpStrokeDownEvent.h"
#include "TpStrokePointEvent.h"

#include "PaintManager.h"
#include "TpActionRegistration.h"
#include "awPlaybackManager.h"

namespace {
// Linked in with the shape tools, which make the action: a recording knows "Shape".
const bool s_shapeRegistered = TpActionRegistration::sRegister<TpShapeAction>();
} // namespace

TpShapeAction::TpShapeAction(const float* xy, int count)
{
    for (int i = 0; i < count; ++i) {
        float x = xy[2 * i], y = xy[2 * i + 1];
        TpCoords::convertToLayerStackCoords(x, y);
        if (i == 0)
            appendEvent(new TpStrokeDownEvent(x, y, 0));
        // The first vertex gets a point event as well as the pen-down; canvasPoints reads point
        // events only, so it counts once.
        appendEvent(new TpStrokePointEvent(x, y, 1.0f));
    }
}

awAction* TpShapeAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    (void)s_shapeRegistered;
    return TpActionRegistration::sCreate<TpShapeAction>(properties, events);
}

std::vector<float> TpShapeAction::canvasPoints() const
{
    std::vector<float> xy;
    for (awActionEvent* event : events())
        if (event != nullptr && event->name() == TpStrokePointEvent::kCode) {
            const auto* point = static_cast<const TpStrokePointEvent*>(event);
            // Event coordinates are in 1/256 px: a stored 640 gives 2.5.
            xy.push_back(static_cast<float>(point->x()) / 256.0f);
            xy.push_back(static_cast<float>(point->y()) / 256.0f);
        }
    return xy;
}

bool TpShapeAction::performAction()
{
    std::vector<float> xy = canvasPoints();
    if (xy.empty())
        return false;
    // Declared outside the replay test so that it stays in scope until the shape is painted.
    TpReplayedStrokeState strokeState;
    if (awPlaybackManager::instance()->isReplaying(this))
        for (awActionEvent* event : events())
            if (event != nullptr && event->name() == TpStrokeDownEvent::kCode) {
                const auto* down = static_cast<const TpStrokeDownEvent*>(event);
                // Must precede the painting, since paintShape reads the brush preset current at
                // that moment.
                TpBrush::SetEffectiveBrushPreset(down->brushPreset());
                PaintCore.SetColor(down->color(), true);
                strokeState.take(*down);
                break;
            }
    // Only the local copy is converted; the events keep their canvas values and can be performed
    // again in another view.
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
        TpCoords::convertToScreenCoords(xy[i], xy[i + 1]);
    // A brush no stroke can be made of painted nothing live either: no failure of the playback.
    (void)TpShapeStrokeTool::paintShapeInView(xy.data(), static_cast<int>(xy.size() / 2));
    return true;
}
