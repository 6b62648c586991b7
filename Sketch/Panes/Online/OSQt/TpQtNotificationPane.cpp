// The notice pane on Qt: the portable pane (TpNotificationPane) in a Qt panel, its web view a
// Qt WebEngine view made by the toolkit's web browser maker, installed here on first need.

#include "TpNotificationPane.h"
#include "TpQtOnlineDialogs.h"

// The web browser header leaves its view class incomplete.
#include <QWebEngineView>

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
