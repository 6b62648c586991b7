#pragma once
// Installs the desktop (Qt) side of the foundation utilities in one call. The application calls
// install() right after making its QApplication and uninstall() before destroying it:
//
//   QApplication app(argc, argv);
//   awQtDesktop::install();            // resources, alerts, help, busy cursor, browser, locale
//   ... run ...
//   awQtDesktop::uninstall();
//
// install() makes awQtResourceManager and awQtHelp the ones (_theOne), sets the resource
// manager's high-resolution mode from the primary screen, installs awQtAlertBackend for
// awAlertMessage, awQtBusyCursorHost for awBusyCursor and awQtWebBrowser for awWeb::open, and
// gives awNumberFormatter the user's decimal separator. headlessAlerts makes every message box
// answer its default button at once (test runs). Main thread only.

class awQtAlertBackend;

namespace awQtDesktop {

void install(bool headlessAlerts = false);
void uninstall();
awQtAlertBackend& alertBackend();

}  // namespace awQtDesktop
