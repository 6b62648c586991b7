#pragma once
// The recorded Save command: the window controller's save with the action itself, which falls
// back to save-as for a drawing without a file. Its properties are those of save-as.

#include "TpSaveFileAsAction.h"

class TpSaveFileAction : public TpSaveFileAsAction {
public:
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }
    static awString::CString sName() { return "SaveFile"; }
};
