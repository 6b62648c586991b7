/*
 * Parses the URL strictly as encoded text, so a malformed one answers false without reaching the
 * desktop.
 */
#include "awQtWebBrowser.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QUrl>

bool awQtWebBrowser::openURL(const awString::CString& url)
{
    const QUrl parsed = QUrl::fromEncoded(QByteArray(url.asChar(), static_cast<qsizetype>(url.length())), QUrl::StrictMode);
    return parsed.isValid() && QDesktopServices::openUrl(parsed);
}
