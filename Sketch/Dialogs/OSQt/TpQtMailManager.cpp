/*
 * Sending passes through one replaceable launcher, a function-local static that starts out as the
 * process manager path, so a test can swap it without touching sendFile. The manager itself is
 * also a single static, registered with the base class by sInstall. A result of true means the
 * program was started, not that a message was sent.
 */
#include "TpQtMailManager.h"

#include "TpQtSendMailOptionsController.h"
#include "awOSProcessManager.h"
#include "awQtString.h"

#include <QFileInfo>

#include <cstdio>

namespace {

// Through the process manager, which finds the program along PATH and leaves nothing to reap.
bool mailStartProgram(const QString& program, const QStringList& arguments)
{
    aw::vector<awString::IString> argv;
    argv.push_back(awQtString::toIString(program));
    for (const QString& argument : arguments)
        argv.push_back(awQtString::toIString(argument));
    const awUtil::Error error = awOS::ProcessManager::getInstance().startAsync(argv, awOS::Filename());
    if (!error.failed())
        return true;
    std::fprintf(stderr, "Mail: %s\n", error.message());
    return false;
}

TpQtMailManager::Launcher& mailLauncher()
{
    static TpQtMailManager::Launcher launch = mailStartProgram;
    return launch;
}

} // namespace

void TpQtMailManager::sSetLauncher(Launcher launch)
{
    // An empty launcher restores the default, so the stored function can be called without a
    // check; calling an empty std::function would throw.
    mailLauncher() = launch ? std::move(launch) : Launcher(mailStartProgram);
}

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
    // isFile is false for a missing path and for a directory alike.
    if (!file.isFile()) {
        std::fprintf(stderr, "Mail: no file to attach at %s\n", path.asUTF8());
        return false;
    }
    // The path is made absolute so that it does not depend on the working directory of the started
    // program.
    if (mailLauncher()(QStringLiteral("xdg-email"), {QStringLiteral("--attach"), file.absoluteFilePath()}))
        return true;
    showSendFailureAlert(awString::IString());
    return false;
}
