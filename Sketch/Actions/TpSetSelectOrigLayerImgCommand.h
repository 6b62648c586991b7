#pragma once
// A selection tool's stored layer image set (or cleared) in the tool's group.

#include "TpSetSelectImageCommand.h"

class TpSetSelectOrigLayerImgCommand : public TpSetSelectImageCommand {
public:
    // Adds the command to group and applies it.
    static void performCommand(awUndo::Group* group, bool set, ilSmartImage* image, TpSelectRole* tool);

private:
    TpSetSelectOrigLayerImgCommand(awUndo::Group* group, bool set, ilSmartImage* image, TpSelectRole* tool)
        : TpSetSelectImageCommand(group, eOrigLayerImage, set, image, tool)
    {
    }
};
