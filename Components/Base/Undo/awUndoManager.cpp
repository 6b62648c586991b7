#include "awUndoManager.h"

#include "awUndoManagerImpl.h"

namespace awUndo {

namespace {

Manager* g_installedManager = nullptr;

} // namespace

Manager::~Manager()
{
    queueChangedSignal(false);
}

Manager* newManager()
{
    return new ManagerImpl();
}

void installManager(Manager* m)
{
    if (g_installedManager && g_installedManager != m) {
        Manager* old = g_installedManager;
        // Cleared first: listeners of the old manager's last signals may ask for the installed one.
        g_installedManager = nullptr;
        delete old;
    }
    g_installedManager = m;
}

Manager* getInstalledManager()
{
    return g_installedManager;
}

Manager* exchangeInstalledManager(Manager* m)
{
    Manager* previous = g_installedManager;
    g_installedManager = m;
    return previous;
}

} // namespace awUndo
