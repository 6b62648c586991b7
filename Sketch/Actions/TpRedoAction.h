#pragma once
// The recorded Redo command: steps the current document's undo manager one group forward. No
// properties, no events.

#include "awAction.h"

class TpRedoAction : public awAction {
public:
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }
    static awString::CString sName() { return "Redo"; }

    // Redoes one group when there is one (as OnUndo, without telling the document).
    static void OnRedo();
};
