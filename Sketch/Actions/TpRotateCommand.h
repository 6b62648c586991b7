#pragma once
// Rotate canvas by 90 degrees. The layers turn on the background worker
// (TpThreadedTaskRotateCanvas), their paint records reaching this command's group from there;
// the command itself exchanges the display image's width and height, the same operation for do
// and undo.

#include "awUndoCommand.h"

namespace awUtil {
class AsyncTaskProgress;
}

class TpRotateCommand : public awUndo::Command {
public:
    TpRotateCommand(awUndo::Group* group, bool direction);

    // Opens "Rotate" (false without an undo manager) and turns the canvas; false when the task
    // failed, which leaves the display image as it was.
    static bool performCommand(bool direction);
    // The layer work, on the worker: every layer cropped to the canvas, then the stack turned a
    // quarter (clockwise when direction is true). True.
    static bool perform(bool direction, awUtil::AsyncTaskProgress* progress);

    bool commandDoIt() override;
    bool commandUndoIt() override;

    bool direction() const { return m_direction; }

private:
    bool swapDisplayImage();

    bool m_direction;
};
