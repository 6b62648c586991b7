#pragma once
// Image size: the canvas and every layer scaled to a new pixel size, and the document's
// resolution changed. The layer work runs on the background worker (TpThreadedTaskScaleCanvas),
// its paint records reaching this command's group from there; the command carries the canvas
// size, offset and view transform (as a crop) and the resolution.

#include "TpCropCommand.h"
#include "TpUnits.h"

namespace awUtil {
class AsyncTaskProgress;
}

class TpScaleCanvasCommand : public TpCropCommand {
public:
    TpScaleCanvasCommand(awUndo::Group* group, const ilTile& oldTile, float oldResolution,
                         TpUnits::ResolutionUnit oldUnit, const ilTile& newTile, float newResolution,
                         TpUnits::ResolutionUnit newUnit);

    // False without a canvas view or an undo manager, or when either tile has no pixels. The group given, or a new
    // "ScaleCanvasCommand"; a change of pixel size is framed by redraw blocks and its layer work
    // waits for the worker. A change of resolution alone adds only the command.
    static bool performCommand(const ilTile& oldTile, float oldResolution, TpUnits::ResolutionUnit oldUnit,
                               const ilTile& newTile, float newResolution, TpUnits::ResolutionUnit newUnit,
                               awUndo::Group* group);

    // The layer work, on the worker: every layer of the canvas (-2: the current one) scaled by
    // (sx, sy) about the canvas centre, each after a stroke record of it.
    static void scaleLayers(float sx, float sy, int canvas, awUtil::AsyncTaskProgress* progress);
    // The engine's filter methods for a scale: minify 2 below half size, magnify 2 from double
    // size on, 1 otherwise.
    static void sFilterMethods(float scaleX, int& minify, int& magnify);

    bool commandDoIt() override;
    bool commandUndoIt() override;

private:
    bool sizeChanges() const { return !(m_oldTile == m_newTile); }
    // Sets the resolution when it changes; false without a current document.
    bool applyResolution(float resolution, TpUnits::ResolutionUnit unit);

    float m_oldResolution;
    TpUnits::ResolutionUnit m_oldUnit;
    float m_newResolution;
    TpUnits::ResolutionUnit m_newUnit;
};
