#pragma once
// The recorded Undo command: steps the current document's undo manager one group back. No
// properties, no events.

#include "awAction.h"

class TpUndoAction : public awAction {
public:
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }
    static awString::CString sName() { return "Undo"; }

    // Undoes one group when there is one: the layer panel held back meanwhile, the document told
    // an undo runs, and the canvas drawn again when a command asked for it. Nothing otherwise.
    static void OnUndo();
    // One step of the current document's history, back (undo) or forward (redo, which does not
    // tell the document).
    static void sStep(bool undo);
};
