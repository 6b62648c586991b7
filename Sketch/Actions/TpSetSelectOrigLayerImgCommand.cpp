/*
 * Builds the layer image command and applies it at once through give.
 */
#include "TpSetSelectOrigLayerImgCommand.h"

void TpSetSelectOrigLayerImgCommand::performCommand(awUndo::Group* group, bool set, ilSmartImage* image, TpSelectRole* tool)
{
    (new TpSetSelectOrigLayerImgCommand(group, set, image, tool))->give(set);
}
