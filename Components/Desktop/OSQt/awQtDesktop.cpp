/*
 * Connects the foundation utilities to their Qt services and disconnects them again. The services
 * are function-local statics, made on first use and handed over as plain pointers, so uninstall
 * only clears registrations and deletes nothing.
 */
#include "awQtDesktop.h"

#include "awAlertMessage.h"
#include "awBusyCursor.h"
#include "awHelp.h"
#include "awNumberFormatter.h"
#include "awQtAlertDialog.h"
#include "awQtBusyCursorHost.h"
#include "awQtHelp.h"
#include "awQtResourceManager.h"
#include "awQtScreen.h"
#include "awQtWebBrowser.h"
#include "awResourceManager.h"
#include "awWeb.h"

#include <QLocale>

namespace {

awQtBusyCursorHost& cursorHost()
{
    static awQtBusyCursorHost host;
    return host;
}

awQtWebBrowser& webBrowser()
{
    static awQtWebBrowser browser;
    return browser;
}

}  // namespace

namespace awQtDesktop {

awQtAlertBackend& alertBackend()
{
    static awQtAlertBackend backend;
    return backend;
}

void install(bool headlessAlerts)
{
    awQtResourceManager::makeMeTheOne().updateHDModeFromScreen();
    awQtHelp::makeMeTheOne();
    alertBackend().setHeadless(headlessAlerts);
    awAlertMessage::setBackend(&alertBackend());
    awBusyCursor::setHost(&cursorHost());
    awWeb::setBrowser(&webBrowser());
    awQtScreen::keepWindowsInOrder();
    const QString point = QLocale().decimalPoint();
    // Only the first UTF-16 unit of the locale's separator is used: "," gives L',', and an empty
    // string gives L'.'.
    awNumberFormatter::setDecimalSeparator(point.isEmpty() ? L'.' : static_cast<wchar_t>(point.at(0).unicode()));
}

void uninstall()
{
    awNumberFormatter::setDecimalSeparator(0);
    awWeb::setBrowser(nullptr);
    awBusyCursor::setHost(nullptr);
    awAlertMessage::setBackend(nullptr);
    awHelp::installPlatformHelp(nullptr);
    // The installed platform help and the current one are separate pointers, so both are cleared;
    // the resource manager below needs the same.
    awHelp::_theOne = nullptr;
    awResourceManager::installPlatformManager(nullptr);
    awResourceManager::_theOne = nullptr;
}

}  // namespace awQtDesktop
