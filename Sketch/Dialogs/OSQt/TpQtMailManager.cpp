#include "TpQtMailManager.h"

#include "TpQtSendMailOptionsController.h"
#include "awQtString.h"

#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace {

bool startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

TpQtMailManager::Launcher& launcher()
{
    static TpQtMailManager::Launcher launch = startDetached;
    return launch;
}

} // namespace

void TpQtMailManager::sSetLauncher(Launcher launch) { launcher() = launch ? std::move(launch) : Launcher(startDetached); }

TpQtMailManager& TpQtMailManager::sTheOne()
{
    static TpQtMailManager manager;
    return manager;
}

void TpQtMailManager::sInstall()
{
    TpMailManager::sInstall(&sTheOne());
    TpQtSendMailOptionsController::sInstall();
}

bool TpQtMailManager::sendFile(const awString::IString& path)
{
    const QFileInfo file(awQtString::fromIString(path));
    if (!file.isFile()) {
        std::fprintf(stderr, "Mail: no file to attach at %s\n", path.asUTF8());
        return false;
    }
    if (launcher()(QStringLiteral("xdg-email"), {QStringLiteral("--attach"), file.absoluteFilePath()}))
        return true;
    showSendFailureAlert(awString::IString());
    return false;
}
