#pragma once
// The mail manager on Linux: the file goes to the desktop's mail program as an attachment of a
// new message through xdg-email (from xdg-utils, found along PATH), which the process manager
// starts on its own. Installed once by the program (TpQtDialogs). Main thread.

#include "TpMailManager.h"

#include <QString>
#include <QStringList>

#include <functional>

class TpQtMailManager final : public TpMailManager {
public:
    // Starts program with arguments on its own (awOS::ProcessManager::startAsync); false, with
    // the reason on standard error, when it could not be started. Tests replace it.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    // False, with a line on standard error, for a path that names no file; false with the
    // failure alert when the mail program could not be started.
    bool sendFile(const awString::IString& path) override;

    static TpQtMailManager& sTheOne();
    // Installs the one manager and the send-mail dialog.
    static void sInstall();
    static void sSetLauncher(Launcher launcher);
};
