#pragma once
// The application's web links: the link file is read from the resources folder the Qt version
// manager finds beside the running program; the pages open in the desktop's browser (awWeb over
// the installed awQtWebBrowser). Main thread.

#include "TpWeb.h"

class TpQtWeb final : public TpWeb {
public:
    TpQtWeb();
    // Makes the object (kept until the process ends) and installs it as TpWeb's one, unless one
    // is installed already.
    static void makeMeTheOne();
};
