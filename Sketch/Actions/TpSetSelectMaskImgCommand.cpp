/*
 * Builds the mask image command and applies it at once through give.
 */
#include "TpSetSelectMaskImgCommand.h"

void TpSetSelectMaskImgCommand::performCommand(awUndo::Group* group, bool set, ilSmartImage* image, TpSelectRole* tool)
{
    (new TpSetSelectMaskImgCommand(group, set, image, tool))->give(set);
}
