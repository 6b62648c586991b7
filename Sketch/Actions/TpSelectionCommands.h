#pragma once
// The commands the selection tools add to their own undo groups: the tool's mask image and stored
// layer image, its whole state, and the transform of a floating selection.

#include "TpXFormMatrix.h"
#include "awReference.h"
#include "awUndoCommand.h"

#include <memory>

class TpSelectRole;
class TpSelectState;
class ilSmartImage;

// The tool's selection mask image set ("SetSelectMaskImg") or its stored layer image
// ("SetSelectOrigImg"): with set, the image on do and none on undo; without, the reverse.
class TpSetSelectImageCommand : public awUndo::Command {
public:
    enum Target { eMaskImage, eOrigLayerImage };
    TpSetSelectImageCommand(awUndo::Group* group, Target target, bool set, ilSmartImage* image, TpSelectRole* tool);
    bool commandDoIt() override;
    bool commandUndoIt() override;

protected:
    void give(bool image);

private:
    Target m_target;
    bool m_set;
    aw::Reference<ilSmartImage> m_image;
    TpSelectRole* m_tool;
};

class TpSetSelectMaskImgCommand : public TpSetSelectImageCommand {
public:
    // Applied at once.
    static void performCommand(awUndo::Group* group, bool set, ilSmartImage* image, TpSelectRole* tool);

private:
    using TpSetSelectImageCommand::TpSetSelectImageCommand;
};

class TpSetSelectOrigLayerImgCommand : public TpSetSelectImageCommand {
public:
    static void performCommand(awUndo::Group* group, bool set, ilSmartImage* image, TpSelectRole* tool);

private:
    using TpSetSelectImageCommand::TpSetSelectImageCommand;
};

// The tool's state before (given, owned from then on) and after (asked of the tool).
class TpSelectCommand : public awUndo::Command {
public:
    TpSelectCommand(awUndo::Group* group, const char* name, TpSelectState* before, TpSelectRole* tool);
    ~TpSelectCommand() override;
    bool commandDoIt() override;
    bool commandUndoIt() override;

private:
    std::unique_ptr<TpSelectState> m_before;
    std::unique_ptr<TpSelectState> m_after;
    TpSelectRole* m_tool;
};

// A floating selection's transform and its inverse, before and after.
class TpXFormSelectionCommand : public awUndo::Command {
public:
    TpXFormSelectionCommand(awUndo::Group* group, const char* name, const TpXFormMatrix& undoXForm,
                            const TpXFormMatrix& undoInverse, const TpXFormMatrix& doXForm,
                            const TpXFormMatrix& doInverse, TpSelectRole* tool, bool updateProxy);
    bool commandDoIt() override;
    bool commandUndoIt() override;

private:
    void apply(TpXFormMatrix& xform, TpXFormMatrix& inverse);
    TpXFormMatrix m_undo[2];
    TpXFormMatrix m_do[2];
    TpSelectRole* m_tool;
    bool m_updateProxy;
};
