#pragma once
// Turn a layer's transparency preservation (its channel lock) on or off, one undo step
// "PreserveTransparency".

#include "awUndoCommand.h"

class TpPreserveTransparencyCommand : public awUndo::Command {
public:
    TpPreserveTransparencyCommand(awUndo::Group* group, bool on, int layer);
    // False, changing nothing, without an undo manager.
    static bool performCommand(bool on, int layer);
    bool commandDoIt() override;
    bool commandUndoIt() override;

    // The channel-lock mask that preserves transparency (the painters keep each pixel's alpha).
    static constexpr unsigned kAlphaLock = 1u;

private:
    void apply(bool on);
    bool m_on;
    int m_layer;
};
