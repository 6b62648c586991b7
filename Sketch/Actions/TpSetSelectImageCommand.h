#pragma once
// Base of the commands that give a selection tool an image: its selection mask
// (TpSetSelectMaskImgCommand, "SetSelectMaskImg") or its stored layer image
// (TpSetSelectOrigLayerImgCommand, "SetSelectOrigImg"). With set, the image goes to the tool on
// do and none on undo; without, the reverse. The image is kept with one reference.

#include "awReference.h"
#include "awUndoCommand.h"

class TpSelectRole;
class ilSmartImage;

class TpSetSelectImageCommand : public awUndo::Command {
public:
    bool commandDoIt() override;
    bool commandUndoIt() override;

protected:
    enum Target { eMaskImage,
                  eOrigLayerImage };
    TpSetSelectImageCommand(awUndo::Group* group, Target target, bool set, ilSmartImage* image, TpSelectRole* tool);
    // The image (true) or none to the tool.
    void give(bool image);

private:
    Target m_target;
    bool m_set;
    aw::Reference<ilSmartImage> m_image;
    TpSelectRole* m_tool;
};
