#pragma once
// The version manager of the Qt application: the program's folder as Qt knows it (the folder of
// the executable the application was started from).

#include "TpVersionManager.h"

class TpQtVersionManager : public TpVersionManager {
public:
    awString::IString webLinkPath() const override;
    // Installs a TpQtVersionManager as the one when none is installed.
    static void makeMeTheOne();
};
