/*
 * Finds help files through the current resource manager and hands their local paths to the desktop
 * to open. Both the index page and the PDF manuals take this route, and an empty path means the
 * file is missing.
 */
#include "awQtHelp.h"

#include "awQtString.h"
#include "awResourceManager.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

awString::IString helpFile(const awString::IString& name, const wchar_t* type)
{
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    return awResourceManager::_theOne->pathForResource(name, awString::IString(type), awString::IString(L"Help"));
}

}  // namespace

bool awQtHelp::registerHelpBook() { return helpFile(awString::IString(L"index"), L"html").length() != 0; }

void awQtHelp::showHelpTopic(const awString::IString&)
{
    const awString::IString index = helpFile(awString::IString(L"index"), L"html");
    if (index.length())
        (void)openFile(awQtString::fromIString(index));  // nothing more to do when no viewer opens
}

void awQtHelp::showHelp() { showHelpTopic(awString::IString(L"index")); }

bool awQtHelp::showPDFHelp(const awString::IString& name)
{
    const awString::IString path = helpFile(name, L"pdf");
    // The length test comes first, so openFile is not called with an empty path and a missing
    // manual answers false.
    return path.length() != 0 && openFile(awQtString::fromIString(path));
}

bool awQtHelp::openFile(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

awQtHelp& awQtHelp::makeMeTheOne()
{
    static awQtHelp theOne;
    // Installed before the base call, which then makes this object the current help.
    awHelp::installPlatformHelp(&theOne);
    awHelp::makeMeTheOne();
    return theOne;
}
