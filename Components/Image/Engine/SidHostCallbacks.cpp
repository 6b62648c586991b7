#include "SidHostCallbacks.h"

SidHostCallbacks& SidHostCallbacks::sGet()
{
    // Constant-initialised (all null), so it is usable from any static initialiser.
    static constinit SidHostCallbacks table;
    return table;
}

int SidCellDebugLevel()
{
    const SidHostCallbacks& host = SidHostCallbacks::sGet();
    return host.CellDebug ? host.CellDebug() : 0;
}
