#pragma once
// A selection tool's selection mask image set (or cleared) in the tool's group.

#include "TpSetSelectImageCommand.h"

class TpSetSelectMaskImgCommand : public TpSetSelectImageCommand {
public:
    // Adds the command to group and applies it.
    static void performCommand(awUndo::Group* group, bool set, ilSmartImage* image, TpSelectRole* tool);

private:
    TpSetSelectMaskImgCommand(awUndo::Group* group, bool set, ilSmartImage* image, TpSelectRole* tool)
        : TpSetSelectImageCommand(group, eMaskImage, set, image, tool)
    {
    }
};
