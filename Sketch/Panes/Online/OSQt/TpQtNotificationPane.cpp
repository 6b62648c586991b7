// The notice pane on Qt: the portable pane (TpNotificationPane) in a Qt panel, its web view made
// by the toolkit's web browser maker (installed here on first need) from the web view module.

#include "TpNotificationPane.h"
#include "TpQtOnlineDialogs.h"

#include "awUIQtWebBrowser.h"

namespace TpQtOnlineDialogs {

TpNotificationPaneController::Pane* notificationPane()
{
    static const bool installed = [] {
        awUI::QtWebBrowser::install();
        return true;
    }();
    (void)installed;
    return TpNotificationPane::sModalShow();
}

} // namespace TpQtOnlineDialogs
