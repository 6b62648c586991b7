#pragma once
// The services the menus reach that exist on this platform: the help book (awHelp: the
// application's own HTML help opened in the desktop's browser) and its topics, and the web
// links (TpWeb: the link's page in the desktop's browser). The coordinates overlay is answered by the canvas
// viewer's own switch. Every other service (dialogs, pads, mail, updates) is not offered, so its
// menu item stays disabled. Installed by the interactive application; main thread only.

#include "TpServiceLink.h"

class TpQtServiceLink final : public TpServiceLink {
public:
    TpQtServiceLink();
    ~TpQtServiceLink() override;

    bool canPerform(Service service) override;
    void perform(Service service, const awString::IString& argument) override;
};
